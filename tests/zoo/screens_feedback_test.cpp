// The feedback effects on the zoo scene: the coin counter after a spend and an addition, power
// counters, the coin flight (five coins, a coin put away before it lands), and the floating text and
// emoji.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "screens_support.hpp"
#include "zoo/screens/feedback.hpp"

namespace screenstest {
namespace {

using zoo::UserProfile;

// Feeds wallet changes, a coin flight, power counts and activation switches into the scene and
// reads back texts, colours, positions and balances. Some checks follow the call with no frame in
// between, which proves that the call itself did the work; others run frames or seconds first, to
// catch an effect in the middle or after its end. The tests act on scene objects found by path and
// on the shared wallet, so those about coins first set the balance to a known value.
class Feedback : public ScreensFixture {
 protected:
  engine::Text& coinText() { return text("HUD/GamePlayScreen/TopBar/CoinCounter/CoinText"); }
  engine::Object& flight() { return obj("HUD/Effects/CoinFlight"); }
  // A coin that is finished may still be a child while its destruction is queued, so counting the
  // children alone would report coins that are already on their way out.
  int coinsFlying() {
    int n = 0;
    for (const auto& c : flight().children())
      if (!c->isDestroyQueued()) ++n;
    return n;
  }
};

TEST_F(Feedback, TheCounterCountsDownOverASecondAfterASpendAndJumpsAfterAnAddition) {
  seconds(0.2);  // the counter's own first look at the wallet, 0.1 s after it was enabled
  UserProfile::SetDirectCoins(1000);
  // No frame has run since the balance was set, so a direct set shows at once and the countdown
  // has a known start.
  ASSERT_EQ(coinText().text, "1000");
  UserProfile::DeductCoins(300);
  std::vector<int> shown;
  for (int f = 0; f < 70; ++f) {
    frames(1);
    shown.push_back(std::stoi(coinText().text));
  }
  EXPECT_EQ(shown.back(), 700);
  // Both bounds are strict, so samples still at 1000 or already at 700 are left out and only the
  // moving part is counted. A drop of 300 over 50 to 62 samples is about 5 or 6 coins a frame.
  int between = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(shown[i], shown[i - 1]) << "it only counts down";
    }
    if (shown[i] > 700 && shown[i] < 1000) ++between;
  }
  EXPECT_GE(between, 50) << "about a second of values in between";
  EXPECT_LE(between, 62);
  UserProfile::AddCoins(250);
  EXPECT_EQ(coinText().text, "950") << "an addition shows at once";
}

TEST_F(Feedback, FiveCoinsFlyAFrameOrTwoApartAndEachPaysOneWithACoinSoundWhenItLands) {
  UserProfile::SetDirectCoins(0);
  clearSounds();
  zoo::CoinCollectAnimation::Instance->call("StartCoinnimation", engine::Arg(5));
  EXPECT_EQ(coinsFlying(), 1) << "the first coin at once";
  std::vector<int> counts;
  for (int f = 0; f < 12; ++f) {
    frames(1);
    counts.push_back(coinsFlying());
  }
  EXPECT_EQ(counts.back(), 5);
  // Index 3 is the sample after the fourth frame. The fifth coin starts 4 x 0.04 = 0.16 s after
  // the first, so it must still be missing here, yet be there by the twelfth frame.
  EXPECT_LT(counts[3], 5) << "0.04 s apart, not all at once";
  EXPECT_EQ(UserProfile::CoinBalance(), 0) << "nothing is paid before a coin lands";
  seconds(1.2);
  EXPECT_EQ(UserProfile::CoinBalance(), 5);
  EXPECT_EQ(plays("Coin"), 5);
  EXPECT_EQ(coinsFlying(), 0);
}

