// Shop tables: the upgrade pad's popup (buy, gray, max), the table purchase with its payout from the
// carried stack, cues, keys and event, the camera's table view, presses that must not buy, the doubling
// prices with their texts, and the restore of tables and prices at start. Every case runs for both shops.
#include <climits>
#include <string>

#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "shops_support.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/money_flights.hpp"

namespace {

using zoo::ShopRow;
using zootest::ShopFixture;

class ShopUpgradeTest : public ShopFixture {
 protected:
  std::string padOf(const ShopRow& row) {
    return std::string(row.index == 0 ? "coffeeShop/CoffeeUpgradePad" : "IceCreamShop/IceCreamUpgradePad");
  }
  bool shown(zoo::Obj zoo::ScreenContainer::*o) { return (hud().*o)->activeSelf(); }
  std::string text(zoo::TextRef zoo::ScreenContainer::*t) { return (hud().*t)->text; }
  std::size_t flyingTo(const engine::Object& target) const {
    std::size_t n = 0;
    for (auto* f : world->findObjectsOfType<zoo::MoneySpend>(true))
      if (f->enabled() && f->obj.get() == &target) ++n;
    return n;
  }
};

// Standing still on the pad opens the popup with the one button that fits.
TEST_F(ShopUpgradeTest, ThePopupOffersTheTableItsGrayTwinOrOnlyTheMaxOverlay) {
  struct Case {
    int table;
    int balance;  // against a price of 1000
    bool buy, gray, max;
  };
  const Case cases[] = {{0, 999, false, true, false},    {0, 1000, true, false, false},
                        {1, 0, false, true, false},      {1, 5000, true, false, false},
                        {2, 0, false, false, true},      {2, 1000000, false, false, true},
                        {3, 1000000, false, false, true}};
  for (const ShopRow& row : rows()) {
    pc->*row.peopleCount = 1;
    openShop(row);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << row.name << " table " << c.table << " balance " << c.balance);
      pc->*row.table = c.table;
      pc->*row.upgradeCoin = 1000;
      coins(c.balance);
      standOn(padOf(row));
      steps(2);  // enter, then the first stay report
      EXPECT_TRUE(shown(row.popup));
      EXPECT_EQ(shown(row.buy), c.buy);
      EXPECT_EQ(shown(row.buyGray), c.gray);
      EXPECT_EQ(shown(row.buyMax), c.max);
      EXPECT_EQ(pc->playerJoyStick->handle->anchoredPosition, engine::Vec2(0.0f)) << "the handle is re-centred";
      EXPECT_EQ(pc->PlayerSpeed, 0.0f);
      pc->closeButton();
      (hud().*row.popup)->setActive(false);
      stepOff();
      steps(1);
    }
  }
}

// The edge case of the purchase: 8 carried objects and isCashOut: four fly to the shop's target.
TEST_F(ShopUpgradeTest, BuyingTheFirstTableWithEightCarriedObjectsPaysFourOffTheStack) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    openShop(row);
    steps(1);
    const int price = pc->*row.upgradeCoin;
    // 2000 coins: the stack shows 8 objects and may pay out (it holds as many as the balance is worth).
    coins(2000);
    for (const zoo::Obj& m : pc->CollectedMoney) world->destroy(m.get());
    pc->CollectedMoney.clear();
    zoo::money::StackRebuild(*pc);
    steps(1);  // tick section 4: the cash-out flag
    ASSERT_EQ(pc->CollectedMoney.size(), 8u);
    ASSERT_TRUE(pc->isCashOut);
    const std::size_t vibrations = services->vibration.calls().size();
    const int confetti = hud().Confiti->playCount;
    const int before = balance();

    zoo::shops::Upgrade(*pc, row);
    EXPECT_EQ(pc->*row.table, 1);
    EXPECT_EQ(balance(), before - price);
    EXPECT_EQ(flyingTo(*(pc->*row.upgradePopup)), static_cast<std::size_t>(price / zoo::kMoneyObjectValue));
    EXPECT_EQ(pc->CollectedMoney.size(), 8u - static_cast<std::size_t>(price / zoo::kMoneyObjectValue));
    EXPECT_EQ(pc->*row.upgradeCoin, 2 * price);
    EXPECT_EQ(stored(row.upgradeCoinKey), 2 * price);
    EXPECT_EQ(stored(row.tableKey), 1);
    EXPECT_TRUE((pc->*row.tables[0])->activeSelf());
    EXPECT_FALSE((pc->*row.tables[1])->activeSelf());
    EXPECT_EQ(hud().Confiti->playCount, confetti + 1);
    EXPECT_TRUE(hud().CoinObj->getComponent<engine::Animator>()->enabled());
    EXPECT_EQ(services->vibration.calls().size(), vibrations + 1);
    EXPECT_EQ(services->analytics->count("Unlock_Area_ " + std::string(row.analyticsArea)), 1u);
    EXPECT_EQ(visitorsOf(row).size(), 8u);
  }
}

