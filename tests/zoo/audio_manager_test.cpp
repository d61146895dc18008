// The audio manager's cues behind the music and vibration switches, the switches themselves, the
// level-complete fanfare, and the vibration controller's calls of the vibration device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"
#include "zoo/register.hpp"
#include "zoo/services/audio_manager.hpp"
#include "zoo/services/vibration_controller.hpp"

using zoo::AudioManager;
using zoo::VibrationController;

namespace {

// The vibration calls of the three strengths, as the vibration device receives them.
const engine::VibrationCall kVeryLight{"pulse", 15, {}, -1};
// A pulse carries its length in the second field with an empty list; a pattern leaves that field 0
// and lists its steps instead.
const engine::VibrationCall kLight{"pulse", 25, {}, -1};
const engine::VibrationCall kMedium{"pattern", 0, {0, 5, 5, 5}, -1};
const engine::VibrationCall kDefault{"default", 0, {}, -1};
const engine::VibrationCall kCancel{"cancel", 0, {}, -1};

// Equality compares the volumes exactly. That works for the 0.5 and 1.0 used here, which a float
// holds without rounding; a volume such as 0.6 would need the same float literal on both sides.
struct Sound {
  std::string clip;
  float volume;
  bool operator==(const Sound&) const = default;
};

// Googletest finds this operator by the argument's namespace and uses it to print a failed
// comparison as, say, "CoinCollect at 0.5" rather than as raw bytes.
std::ostream& operator<<(std::ostream& o, const Sound& s) { return o << s.clip << " at " << s.volume; }

// The members are public because the restore test builds a fixture object by hand and reads `am`,
// bg() and sfx() from outside the class.
class AudioTest : public ::testing::Test {
 public:
  // Loads a scene (the audio scene unless told) on a fresh data folder whose preference store already
  // holds `prefs`.
  void load(std::vector<std::pair<std::string, int>> prefs = {},
            const std::string& scene = "tests/scenarios/scenes/audio.json") {
    // Runs again on each load, and one test may load several times, so both registrations have to
    // tolerate repeated calls.
    engine::registerEngineComponents();
    zoo::registerComponents();
    engine::HeadlessOptions o;
    o.logToFile = false;
    o.assetsDir = std::filesystem::path(ZOO_SOURCE_DIR) / "assets";
    services = std::make_unique<engine::HeadlessServices>(o);
    // The preferences go in before the scene is loaded, because the manager reads its switches
    // when it is enabled; written later, they would have no effect on the start state.
    for (const auto& [key, value] : prefs) services->prefs.setInt(key, value);
    auto load = engine::loadSceneFile(std::filesystem::path(ZOO_SOURCE_DIR) / scene, services->platform(), 1);
    // A fatal assertion leaves only load(), not its caller. When the call comes from SetUp,
    // googletest then skips the test body, so those tests can use `am` without checking it.
    ASSERT_TRUE(load.ok()) << engine::formatProblems(load.problems);
    world = std::move(load.world);
    // By the end of this frame the music's start is already in the audio log. A test that counts
    // from a later moment has to call clear() first.
    world->stepHeadless();
    am = AudioManager::Instance.get();
    ASSERT_NE(am, nullptr);
    ASSERT_NE(VibrationController::Instance.get(), nullptr);
  }
  void SetUp() override { load(); }

  engine::AudioSource& bg() const { return *am->AudioSource_BG; }
  engine::AudioSource& sfx() const { return *am->AudioSource_SFX; }

  // One-shot effects played since the last clear(), with their volumes.
  std::vector<Sound> effects() const {
    // Background music is left out because it does not play as a one-shot. Stops are left out too,
    // so the list shows what was started, not what is still sounding.
    std::vector<Sound> out;
    for (const auto& e : services->audio.events())
      if (e.kind == "play" && e.event.oneShot) out.push_back({e.event.clip, e.event.volume});
    return out;
  }
  // Picks the events by their source, not by clip name, and keeps the stops: music started and
  // then switched off gives "play Music", "stop".
  std::vector<std::string> musicCalls() const {
    std::vector<std::string> out;
    for (const auto& e : services->audio.events())
      if (e.event.sourceId == bg().sourceId()) out.push_back(e.kind == "play" ? "play " + e.event.clip : e.kind);
    return out;
  }
  const std::vector<engine::VibrationCall>& vibrations() const { return services->vibration.calls(); }
  // Empties only the recorded calls. Playing sources, the switches and any pending delayed call
  // stay as they are.
  void clear() {
    services->audio.clear();
    services->vibration.clear();
  }
  // Calls an operation through the manager's callable table, as a button or the runner would.
  void call(const std::string& method) { ASSERT_TRUE(am->call(method)) << method; }
  // The fanfare test counts 60 frames to a second, so frames(30) is half a second.
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->stepHeadless();
  }
  std::size_t errors() const { return services->log.count(engine::LogLevel::Error); }

