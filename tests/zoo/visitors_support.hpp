#pragma once
// Fixture of the visitor and money tests: the visitors scene (a keeper beside a ticket pile, seven closed
// gates, three closed enclosures, one visitor template of 25 waypoints, a money template), not started,
// with an empty wallet.
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/visitors/bot_player.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/visitors.hpp"
#include "zoo_test_support.hpp"

namespace zootest {

class VisitorsFixture : public SceneFixture {
 protected:
  void SetUp() override {
    load("visitors.json", 1, false);  // the visitors' tests set the tutorial's state themselves
    pc = zoo::PlayerController::Instance.get();
    ASSERT_NE(pc, nullptr);
    pile = obj("MoneyArea/Pile").getComponent<zoo::CollectMoney>();
    ASSERT_NE(pile, nullptr);
    zoo::UserProfile::SetDirectCoins(0);
  }

  // A fresh scene and services, not started, for tests that run a table of cases from the start.
  void reload() {
    world.reset();
    services.reset();
    VisitorsFixture::SetUp();
  }

  // Runs the first frame: the controller's start routine.
  void begin() { steps(1); }

  // A route of n waypoints, 2 apart along +z from the origin, under a new root object.
  zoo::Points makeRoute(const std::string& name, int n, engine::Vec3 origin = engine::Vec3(0.0f)) {
    engine::Object* root = world->createObject(name);
    zoo::Points points;
    for (int i = 0; i < n; ++i) {
      engine::Object* p = world->createObject("W" + std::to_string(i), root);
      p->transform().setPosition(origin + engine::Vec3(0.0f, 0.0f, 2.0f * static_cast<float>(i)));
      points.push_back(p);
    }
    return points;
  }

  // A visitor as a spawn would create it: the template instantiated under the entrance.
  zoo::BotPlayer& newVisitor() {
    engine::Object* v = world->instantiate(*world->findTemplate("Visitor"), &obj("Entrance"));
    return *v->getComponent<zoo::BotPlayer>();
  }

  std::vector<zoo::BotPlayer*> visitors() const { return world->findObjectsOfType<zoo::BotPlayer>(); }

  void open(const std::string& path, bool on = true) { obj(path).setActive(on); }

  zoo::PlayerController* pc = nullptr;
  zoo::CollectMoney* pile = nullptr;
};

}  // namespace zootest