TEST_F(ShopUpgradeTest, APressWithTooFewCoinsOrNoTableLeftBuysNothing) {
  struct Case {
    int table, balance;
  };
  for (const ShopRow& row : rows()) {
    pc->*row.peopleCount = 1;
    openShop(row);
    for (const Case c : {Case{0, 999}, Case{1, 1999}, Case{2, 1000000}, Case{7, 1000000}}) {
      SCOPED_TRACE(testing::Message() << row.name << " table " << c.table << " balance " << c.balance);
      pc->*row.table = c.table;
      pc->*row.upgradeCoin = c.table == 0 ? 1000 : 2000;
      const int price = pc->*row.upgradeCoin;
      coins(c.balance);
      pc->isTable = false;
      zoo::shops::Upgrade(*pc, row);
      EXPECT_EQ(balance(), c.balance);
      EXPECT_EQ(pc->*row.table, c.table);
      EXPECT_EQ(pc->*row.upgradeCoin, price);
      EXPECT_FALSE(pc->isTable);
      EXPECT_TRUE(visitorsOf(row).empty());
      EXPECT_EQ(stored(row.tableKey), -1);
    }
  }
}

// The camera turns to the new table and stays there: follow comes back after 2 s ("cameraSize"), the
// turn back to the start rotation 3 s later ("pitchOut" clears isTable).
TEST_F(ShopUpgradeTest, TheCameraLooksAtTheNewTableUntilPitchOutClearsTheTableView) {
  for (const ShopRow& row : rows()) {
    for (int level = 1; level <= 2; ++level) {
      SCOPED_TRACE(testing::Message() << row.name << " table " << level);
      pc->isTutorialDone = true;  // the camera turns back to its start rotation only after the tutorial
      openShop(row);
      coins(100000);
      engine::Camera& cam = *pc->Maincamera;
      auto* follow = cam.gameObject().getComponent<zoo::CameraFollow>();
      zoo::shops::Upgrade(*pc, row);
      EXPECT_TRUE(pc->isTable);
      EXPECT_FALSE(follow->enabled());
      const engine::Object& target = *(pc->*row.cameraTargets[static_cast<std::size_t>(level - 1)]);
      const engine::Vec3 toTarget =
          engine::math::normalized(target.transform().position() - cam.transform().position());
      EXPECT_GT(engine::math::dot(cam.transform().forward(), toTarget), 0.9999f);
      const engine::Quat view = cam.transform().rotation();
      steps(99);
      EXPECT_FALSE(follow->enabled());
      EXPECT_EQ(cam.transform().rotation(), view) << "held while the table view lasts";
      steps(1);
      EXPECT_TRUE(follow->enabled()) << "cameraSize after 2 s";
      EXPECT_TRUE(pc->isTable);
      steps(150);
      EXPECT_FALSE(pc->isTable) << "pitchOut 3 s later";
      steps(300);
      EXPECT_LT(engine::math::angle(cam.transform().rotation(), pc->mainCamRot), 0.5f) << "back to the start rotation";
    }
  }
}