  // The services are declared before the world so that they are destroyed after it: the world
  // works on their platform until its own end.
  std::unique_ptr<engine::HeadlessServices> services;
  std::unique_ptr<engine::World> world;
  // Points into `world`, which owns the manager. Each load() sets it anew, and it must not be used
  // after the world is reset.
  AudioManager* am = nullptr;
};

TEST_F(AudioTest, EveryCuePlaysItsClipAndVibratesBehindItsSwitch) {
  // An empty optional is also a demand: the cue must then leave no sound, or no vibration, at all.
  struct Cue {
    const char* method;
    std::optional<Sound> sound;
    std::optional<engine::VibrationCall> haptic;
  };
  const Cue cues[] = {
      {"PlayButtonPressSound", Sound{"ButtonPress", 1.0f}, kMedium},
      {"PlayCoinCollectSound", Sound{"CoinCollect", 0.5f}, kVeryLight},
      {"PositiveSoundPlay", Sound{"Positive", 1.0f}, kVeryLight},
      {"PlayLevelCompleteSound", Sound{"DrumStart", 1.0f}, std::nullopt},
      {"PlayDrumEndSound", Sound{"DrumEnd", 1.0f}, std::nullopt},
      {"PlayLevelFailSound", Sound{"LevelFail", 1.0f}, std::nullopt},
      {"VeryLightVibrate", std::nullopt, kVeryLight},
      {"LightVibrate", std::nullopt, kLight},
      {"MediumVibrate", std::nullopt, kMedium},
      {"VibrateDevice", std::nullopt, kDefault},
  };
  // The switch fields alone gate the cues: the sources stay enabled throughout.
  for (bool music : {true, false}) {
    for (bool vibrate : {true, false}) {
      for (const Cue& cue : cues) {
        SCOPED_TRACE(std::string(cue.method) + (music ? ", music on" : ", music off") +
                     (vibrate ? ", vibration on" : ", vibration off"));
        am->IsMusicEnabled = music;
        am->IsVibrateEnabled = vibrate;
        clear();
        call(cue.method);
        std::vector<Sound> wantSound;
        if (cue.sound && music) wantSound.push_back(*cue.sound);
        std::vector<engine::VibrationCall> wantHaptic;
        if (cue.haptic && vibrate) wantHaptic.push_back(*cue.haptic);
        EXPECT_EQ(effects(), wantSound);
        EXPECT_EQ(vibrations(), wantHaptic);
        // With music off the volume is not checked, as the source may still hold what an earlier
        // cue set.
        if (cue.sound && music) {
          EXPECT_FLOAT_EQ(sfx().volume, cue.sound->volume);
        }
        // PlayLevelCompleteSound leaves a delayed PlayDrumEndSound behind; dropping it keeps one
        // round's pending call out of the next.
        am->cancelInvoke();
      }
    }
  }
  EXPECT_EQ(errors(), 0u);
}

TEST_F(AudioTest, VibrationControllerCallsTheDevice) {
  struct Row {
    const char* method;
    engine::VibrationCall call;
  };
  const Row rows[] = {{"VeryLightVibrate", kVeryLight}, {"LightVibrate", kLight}, {"MediumVibrate", kMedium},
                      {"TapVibrate", kDefault},         {"TapCancelVibrate", kCancel}};
  for (const Row& r : rows) {
    clear();
    ASSERT_TRUE(VibrationController::Instance->call(r.method)) << r.method;
    // The whole list is compared, so a method that reached the device twice would fail as well.
    EXPECT_EQ(vibrations(), std::vector<engine::VibrationCall>{r.call}) << r.method;
  }
}

