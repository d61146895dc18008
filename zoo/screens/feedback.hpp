#pragma once
// Small HUD components that make changes visible: coin counters that follow the wallet (counting down
// smoothly after a spend), power counters, the coin-flight effect whose coins are paid into the wallet
// when they land, and floating texts and images that rise and fade.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/sequence.hpp"
#include "zoo/core/types.hpp"
#include "zoo/profile/profile_event.hpp"

namespace engine {
class InputField;
class Outline;
class RectTransform;
}  // namespace engine

namespace zoo {

// Shows the wallet: a new balance at once after an addition, counting towards it over about a second
// after a spend.
class CoinTextUpdater final : public engine::Component {
  ENGINE_COMPONENT(CoinTextUpdater)
  TextRef txtCoins;  // may be left empty: the counter then shows nothing

  void onEnable() override;
  void onDisable() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<CoinTextUpdater>& m);

  void UpdateCoin();
  void OnCoinsUpdatedEvent(int currentBalance, bool isDeduct);

 private:
  engine::Sequence countToBalance();
  ProfileEvent<int, bool>::Token token_ = 0;
  bool subscribed_ = false;
};

// Shows the count of one power: "0" when enabled with none, "+" after a power update with none.
class PowerCountUpdater final : public engine::Component {
  ENGINE_COMPONENT(PowerCountUpdater)
  int powerID = 0;
  TextRef txtCount;

  void onEnable() override;
  void onDisable() override;
  void fields(engine::FieldVisitor& v) override;
  void OnPowerCountUpdated(const std::string& power);

 private:
  ProfileEvent<const std::string&>::Token token_ = 0;
  bool subscribed_ = false;
};

// Flies coins one by one from CoinStartPosition to CoinEndPosition, each worth one coin when it lands.
// Positions are taken in the spawner's own space (its children fly there), so that the spawner's scale
// sets the unit of the bends: on a screen-space canvas a world unit is a pixel.
class CoinCollectAnimation final : public engine::Component {
  ENGINE_COMPONENT(CoinCollectAnimation)
  static engine::Ref<CoinCollectAnimation> Instance;

  Obj CoinObject;  // a template with a SlerpTest
  Obj CoinStartPosition;
  Obj CoinEndPosition;

  void awake() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<CoinCollectAnimation>& m);
  static void resetStatics();

  engine::Sequence StartCoinnimation(int coinValue);
};

// One flying coin: along a bent path from startPosition to endPosition (in its parent's space) in
// timeToTravel seconds, turned along its heading; it pays coinsToAdd and plays the coin sound when it
// lands, and a coin disabled before that is destroyed without paying.
class SlerpTest final : public engine::Component {
  ENGINE_COMPONENT(SlerpTest)
  float oldX = 0.0f;
  float oldY = 0.0f;
  Vec3 startPosition{0.0f};
  Vec3 endPosition{0.0f};
  Vec3 bending{0.0f, -1.0f, 0.0f};
  float timeToTravel = 1.0f;
  float TimeDecreaseFactor = 1.0f;
  int coinsToAdd = 0;

  void start() override;
  void update() override;
  void onDisable() override;
  void fields(engine::FieldVisitor& v) override;

  void StartAnimationProcess(bool pisSpread);
  void startAnimation(bool pisSpread);

 private:
  engine::Sequence flight(bool spread);
  engine::Sequence bendingTimer();
};

// What the two floating effects share: still and opaque when enabled, rising and fading a second later,
// gone once nearly transparent.
class FlyerEffect : public engine::Component {
 public:
  float moveSpeed = 50.0f;
  float fadeSpeed = 1.0f;
  bool canMove = false;
  bool canFade = false;
  engine::Ref<engine::RectTransform> myInitialPosition;

  void update() override;
  void setCanFadeTrue();
  void StartTextFlyer(const std::string& textToSet);

 protected:
  void restartLook();  // the enable steps both flyers share
  virtual float alpha() const = 0;
  virtual void setAlpha(float a) = 0;
  virtual void putText(const std::string& text) = 0;

 private:
  engine::Sequence fade(float target, float time);
};

class TextFlyerEffect final : public FlyerEffect {
  ENGINE_COMPONENT(TextFlyerEffect)
  TextRef myTextComponent;
  engine::Color initialOutlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  engine::Ref<engine::Outline> myOutlineComponent;  // optional
  std::string msg;

  void onEnable() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<TextFlyerEffect>& m);

 protected:
  float alpha() const override;
  void setAlpha(float a) override;
  void putText(const std::string& text) override;
};

class ImageFlyerEffect final : public FlyerEffect {
  ENGINE_COMPONENT(ImageFlyerEffect)
  ImageRef myImageComponent;

  void onEnable() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<ImageFlyerEffect>& m);

 protected:
  float alpha() const override;
  void setAlpha(float a) override;
  void putText(const std::string&) override {}
};

// Reads the profile a moment after it is enabled; it shows no level of its own.
class UserLevelTextUpdater final : public engine::Component {
  ENGINE_COMPONENT(UserLevelTextUpdater)
  TextRef txtLevel;

  void onEnable() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<UserLevelTextUpdater>& m);
  void UpdateLevelText();
};

}  // namespace zoo
