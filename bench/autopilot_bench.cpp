// Benchmarks of the autopilot's own work (sim/), apart from the game's: its path search over the walkable
// ground of the zoo scene, the build of that ground from the colliders, and the watch over its walls.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

#include "bench/zoo_scene.hpp"
#include "engine/physics/physics.hpp"
#include "sim/autopilot.hpp"
#include "sim/nav_grid.hpp"
#include "sim/zoo_view.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/visitors/unlock_items.hpp"

namespace {

using engine::Vec2;

constexpr float kReach = 2.5f;       // the reach of its walks to a pad

// The zoo scene after its tutorial with every enclosure open, the keeper where a game starts him, and the
// places the autopilot walks to: every unlock pad and every pad or feeding spot of a line.
struct PilotZoo : benchzoo::ZooScene {
  zoosim::NavGrid grid;
  std::vector<Vec2> goals;
  engine::CharacterController* keeper = nullptr;

  PilotZoo() {
    world->stepHeadless();
    openEnclosuresAtLevel2();
    world->stepHeadless();
    keeper = pc->characterController.get();
    if (!keeper || !grid.build(*world, *keeper, zoosim::kKeeperClearance)) throw std::runtime_error("no ground under the keeper");
    for (zoo::UnlockItems* u : world->findObjectsOfType<zoo::UnlockItems>(true))
      goals.push_back(zoosim::areaOf(u->gameObject()).centre());
    for (const zoo::SpeciesLine& line : zoo::speciesLines())
      for (std::string_view tag : {line.landTag, line.addTag, line.mergeTag, line.foodTag})
        for (engine::Object* o : world->findAllWithTag(tag)) goals.push_back(zoosim::areaOf(*o).centre());
    // The places the keeper can reach from where he stands, as nearly all of a game's walks are.
    const Vec2 from = zoosim::groundOf(pc->gameObject());
    std::erase_if(goals, [&](Vec2 g) { return grid.path(from, g, kReach).empty(); });
    if (goals.empty()) throw std::runtime_error("nowhere to walk to");
  }
};

// Each iteration is one search from the keeper to the next of the places.
void BM_AutopilotPathSearch(benchmark::State& state) {
  PilotZoo zoo;
  const Vec2 from = zoosim::groundOf(zoo.pc->gameObject());
  std::size_t next = 0;
  for (auto _ : state) {
    std::vector<Vec2> path = zoo.grid.path(from, zoo.goals[next], kReach);
    next = (next + 1) % zoo.goals.size();
    benchmark::DoNotOptimize(path.data());
  }
  state.counters["cells"] = static_cast<double>(zoo.grid.cells().size());
  state.counters["places"] = static_cast<double>(zoo.goals.size());
}
BENCHMARK(BM_AutopilotPathSearch)->Unit(benchmark::kMicrosecond);

// Each iteration builds the walkable ground again from the colliders.
void BM_AutopilotGridBuild(benchmark::State& state) {
  PilotZoo zoo;
  for (auto _ : state) benchmark::DoNotOptimize(zoo.grid.build(*zoo.world, *zoo.keeper, zoosim::kKeeperClearance));
}
BENCHMARK(BM_AutopilotGridBuild)->Unit(benchmark::kMicrosecond);

// Each iteration is one look for walls that appeared or vanished since the build (the autopilot looks
// every 30 frames).
void BM_AutopilotWallWatch(benchmark::State& state) {
  PilotZoo zoo;
  for (auto _ : state) benchmark::DoNotOptimize(static_cast<bool>(zoo.grid.changes(*zoo.world)));
  state.counters["live_components"] = static_cast<double>(zoo.world->liveComponents().size());
}
BENCHMARK(BM_AutopilotWallWatch)->Unit(benchmark::kMicrosecond);

}  // namespace