TEST_F(AudioTest, AFreshInstallStartsWithBothSwitchesOnAndTheMusicPlaying) {
  EXPECT_TRUE(am->IsMusicEnabled);
  EXPECT_TRUE(am->IsVibrateEnabled);
  EXPECT_TRUE(bg().enabled());
  EXPECT_TRUE(sfx().enabled());
  EXPECT_EQ(musicCalls(), std::vector<std::string>{"play Music"});
  EXPECT_TRUE(bg().isPlaying());
}

// The game's own scene: its music source plays its clip whenever it is enabled, so the music switch
// alone decides whether there is background music.
class ZooSceneAudio : public AudioTest {
 public:
  // Keeps the base class from loading the audio scene; the test loads the zoo scene itself, once
  // for each row with other preferences.
  void SetUp() override {}
};

TEST_F(ZooSceneAudio, TheMusicPlaysWhileTheMusicSwitchIsOn) {
  // Both lists count from the load, since the log is not cleared before the toggle. With music on
  // at the start, the second list therefore still begins with "play Music" and adds "stop".
  struct Row {
    int musicOff;
    std::vector<std::string> atStart, afterToggle;
  };
  const Row rows[] = {
      {0, {"play Music"}, {"play Music", "stop"}},
      {1, {}, {"play Music"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.musicOff ? "music off" : "music on");
    load({{AudioManager::kMusicOffKey, r.musicOff}}, "assets/scenes/zoo.json");
    EXPECT_EQ(musicCalls(), r.atStart);
    EXPECT_EQ(bg().isPlaying(), r.musicOff == 0);
    EXPECT_TRUE(bg().loop);
    call("SetMusicOnOff");
    EXPECT_EQ(musicCalls(), r.afterToggle);
    EXPECT_EQ(bg().isPlaying(), r.musicOff != 0);
    EXPECT_EQ(errors(), 0u);
  }
}

TEST(AudioSwitches, AreRestoredFromThePreferenceStoreOnLoad) {
  struct Row {
    int musicOff, vibrateOff;
    bool music, vibrate;
  };
  // Only 0 means on; any other stored value is off.
  const Row rows[] = {{0, 0, true, true}, {1, 0, false, true}, {0, 1, true, false}, {1, 1, false, false}, {2, 0, false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE("IsMusicOff " + std::to_string(r.musicOff) + ", IsVibrateOff " + std::to_string(r.vibrateOff));
    // AudioTest is abstract until TestBody is defined. Googletest does not call SetUp on an object
    // made by hand, so the load() below is the only one, and each row gets its own services and
    // world.
    struct Loader : AudioTest {
      void TestBody() override {}
    } t;
    t.load({{"IsMusicOff", r.musicOff}, {"IsVibrateOff", r.vibrateOff}});
    EXPECT_EQ(t.am->IsMusicEnabled, r.music);
    EXPECT_EQ(t.am->IsVibrateEnabled, r.vibrate);
    EXPECT_EQ(t.bg().enabled(), r.music);
    EXPECT_EQ(t.sfx().enabled(), r.music);
    // With music off the background source is disabled before it could start.
    EXPECT_EQ(t.musicCalls(), r.music ? std::vector<std::string>{"play Music"} : std::vector<std::string>{});
  }
}

TEST_F(AudioTest, SwitchesAreReadAgainWheneverTheManagerIsEnabled) {
  services->prefs.setInt("IsMusicOff", 1);
  services->prefs.setInt("IsVibrateOff", 1);
  // The store was changed without telling the manager; only enabling it again makes it read the
  // new values. The second half takes the other route to the same result, through the active state
  // of its object.
  am->setEnabled(false);
  am->setEnabled(true);
  EXPECT_FALSE(am->IsMusicEnabled);
  EXPECT_FALSE(am->IsVibrateEnabled);
  EXPECT_FALSE(bg().enabled());
  EXPECT_FALSE(sfx().enabled());

  services->prefs.setInt("IsMusicOff", 0);
  services->prefs.setInt("IsVibrateOff", 0);
  am->gameObject().setActive(false);
  am->gameObject().setActive(true);
  EXPECT_TRUE(am->IsMusicEnabled);
  EXPECT_TRUE(am->IsVibrateEnabled);
  EXPECT_TRUE(bg().enabled());
  EXPECT_TRUE(bg().isPlaying());
}

TEST_F(AudioTest, MusicOffSilencesEveryEffectAndDisablesBothSourcesButButtonsStillVibrate) {
  // Drops the music's start from the log, so the toggle's "stop" stands alone in the list below.
  clear();
  call("SetMusicOnOff");
  EXPECT_FALSE(am->IsMusicEnabled);
  // The default of -1 tells a missing key from a stored 0, so the check proves that the toggle
  // wrote the value.
  EXPECT_EQ(services->prefs.getInt("IsMusicOff", -1), 1);
  EXPECT_FALSE(bg().enabled());
  EXPECT_FALSE(sfx().enabled());
  EXPECT_EQ(musicCalls(), std::vector<std::string>{"stop"});
  EXPECT_TRUE(am->IsVibrateEnabled);

  for (const char* m : {"PlayButtonPressSound", "PlayCoinCollectSound", "PositiveSoundPlay", "PlayLevelCompleteSound",
                        "PlayDrumEndSound", "PlayLevelFailSound"})
    call(m);
  // Two seconds, longer than the drum start clip, so a delayed drum end would have shown up by
  // now.
  frames(120);
  EXPECT_TRUE(effects().empty());
  // Of the six cues only the button, the coin and the positive sound have a vibration, in that
  // order; the drum and fail cues add none.
  EXPECT_EQ(vibrations(), (std::vector<engine::VibrationCall>{kMedium, kVeryLight, kVeryLight}));

  clear();
  call("SetMusicOnOff");
  EXPECT_TRUE(am->IsMusicEnabled);
  EXPECT_EQ(services->prefs.getInt("IsMusicOff", -1), 0);
  EXPECT_TRUE(bg().enabled());
  EXPECT_TRUE(sfx().enabled());
  EXPECT_EQ(musicCalls(), std::vector<std::string>{"play Music"});
  call("PlayButtonPressSound");
  EXPECT_EQ(effects(), (std::vector<Sound>{{"ButtonPress", 1.0f}}));
}

TEST_F(AudioTest, VibrationOffStopsEveryCueAndChangesNothingElse) {
  clear();
  call("SetVibrateOnOff");
  EXPECT_FALSE(am->IsVibrateEnabled);
  EXPECT_EQ(services->prefs.getInt("IsVibrateOff", -1), 1);
  EXPECT_TRUE(am->IsMusicEnabled);
  EXPECT_TRUE(bg().enabled());
  EXPECT_TRUE(sfx().enabled());
  // The store began empty, so the key's absence shows that the vibration toggle writes its own key
  // only.
  EXPECT_FALSE(services->prefs.hasKey("IsMusicOff"));

  for (const char* m : {"PlayButtonPressSound", "PlayCoinCollectSound", "PositiveSoundPlay", "VeryLightVibrate",
                        "LightVibrate", "MediumVibrate", "VibrateDevice"})
    call(m);
  EXPECT_TRUE(vibrations().empty());
  // Three of the seven calls have a sound; the other four only vibrate.
  EXPECT_EQ(effects().size(), 3u);

  call("SetVibrateOnOff");
  EXPECT_TRUE(am->IsVibrateEnabled);
  EXPECT_EQ(services->prefs.getInt("IsVibrateOff", -1), 0);
  call("PlayButtonPressSound");
  EXPECT_EQ(vibrations(), std::vector<engine::VibrationCall>{kMedium});
}

TEST_F(AudioTest, TheCoinPlaysAtHalfVolumeAndTheNextClickAtOne) {
  clear();
  call("PlayCoinCollectSound");
  EXPECT_FLOAT_EQ(sfx().volume, 0.5f);  // the source keeps the coin's volume
  // Both cues share one source, so the click has to set its own volume; otherwise it would play at
  // the 0.5 left by the coin.
  call("PlayButtonPressSound");
  EXPECT_FLOAT_EQ(sfx().volume, 1.0f);
  EXPECT_EQ(effects(), (std::vector<Sound>{{"CoinCollect", 0.5f}, {"ButtonPress", 1.0f}}));
}

TEST_F(AudioTest, TheFanfareEndsAfterTheStartClipsLength) {
  // The delay is the start clip's length, whatever it is.
  for (float length : {1.5f, 0.5f}) {
    SCOPED_TRACE("drum start of " + std::to_string(length) + " s");
    am->AudioClip_DrumStart->length = length;
    clear();
    const double start = world->timeAsDouble();
    call("PlayLevelCompleteSound");
    EXPECT_EQ(effects(), (std::vector<Sound>{{"DrumStart", 1.0f}}));
    EXPECT_TRUE(am->isInvoking("PlayDrumEndSound"));
    // 1.5 s gives 90 frames and 0.5 s gives 30. One frame short of that the end must still be
    // missing, and two frames later, at 91 or 31, it must have played, which leaves one frame of
    // slack for rounding.
    const int frameCount = static_cast<int>(std::ceil(length * 60.0f));
    frames(frameCount - 1);
    EXPECT_EQ(effects().size(), 1u) << "the end came early";
    frames(2);
    ASSERT_EQ(effects(), (std::vector<Sound>{{"DrumStart", 1.0f}, {"DrumEnd", 1.0f}}));
    const double end = services->audio.events().back().event.time;
    // A delayed call can only run on a frame, so the gap may miss the clip's length by up to one
    // frame; the tiny extra term covers rounding.
    EXPECT_NEAR(end - start, length, 1.0 / 60.0 + 1e-9);
  }
}

TEST_F(AudioTest, MusicOffBetweenTheDrumStartAndItsEndKeepsTheEndSilent) {
  // Through the settings toggle (which also disables the sources), and through the switch alone.
  for (bool toggle : {true, false}) {
    SCOPED_TRACE(toggle ? "SetMusicOnOff" : "IsMusicEnabled set to false");
    // The first round's toggle leaves music off, so it has to be turned on again before the second
    // fanfare can start.
    am->IsMusicEnabled = true;
    am->SetGameMusicOnStart();
    clear();
    call("PlayLevelCompleteSound");
    frames(30);
    if (toggle) call("SetMusicOnOff");
    else am->IsMusicEnabled = false;
    // With the 30 frames before the switch this makes 120, or two seconds, past the moment the end
    // was due. Whether the pending call was dropped or ran silently, none may be left.
    frames(90);
    EXPECT_FALSE(am->isInvoking("PlayDrumEndSound"));
    EXPECT_EQ(effects(), (std::vector<Sound>{{"DrumStart", 1.0f}}));
  }
}

TEST_F(AudioTest, WithMusicOffTheFanfareSchedulesNothing) {
  call("SetMusicOnOff");
  clear();
  call("PlayLevelCompleteSound");
  EXPECT_FALSE(am->isInvoking("PlayDrumEndSound"));
  // This gives the test its force: had the end been scheduled after all, it would now find the
  // switch on and be heard within the two seconds that follow.
  call("SetMusicOnOff");  // music back on before the end would have come
  frames(120);
  EXPECT_TRUE(effects().empty());
}

TEST_F(AudioTest, InstanceIsTheFirstManagerAndANewWorldClearsIt) {
  engine::Object* second = world->createObject("SecondAudio");
  second->addComponent<AudioManager>();
  // A later manager must not take over Instance, as callers would then reach a different object
  // than the one the scene set up.
  EXPECT_EQ(AudioManager::Instance.get(), am);
  engine::Object* secondVibration = world->createObject("SecondVibration");
  auto* v = secondVibration->addComponent<VibrationController>();
  EXPECT_NE(VibrationController::Instance.get(), v);

  world.reset();
  // The services outlive the old world, so the new one can use the same platform. The checks come
  // after both steps and do not tell which of them clears the references; `am` itself is no longer
  // valid here.
  engine::World fresh(services->platform());
  EXPECT_EQ(AudioManager::Instance.get(), nullptr);
  EXPECT_EQ(VibrationController::Instance.get(), nullptr);
}

TEST(VibrationWithoutDevice, CuesDoNothing) {
  engine::registerEngineComponents();
  zoo::registerComponents();
  engine::HeadlessOptions o;
  o.logToFile = false;
  engine::HeadlessServices services(o);
  engine::Platform platform = services.platform();
  // Only this copy of the platform loses its device. The world must be built from the copy, after
  // this change, for the controller to meet the missing device.
  platform.vibration = nullptr;
  engine::World world(platform);
  auto* v = world.createObject("Vibration")->addComponent<VibrationController>();
  for (const char* m : {"VeryLightVibrate", "LightVibrate", "MediumVibrate", "TapVibrate", "TapCancelVibrate"})
    EXPECT_TRUE(v->call(m)) << m;
  // Besides returning true, the calls must not log an error, so a missing device counts as a
  // normal condition.
  EXPECT_EQ(services.log.count(engine::LogLevel::Error), 0u);
  EXPECT_TRUE(services.vibration.calls().empty());
}

}  // namespace
