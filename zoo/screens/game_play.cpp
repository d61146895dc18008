/*
 * Moves the player between screens and resets the level content, with SpawnLevel as the one reset
 * that enabling, Next and Reload share. A reload runs in two steps, the second started by name
 * through invoke after a pause under the loading screen. The profile's IsGameStart ties the steps
 * together: it must be set for a reload to begin, is cleared at once, and is set again when play
 * resumes. Dressing takes character and dress ids from the profile and passes the texture found to
 * figures::putDress. The screen switches rely on ScreenContainer::Instance being there.
 */
#include "zoo/screens/game_play.hpp"

#include <cstdint>
#include <stdexcept>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/random.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/screens/feedback.hpp"
#include "zoo/screens/figures.hpp"
#include "zoo/screens/sounds.hpp"

namespace zoo {

engine::Ref<GamePlay> GamePlay::Instance;

void GamePlay::resetStatics() { Instance = nullptr; }

// The first component to wake keeps the place and a later one does not replace it, until
// resetStatics empties it.
void GamePlay::awake() {
  if (!Instance) Instance = this;
}

// Every enable resets the level, a moment later.
void GamePlay::onEnable() { invoke("OnUserLevelUpdatedEventCall", 0.1f); }

void GamePlay::fields(engine::FieldVisitor& v) {
  v("MyPlayer", MyPlayer);
  v("ListOfPlayers", ListOfPlayers);
  v("ListOfBotProbability", ListOfBotProbability);
  v.required("FlyerTextObject", FlyerTextObject);
  v.required("FlyerEmojiObject", FlyerEmojiObject);
  v.required("Image_Flyer", Image_Flyer);
  v("ListOfPositiveText", ListOfPositiveText);
  v("ListOfHappyImages", ListOfHappyImages);
  v("ListOfSadImages", ListOfSadImages);
  v("ListOfSkyboxMat", ListOfSkyboxMat);
  v("CurrentEvolutionPhase", CurrentEvolutionPhase);
  v.required("LevelParent", LevelParent);
  v.required("currentLevelObject", currentLevelObject);
  v("Camera_UI", Camera_UI);
  v("Camera_Main", Camera_Main);
}

// invoke starts OnUserLevelUpdatedEventCall and StartLevelAfterReload by these strings, so
// renaming either means changing the string here and at the call.
void GamePlay::methods(engine::MethodTable::Builder<GamePlay>& m) {
  m.add("SpawnLevel", &GamePlay::SpawnLevel)
      .add("OnUserLevelUpdatedEventCall", &GamePlay::OnUserLevelUpdatedEventCall)
      .add("OnUserLevelUpdatedEvent", &GamePlay::OnUserLevelUpdatedEvent)
      .add("SetTextureToCatcherFromStore", &GamePlay::SetTextureToCatcherFromStore)
      .add("ChangeBotDress", &GamePlay::ChangeBotDress)
      .add("EnableFlyerText", &GamePlay::EnableFlyerText)
      .add("EnableFlyingEmoji", &GamePlay::EnableFlyingEmoji)
      .add("OnNextbuttonPressed", &GamePlay::OnNextbuttonPressed)
      .add("OnReloadButtonPressed", &GamePlay::OnReloadButtonPressed)
      .add("StartLevelAfterReload", &GamePlay::StartLevelAfterReload)
      .add("AssignLevelStartValues", &GamePlay::AssignLevelStartValues)
      .add("LevelComplete", &GamePlay::LevelComplete)
      .add("LevelFail", &GamePlay::LevelFail);
}

// Empties LevelParent and then switches the level object on. Counting down keeps the remaining
// indices right even if a destroyed child leaves the list at once, and a parent without children
// skips the loop.
void GamePlay::SpawnLevel() {
  engine::Object& parent = *LevelParent;
  for (std::size_t i = parent.childCount(); i-- > 0;) world().destroy(parent.child(i));
  currentLevelObject->setActive(true);
}

void GamePlay::OnUserLevelUpdatedEventCall() { SpawnLevel(); }

// The event's text is ignored; the level is reset as it is after an enable, but without the delay.
void GamePlay::OnUserLevelUpdatedEvent(const std::string& /*temp*/) { SpawnLevel(); }

// The flag makes no difference. Without a player figure nothing happens, and when the selected
// dress has no texture the figure keeps the one it wears.
void GamePlay::SetTextureToCatcherFromStore(bool /*isFromStore*/) {
  engine::Object* player = MyPlayer.get();
  if (!player) return;
  const UserProfile& profile = *UserProfile::Instance;
  if (const std::string* t = figures::dressTexture(profile, profile.CharacterID, profile.DressID, false))
    figures::putDress(*player, *t);
}

// Two different dresses other than the player's. The draws need three dresses at least; with fewer the
// rivals share the one dress left, and with only the player's dress they wear that one too.
void GamePlay::ChangeBotDress() {
  const UserProfile& profile = *UserProfile::Instance;
  const int n = figures::dressCount(profile, profile.CharacterID);
  const int mine = profile.DressID;
  if (n < 1) {
    world().log().warning("GamePlay: the character " + std::to_string(profile.CharacterID) +
                          " has no dress textures; the rivals keep theirs");
    return;
  }
  // The player's dress is taken off the count only if it lies in 1..n. With n = 4 and mine = 2
  // three are left; with n = 2 and mine = 0 both are left, enough for two different draws.
  const int others = n - ((mine >= 1 && mine <= n) ? 1 : 0);
  engine::Random& random = world().random();
  int a = 0, b = 0;
  if (others >= 2) {
    // Drawing again until the dress fits ends only because others >= 2 leaves a value for b after
    // a is taken. With n = 3 and mine = 3, a and b become 1 and 2 in either order.
    do a = random.rangeClosed(1, n);
    while (a == mine);
    do b = random.rangeClosed(1, n);
    while (b == a || b == mine);
  } else {
    // Takes the lowest dress that is not the player's: n = 2 and mine = 1 gives 2. With n = 1 and
    // mine = 1 the bound a < n stops the search at 1.
    a = 1;
    while (a == mine && a < n) ++a;
    b = a;
  }
  const int dresses[2] = {a, b};
  // Entry 0 is passed over, so entry 1 wears a and entry 2 wears b. A list of two figures dresses
  // entry 1 and logs a warning for entry 2.
  for (std::size_t entry = 1; entry <= 2; ++entry) {
    if (entry >= ListOfPlayers.size()) {
      world().log().warning("GamePlay: ListOfPlayers has no entry " + std::to_string(entry) + "; that rival is not dressed");
      continue;
    }
    if (const std::string* t = figures::dressTexture(profile, profile.CharacterID, dresses[entry - 1], false))
      figures::putDress(*ListOfPlayers[entry].playerObject, *t);
  }
}

// The argument is not shown: the text is drawn from ListOfPositiveText, and with an empty list msg
// stays as it was. msg is set before the activation so that it is in place when the flyer is
// enabled.
void GamePlay::EnableFlyerText(const std::string& /*text*/) {
  auto* flyer = FlyerTextObject->getComponent<TextFlyerEffect>();
  if (!flyer) throw std::runtime_error("GamePlay: FlyerTextObject '" + FlyerTextObject->name + "' has no TextFlyerEffect");
  if (!ListOfPositiveText.empty()) {
    const int last = static_cast<int>(ListOfPositiveText.size()) - 1;
    flyer->msg = ListOfPositiveText[static_cast<std::size_t>(world().random().rangeClosed(0, last))];
  }
  FlyerTextObject->setActive(true);
}

// The match is exact, capitals included. Another word, or an empty list, leaves the sprite as it
// is, and the emoji object is still switched on.
void GamePlay::EnableFlyingEmoji(const std::string& emojiType) {
  const std::vector<std::string>* sprites = emojiType == "Sad"     ? &ListOfSadImages
                                            : emojiType == "Happy" ? &ListOfHappyImages
                                                                   : nullptr;
  if (sprites && !sprites->empty()) {
    const int last = static_cast<int>(sprites->size()) - 1;
    Image_Flyer->sprite = (*sprites)[static_cast<std::size_t>(world().random().rangeClosed(0, last))];
  }
  FlyerEmojiObject->setActive(true);
}

// Hiding a level-end screen that is showing also pays its coins, through
// LevelEndScreen::onDisable.
void GamePlay::OnNextbuttonPressed() {
  ScreenContainer& screens = *ScreenContainer::Instance;
  screens.LevelCompleteScreen->setActive(false);
  screens.LevelFailedScreen->setActive(false);
  screens.GamePlayScreen->setActive(false);
  screens.StartScreen->setActive(true);
  SpawnLevel();
}

// A reload only while a level is in play: otherwise not even the button sound.
void GamePlay::OnReloadButtonPressed() {
  UserProfile& profile = *UserProfile::Instance;
  if (!profile.IsGameStart) return;
  screens::buttonSound();
  // Cleared before the one-second wait, so that a second press during loading stops at the check
  // above and cannot schedule another restart.
  profile.IsGameStart = false;
  ScreenContainer& screens = *ScreenContainer::Instance;
  screens.GamePlayScreen->setActive(false);
  screens.LoadingScreen->setActive(true);
  SpawnLevel();
  invoke("StartLevelAfterReload", 1.0f);
}

void GamePlay::StartLevelAfterReload() {
  ScreenContainer& screens = *ScreenContainer::Instance;
  screens.LoadingScreen->setActive(false);
  screens.GamePlayScreen->setActive(true);
  AssignLevelStartValues();
}

// Opens the check in OnReloadButtonPressed again, so the next reload is possible only from here
// on.
void GamePlay::AssignLevelStartValues() { UserProfile::Instance->IsGameStart = true; }

// Showing the end screen starts the delay of its buttons. Without an audio manager the sound is
// left out and the screens still change.
void GamePlay::LevelComplete() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlayLevelCompleteSound();
  ScreenContainer& screens = *ScreenContainer::Instance;
  screens.GamePlayScreen->setActive(false);
  screens.LevelCompleteScreen->setActive(true);
}

void GamePlay::LevelFail() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlayLevelFailSound();
  ScreenContainer& screens = *ScreenContainer::Instance;
  screens.GamePlayScreen->setActive(false);
  screens.LevelFailedScreen->setActive(true);
}

}  // namespace zoo
