// The coffee and ice-cream shops, written once over a row of the shop table: the shop visitors created
// when a shop opens (and with every table bought), the shop money ticks of the seated visitors, the
// upgrade popup, the table purchase and its camera hold, the price texts and the restore at start.
//
// Prices double with every table; the doubling is clamped to the int range, like every price of the zoo.
#include "zoo/visitors/shops.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/format.hpp"
#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/core/stored_values.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/services/analytics_manager.hpp"
#include "zoo/services/audio_manager.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/shop_table.hpp"

namespace zoo::shops {

namespace {

constexpr float kTableViewSeconds = 2.0f;  // the camera looks at a new table this long

const ShopRow* rowOfPadTag(std::string_view tag) {
  for (const ShopRow& row : shopRows())
    if (row.padTag == tag) return &row;
  return nullptr;
}

void show(const Obj& o, bool on) { o->setActive(on); }

void showPrice(PlayerController& pc, const ShopRow& row, int price) {
  const std::string text = engine::formatInt(price);
  (pc.hud().*row.price)->text = text;
  (pc.hud().*row.priceGray)->text = text;
}

// One money object of the tick's coins onto the next drop point of the shop's pile.
void dropOnShopPile(PlayerController& pc, const ShopRow& row, CollectMoney& pile, engine::Object& point) {
  int& total = pc.*row.totalCoins;
  if (pile.kindMoney().size() >= kMaxPileObjects) {
    // The pile shows all it may: the coins go into its value, which the objects lying there pay out.
    pile.kindValue() = engine::math::addClamped(pile.kindValue(), total);
    total = 0;
    pc.*row.collection = 0;
    return;
  }
  engine::Object* money = pc.world().instantiate(*pc.MoneyPrefab, (pc.*row.moneyParent).get());
  pile.kindMoney().push_back(money);
  pc.*row.moneyCount = engine::math::addClamped(pc.*row.moneyCount, 1);
  pile.kindValue() = engine::math::addClamped(pile.kindValue(), total);
  money::placeOnDropPoint(*money, &point);
  total = 0;
  pc.*row.collection = 0;
  pc.*row.dropIndex += 1;
}

// The tick on one pile of the shop's kind: every tick counts 125, and once the count stands for 250 one
// object drops.
void tickPile(PlayerController& pc, const ShopRow& row, CollectMoney& pile) {
  int& ticks = pc.*row.collection;
  int& total = pc.*row.totalCoins;
  ticks = engine::math::addClamped(ticks, 1);
  total = engine::math::mulClamped(ticks, kTickCoins);
  if (total < kMoneyObjectValue) return;

  const Points& points = pc.*row.dropPoints;
  if (points.empty()) throw engine::NullReferenceError(std::string(row.name) + " shop: its pile has no drop point");
  const int count = static_cast<int>(std::min<std::size_t>(points.size(), std::numeric_limits<int>::max()));
  int& next = pc.*row.dropIndex;
  if (next < 0) next = 0;
  if (next < count) dropOnShopPile(pc, row, pile, *points[static_cast<std::size_t>(next)]);
  if (next >= count) next = 0;
}

void lightVibrate() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->LightVibrate();
}

void unlockArea(std::string_view area) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->SendUnlockAreaEvent(std::string(area));
}

}  // namespace

// ---- creating the shop visitors -------------------------------------------------------------------

void SpawnPeople(PlayerController& pc, const ShopRow& row, int level) {
  engine::Object& entrance = *pc.npcSpawn;
  for (const Obj& visitorTemplate : pc.*row.visitors[static_cast<std::size_t>(level)])
    pc.world().instantiate(*visitorTemplate, &entrance);
}

// Tick section 5. In the first frame of a run in which a shop is open, its visitors come, with those of
// every table it has: once per run, so a restart brings all of them together, and a table bought later
// brings its own (Upgrade).
void FirstSeating(PlayerController& pc) {
  for (const ShopRow& row : shopRows()) {
    int& created = pc.*row.peopleCount;
    if (!(pc.*row.shop)->activeInHierarchy() || created > 0) continue;
    const int last = std::clamp(pc.*row.table, 0, kTables);  // the visitors of the first table and each bought one
    for (int level = 0; level <= last; ++level) SpawnPeople(pc, row, level);
    created = engine::math::addClamped(created, 1);
  }
}

// ---- the shop money ticks -------------------------------------------------------------------------

