// The start screen (the zoo held until Play, the player's name), the settings screen's switches and
// their click-sound rule, and the level screens' delayed buttons and rewards, on the zoo scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/services/prefs.hpp"
#include "screens_support.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/screens/menus.hpp"
#include "zoo/services/audio_manager.hpp"

namespace screenstest {
namespace {

using zoo::UserProfile;

// Plays the start, settings and level screens by clicking buttons and stepping frames, then
// compares scene objects, profile, preferences and recorded sounds with what is expected.
// StartFlow raises withStartScreen, so SetUp leaves the start screen open; the other two fixtures
// begin on the game-play screen. Game time passes through frames() and seconds(), so a delayed
// call needs such a step before its effect can be seen. Sound and vibration counts run from the
// last clearSounds(), so tests clear them just before the action they measure.
class StartFlow : public ScreensFixture {
 protected:
  // The flag has to be set in the constructor: the test framework calls SetUp after construction,
  // and SetUp reads the flag to decide whether to switch the start screen off.
  StartFlow() { withStartScreen = true; }
  engine::InputField& nameField() { return *obj(menu("StartScreen/PlayerNameField")).getComponent<engine::InputField>(); }
};

TEST_F(StartFlow, TheZooWaitsForPlayAndPlayBringsTheJoystickAndTheControllerBack) {
  auto& pc = *zoo::PlayerController::Instance;
  engine::Object& joystick = obj("playerCanvas/Joystick");
  EXPECT_FALSE(joystick.activeSelf());
  EXPECT_FALSE(pc.enabled());
  EXPECT_TRUE(pc.started()) << "the zoo was restored before it was held";
  EXPECT_EQ(nameField().text, "Player");
  const engine::Vec3 before = obj("Keeper").transform().position();
  // At 60 frames a second this plays 60 frames, so a keeper that could move would have had time
  // to.
  seconds(1);
  EXPECT_EQ(obj("Keeper").transform().position(), before);

  // Drops what was recorded while the scene loaded, so the count below holds the Play click alone.
  clearSounds();
  click(menu("StartScreen/StartButton"));
  EXPECT_TRUE(joystick.activeSelf());
  EXPECT_TRUE(pc.enabled());
  EXPECT_FALSE(shown(menu("StartScreen")));
  EXPECT_TRUE(shown("HUD/GamePlayScreen"));
  EXPECT_EQ(buttonSounds(), 1);
  EXPECT_TRUE(profile().IsGameStart) << "Play starts the level";
}

TEST_F(StartFlow, ANameIsKeptWhenTheEditEndsAndAnEmptyEditKeepsThePreviousOne) {
  struct Case {
    const char* typed;
    const char* name;    // the profile's name afterwards
    const char* stored;  // "PlayerName" in the preference store afterwards ("" when never written)
  };
  // The rows share one profile and their order matters: the empty edit in the second row must find
  // "Robin" left by the first, and the third shows that a later name still replaces it.
  const Case cases[] = {{"Robin", "Robin", "Robin"}, {"", "Robin", "Robin"}, {"Kim Lee", "Kim Lee", "Kim Lee"}};
  // The profile already answers "Player" at this point, yet that default has not been written to
  // the preferences.
  EXPECT_FALSE(services->prefs.hasKey("PlayerName"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    nameField().submit(c.typed);
    EXPECT_EQ(profile().PlayerName, c.name);
    EXPECT_EQ(services->prefs.getString("PlayerName", ""), c.stored);
    // After the empty edit the field and the profile differ: the field is blank while the profile
    // still holds "Robin".
    EXPECT_EQ(nameField().text, c.typed) << "the field keeps what was typed";
  }
}

TEST_F(StartFlow, AnEmptyFirstEditWritesNothing) {
  nameField().submit("");
  // hasKey is asked rather than getString, since it tells a key that was never written from one
  // that holds an empty name.
  EXPECT_FALSE(services->prefs.hasKey("PlayerName"));
  EXPECT_EQ(profile().PlayerName, "Player");
}

TEST_F(StartFlow, SettingsAndStoreOpenOverTheStartScreenWithTheButtonSound) {
  clearSounds();
  click(menu("StartScreen/Menu/SettingButton"));
  EXPECT_TRUE(shown(menu("SettingScreen")));
  click(menu("SettingScreen/Panel/StoreButton"));
  EXPECT_TRUE(shown(menu("StoreScreen")));
  EXPECT_FALSE(shown(menu("SettingScreen"))) << "the store opened from the settings closes them";
  click(menu("StoreScreen/CloseButton"));
  click(menu("StartScreen/Menu/StoreButton"));
  EXPECT_TRUE(shown(menu("StoreScreen")));
  // The store lies over the start screen without closing it, unlike the settings screen, which
  // gives way to the store.
  EXPECT_TRUE(shown(menu("StartScreen")));
  // Settings, store from settings, the store's opening tab, close, store, its opening tab.
  EXPECT_EQ(buttonSounds(), 6);
}

class Settings : public ScreensFixture {
 protected:
  void open() {
    // Activates the screen directly, without a menu button, and then clears the records so that
    // nothing from the opening enters a test's counts.
    obj(menu("SettingScreen")).setActive(true);
    clearSounds();
  }
  std::string musicImage() { return obj(menu("SettingScreen/Panel/MusicButton/Image_Music")).getComponent<engine::Image>()->sprite; }
  std::string vibrateImage() {
    return obj(menu("SettingScreen/Panel/VibrationButton/Image_Vibrate")).getComponent<engine::Image>()->sprite;
  }
  zoo::AudioManager& audio() { return *zoo::AudioManager::Instance; }
};

TEST_F(Settings, TheMusicButtonBothWaysClicksOnlyWhenMusicWasOn) {
  struct Case {
    bool musicBefore;
    int clicks;
    const char* image;
    int storedOff;
  };
  // The second row starts from the state the first click leaves, so the two rows form one
  // off-and-on round and cannot be swapped.
  const Case cases[] = {{true, 1, "switch_off", 1}, {false, 0, "switch_on", 0}};
  open();
  EXPECT_EQ(musicImage(), "switch_on");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.musicBefore ? "music on" : "music off");
    // Stops the test if the switch is not where the row expects it, because every check below is
    // relative to that state.
    ASSERT_EQ(audio().IsMusicEnabled, c.musicBefore);
    // Clears vibrations as well as sounds, so each row can expect exactly one vibration.
    clearSounds();
    click(menu("SettingScreen/Panel/MusicButton"));
    EXPECT_EQ(buttonSounds(), c.clicks);
    EXPECT_EQ(audio().IsMusicEnabled, !c.musicBefore);
    EXPECT_EQ(audio().AudioSource_BG->enabled(), !c.musicBefore);
    EXPECT_EQ(musicImage(), c.image);
    // The stored flag is the inverse of IsMusicEnabled: 1 means music is off. The fallback -1
    // matches neither value, so a key that was never written fails the check.
    EXPECT_EQ(services->prefs.getInt("IsMusicOff", -1), c.storedOff);
    EXPECT_EQ(services->vibration.calls().size(), 1u) << "the button's vibration either way";
  }
}

TEST_F(Settings, TheVibrateButtonVibratesOnlyWhenVibrationWasOnAndTheImagesFollowTheStoredSwitches) {
  open();
  // Vibration is on at first, so this press still vibrates once and then switches it off. The next
  // press finds it off, stays still and switches it on again.
  click(menu("SettingScreen/Panel/VibrationButton"));
  EXPECT_EQ(services->vibration.calls().size(), 1u);
  EXPECT_EQ(vibrateImage(), "switch_off");
  clearSounds();
  click(menu("SettingScreen/Panel/VibrationButton"));
  EXPECT_TRUE(services->vibration.calls().empty());
  EXPECT_EQ(vibrateImage(), "switch_on");
  // Closing and reopening shows what the manager holds.
  audio().SetMusicOnOff();
  click(menu("SettingScreen/Panel/CloseButton"));
  EXPECT_FALSE(shown(menu("SettingScreen")));
  // The music switch was flipped through the manager while the button was left alone, so the
  // images agree below because the screen reads the manager's state when it is shown.
  open();
  EXPECT_EQ(musicImage(), "switch_off");
  EXPECT_EQ(vibrateImage(), "switch_on");
}

class LevelScreens : public ScreensFixture {};

TEST_F(LevelScreens, TheButtonsComeAfterTheirDelayAndEveryClosePaysOnceEvenAnEarlyOne) {
  struct Case {
    const char* screen;
    const char* first;  // the button besides Home
    double delay;
    int reward;
    std::vector<double> showFor;  // seconds each showing lasts before it is closed
  };
  // A showing longer than the delay sees the buttons arrive, a shorter one is closed first. The
  // reward is the same for both: the complete screen expects 100 after 3.0 s and also after 0.5 s.
  const Case cases[] = {
      {"LevelCompleteScreen", "Button_Next", 2.0, 100, {3.0}},
      {"LevelCompleteScreen", "Button_Next", 2.0, 100, {0.5}},  // closed before the buttons appear
      {"LevelFailedScreen", "Button_Retry", 1.0, 25, {1.5, 0.2}},  // shown twice in a row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " shown " + std::to_string(c.showFor.size()) + " time(s)");
    // Starts each row from zero, so the balance at its end is the sum of that row's rewards.
    UserProfile::SetDirectCoins(0);
    for (double lasts : c.showFor) {
      engine::Object& s = obj(menu(c.screen));
      s.setActive(true);
      // Checked at every showing, so the second showing of the failed screen must hide the buttons
      // that the first one brought out.
      EXPECT_FALSE(obj(menu(std::string(c.screen) + "/" + c.first)).activeSelf());
      EXPECT_FALSE(obj(menu(std::string(c.screen) + "/Button_Home")).activeSelf());
      if (lasts > c.delay) {
        // Stops 0.1 s short of the delay and then plays the rest. For 3.0 s with a delay of 2.0 s
        // that is 114 frames, then 66, which makes 180 in all.
        seconds(c.delay - 0.1);
        EXPECT_FALSE(obj(menu(std::string(c.screen) + "/Button_Home")).activeSelf()) << "not before the delay";
        seconds(lasts - c.delay + 0.1);
        EXPECT_TRUE(obj(menu(std::string(c.screen) + "/" + c.first)).activeSelf());
        EXPECT_TRUE(obj(menu(std::string(c.screen) + "/Button_Home")).activeSelf());
      } else {
        seconds(lasts);
      }
      s.setActive(false);
    }
    // One reward for each showing: the failed screen, shown twice, must give 25 * 2 = 50.
    EXPECT_EQ(UserProfile::CoinBalance(), c.reward * static_cast<int>(c.showFor.size()));
    seconds(c.delay + 0.5);  // a call left from an early close does nothing to the next showing
  }
}

// Closing a screen does not cancel its delayed call. The first showing's call is due at 2.0 s and
// the second's at 3.5 s, so buttons seen at 2.1 s can come from the first call alone.
TEST_F(LevelScreens, ACallLeftFromAnEarlierShowingStillBringsTheButtons) {
  engine::Object& s = obj(menu("LevelCompleteScreen"));
  s.setActive(true);
  seconds(1.5);
  s.setActive(false);
  // Reopens without a frame in between; the buttons are hidden again while the first call keeps
  // running.
  s.setActive(true);
  seconds(0.4);  // 1.9 s after the first showing
  EXPECT_FALSE(obj(menu("LevelCompleteScreen/Button_Next")).activeSelf());
  seconds(0.2);  // the first showing's call
  EXPECT_TRUE(obj(menu("LevelCompleteScreen/Button_Next")).activeSelf());
  EXPECT_TRUE(obj(menu("LevelCompleteScreen/Button_Home")).activeSelf());
}

TEST_F(LevelScreens, HomeFromALevelScreenShowsTheStartScreenAndPays) {
  UserProfile::SetDirectCoins(0);
  obj(menu("LevelFailedScreen")).setActive(true);
  // Plays past the 1.0 s delay, because click() fails the test on a button that is not yet active.
  seconds(1.2);
  click(menu("LevelFailedScreen/Button_Home"));
  EXPECT_FALSE(shown(menu("LevelFailedScreen")));
  EXPECT_TRUE(shown(menu("StartScreen")));
  EXPECT_EQ(UserProfile::CoinBalance(), 25);
}

}  // namespace
}  // namespace screenstest
