#pragma once
// Fixture of the shop tests: the zoo scene, started, with helpers to open a shop, find its visitors,
// give its visitors short seat routes near the entrance (so that a walk takes seconds, not minutes), and
// run the tests once per shop (the rows of the shop table).
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/shop_table.hpp"
#include "zoo/visitors/shop_visitor.hpp"
#include "zoo/visitors/shops.hpp"
#include "zoo_flow_support.hpp"

namespace zootest {

class ShopFixture : public ZooFlowFixture {
 protected:
  static const std::array<zoo::ShopRow, 2>& rows() { return zoo::shopRows(); }

  engine::Object& shopObject(const zoo::ShopRow& row) { return *(pc->*row.shop); }
  void openShop(const zoo::ShopRow& row, bool on = true) { shopObject(row).setActive(on); }

  // The shop's visitors, in creation order, as views of their fields.
  std::vector<engine::Component*> visitorsOf(const zoo::ShopRow& row) const {
    std::vector<engine::Component*> out;
    if (row.index == 0)
      for (auto* v : world->findObjectsOfType<zoo::BotPlayer_Coffee>()) out.push_back(v);
    else
      for (auto* v : world->findObjectsOfType<zoo::BotPlayer_IceCream>()) out.push_back(v);
    return out;
  }
  static zoo::ShopVisitorFields fieldsOf(engine::Component* v) {
    if (auto* c = dynamic_cast<zoo::BotPlayer_Coffee*>(v)) return c->walkFields();
    return dynamic_cast<zoo::BotPlayer_IceCream*>(v)->walkFields();
  }
  // The names of the objects made from the shop's templates of one level (NPC_Coffee, 2, 3).
  std::vector<std::string> cloneNames(const zoo::ShopRow& row, int level) const {
    std::vector<std::string> out;
    for (const zoo::Obj& t : pc->*row.visitors[static_cast<std::size_t>(level)]) out.push_back(t->name + "(Clone)");
    return out;
  }
  std::vector<std::string> visitorNames(const zoo::ShopRow& row) const {
    std::vector<std::string> out;
    for (engine::Component* v : visitorsOf(row)) out.push_back(v->gameObject().name);
    return out;
  }

  zoo::CollectMoney& pileOf(const zoo::ShopRow& row) {
    for (auto* p : world->findObjectsOfType<zoo::CollectMoney>(true))
      if (p->collactable == row.pileKind) return *p;
    throw std::runtime_error("no pile of the " + std::string(row.name) + " shop");
  }

  // Every seat route of the shop becomes a row of 16 points 1 m apart, from just in front of the
  // entrance towards +x; point 14 is the seat.
  void shortSeatRoutes(const zoo::ShopRow& row) {
    const engine::Vec3 start = pc->npcSpawn->transform().position() + engine::Vec3(0.0f, 0.0f, -3.0f);
    for (std::size_t r = 0; r < row.seatRoutes.size(); ++r) {
      engine::Object* root = world->createObject(std::string(row.name) + "ShortRoute" + std::to_string(r + 1));
      zoo::Points points;
      for (int i = 0; i < 16; ++i) {
        engine::Object* p = world->createObject("P" + std::to_string(i), root);
        p->transform().setPosition(start + engine::Vec3(static_cast<float>(i), 0.0f, -static_cast<float>(r)));
        points.push_back(p);
      }
      pc->*row.seatRoutes[r] = points;
    }
  }

  // One visitor of the shop's table-0 templates, made as SpawnPeople makes it.
  engine::Component* newVisitor(const zoo::ShopRow& row, std::size_t k = 0) {
    const zoo::Obj& t = (pc->*row.visitors[0]).at(k);
    engine::Object* o = world->instantiate(*t, &*pc->npcSpawn);
    if (row.index == 0) return o->getComponent<zoo::BotPlayer_Coffee>();
    return o->getComponent<zoo::BotPlayer_IceCream>();
  }

  // Steps until the condition holds or the limit passes; returns the steps taken.
  template <class F>
  int stepUntil(F done, int limit) {
    int n = 0;
    while (!done() && n < limit) {
      steps(1);
      ++n;
    }
    return n;
  }

  static bool seated(const zoo::ShopVisitorFields& f) { return f.count > 0; }
};

}  // namespace zootest
