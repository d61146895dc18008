#pragma once
// Fixture of the food tests: the zoo scene players get, with its food area open and the keeper standing
// in the plaza. Lines are opened and given animals through the line table; crates are carried by
// placing template crates on the stack or by picking up the shelf's own.
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/crate_shelf.hpp"
#include "zoo/husbandry/crates.hpp"
#include "zoo/husbandry/feeding.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo_test_support.hpp"

namespace zootest {

class FoodFixture : public SceneFixture {
 protected:
  void SetUp() override {
    loadZoo();
    services->prefs.setInt("TutorialDone", 1);  // a zoo after its tutorial unless a test says otherwise
    pc = zoo::PlayerController::Instance.get();
    ASSERT_NE(pc, nullptr);
    zoo::UserProfile::SetDirectCoins(0);
  }

  // The first frame (the start routine), with the food area opened as its unlock pad opens it.
  void begin() {
    steps(1);
    pressPlay();
    obj("FoodShop").setActive(true);
    obj("FoodShopBarrier").setActive(false);
    steps(1);
  }

  zoo::ScreenContainer& hud() { return *zoo::ScreenContainer::Instance; }
  zoo::SpawnCreate& shelf() { return *zoo::SpawnCreate::Instance; }
  engine::Object& shelfCrate(int n) { return obj("FoodShop/CrateShelf/Crates/Crate" + std::to_string(n)); }

  // A crate from the template placed on top of the carried stack, untagged as a pick-up leaves it.
  engine::Object* carryOne() {
    engine::Object* c = world->instantiate(*world->findTemplate("Crate"));
    c->tag = "Untagged";
    zoo::crates::SetAndAddItem(*pc, c);
    return c;
  }
  void carry(int n) {
    for (int i = 0; i < n; ++i) carryOne();
  }

  // The line's enclosure open with `cats` base animals (an open cave, for the lines that need one).
  void populate(const zoo::SpeciesLine& line, int base = 1) {
    (pc->*line.place)->setActive(true);
    pc->*line.tiers[0].count = base;
    pc->*line.total = base;
  }
  engine::Object& spot(const zoo::SpeciesLine& line) {
    return *(pc->*line.place)->find(std::string(line.foodTag) + "Spot");
  }

  // The keeper stands at an object's x and z (as the runner's teleport does); the plaza is away from
  // every pad, crate and feeding spot.
  void standAt(const engine::Object& o) {
    const engine::Vec3 t = o.transform().position();
    pc->transform().setPosition(engine::Vec3(t.x, pc->transform().position().y, t.z));
  }
  void toPlaza() { pc->transform().setPosition(engine::Vec3(-8.0f, pc->transform().position().y, 20.0f)); }

  // One visit: into the spot until the delivery has been made, then out again.
  void deliver(const zoo::SpeciesLine& line) {
    standAt(spot(line));
    for (int i = 0; i < 20 && !pc->isCount; ++i) steps(1);
    ASSERT_TRUE(pc->isCount) << line.name << ": no delivery";
    toPlaza();
    steps(1);
  }

  double now() const { return world->timeAsDouble(); }
  // Plays frames of 0.02 s until the world's time has reached t.
  void runUntil(double t) {
    while (now() < t - 1e-9) steps(1);
  }

  std::size_t food(const zoo::SpeciesLine& line) const { return (pc->*line.foodList).size(); }

  zoo::PlayerController* pc = nullptr;
};

}  // namespace zootest
