/*
 * Shows the player's coins and powers, flies collected coins across the screen, and floats fading
 * texts and images. The counters subscribe to the static UserProfile events while enabled and read
 * the balance or power list from there, keeping no copy. CoinCollectAnimation spawns coins whose
 * SlerpTest moves each one and calls UserProfile::AddCoins on landing, so the wallet grows coin by
 * coin. The flyers share FlyerEffect's movement and fading, and supply their own alpha access and
 * reset on enable.
 */
#include "zoo/screens/feedback.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/present/ui.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/services/audio_manager.hpp"

namespace zoo {

// ---- coin counter -------------------------------------------------------------------------------

void CoinTextUpdater::fields(engine::FieldVisitor& v) { v("txtCoins", txtCoins); }

// The event entry takes only a balance and passes false for isDeduct, so a call by name sets the
// text at once, without counting. "UpdateCoin" is also the string onEnable gives to invoke; the
// two must agree.
void CoinTextUpdater::methods(engine::MethodTable::Builder<CoinTextUpdater>& m) {
  m.add("UpdateCoin", &CoinTextUpdater::UpdateCoin).add("OnCoinsUpdatedEvent", [](CoinTextUpdater& c, int balance) {
    c.OnCoinsUpdatedEvent(balance, false);
  });
}

// The handler holds a Ref instead of a bare this, and does nothing when the Ref no longer yields
// the counter. subscribed_ keeps a repeated enable from subscribing twice.
void CoinTextUpdater::onEnable() {
  if (!subscribed_) {
    engine::Ref<CoinTextUpdater> self(this);
    token_ = UserProfile::OnCoinsUpdated.subscribe([self](int balance, bool isDeduct) {
      if (CoinTextUpdater* c = self.get()) c->OnCoinsUpdatedEvent(balance, isDeduct);
    });
    subscribed_ = true;
  }
  // The balance may have changed while nobody listened.
  invoke("UpdateCoin", 0.1f);
}

// token_ means something only while subscribed_ is true, hence the early return.
void CoinTextUpdater::onDisable() {
  if (!subscribed_) return;
  UserProfile::OnCoinsUpdated.unsubscribe(token_);
  subscribed_ = false;
}

void CoinTextUpdater::UpdateCoin() { OnCoinsUpdatedEvent(UserProfile::CoinBalance(), false); }

void CoinTextUpdater::OnCoinsUpdatedEvent(int currentBalance, bool isDeduct) {
  // txtCoins is not a required field, so a counter without a text is accepted and ignores updates.
  // This check also covers the first read in countToBalance.
  engine::Text* text = txtCoins.get();
  if (!text) return;
  if (!isDeduct) {
    text->text = std::to_string(currentBalance);
    return;
  }
  // Only a deduction counts; other changes are written directly above.
  startSequence(countToBalance());
}

namespace {
// The number a counter shows, or none when its text is not a number.
std::optional<std::int64_t> shownNumber(const std::string& s) {
  // The whole string must be a number: "120" gives 120, while "", "12a", "+5" and a value too
  // large for 64 bits give none.
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}
}  // namespace

// From the number shown towards the balance as it is each frame, over one second of frames.
engine::Sequence CoinTextUpdater::countToBalance() {
  auto shown = shownNumber(txtCoins->text);
  if (!shown) {
    // Nothing to count from (a counter that never showed a number): show the balance.
    txtCoins->text = std::to_string(UserProfile::CoinBalance());
    co_return;
  }
  const double start = static_cast<double>(*shown);
  double t = 0.0;
  while (t < 1.0) {
    const double balance = UserProfile::CoinBalance();
    // The balance is read again each frame, so a change during the count moves the target. From
    // 100 to 40 at t = 0.25 this shows 100 + (40 - 100) * 0.25 = 85.
    txtCoins->text = std::to_string(static_cast<std::int64_t>(std::trunc(start + (balance - start) * t)));
    co_await engine::nextFrame();
    t += world().deltaTime();
  }
  // The loop ends before it writes a value for t = 1, so the exact balance is set here.
  txtCoins->text = std::to_string(UserProfile::CoinBalance());
}

// ---- power counter ------------------------------------------------------------------------------

void PowerCountUpdater::fields(engine::FieldVisitor& v) {
  v("powerID", powerID);
  v.required("txtCount", txtCount);
}

namespace {
// A power the profile does not know counts as none.
int powerCount(int id) {
  // The first record with the id wins if the list holds duplicates.
  for (const PowerData& p : UserProfile::PowerDetails())
    if (p._powerId == id) return p._powerCount;
  return 0;
}
}  // namespace

void PowerCountUpdater::onEnable() {
  if (!subscribed_) {
    engine::Ref<PowerCountUpdater> self(this);
    token_ = UserProfile::OnPowerCountUpdated.subscribe([self](const std::string& power) {
      if (PowerCountUpdater* c = self.get()) c->OnPowerCountUpdated(power);
    });
    subscribed_ = true;
  }
  // A powerID of zero or less leaves the text untouched on enable.
  if (powerID > 0) {
    const int count = powerCount(powerID);
    txtCount->text = count < 1 ? "0" : std::to_string(count);
  }
}

void PowerCountUpdater::onDisable() {
  if (!subscribed_) return;
  UserProfile::OnPowerCountUpdated.unsubscribe(token_);
  subscribed_ = false;
}

// A count below 1 shows "+" after an event but "0" after an enable; a count of 3 shows "3" in both
// cases.
void PowerCountUpdater::OnPowerCountUpdated(const std::string& /*power*/) {
  const int count = powerCount(powerID);
  txtCount->text = count < 1 ? "+" : std::to_string(count);
}

// ---- coin flight --------------------------------------------------------------------------------

engine::Ref<CoinCollectAnimation> CoinCollectAnimation::Instance;

void CoinCollectAnimation::resetStatics() { Instance = nullptr; }

// The first one to awake stays Instance; later ones leave it alone.
void CoinCollectAnimation::awake() {
  if (!Instance) Instance = this;
}

// All three are required because StartCoinnimation dereferences them without a null check.
void CoinCollectAnimation::fields(engine::FieldVisitor& v) {
  v.required("CoinObject", CoinObject);
  v.required("CoinStartPosition", CoinStartPosition);
  v.required("CoinEndPosition", CoinEndPosition);
}

void CoinCollectAnimation::methods(engine::MethodTable::Builder<CoinCollectAnimation>& m) {
  m.add("StartCoinnimation", &CoinCollectAnimation::StartCoinnimation);
}

// One coin object flies for each unit of coinValue, started 0.04 seconds apart: 25 coins take
// about a second to send off. Zero or a negative value sends none.
engine::Sequence CoinCollectAnimation::StartCoinnimation(int coinValue) {
  for (int i = 0; i < coinValue; ++i) {
    // The coin becomes a child of this object, so both ends are converted to its local space. They
    // are computed again for each coin, so later coins follow ends that have moved.
    const engine::Vec3 from = transform().inverseTransformPoint(CoinStartPosition->transform().position());
    const engine::Vec3 to = transform().inverseTransformPoint(CoinEndPosition->transform().position());
    engine::Object* coin = world().instantiate(*CoinObject, &gameObject());
    // The position must be set before StartAnimationProcess, which takes it as the starting point
    // for the heading.
    coin->transform().setLocalPosition(from);
    coin->setActive(true);
    auto* flight = coin->getComponent<SlerpTest>();
    if (!flight) throw std::runtime_error("CoinCollectAnimation: the coin template has no SlerpTest");
    flight->startPosition = from;
    flight->endPosition = to;
    // Each landing pays 1, so the full coinValue is paid only when every coin lands.
    flight->coinsToAdd = 1;
    flight->StartAnimationProcess(true);
    co_await engine::wait(0.04);
  }
}

void SlerpTest::fields(engine::FieldVisitor& v) {
  v("oldX", oldX);
  v("oldY", oldY);
  v("startPosition", startPosition);
  v("endPosition", endPosition);
  v("bending", bending);
  v("timeToTravel", timeToTravel);
  v("TimeDecreaseFactor", TimeDecreaseFactor);
  v("coinsToAdd", coinsToAdd);
}

// Scales the duration once; flight() reads timeToTravel on every pass, so it picks up the scaled
// value even if it is already running.
void SlerpTest::start() { timeToTravel *= TimeDecreaseFactor; }

void SlerpTest::StartAnimationProcess(bool pisSpread) { startAnimation(pisSpread); }

// Seeds oldX and oldY so that the first heading in update() is measured from here and not from
// stale values.
void SlerpTest::startAnimation(bool pisSpread) {
  const engine::Vec3 p = transform().localPosition();
  oldX = p.x;
  oldY = p.y;
  startSequence(flight(pisSpread));
}

engine::Sequence SlerpTest::flight(bool spread) {
  co_await engine::wait(TimeDecreaseFactor * 0.0);
  // Largest sideways bend on each axis: true, as the coin flight passes, gives the narrow range.
  const float s = spread ? 0.2f : 2.6f;
  engine::Random& random = world().random();
  // Two statements fix the order of the random draws; as arguments of one call their order would
  // be unspecified.
  const float bx = random.range(-s, s);
  const float by = random.range(-s, s);
  bending = Vec3(bx, by, 0.0f);
  const float t0 = world().time();
  startSequence(bendingTimer());
  constexpr float kPi = std::numbers::pi_v<float>;
  while (true) {
    const float now = world().time();
    // Landing is tested before moving. The coin pays first, is then destroyed, and the sequence
    // must end there because the code below still uses its transform. Without an AudioManager it
    // pays silently.
    if (now >= t0 + timeToTravel) {
      if (AudioManager* audio = AudioManager::Instance.get()) audio->PlayCoinCollectSound();
      UserProfile::AddCoins(coinsToAdd);
      world().destroy(&gameObject());
      co_return;
    }
    const float p = timeToTravel > 0.0f ? std::clamp((now - t0) / timeToTravel, 0.0f, 1.0f) : 1.0f;
    // The sine is 0 at both ends and 1 halfway, so the bend never shifts the start or the end.
    // With x from 0 to 10 and bending.x 0.2, halfway gives 5 + 0.2 = 5.2.
    const float bend = std::sin(kPi * p);
    transform().setLocalPosition(Vec3(startPosition.x + (endPosition.x - startPosition.x) * p + bending.x * bend,
                                      startPosition.y + (endPosition.y - startPosition.y) * p + bending.y * bend,
                                      startPosition.z + (endPosition.z - startPosition.z) * p));
    co_await engine::wait(TimeDecreaseFactor * 0.0001);
  }
}

// Re-arms itself every half (scaled) second for as long as the coin flies; it changes nothing else.
engine::Sequence SlerpTest::bendingTimer() {
  while (true) co_await engine::wait(0.5 * TimeDecreaseFactor);
}

// Turns the object towards its movement since the last update: a step of (1, 1) gives 45 degrees,
// no step gives 0.
void SlerpTest::update() {
  const Vec3 p = transform().localPosition();
  const float heading = std::atan2(p.y - oldY, p.x - oldX) * engine::math::kRad2Deg;
  transform().setLocalEulerAngles(Vec3(0.0f, 0.0f, heading));
  oldX = p.x;
  oldY = p.y;
}

// A coin that is put away before it lands is gone, unpaid.
void SlerpTest::onDisable() { world().destroy(&gameObject()); }

// ---- floating texts and images ------------------------------------------------------------------

void FlyerEffect::setCanFadeTrue() {
  canMove = true;
  canFade = true;
}

void FlyerEffect::restartLook() {
  canMove = false;
  canFade = false;
  // A flyer shown again within the second still has the earlier call pending; left alone, it would
  // start the fade too soon.
  cancelInvoke("setCanFadeTrue");
  invoke("setCanFadeTrue", 1.0f);
}

void FlyerEffect::update() {
  if (canMove) {
    transform().translate(Vec3(0.0f, moveSpeed * world().deltaTime(), 0.0f), engine::Space::World);
    if (alpha() <= 0.05f) gameObject().setActive(false);
  }
  // A new fade every frame while fading: each one starts from the alpha the others left.
  if (canFade && gameObject().activeInHierarchy()) startSequence(fade(0.0f, fadeSpeed));
}

// time is the duration in seconds for t to go from 0 to 1, so a larger fadeSpeed fades more
// slowly. From t = 1 to 2 the target is held.
engine::Sequence FlyerEffect::fade(float target, float time) {
  const float a0 = alpha();
  float t = 0.0f;
  while (t < 2.0f) {
    setAlpha(a0 + (target - a0) * std::min(t, 1.0f));
    co_await engine::nextFrame();
    t += world().deltaTime() / time;
  }
}

void FlyerEffect::StartTextFlyer(const std::string& textToSet) {
  gameObject().setActive(false);
  putText(textToSet);
  gameObject().setAsLastSibling();
  gameObject().setActive(true);
  // Set after the activation, because onEnable clears it through restartLook. The flyer thus moves
  // at once, while the fade waits its second.
  canMove = true;
}

void TextFlyerEffect::fields(engine::FieldVisitor& v) {
  v("moveSpeed", moveSpeed);
  v("fadeSpeed", fadeSpeed);
  v("canMove", canMove);
  v("canFade", canFade);
  v.required("myTextComponent", myTextComponent);
  v("initialOutlineColor", initialOutlineColor);
  v("myOutlineComponent", myOutlineComponent);
  v("myInitialPosition", myInitialPosition);
  v("msg", msg);
}

void TextFlyerEffect::methods(engine::MethodTable::Builder<TextFlyerEffect>& m) {
  // "setCanFadeTrue" is the string restartLook passes to invoke and cancelInvoke, so it must stay
  // the same in both places.
  m.add("setCanFadeTrue", [](TextFlyerEffect& f) { f.setCanFadeTrue(); })
      .add("StartTextFlyer", [](TextFlyerEffect& f, const std::string& text) { f.StartTextFlyer(text); });
}

void TextFlyerEffect::onEnable() {
  myTextComponent->text = msg;
  transform().setLocalPosition(Vec3(0.0f));
  // The last fade left the alpha near zero; unless it is restored, update() would deactivate the
  // flyer as soon as it moves.
  myTextComponent->color.a = 1.0f;
  if (engine::Outline* o = myOutlineComponent.get()) o->effectColor = initialOutlineColor;
  restartLook();
}

float TextFlyerEffect::alpha() const { return myTextComponent->color.a; }

void TextFlyerEffect::setAlpha(float a) {
  myTextComponent->color.a = a;
  // The outline is optional and follows the text, whose alpha is the one alpha() reports.
  if (engine::Outline* o = myOutlineComponent.get()) o->effectColor.a = a;
}

void TextFlyerEffect::putText(const std::string& text) { myTextComponent->text = text; }

void ImageFlyerEffect::fields(engine::FieldVisitor& v) {
  v("moveSpeed", moveSpeed);
  v("fadeSpeed", fadeSpeed);
  v("canMove", canMove);
  v("canFade", canFade);
  v.required("myImageComponent", myImageComponent);
  v("myInitialPosition", myInitialPosition);
}

void ImageFlyerEffect::methods(engine::MethodTable::Builder<ImageFlyerEffect>& m) {
  m.add("setCanFadeTrue", [](ImageFlyerEffect& f) { f.setCanFadeTrue(); })
      .add("StartTextFlyer", [](ImageFlyerEffect& f, const std::string& text) { f.StartTextFlyer(text); });
}

void ImageFlyerEffect::onEnable() {
  // Without a RectTransform the position stays as it was.
  if (auto* rt = gameObject().getComponent<engine::RectTransform>()) rt->anchoredPosition = Vec2(0.0f);
  myImageComponent->color.a = 1.0f;
  restartLook();
}

float ImageFlyerEffect::alpha() const { return myImageComponent->color.a; }

void ImageFlyerEffect::setAlpha(float a) { myImageComponent->color.a = a; }

// ---- level text ---------------------------------------------------------------------------------

void UserLevelTextUpdater::fields(engine::FieldVisitor& v) { v("txtLevel", txtLevel); }

void UserLevelTextUpdater::methods(engine::MethodTable::Builder<UserLevelTextUpdater>& m) {
  m.add("UpdateLevelText", &UserLevelTextUpdater::UpdateLevelText);
}

// The string must match the entry in methods(). txtLevel itself is not written.
void UserLevelTextUpdater::onEnable() { invoke("UpdateLevelText", 0.1f); }

// The zoo has no levels to show: it only needs the profile to be there.
void UserLevelTextUpdater::UpdateLevelText() { (void)*UserProfile::Instance; }

}  // namespace zoo
