// The level flow on the zoo scene: reload only while a level is in play, the level screens and their
// sounds, Next, the rivals' dresses (also with fewer than three dress textures), the player figure's
// dress, the praise text and the emoji rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "screens_support.hpp"
#include "zoo/screens/feedback.hpp"
#include "zoo/screens/game_play.hpp"

namespace screenstest {
namespace {

using zoo::GamePlay;

// Plays the level flow through button clicks, direct calls and operations called by name, then
// checks which screens are shown, which sounds played and which textures the figures wear. The
// level object and the profile share the state behind this: the profile holds the in-play flag,
// the chosen dress and the texture lists, and the level reads them when it dresses the figures.
// Tests that need a certain list or dress therefore change the profile first and call the level
// afterwards.
class Level : public ScreensFixture {
 protected:
  GamePlay& level() { return *GamePlay::Instance; }
  // Turns the texture a figure wears into a dress number, which is its place in the current
  // character's list counted from 1; the second entry gives 2. Zero means that the texture is not
  // in the list. CharacterID also counts from 1, hence the subtraction before the lookup.
  int dressNumber(const std::string& figure) {
    const std::string t = dressOf(figure);
    const auto& list = profile().CharacterTexturesList.at(static_cast<std::size_t>(profile().CharacterID - 1)).TextureList;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] == t) return static_cast<int>(i) + 1;
    return 0;
  }
};

TEST_F(Level, AReloadWhileNoLevelIsInPlayDoesNothingNotEvenTheSound) {
  ASSERT_FALSE(profile().IsGameStart);
  clearSounds();
  click("HUD/GamePlayScreen/ReloadButton");
  EXPECT_EQ(buttonSounds(), 0);
  EXPECT_TRUE(shown("HUD/GamePlayScreen"));
  EXPECT_FALSE(shown(menu("LoadingScreen")));
}

TEST_F(Level, AReloadShowsTheLoadingScreenForASecondAndStartsTheLevelAgain) {
  // Puts the level in play, without which the click on reload would be ignored.
  level().AssignLevelStartValues();
  obj("Level/SpawnedContent").setActive(true);
  world->createObject("Leftover", &obj("Level/SpawnedContent"));
  clearSounds();
  click("HUD/GamePlayScreen/ReloadButton");
  EXPECT_EQ(buttonSounds(), 1);
  EXPECT_FALSE(profile().IsGameStart);
  EXPECT_TRUE(shown(menu("LoadingScreen")));
  EXPECT_FALSE(shown("HUD/GamePlayScreen"));
  frames(1);
  EXPECT_EQ(obj("Level/SpawnedContent").childCount(), 0u) << "the level content is reset";
  // Together with the frame before it this stays just under the second, and the next 0.2 s goes
  // past it, so the two checks enclose the moment the loading screen closes.
  seconds(0.9);
  EXPECT_TRUE(shown(menu("LoadingScreen")));
  seconds(0.2);
  EXPECT_FALSE(shown(menu("LoadingScreen")));
  EXPECT_TRUE(shown("HUD/GamePlayScreen"));
  EXPECT_TRUE(profile().IsGameStart);
}

TEST_F(Level, CompleteAndFailShowTheirScreensWithTheirSoundsAndNextGoesBackToTheStart) {
  struct Case {
    const char* op;
    const char* screen;
    const char* clip;
  };
  const Case cases[] = {{"LevelComplete", "LevelCompleteScreen", "DrumStart"}, {"LevelFail", "LevelFailedScreen", "LevelFail"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    clearSounds();
    level().call(c.op);
    EXPECT_EQ(plays(c.clip), 1);
    EXPECT_TRUE(shown(menu(c.screen)));
    EXPECT_FALSE(shown("HUD/GamePlayScreen"));
    level().OnNextbuttonPressed();
    EXPECT_FALSE(shown(menu(c.screen)));
    EXPECT_TRUE(shown(menu("StartScreen")));
    EXPECT_TRUE(shown("Level/LevelContent"));
    // Next leaves the start screen open. The game screen is put back so that the second case has
    // something to hide; otherwise its check would pass even if the operation hid nothing.
    obj(menu("StartScreen")).setActive(false);
    obj("HUD/GamePlayScreen").setActive(true);
  }
}

TEST_F(Level, TheRivalsWearTwoDifferentDressesNeitherOfThemThePlayers) {
  profile().UpdateDressID(2);
  auto& textures = profile().CharacterTexturesList[0].TextureList;
  // With four textures and the player in 2, the rivals can draw from 1, 3 and 4, which makes 3 x 2
  // = 6 ordered pairs.
  textures.resize(4);
  std::set<std::pair<int, int>> seen;
  // If the pairs are equally likely, the chance that 60 draws miss one of the six is about 6 x
  // (5/6)^60, or one in ten thousand.
  for (int i = 0; i < 60; ++i) {
    level().ChangeBotDress();
    const int a = dressNumber("Level/LevelContent/Rival1"), b = dressNumber("Level/LevelContent/Rival2");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, 2);
    EXPECT_NE(b, 2);
    seen.insert({a, b});
  }
  EXPECT_EQ(seen.size(), 6u) << "every pair out of 1, 3 and 4 comes up";
}

