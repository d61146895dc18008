#pragma once
// A small fixture for zoo logic tests: loads a test scene into a world on headless services.
//
// A test fails when the game logs an error line (level ERROR) that the test never looked at: errors()
// looks at every error logged so far, so a test that expects errors checks them with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/world.hpp"
#include "engine/present/ui.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"
#include "scene_standins.hpp"
#include "zoo/register.hpp"

namespace zootest {

inline std::filesystem::path sourceDir() { return ZOO_SOURCE_DIR; }

class SceneFixture : public ::testing::Test {
 protected:
  // Loads tests/zoo/scenes/<name>; fails the test with the scene's problems if it does not load. What the
  // small scene leaves out of the zoo gets inert stand-ins (scene_standins.hpp).
  // The zoo starts after its tutorial unless `afterTutorial` is false (the tutorial's sections then run on
  // the stand-ins too).
  void load(const std::string& name, std::uint64_t seed = 1, bool afterTutorial = true) {
    loadFile(sourceDir() / "tests" / "zoo" / "scenes" / name, seed);
    if (!world) return;
    addStandIns(*world);
    if (afterTutorial) services->prefs.setInt("TutorialDone", 1);
  }
  // Loads the zoo scene players get (assets/scenes/zoo.json): for tests of whole flows.
  void loadZoo(std::uint64_t seed = 1) { loadFile(sourceDir() / "assets" / "scenes" / "zoo.json", seed); }

  void loadFile(const std::filesystem::path& file, std::uint64_t seed) {
    engine::registerEngineComponents();
    zoo::registerComponents();
    engine::HeadlessOptions o;
    o.logToFile = false;
    o.assetsDir = sourceDir() / "assets";
    services = std::make_unique<engine::HeadlessServices>(o);
    examined_ = 0;
    auto load = engine::loadSceneFile(file, services->platform(), seed);
    ASSERT_TRUE(load.ok()) << engine::formatProblems(load.problems);
    world = std::move(load.world);
  }

  // The start screen's Play button, as the player presses it after the first frame: the zoo controller
  // and the joystick run from then on. Nothing when the scene has no start screen.
  void pressPlay() {
    engine::Object* play = world->findByPath("HUD/Menus/StartScreen/StartButton");
    if (!play) return;
    auto* b = play->getComponent<engine::Button>();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->click()) << "the Play button is not shown";
  }

  // Frames of one physics step each (0.02 s), so every frame delivers trigger reports.
  void steps(int n) {
    for (int i = 0; i < n; ++i) world->stepTicks(engine::kFixedStepTicks);
  }

  engine::Object& obj(const std::string& path) {
    engine::Object* o = world->findByPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }

  std::size_t errors() const {
    examined_ = services->log.written();
    return services->log.count(engine::LogLevel::Error);
  }

  void TearDown() override {
    if (!services) return;
    for (const auto& line : services->log.linesSince(examined_))
      if (line.level >= engine::LogLevel::Error) ADD_FAILURE() << "the game logged an error: " << line.text;
  }

  std::unique_ptr<engine::HeadlessServices> services;
  std::unique_ptr<engine::World> world;

 private:
  mutable std::size_t examined_ = 0;  // log lines up to here were looked at
};

}  // namespace zootest
