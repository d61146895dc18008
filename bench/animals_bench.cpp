// Benchmark of the animal walkers: one headless frame of the zoo scene with every enclosure open at its
// second land level and full (8 animals each, 32 walking), against the same zoo without animals, and
// with the merge board open over them (every animal standing, one idle sequence each a frame).
#include <benchmark/benchmark.h>


#include "bench/zoo_scene.hpp"
#include "engine/core/world.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/adding.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/visitors/animal_walkers.hpp"

namespace {

constexpr int kFullEnclosure = 8;

// The zoo scene, started, with every enclosure open at land level 2.
struct AnimalZoo : benchzoo::ZooScene {
  AnimalZoo() {
    pc->isTutorialDone = true;
    world->stepHeadless();
    openEnclosuresAtLevel2();
  }

  // A full enclosure per line: tiers 1, 2 and 3 mixed, each animal on a walk point, as the restore at
  // start makes them.
  int fill() {
    int walking = 0;
    for (const zoo::SpeciesLine& line : zoo::speciesLines())
      for (int i = 0; i < kFullEnclosure; ++i) {
        engine::Object* a = zoo::adding::SpawnAnimal(*pc, line, i % 3 + 1);
        zoo::adding::PlaceOnWalkPoint(*pc, line, *a);
        ++walking;
      }
    for (int i = 0; i < 240; ++i) world->stepHeadless();  // past their first stand
    return walking;
  }
};

// Each iteration is one 1/60 s frame. Arg 0: no animals; 1: 32 walking; 2: 32 standing under the
// open merge board.
void BM_FrameEnclosuresFull(benchmark::State& state) {
  AnimalZoo zoo;
  const int mode = static_cast<int>(state.range(0));
  const int animals = mode == 0 ? 0 : zoo.fill();
  if (mode == 2) zoo.pc->FusionArea->setActive(true);
  for (int i = 0; i < 150; ++i) zoo.world->stepHeadless();  // the board's idle sequences at their steady count
  for (auto _ : state) zoo.world->stepHeadless();
  state.counters["animals"] = static_cast<double>(zoo.world->findObjectsOfType<zoo::AnimalWalker>().size());
  state.counters["placed"] = animals;
  state.SetItemsProcessed(state.iterations());  // frames per second
}
BENCHMARK(BM_FrameEnclosuresFull)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
