// Benchmarks of the fullest zoo (bench/fullest_zoo.hpp): one headless frame, and a stretch of game time
// played headless with its speed over real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/allocations.hpp"
#include "bench/fullest_zoo.hpp"

namespace {

// Each iteration is one 1/60 s frame of the fullest zoo. Visitors come and go as the game has them;
// the spawn chains are restarted outside the timing whenever the zoo has room and none runs.
void BM_FrameFullestZoo(benchmark::State& state) {
  benchzoo::FullestZoo zoo;
  // What the frames allocate, the restarted chains (outside the timing) left out.
  std::uint64_t allocated = 0;
  std::uint64_t since = benchzoo::allocations();
  for (auto _ : state) {
    zoo.world->stepHeadless();
    if (state.iterations() % 16 == 0) {
      state.PauseTiming();
      allocated += benchzoo::allocations() - since;
      zoo.keepFull();
      since = benchzoo::allocations();
      state.ResumeTiming();
    }
  }
  allocated += benchzoo::allocations() - since;
  state.counters["allocsPerFrame"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
  state.counters["visitors"] = static_cast<double>(zoo.visitors());
  state.counters["paid"] = zoo.pc->PeopleCount;
  state.counters["pileObjects"] = static_cast<double>(zoo.pileObjects());
  state.counters["carried"] = static_cast<double>(zoo.carried());
  state.counters["seated"] = zoo.seated();
  state.counters["liveComponents"] = static_cast<double>(zoo.world->liveComponents().size());
  state.SetItemsProcessed(state.iterations());  // frames per second
}
BENCHMARK(BM_FrameFullestZoo)->Unit(benchmark::kMicrosecond);

// S seconds of game (60 frames a second) of the fullest zoo, the keeper idle; `speedup` is game time
// over the wall time it took.
void BM_RunFullestZoo(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0)) * 60;
  double wall = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto zoo = std::make_unique<benchzoo::FullestZoo>();
    state.ResumeTiming();
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
      zoo->world->stepHeadless();
      if (i % 16 == 0) zoo->keepFull();
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    state.PauseTiming();
    state.counters["visitors"] = static_cast<double>(zoo->visitors());
    state.counters["pileObjects"] = static_cast<double>(zoo->pileObjects());
    zoo.reset();
    state.ResumeTiming();
  }
  state.counters["speedup"] = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_RunFullestZoo)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
