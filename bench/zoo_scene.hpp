#pragma once
// The zoo scene players get (assets/scenes/zoo.json), loaded on headless services for a benchmark; the
// benchmark sets up what it measures from there.
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/core/world.hpp"
#include "engine/present/ui.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/register.hpp"
#include "zoo/visitors/shop_visitor.hpp"

namespace benchzoo {

struct ZooScene {
  // The shop visitors of both shops at their last table.
  static constexpr int kShopSeats = 24;

  std::unique_ptr<engine::HeadlessServices> services;
  std::unique_ptr<engine::World> world;
  zoo::PlayerController* pc = nullptr;

  ZooScene() {
    engine::registerEngineComponents();
    zoo::registerComponents();
    engine::HeadlessOptions o;
    o.logToFile = false;
    o.assetsDir = std::filesystem::path(ZOO_SOURCE_DIR) / "assets";
    services = std::make_unique<engine::HeadlessServices>(o);
    auto load = engine::loadSceneFile(std::filesystem::path(ZOO_SOURCE_DIR) / "assets/scenes/zoo.json",
                                      services->platform(), 1);
    if (!load.ok()) throw std::runtime_error(engine::formatProblems(load.problems));
    world = std::move(load.world);
    pc = zoo::PlayerController::Instance.get();
    // A zoo after its tutorial, past the start screen: the first frame, then Play.
    services->prefs.setInt("TutorialDone", 1);
    world->stepHeadless();
    if (engine::Object* play = world->findByPath("HUD/Menus/StartScreen/StartButton"))
      if (auto* b = play->getComponent<engine::Button>(); !b || !b->click())
        throw std::runtime_error("the start screen's Play button cannot be pressed");
  }

  // Every enclosure open at land level 2, as its purchases leave it.
  void openEnclosuresAtLevel2() {
    for (const zoo::SpeciesLine& line : zoo::speciesLines()) {
      (pc->*line.place)->setActive(true);
      pc->*line.lane = 2;
      (pc->*line.stageA)->setActive(false);
      (pc->*line.stageB)->setActive(false);
      (pc->*line.stageC)->setActive(true);
    }
  }

  // The shop visitors that have sat down.
  int seated() const {
    int n = 0;
    for (auto* v : world->findObjectsOfType<zoo::BotPlayer_Coffee>()) n += v->count > 0;
    for (auto* v : world->findObjectsOfType<zoo::BotPlayer_IceCream>()) n += v->count > 0;
    return n;
  }
};

}  // namespace benchzoo