TEST_F(Level, WithFewerThanThreeDressesTheRivalsShareWhatIsLeft) {
  struct Case {
    int textures;
    int playerDress;
    int rivals;  // the dress both rivals wear
  };
  // With two textures, only the one the player is not wearing is left for both rivals; with a
  // single texture they share the player's own. The sizes must not grow from case to case, because
  // the list is cut in place and a larger size would add empty names instead of bringing the old
  // ones back.
  const Case cases[] = {{2, 1, 2}, {2, 2, 1}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.textures) + " textures, player in " + std::to_string(c.playerDress));
    profile().CharacterTexturesList[0].TextureList.resize(static_cast<std::size_t>(c.textures));
    profile().DressID = c.playerDress;
    level().ChangeBotDress();
    EXPECT_EQ(dressNumber("Level/LevelContent/Rival1"), c.rivals);
    EXPECT_EQ(dressNumber("Level/LevelContent/Rival2"), c.rivals);
  }
  // The texture name itself is kept for the comparison, since a dress number would be 0 for any
  // figure once the list is empty.
  const std::string before = dressOf("Level/LevelContent/Rival1");
  profile().CharacterTexturesList[0].TextureList.clear();
  level().ChangeBotDress();  // nothing to wear: the rivals keep theirs, with a warning
  EXPECT_EQ(dressOf("Level/LevelContent/Rival1"), before);
}

TEST_F(Level, SelectingDressThreeInTheStoreDressesThePlayerFigureInTextureThreeOfTheCharacter) {
  // Lists dress 3 as owned before its slot is clicked. The attribute must already exist in the
  // profile document, as setting a value on a missing one has no effect.
  profile().xdoc_userData->document_element().child("PlayerDressID").attribute("OwenedDresses").set_value("1,3");
  obj(menu("StoreScreen")).setActive(true);
  click(menu("StoreScreen/DressPanel/ScrollPanel_Dress/MainContent/Slot3"));
  EXPECT_EQ(dressOf("Keeper/KeeperModel"), dressTexture(1, 3));
  // A dress the character has no texture for leaves the figure as it is.
  profile().DressID = 40;
  level().SetTextureToCatcherFromStore(true);
  EXPECT_EQ(dressOf("Keeper/KeeperModel"), dressTexture(1, 3));
}

TEST_F(Level, AnEmojiOtherThanHappyOrSadKeepsItsPreviousPicture) {
  struct Case {
    const char* type;
    std::vector<std::string> allowed;
  };
  auto& img = *obj("HUD/Effects/FlyerEmojiHolder/FlyerEmoji").getComponent<engine::Image>();
  // The order matters: "Angry" must keep a sad picture, while the empty type and "happy" must keep
  // a happy one. The last case also shows that the match is case-sensitive. An empty list of
  // allowed pictures stands for "unchanged".
  const Case cases[] = {{"Sad", level().ListOfSadImages},
                        {"Angry", {}},
                        {"Happy", level().ListOfHappyImages},
                        {"", {}},
                        {"happy", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string before = img.sprite;
    // Switched off first, so that finding it shown afterwards proves that the call enabled it,
    // even for a type with no picture of its own.
    obj("HUD/Effects/FlyerEmojiHolder/FlyerEmoji").setActive(false);
    level().EnableFlyingEmoji(c.type);
    EXPECT_TRUE(shown("HUD/Effects/FlyerEmojiHolder/FlyerEmoji"));
    if (c.allowed.empty()) {
      EXPECT_EQ(img.sprite, before);
    } else {
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), img.sprite), c.allowed.end()) << img.sprite;
    }
  }
}

TEST_F(Level, ThePraiseTextIsOneOfThePositiveTexts) {
  level().EnableFlyerText("ignored");
  engine::Object& flyer = obj("HUD/Effects/FlyerTextHolder/FlyerText");
  EXPECT_TRUE(flyer.activeSelf());
  const std::string shownText = flyer.getComponent<engine::Text>()->text;
  const auto& texts = level().ListOfPositiveText;
  // Any entry of the list will do, so the check is for membership; the argument given to the call
  // does not decide the text.
  EXPECT_NE(std::find(texts.begin(), texts.end(), shownText), texts.end()) << shownText;
}

}  // namespace
}  // namespace screenstest