TEST_F(Feedback, ACoinFlyingTowardsTheCounterMovesAlongItsWayAndOneDisabledOnTheWayPaysNothing) {
  UserProfile::SetDirectCoins(0);
  zoo::CoinCollectAnimation::Instance->call("StartCoinnimation", engine::Arg(2));
  frames(20);
  ASSERT_EQ(coinsFlying(), 2);
  engine::Object& first = *flight().child(0);
  auto* coin = first.getComponent<zoo::SlerpTest>();
  const engine::Vec3 at = first.transform().localPosition();
  // Being more than half a unit from both ends rules out a coin that never left as well as one
  // that has already arrived.
  EXPECT_GT(glm::length(at - coin->startPosition), 0.5f) << "on its way";
  EXPECT_GT(glm::length(at - coin->endPosition), 0.5f);
  first.setActive(false);
  seconds(1.2);
  EXPECT_EQ(UserProfile::CoinBalance(), 1) << "only the coin that landed paid";
  EXPECT_EQ(coinsFlying(), 0) << "the disabled coin is gone too";
  // The first coin of a flight appears within the call itself, so a count of zero must be turned
  // away before that first coin is made.
  zoo::CoinCollectAnimation::Instance->call("StartCoinnimation", engine::Arg(0));
  EXPECT_EQ(coinsFlying(), 0);
}

TEST_F(Feedback, APowerCounterShowsZeroWhenEnabledAndPlusAfterAnUpdateWhileThePowerHasNone) {
  struct Case {
    int count;
    const char* whenEnabled;
    const char* afterUpdate;
  };
  const Case cases[] = {{0, "0", "+"}, {3, "3", "3"}};
  engine::Object& counter = obj(menu("StoreScreen/PowerPanel/ScrollPanel_Power/MainContent/Slot2/Text_Count"));
  obj(menu("StoreScreen")).setActive(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    profile().SetPowerCount(2, c.count);
    // Switching the panel off and on gives the counter a fresh enable in each round. The count is
    // set before this, because the text is checked straight after the enable.
    obj(menu("StoreScreen/PowerPanel")).setActive(false);
    obj(menu("StoreScreen/PowerPanel")).setActive(true);
    EXPECT_EQ(counter.getComponent<engine::Text>()->text, c.whenEnabled);
    profile().OnPowerCountUpdate();
    EXPECT_EQ(counter.getComponent<engine::Text>()->text, c.afterUpdate);
  }
}

TEST_F(Feedback, TheFloatingTextStaysStillForASecondThenRisesFadesAndGoes) {
  engine::Object& flyer = obj("HUD/Effects/FlyerTextHolder/FlyerText");
  auto* effect = flyer.getComponent<zoo::TextFlyerEffect>();
  // The message has to be in place before the object is activated, since the text is compared with
  // no frame in between.
  effect->msg = "Super!";
  flyer.setActive(true);
  auto& t = *flyer.getComponent<engine::Text>();
  EXPECT_EQ(t.text, "Super!");
  EXPECT_EQ(t.color.a, 1.0f);
  const float y0 = flyer.transform().position().y;
  seconds(0.9);
  EXPECT_EQ(flyer.transform().position().y, y0) << "still for a second";
  seconds(0.4);
  EXPECT_GT(flyer.transform().position().y, y0);
  EXPECT_LT(t.color.a, 1.0f);
  seconds(3.0);
  EXPECT_FALSE(flyer.activeSelf()) << "gone once nearly transparent";

  // Restarted, it is drawn over its siblings, shows its message and rises at once.
  effect->StartTextFlyer("ignored");
  EXPECT_TRUE(flyer.activeSelf());
  // The argument is not shown: the text still comes from the message field set earlier.
  EXPECT_EQ(t.text, "Super!");
  EXPECT_EQ(flyer.siblingIndex(), flyer.parent()->childCount() - 1);
  const float y1 = flyer.transform().position().y;
  frames(2);
  EXPECT_GT(flyer.transform().position().y, y1);
}

TEST_F(Feedback, TheFloatingImageComesBackToItsPlaceOpaqueEachTime) {
  engine::Object& emoji = obj("HUD/Effects/FlyerEmojiHolder/FlyerEmoji");
  emoji.setActive(true);
  seconds(2.0);
  auto& img = *emoji.getComponent<engine::Image>();
  EXPECT_LT(img.color.a, 1.0f);
  emoji.setActive(false);
  emoji.setActive(true);
  // Two seconds have left the image partly faded. Opacity and place are checked with no frame run,
  // so it is the enable that restores them.
  EXPECT_EQ(img.color.a, 1.0f);
  EXPECT_EQ(emoji.getComponent<engine::RectTransform>()->anchoredPosition, engine::Vec2(0.0f));
}

}  // namespace
}  // namespace screenstest
