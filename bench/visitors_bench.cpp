// Benchmarks of the visitors and the money piles: one headless frame of the zoo controller with 300
// visitors walking their routes, and the frame in which an absurd away time drops its money.
#include <benchmark/benchmark.h>

#include <climits>
#include <string>

#include "bench/zoo_scene.hpp"
#include "engine/core/world.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/visitors/bot_player.hpp"
#include "zoo/visitors/money.hpp"

namespace {

using engine::Vec3;

constexpr int kVisitors = 300;
constexpr int kWaypoints = 25;  // L of the zoo's visitor templates

// The zoo scene, started, with the first gate and the ticket pile's area open and a capacity no walk
// reaches.
struct VisitorZoo : benchzoo::ZooScene {
  const engine::Object* visitorTemplate = nullptr;
  int serial = 0;

  VisitorZoo() {
    visitorTemplate = world->findTemplate("Visitor1");
    world->findByPath("Entrance/Gates/Gate")->setActive(true);
    world->findByPath("MoneyShop")->setActive(true);
    pc->MaxPeople = 100000;
    pc->coins = 50;
    world->stepHeadless();
  }

  // A visitor that walks at once and never stops to watch, somewhere along its route.
  void addWalker() {
    engine::Object* o = world->instantiate(*visitorTemplate, world->findByPath("Entrance/npcSpawn"));
    auto* v = o->getComponent<zoo::BotPlayer>();
    v->WaitTime = 0.0f;
    v->CurrentPathPointTime = -1;
    const int start = 3 + (serial++ % (kWaypoints - 6));
    v->CurrentPathPoint = start;
    v->CurrentPathTrans = v->Path[static_cast<std::size_t>(start)];
    v->speed = 4;
    o->transform().setPosition(v->Path[static_cast<std::size_t>(start - 1)]->transform().position());
  }

  std::size_t walkers() const { return world->findObjectsOfType<zoo::BotPlayer>().size(); }
};

// Each iteration is one 1/60 s frame of the zoo scene with N visitors walking the first gate's routes
// (spread over waypoints 3 .. 21, never stopping to watch); visitors
// that reach the end of their route are replaced outside the timing, so the count stays at N.
void BM_FrameWalkingVisitors(benchmark::State& state) {
  VisitorZoo zoo;
  const int visitors = static_cast<int>(state.range(0));
  for (int i = 0; i < visitors; ++i) zoo.addWalker();
  zoo.world->stepHeadless();
  for (auto _ : state) {
    zoo.world->stepHeadless();
    if (state.iterations() % 16 == 0) {
      state.PauseTiming();
      for (std::size_t n = zoo.walkers(); n < static_cast<std::size_t>(visitors); ++n) zoo.addWalker();
      state.ResumeTiming();
    }
  }
  state.counters["visitors"] = static_cast<double>(zoo.walkers());
  state.SetItemsProcessed(state.iterations());  // frames per second
}
// The argument is the number of visitors: 300, and 0 for the frame of the zoo without them.
BENCHMARK(BM_FrameWalkingVisitors)->Arg(kVisitors)->Arg(0)->Unit(benchmark::kMicrosecond);

// The frame in which the away earnings of a clock years ahead drop on the ticket pile: at most
// kMaxDropsAtOnce objects, however large the sum.
void BM_AwayEarningsDropFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto zoo = std::make_unique<VisitorZoo>();
    zoo->pc->totalCoins = zoo::awayEarnings(INT_MAX);
    zoo->pc->startSequence(zoo::money::StartCash(*zoo->pc, 0.0f));
    state.ResumeTiming();
    zoo->world->stepHeadless();
    state.PauseTiming();
    zoo.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AwayEarningsDropFrame)->Unit(benchmark::kMillisecond);

}  // namespace
