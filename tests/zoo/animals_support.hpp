#pragma once
// Fixture of the animal tests on the zoo scene: lines opened at a land level, a wallet with its carried
// stack, animals made as the purchase makes them, and the merge board's tokens.
#include <string>
#include <vector>

#include "engine/present/camera.hpp"
#include "engine/present/fingers.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/husbandry/adding.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/husbandry/merge_board.hpp"
#include "zoo/visitors/animal_walkers.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo_flow_support.hpp"

namespace zootest {

inline constexpr int kLion = 0, kMonster = 1, kUnicorn = 2, kDinosaur = 3;

class AnimalsFixture : public ZooFlowFixture {
 protected:
  const zoo::SpeciesLine& line(int i) const { return zoo::speciesLine(i); }
  engine::Object& at(zoo::Field f) { return *(pc->*f); }
  engine::Object& hudAt(zoo::HudObj f) { return *(hud().*f); }
  int& tierCount(const zoo::SpeciesLine& l, int tier) {
    return pc->*l.tiers.at(static_cast<std::size_t>(tier - 1)).count;
  }

  // The enclosure open (its unlock pad paid) at a land level, its stages as the land leaves them.
  void openAt(const zoo::SpeciesLine& l, int level) {
    at(l.place).setActive(true);
    pc->*l.lane = level;
    at(l.stageA).setActive(level == 0);
    at(l.stageB).setActive(level == 1);
    at(l.stageC).setActive(level == 2);
  }
  // The line holds no animal, counted or in the scene, and the board remembers none.
  void emptyLine(const zoo::SpeciesLine& l) {
    for (const zoo::TierRow& t : l.tiers) pc->*t.count = 0;
    pc->*l.total = 0;
    for (zoo::Fusion* f : world->findObjectsOfType<zoo::Fusion>(true))
      if (zoo::lineOf(f->Animals) == l.index) world->destroy(&f->gameObject());
    pc->FusionArea->getComponent<zoo::AnimalFusion>()->fusions.clear();
    steps(1);  // destroyed at the end of the frame
  }
  // Animals of a tier in the line's cave, counted as the purchase and the merges count them.
  std::vector<engine::Object*> animals(const zoo::SpeciesLine& l, int tier, int n) {
    std::vector<engine::Object*> made;
    for (int i = 0; i < n; ++i) {
      made.push_back(zoo::adding::SpawnAnimal(*pc, l, tier));
      tierCount(l, tier) += 1;
      pc->*l.total += 1;
    }
    return made;
  }
  // Where an object shows through the camera the scene is seen through now.
  engine::Vec2 screenOf(const engine::Object& o) {
    engine::Vec3 s = world->mainCamera()->worldToScreenPoint(o.transform().position());
    return engine::Vec2(s.x, s.y);
  }
  // A finger drags from one object to another, as the runner's `drag` does, one physics step a frame.
  void drag(const engine::Object& from, const engine::Object& to) { drag(screenOf(from), screenOf(to)); }
  void drag(engine::Vec2 from, engine::Vec2 to) {
    engine::FingerDriver finger;
    finger.drag(from, to);
    for (int i = 0; i < engine::FingerDriver::kDragFrames; ++i) {
      finger.beforeFrame(*world);
      steps(1);
    }
  }
  zoo::Fusion& token(engine::Object* o) { return *o->getComponent<zoo::Fusion>(); }
  // The board's component wakes (and becomes AnimalFusion::Instance) when the board is first shown.
  zoo::AnimalFusion& board() { return *pc->FusionArea->getComponent<zoo::AnimalFusion>(); }
  engine::Camera& mainCamera() { return *pc->Maincamera; }
};

}  // namespace zootest
