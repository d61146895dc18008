#pragma once
// Fixture of the tests that play the zoo scene players get: started, with the keeper standing on or
// stepping off an object, the wallet set, and a restart on the same preference store and profile.
#include <string>

#include "engine/core/object.hpp"
#include "engine/present/animator.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/unlock_items.hpp"
#include "zoo_test_support.hpp"

namespace zootest {

class ZooFlowFixture : public SceneFixture {
 protected:
  void SetUp() override {
    loadZoo();
    // Most flows are of the zoo after its tutorial; a test of the tutorial's time says otherwise.
    if (afterTutorial()) services->prefs.setInt("TutorialDone", 1);
    begin();
  }
  virtual bool afterTutorial() const { return true; }

  // The app quits and starts again: a new world on the same services, started.
  void restart() {
    world.reset();
    auto load = engine::loadSceneFile(sourceDir() / "assets" / "scenes" / "zoo.json", services->platform(), 1);
    ASSERT_TRUE(load.ok()) << engine::formatProblems(load.problems);
    world = std::move(load.world);
    if (afterTutorial()) services->prefs.setInt("TutorialDone", 1);
    begin();
  }

  void coins(int n) { zoo::UserProfile::SetDirectCoins(n); }
  // An int in the preference store, -1 when it is not there.
  int stored(std::string_view key) const { return services->prefs.getInt(std::string(key), -1); }
  int balance() const { return zoo::UserProfile::CoinBalance(); }
  // The wallet and the carried stack a start with this balance shows.
  void wallet(int n) {
    coins(n);
    for (auto& m : pc->CollectedMoney) world->destroy(m.get());
    pc->CollectedMoney.clear();
    zoo::money::StackRebuild(*pc);
    steps(1);  // the cash-out flag of this stack
  }

  // The keeper stands at the object's x and z: the next step enters what he stands in, every later
  // step reports staying in it.
  void standOn(const std::string& path) { standAt(obj(path).transform().position()); }
  void standAt(engine::Vec3 p) {
    engine::Transform& t = pc->transform();
    t.setPosition(engine::Vec3(p.x, t.position().y, p.z));
  }
  // Back to where he starts, in the plaza, away from every pad.
  void stepOff() { standAt(engine::Vec3(-8.0f, 0.0f, 20.0f)); }

  zoo::UnlockItems& pad(const std::string& path) {
    auto* p = obj(path).getComponent<zoo::UnlockItems>();
    if (!p) throw std::runtime_error(path + " has no UnlockItems");
    return *p;
  }
  bool animatorOn(const zoo::Obj& o) const {
    const auto* a = o->getComponent<engine::Animator>();
    return a && a->enabled();
  }
  zoo::ScreenContainer& hud() const { return *zoo::ScreenContainer::Instance; }

  zoo::PlayerController* pc = nullptr;

 private:
  void begin() {
    pc = zoo::PlayerController::Instance.get();
    ASSERT_NE(pc, nullptr);
    steps(1);  // the start routines
    pressPlay();
  }
};

}  // namespace zootest
