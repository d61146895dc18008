#pragma once
// The fullest zoo the game builds, made by play and by the game's own steps from the zoo scene: every
// gate open with its spawn chain, room for 300 visitors and the capacity reached, every enclosure open
// at its second land level with eight animals walking in each (32), both shops at their last table
// with their 24 visitors seated, about 1000 money objects on the ticket pile and the carried stack
// full (125). The keeper stands idle away from the piles.
#include <stdexcept>
#include <string>

#include "bench/zoo_scene.hpp"
#include "engine/core/world.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/adding.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/visitors/bot_player.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/shop_table.hpp"
#include "zoo/visitors/shop_visitor.hpp"
#include "zoo/visitors/visitor_routes.hpp"

namespace benchzoo {

struct FullestZoo : ZooScene {
  static constexpr int kCapacity = 300;
  static constexpr int kAnimalsPerEnclosure = 8;
  static constexpr int kPileObjects = 1000;

  FullestZoo() {
    pc->isTutorialDone = true;
    // Every enclosure at land level 2, full.
    openEnclosuresAtLevel2();
    for (const zoo::SpeciesLine& line : zoo::speciesLines())
      for (int i = 0; i < kAnimalsPerEnclosure; ++i) {
        engine::Object* a = zoo::adding::SpawnAnimal(*pc, line, i % 3 + 1);
        zoo::adding::PlaceOnWalkPoint(*pc, line, *a);
      }
    // Both shops at their last table; their visitors come with the next frames.
    for (const zoo::ShopRow& row : zoo::shopRows()) {
      pc->*row.table = 2;
      (pc->*row.shop)->setActive(true);
    }
    // Every gate open with its spawn chain, the ticket pile's area open.
    world->findByPath("MoneyShop")->setActive(true);
    for (auto gate : zoo::kGates) (pc->*gate)->setActive(true);
    pc->GateCount = static_cast<int>(zoo::kGates.size());
    pc->MaxPeople = kCapacity;
    pc->coins = 500;
    for (std::size_t g = 0; g < zoo::kGates.size(); ++g) pc->call("SpwanPeople");
    // Play until the capacity is reached and the shop visitors sit.
    for (int second = 0; second < 20 * 60 && (pc->PeopleCount < kCapacity || seated() < kShopSeats); ++second)
      for (int frame = 0; frame < 60; ++frame) world->stepHeadless();
    if (pc->PeopleCount < kCapacity) throw std::runtime_error("the zoo did not fill up");
    if (seated() != kShopSeats) throw std::runtime_error("the shop visitors did not all sit down");
    // The ticket pile: what the visitors paid, topped up to about 1000 objects by the game's own drop.
    const int onPile = static_cast<int>(pc->collection->childCount());
    if (onPile < kPileObjects) {
      pc->totalCoins = (kPileObjects - onPile) * zoo::kMoneyObjectValue;
      for (int drop = 0; drop < 1 + (kPileObjects - onPile) / zoo::kMaxDropsAtOnce; ++drop)
        pc->startSequence(zoo::money::StartCash(*pc, 0.0f));
      world->stepHeadless();
      world->stepHeadless();
    }
    // The carried stack, rebuilt from a wallet that holds more than it can show (the start built it from
    // a new game's coins).
    for (auto& m : pc->CollectedMoney) world->destroy(m.get());
    pc->CollectedMoney.clear();
    zoo::UserProfile::SetDirectCoins(200 * zoo::kMoneyObjectValue);
    zoo::money::StackRebuild(*pc);
    world->stepHeadless();
  }

  // A zoo found full ends its spawn chains, and its visitors leave one by one. Once the paid visitors
  // are fewer than the capacity and no chain runs, the chains start again, one per gate, as they do
  // when the game starts: the zoo stays at about its capacity.
  void keepFull() {
    if (pc->PeopleCount < pc->MaxPeople && !pc->isInvoking("SpwanPeople"))
      for (std::size_t g = 0; g < zoo::kGates.size(); ++g) pc->call("SpwanPeople");
  }

  std::size_t visitors() const { return world->findObjectsOfType<zoo::BotPlayer>().size(); }
  std::size_t pileObjects() const { return pc->collection->childCount(); }
  std::size_t carried() const { return pc->CollectedMoney.size(); }
};

}  // namespace benchzoo
