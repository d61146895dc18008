// Benchmark of the script runner's references in the fullest zoo (bench/fullest_zoo.hpp): what looking
// up the objects a command names costs, with a frame played before each look-up so that objects come
// and go between commands as they do in a script.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/fullest_zoo.hpp"
#include "runner/values.hpp"

namespace {

// Each iteration is one frame (outside the timing) and the look-up of one reference of a kind: a name
// (0), a path (1), a name with an index among some 1000 to 2000 money objects (2), a component type (3).
void BM_RunnerResolveInFullestZoo(benchmark::State& state) {
  benchzoo::FullestZoo zoo;
  const std::string refs[] = {"MoneyShop", "MoneyShop/MoneyPile/collection", "MoneyPrefab(Clone)[3]", "%PlayerController"};
  const std::string& ref = refs[state.range(0)];
  state.SetLabel(ref);
  for (auto _ : state) {
    state.PauseTiming();
    zoo.world->stepHeadless();
    zoo.keepFull();
    state.ResumeTiming();
    benchmark::DoNotOptimize(zoorun::resolveRef(*zoo.world, ref));
  }
  state.counters["sceneObjects"] = static_cast<double>(zoo.world->findAllByName("MoneyPrefab(Clone)").size());
}
BENCHMARK(BM_RunnerResolveInFullestZoo)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
