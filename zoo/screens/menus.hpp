#pragma once
// The menu layer that frames the zoo: the start screen (the player's name, Start, Settings, Store), the
// settings screen with the music and vibration switches, the game-play screen, and the level-complete
// and level-failed screens whose buttons appear after a moment and which pay their reward when they
// close. The screens are objects switched on and off; ScreenContainer holds each of them.
#include <string>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace engine {
class InputField;
}

namespace zoo {

class PlayerJoystick;
class PlayerController;

// Holds the zoo still until the player presses Start: at its first frame it hides the joystick and
// disables the zoo controller; Start brings both back.
class StartScreen final : public engine::Component {
  ENGINE_COMPONENT(StartScreen)
  static constexpr const char* kPlayerNameKey = "PlayerName";

  engine::Ref<engine::InputField> PlayerNameField;
  // The label over the keeper that shows the player's name (may be left empty).
  engine::Ref<engine::Text> PlayerNameLabel;
  engine::Ref<PlayerJoystick> playerJoyStick;       // found at start by the tag "Joystick"
  engine::Ref<PlayerController> playerController;  // found at start by the tag "Player"

  void start() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<StartScreen>& m);

  void SetPlayerName();
  // The field's end-edit event: a non-empty name is kept in the profile and the preference store.
  void OnEndEditPlayerName(engine::Object* field);
  void OnStartButtonPressed();
  void OnSettingButtonPressed();
  void OnStoreButtonPressed();
};

class SettingScreen final : public engine::Component {
  ENGINE_COMPONENT(SettingScreen)
  std::string Sprite_Off_Music;
  std::string Sprite_On_Music;
  std::string Sprite_Off_Vibrate;
  std::string Sprite_On_Vibrate;
  ImageRef Image_Music;
  ImageRef Image_Vibrate;

  void onEnable() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<SettingScreen>& m);

  void OnMusicButtonPressed();
  void OnVibrateButtonPressed();
  void OnStoreButtonPressed();
  void OnCloseButtonPressed();

 private:
  void showSwitches();
};

class GamePlayScreen final : public engine::Component {
  ENGINE_COMPONENT(GamePlayScreen)
  Obj AnimalsIconParent;
  void fields(engine::FieldVisitor& v) override;
};

// Whenever shown: its buttons hidden, shown `delay` seconds later. Whenever hidden: coinValue paid.
class LevelEndScreen : public engine::Component {
 public:
  int coinValue = 0;
  void onEnable() override;
  void onDisable() override;

 protected:
  virtual float buttonDelay() const = 0;
  virtual void showButtons(bool shown) = 0;
};

class LevelCompleteScreen final : public LevelEndScreen {
  ENGINE_COMPONENT(LevelCompleteScreen)
  Obj Button_Next;
  Obj Button_Home;
  Vec3 rotationVector{0.0f};
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<LevelCompleteScreen>& m);
  void EnableNextButton() { showButtons(true); }

 protected:
  float buttonDelay() const override { return 2.0f; }
  void showButtons(bool shown) override;
};

class LevelFailedScreen final : public LevelEndScreen {
  ENGINE_COMPONENT(LevelFailedScreen)
  Obj Button_Retry;
  Obj Button_Home;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<LevelFailedScreen>& m);
  void EnableNextButton() { showButtons(true); }

 protected:
  float buttonDelay() const override { return 1.0f; }
  void showButtons(bool shown) override;
};

}  // namespace zoo
