/*
 * Connects the menu buttons to the rest of the zoo. The start screen holds play still until Start
 * is pressed and carries the player's name between input field, label, profile and preference
 * store. The settings screen keeps no switch state of its own: it asks the audio manager to
 * toggle, then redraws its icons from it. Other screens are opened through ScreenContainer, and
 * handlers are reached by the names each methods() registers. The two level-end screens share one
 * base that hides their buttons, schedules their return and pays the reward.
 */
#include "zoo/screens/menus.hpp"

#include <stdexcept>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/screens/sounds.hpp"
#include "zoo/services/audio_manager.hpp"

namespace zoo {

// ---- start screen -------------------------------------------------------------------------------

void StartScreen::fields(engine::FieldVisitor& v) {
  v.required("PlayerNameField", PlayerNameField);
  v("PlayerNameLabel", PlayerNameLabel);
  v("playerJoyStick", playerJoyStick);
  v("playerController", playerController);
}

void StartScreen::methods(engine::MethodTable::Builder<StartScreen>& m) {
  m.add("SetPlayerName", &StartScreen::SetPlayerName)
      .add("OnEndEditPlayerName", &StartScreen::OnEndEditPlayerName)
      .add("OnStartButtonPressed", &StartScreen::OnStartButtonPressed)
      .add("OnSettingButtonPressed", &StartScreen::OnSettingButtonPressed)
      .add("OnStoreButtonPressed", &StartScreen::OnStoreButtonPressed);
}

// The scene must hold an object tagged "Joystick" with a PlayerJoystick and one tagged "Player"
// with a PlayerController. Both references are kept, so OnStartButtonPressed can undo the two
// switches without searching again. The name is filled in only when a profile already exists.
void StartScreen::start() {
  engine::ObjectRef joystick = world().findWithTag("Joystick");
  playerJoyStick = joystick->getComponent<PlayerJoystick>();
  joystick->setActive(false);
  engine::ObjectRef keeper = world().findWithTag("Player");
  playerController = keeper->getComponent<PlayerController>();
  playerController->setEnabled(false);
  if (UserProfile::Instance) SetPlayerName();
}

// Needs a live UserProfile; start() checks for one before calling, and a call by name has to meet
// the same condition.
void StartScreen::SetPlayerName() {
  PlayerNameField->text = UserProfile::Instance->PlayerName;
  if (PlayerNameLabel) PlayerNameLabel->text = UserProfile::Instance->PlayerName;
}

// A null `field` falls back to PlayerNameField, while an object without an InputField throws. An
// empty text returns before anything is written. Without a profile the name still reaches the
// preference store and the label.
void StartScreen::OnEndEditPlayerName(engine::Object* field) {
  auto* input = field ? field->getComponent<engine::InputField>() : PlayerNameField.get();
  if (!input) throw std::runtime_error("StartScreen: OnEndEditPlayerName needs an input field");
  UserProfile* profile = UserProfile::Instance.get();
  if (input->text.empty()) return;  // the name in use stays
  if (profile) profile->PlayerName = input->text;
  world().prefs().setString(kPlayerNameKey, input->text);
  if (PlayerNameLabel) PlayerNameLabel->text = input->text;
}

// Relies on the references start() looked up. The joystick was hidden as a whole object but the
// controller only disabled as a component, so each is brought back in its own way.
void StartScreen::OnStartButtonPressed() {
  playerJoyStick->gameObject().setActive(true);
  playerController->setEnabled(true);
  screens::buttonSound();
  ScreenContainer::Instance->OnStartButtonPressed();
}

void StartScreen::OnSettingButtonPressed() {
  screens::buttonSound();
  ScreenContainer::Instance->ManageSettingScreen(true);
}

void StartScreen::OnStoreButtonPressed() {
  screens::buttonSound();
  ScreenContainer::Instance->ManageStoreScreen(true);
}

// ---- settings -----------------------------------------------------------------------------------

void SettingScreen::fields(engine::FieldVisitor& v) {
  v("Sprite_Off_Music", Sprite_Off_Music);
  v("Sprite_On_Music", Sprite_On_Music);
  v("Sprite_Off_Vibrate", Sprite_Off_Vibrate);
  v("Sprite_On_Vibrate", Sprite_On_Vibrate);
  v.required("Image_Music", Image_Music);
  v.required("Image_Vibrate", Image_Vibrate);
}

void SettingScreen::methods(engine::MethodTable::Builder<SettingScreen>& m) {
  m.add("OnMusicButtonPressed", &SettingScreen::OnMusicButtonPressed)
      .add("OnVibrateButtonPressed", &SettingScreen::OnVibrateButtonPressed)
      .add("OnStoreButtonPressed", &SettingScreen::OnStoreButtonPressed)
      .add("OnCloseButtonPressed", &SettingScreen::OnCloseButtonPressed);
}

void SettingScreen::onEnable() { showSwitches(); }

// Run on every showing and after each toggle, so the icons match the manager even if a switch was
// changed elsewhere in the meantime. AudioManager::Instance must be set.
void SettingScreen::showSwitches() {
  const AudioManager& audio = *AudioManager::Instance;
  Image_Music->sprite = audio.IsMusicEnabled ? Sprite_On_Music : Sprite_Off_Music;
  Image_Vibrate->sprite = audio.IsVibrateEnabled ? Sprite_On_Vibrate : Sprite_Off_Vibrate;
}

// The click comes first, so it is heard when music was on before the press (and felt likewise).
void SettingScreen::OnMusicButtonPressed() {
  screens::buttonSound();
  AudioManager::Instance->SetMusicOnOff();
  showSwitches();
}

void SettingScreen::OnVibrateButtonPressed() {
  screens::buttonSound();
  AudioManager::Instance->SetVibrateOnOff();
  showSwitches();
}

// Only this screen's own object is switched off; the store is opened first, through the container.
void SettingScreen::OnStoreButtonPressed() {
  screens::buttonSound();
  ScreenContainer::Instance->ManageStoreScreen(true);
  gameObject().setActive(false);
}

void SettingScreen::OnCloseButtonPressed() {
  screens::buttonSound();
  gameObject().setActive(false);
}

// ---- game-play screen ---------------------------------------------------------------------------

void GamePlayScreen::fields(engine::FieldVisitor& v) { v("AnimalsIconParent", AnimalsIconParent); }

// ---- level screens ------------------------------------------------------------------------------

// Every showing schedules its own call; one left from an earlier showing still fires and brings the
// buttons then.
void LevelEndScreen::onEnable() {
  showButtons(false);
  // The call goes by name, so each derived screen must register "EnableNextButton" in its
  // methods(). For example, with a delay of 2 seconds, a screen closed after 1 second and shown
  // again at 1.5 gets its buttons at 2, from the first call.
  invoke("EnableNextButton", buttonDelay());
}

// Payment hangs on the hiding and not on a particular button, so every way of closing the screen
// pays, and each further showing pays again when it ends.
void LevelEndScreen::onDisable() { UserProfile::AddCoins(coinValue); }

void LevelCompleteScreen::fields(engine::FieldVisitor& v) {
  v.required("Button_Next", Button_Next);
  v.required("Button_Home", Button_Home);
  v("coinValue", coinValue);
  v("rotationVector", rotationVector);
}

void LevelCompleteScreen::methods(engine::MethodTable::Builder<LevelCompleteScreen>& m) {
  m.add("EnableNextButton", &LevelCompleteScreen::EnableNextButton);
}

void LevelCompleteScreen::showButtons(bool shown) {
  Button_Next->setActive(shown);
  Button_Home->setActive(shown);
}

void LevelFailedScreen::fields(engine::FieldVisitor& v) {
  v.required("Button_Retry", Button_Retry);
  v.required("Button_Home", Button_Home);
  v("coinValue", coinValue);
}

void LevelFailedScreen::methods(engine::MethodTable::Builder<LevelFailedScreen>& m) {
  m.add("EnableNextButton", &LevelFailedScreen::EnableNextButton);
}

void LevelFailedScreen::showButtons(bool shown) {
  Button_Retry->setActive(shown);
  Button_Home->setActive(shown);
}

}  // namespace zoo
