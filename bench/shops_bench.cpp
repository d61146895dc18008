// Benchmark of the shops: one headless frame of the zoo scene with both shops open at table level 2 and
// all 24 shop visitors seated (their money ticks running), beside the same zoo with both shops open and
// empty, and with both closed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/core/world.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/register.hpp"
#include "zoo/visitors/shop_table.hpp"
#include "zoo/visitors/shop_visitor.hpp"
#include "zoo_scene.hpp"

namespace {

struct ShopZoo : benchzoo::ZooScene {
  enum class Shops { Closed, OpenEmpty, Full };

  explicit ShopZoo(Shops shops) {
    if (shops == Shops::Closed) return;
    for (const zoo::ShopRow& row : zoo::shopRows()) {
      pc->*row.table = 2;
      if (shops == Shops::OpenEmpty) pc->*row.peopleCount = 1;  // its visitors never come
      (pc->*row.shop)->setActive(true);
    }
    if (shops == Shops::OpenEmpty) return;
    // Three minutes of play: every visitor has walked its seat route and sat down.
    for (int second = 0; second < 3 * 60 && seated() < kShopSeats; ++second)
      for (int frame = 0; frame < 60; ++frame) world->stepHeadless();
    if (seated() != kShopSeats) throw std::runtime_error("the shop visitors did not all sit down");
  }
};

// Each iteration is one 1/60 s frame; the argument is 2 for both shops full, 1 for both open without
// visitors (their walls, tables and counters are solid for the keeper), 0 for both closed.
void BM_FrameBothShopsFull(benchmark::State& state) {
  ShopZoo zoo(static_cast<ShopZoo::Shops>(state.range(0)));
  for (auto _ : state) zoo.world->stepHeadless();
  state.counters["seated"] = static_cast<double>(zoo.seated());
  state.SetItemsProcessed(state.iterations());  // frames per second
}
BENCHMARK(BM_FrameBothShopsFull)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