// Prices double with every table (coffee 1000, 2000; ice-cream 2000, 4000) and the popup texts follow
// every frame; a doubling never wraps round.
TEST_F(ShopUpgradeTest, PricesDoubleWithEveryTableAndTheirTextsFollow) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    pc->*row.peopleCount = 1;
    openShop(row);
    const int first = row.upgradeCoinDefault;
    EXPECT_EQ(pc->*row.upgradeCoin, first);
    EXPECT_EQ(text(row.price), std::to_string(first));
    EXPECT_EQ(text(row.priceGray), std::to_string(first));
    coins(100000);
    zoo::shops::Upgrade(*pc, row);
    steps(1);
    EXPECT_EQ(text(row.price), std::to_string(2 * first));
    EXPECT_EQ(text(row.priceGray), std::to_string(2 * first));
    zoo::shops::Upgrade(*pc, row);
    steps(1);
    EXPECT_EQ(pc->*row.upgradeCoin, 4 * first);
    EXPECT_EQ(balance(), 100000 - 3 * first);

    pc->*row.table = 1;
    pc->*row.upgradeCoin = INT_MAX / 2 + 1;
    coins(INT_MAX);
    zoo::shops::Upgrade(*pc, row);
    EXPECT_EQ(pc->*row.upgradeCoin, INT_MAX);
    steps(1);
    EXPECT_EQ(text(row.price), std::to_string(INT_MAX));
  }
}

TEST_F(ShopUpgradeTest, TheStartRoutineRestoresTablesAndPricesWithTheirDefaults) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pc->*row.table, 0);
    EXPECT_EQ(pc->*row.upgradeCoin, row.upgradeCoinDefault);
    EXPECT_EQ(text(row.price), std::to_string(row.upgradeCoinDefault));
    EXPECT_FALSE((pc->*row.tables[0])->activeSelf());
    services->prefs.setInt(row.tableKey, 1);
    services->prefs.setInt(row.upgradeCoinKey, 4000);
  }
  restart();
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pc->*row.table, 1);
    EXPECT_EQ(pc->*row.upgradeCoin, 4000);
    EXPECT_EQ(text(row.price), "4000");
    EXPECT_EQ(text(row.priceGray), "4000");
    EXPECT_TRUE((pc->*row.tables[0])->activeSelf());
    EXPECT_FALSE((pc->*row.tables[1])->activeSelf());
    EXPECT_TRUE(visitorsOf(row).empty()) << "a closed shop has no visitors, whatever its tables";
  }
}

// The two rows name different things everywhere, every operation they name is on the controller's
// callable table, and each popup's buy button calls its own shop's operation.
TEST_F(ShopUpgradeTest, TheShopTableNamesOperationsTheControllerHasAndThePopupsCallThem) {
  const engine::MethodTable& table = engine::typeInfoOf<zoo::PlayerController>().methods;
  const ShopRow& coffee = rows()[0];
  const ShopRow& iceCream = rows()[1];
  EXPECT_NE(coffee.tableKey, iceCream.tableKey);
  EXPECT_NE(coffee.upgradeCoinKey, iceCream.upgradeCoinKey);
  EXPECT_NE(coffee.padTag, iceCream.padTag);
  EXPECT_NE(coffee.pileKind, iceCream.pileKind);
  EXPECT_EQ(engine::typeInfoOf<zoo::BotPlayer_Coffee>().name, std::string(coffee.visitorType));
  EXPECT_EQ(engine::typeInfoOf<zoo::BotPlayer_IceCream>().name, std::string(iceCream.visitorType));
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(zoo::isPadTag(row.padTag));
    for (std::string_view name :
         {row.spawnCalls[0], row.spawnCalls[1], row.spawnCalls[2], row.moneyCall, row.upgradeCall})
      EXPECT_NE(table.find(name), nullptr) << name;
    const auto* buy = (hud().*row.buy)->getComponent<engine::Button>();
    ASSERT_NE(buy, nullptr);
    ASSERT_EQ(buy->onClick.size(), 1u);
    EXPECT_EQ(buy->onClick[0].component, "PlayerController");
    EXPECT_EQ(buy->onClick[0].method, row.upgradeCall);
  }
}

}  // namespace
