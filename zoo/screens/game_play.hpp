#pragma once
// The level flow: the frame of a level-based game around the zoo. It resets the level content, switches
// between the game-play, loading, level-complete and level-failed screens, plays the level sounds,
// dresses the player figure and the two rival figures with the store's dress textures, and shows the
// floating praise texts and emojis. The zoo runs as one endless level: nothing in the zoo completes or
// fails a level, so the level-end operations are reached through scene bindings only; the store reaches
// the player figure's dressing through the profile (UpdateDressID).
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

// A figure of the level; entries 1 and 2 of the level's list are the rivals.
struct BotParameters {
  Obj playerObject;
  int playerIndex = 0;
  std::string PlayerName;
  int PlayerScore = 0;
  void fields(engine::FieldVisitor& v) {
    v("playerObject", playerObject);
    v("playerIndex", playerIndex);
    v("PlayerName", PlayerName);
    v("PlayerScore", PlayerScore);
  }
};

struct BotProbabilityPerLevel {
  int LevelNumber = 0;
  void fields(engine::FieldVisitor& v) { v("LevelNumber", LevelNumber); }
};

struct LevelClass {
  std::string TaskName;
  std::string TaskDesc;
  void fields(engine::FieldVisitor& v) {
    v("TaskName", TaskName);
    v("TaskDesc", TaskDesc);
  }
};

struct LevelTaskClass {
  int levelNumber = 0;
  std::vector<LevelClass> ListOfLevelClass;
  void fields(engine::FieldVisitor& v) {
    v("levelNumber", levelNumber);
    v("ListOfLevelClass", ListOfLevelClass);
  }
};

struct LevelData {
  int LevelNumber = 0;
  int LevelObjectCount = 0;
  std::vector<int> List_LevelObjectID;
  void fields(engine::FieldVisitor& v) {
    v("LevelNumber", LevelNumber);
    v("LevelObjectCount", LevelObjectCount);
    v("List_LevelObjectID", List_LevelObjectID);
  }
};

class GamePlay final : public engine::Component {
  ENGINE_COMPONENT(GamePlay)

  static engine::Ref<GamePlay> Instance;

  Obj MyPlayer;  // the player figure (its child "Stick_Man" carries the dress); may be left empty
  std::vector<BotParameters> ListOfPlayers;
  std::vector<BotProbabilityPerLevel> ListOfBotProbability;
  Obj FlyerTextObject;
  Obj FlyerEmojiObject;
  ImageRef Image_Flyer;
  std::vector<std::string> ListOfPositiveText;
  std::vector<std::string> ListOfHappyImages;  // sprites
  std::vector<std::string> ListOfSadImages;
  std::vector<MaterialRef> ListOfSkyboxMat;
  int CurrentEvolutionPhase = 0;
  Obj LevelParent;
  Obj currentLevelObject;
  engine::Ref<engine::Camera> Camera_UI;
  engine::Ref<engine::Camera> Camera_Main;

  void awake() override;
  void onEnable() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<GamePlay>& m);
  static void resetStatics();

  void SpawnLevel();
  void OnUserLevelUpdatedEventCall();
  void OnUserLevelUpdatedEvent(const std::string& temp);
  void SetTextureToCatcherFromStore(bool isFromStore);
  void ChangeBotDress();
  void EnableFlyerText(const std::string& text);
  void EnableFlyingEmoji(const std::string& emojiType);
  void OnNextbuttonPressed();
  void OnReloadButtonPressed();
  void StartLevelAfterReload();
  void AssignLevelStartValues();
  void LevelComplete();
  void LevelFail();
};

}  // namespace zoo