// Every seated visitor starts one chain of these; all chains of a shop share its counters, so each tick
// is worth 125 and every second tick (of any chain) drops one object of 250.
void ShopMoney(PlayerController& pc, const ShopRow& row) {
  // A pile that cannot take its money (no drop point: a scene error) is logged once; the chain goes on.
  pc.guardedPart(row.moneyCall, [&] {
    for (CollectMoney* pile : pc.world().findObjectsOfType<CollectMoney>())
      if (pile->collactable == row.pileKind) tickPile(pc, row, *pile);
  });
  pc.invoke(row.moneyCall, kTickSeconds);
}

// ---- the upgrade pad and the table purchase -------------------------------------------------------

// Stay test 5: the popup offers the next table, its gray twin while it is not affordable, or the max
// overlay once both tables are bought.
void PadStay(PlayerController& pc, engine::Object& pad) {
  const ShopRow* row = rowOfPadTag(pad.tag);
  if (!row) return;
  ScreenContainer& hud = pc.hud();
  const int table = pc.*row->table;
  const bool affordable = UserProfile::CoinBalance() >= pc.*row->upgradeCoin;
  Obj ScreenContainer::*const shown = table > 1 ? row->buyMax : affordable ? row->buy : row->buyGray;
  show(hud.*shown, true);
  for (Obj ScreenContainer::*other : {row->buy, row->buyGray, row->buyMax})
    if (other != shown) show(hud.*other, false);
  pc.recentreJoystick();
  pc.openPopup(hud.*row->popup);
}

void Upgrade(PlayerController& pc, const ShopRow& row) {
  int& table = pc.*row.table;
  int& price = pc.*row.upgradeCoin;
  // With both tables bought the popup shows only its max overlay; a press that still reaches the buy
  // button (two taps before the popup is prepared again) must not take coins for a table that is not
  // there.
  if (table >= kTables) return;
  if (UserProfile::CoinBalance() < price) return;

  // What the purchase touches, looked up before anything changes: a scene without one of them is
  // reported once and nothing is bought.
  const int level = table + 1;
  engine::Object& newTable = *(pc.*row.tables[static_cast<std::size_t>(level - 1)]);
  engine::Object& lookAt = *(pc.*row.cameraTargets[static_cast<std::size_t>(level - 1)]);
  engine::Object& payTo = *(pc.*row.upgradePopup);
  engine::Object& coinIcon = *pc.hud().CoinObj;
  engine::ParticleSystem& confetti = *pc.hud().Confiti;
  engine::Camera& camera = *pc.Maincamera;

  pc.isTable = true;
  lightVibrate();

  const int p = price;
  table = level;
  UserProfile::DeductCoins(p);
  if (auto* pulse = coinIcon.getComponent<engine::Animator>()) pulse->setEnabled(true);

  price = engine::math::mulClamped(p, 2);
  engine::Prefs& prefs = pc.world().prefs();
  prefs.setInt(row.upgradeCoinKey, price);
  prefs.setInt(row.tableKey, table);

  money::StackPayout(pc, p, &payTo);
  money::StackRebuild(pc);

  newTable.setActive(true);
  confetti.play();
  SpawnPeople(pc, row, level);
  if (row.storesTableAgain) prefs.setInt(row.tableKey, table);
  unlockArea(row.analyticsArea);
  if (pc.isTable) {
    // The table view: the camera stops following and looks at the new table until "cameraSize".
    pc.setCameraFollow(false);
    camera.transform().lookAt(lookAt.transform().position());
    pc.invoke("cameraSize", kTableViewSeconds);
  }
}

// ---- tick section 7 and the start routine ---------------------------------------------------------

void PriceTexts(PlayerController& pc) {
  for (const ShopRow& row : shopRows()) showPrice(pc, row, pc.*row.upgradeCoin);
}

// A table level above 2 (never stored) shows both tables and behaves as 2.
void RestoreTables(PlayerController& pc) {
  for (const ShopRow& row : shopRows()) {
    const int table = stored::readInt(pc.world(), row.tableKey, 0, 0, kTables);
    pc.*row.table = table;
    if (table >= 1) show(pc.*row.tables[0], true);
    if (table >= 2) show(pc.*row.tables[1], true);
    pc.*row.upgradeCoin = stored::readInt(pc.world(), row.upgradeCoinKey, row.upgradeCoinDefault, row.upgradeCoinDefault);
    showPrice(pc, row, pc.*row.upgradeCoin);
  }
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  for (const ShopRow& row : shopRows()) {
    for (int level = 0; level < 3; ++level)
      m.add(row.spawnCalls[static_cast<std::size_t>(level)],
            [&row, level](PlayerController& pc) { SpawnPeople(pc, row, level); });
    m.add(row.moneyCall, [&row](PlayerController& pc) {
       ShopMoney(pc, row);
     }).add(row.upgradeCall, [&row](PlayerController& pc) { Upgrade(pc, row); });
  }
}

}  // namespace zoo::shops
