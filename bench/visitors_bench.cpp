// Benchmarks of the visitors and the money piles: one headless frame of the zoo controller with 0 to
// 2000 visitors walking their routes, one ticket payment in a small and in a crowded scene, long runs of
// an idle keeper while the ticket pile grows, and the frame in which an absurd away time drops its money.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench/zoo_scene.hpp"
#include "engine/core/world.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/visitors/bot_player.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/visitor_routes.hpp"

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
// The argument is the number of visitors: 300 (about the fullest zoo), 0 for the frame of the zoo
// without them, and the series around them that shows how the frame grows with the crowd.
BENCHMARK(BM_FrameWalkingVisitors)
    ->Arg(kVisitors)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

// One ticket payment (Addcoin at a price of 50: every fifth one drops a money object on the pile) in a
// scene of about N live components: the zoo as it starts (about 1.9k), and the zoo with a ticket pile of
// some 13k money objects (53k components). A payment should cost the same in both. The objects the
// payments drop are removed outside the timing, so the scene keeps its size.
void BM_TicketPayment(benchmark::State& state) {
  VisitorZoo zoo;
  const std::size_t target = static_cast<std::size_t>(state.range(0));
  const engine::Object& prefab = *zoo.pc->MoneyPrefab;
  while (zoo.world->liveComponents().size() + prefab.components().size() <= target)
    zoo.world->instantiate(prefab, zoo.pc->collection.get());
  zoo.world->stepHeadless();
  zoo::CollectMoney* pile = nullptr;
  for (auto* p : zoo.world->findObjectsOfType<zoo::CollectMoney>())
    if (p->collactable == zoo::typeOfCollactable::Money) pile = p;
  if (!pile) throw std::runtime_error("the zoo scene has no ticket pile");
  const std::size_t live = zoo.world->liveComponents().size();
  zoo.pc->coins = 50;  // the start routine read the stored price
  std::int64_t payments = 0;
  for (auto _ : state) {
    zoo::money::Addcoin(*zoo.pc);
    if (++payments % 4096 == 0) {
      state.PauseTiming();
      for (const auto& m : pile->money) zoo.world->destroy(m.get());
      pile->money.clear();
      pile->moneyValue = 0;
      zoo.pc->moneycount = 0;
      zoo.world->stepHeadless();
      state.ResumeTiming();
    }
  }
  state.counters["liveComponents"] = static_cast<double>(live);
  if (payments % 4096 != 0)
    state.counters["dropsPerPayment"] = static_cast<double>(pile->money.size()) / static_cast<double>(payments % 4096);
}
BENCHMARK(BM_TicketPayment)->Arg(1900)->Arg(53000)->Unit(benchmark::kMicrosecond);

// N seconds of game (60 frames a second) of a zoo with every gate open and a spawn chain running at each
// (on the scene's interval, a price of 500, room for 300 visitors) while the keeper stands idle: the
// visitors come, pay and leave, and the ticket pile grows all the while, since nobody collects it.
// 1800 s should cost about twice the 900 s run.
void BM_RunIdleKeeper(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0)) * 60;
  std::size_t pileObjects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto zoo = std::make_unique<VisitorZoo>();
    for (auto gate : zoo::kGates) (zoo->pc->*gate)->setActive(true);
    zoo->pc->GateCount = static_cast<int>(zoo::kGates.size());
    zoo->pc->MaxPeople = 300;
    zoo->pc->coins = 500;
    for (std::size_t g = 0; g < zoo::kGates.size(); ++g) zoo->pc->call("SpwanPeople");
    state.ResumeTiming();
    for (int i = 0; i < frames; ++i) zoo->world->stepHeadless();
    state.PauseTiming();
    pileObjects = zoo->pc->collection->childCount();
    state.counters["visitors"] = static_cast<double>(zoo->walkers());
    zoo.reset();
    state.ResumeTiming();
  }
  state.counters["pileObjects"] = static_cast<double>(pileObjects);
}
BENCHMARK(BM_RunIdleKeeper)->Arg(900)->Arg(1800)->Iterations(1)->Unit(benchmark::kMillisecond);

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
