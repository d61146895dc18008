// Benchmark of feeding: one headless frame of the zoo scene with every line fed and eating.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/allocations.hpp"
#include "bench/zoo_scene.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/crates.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace {

using engine::Vec3;

constexpr int kCratesPerDelivery = 30;  // the crate targets of a land level

// The zoo scene, started, with the food area and every enclosure open and one base animal in each.
struct FoodZoo : benchzoo::ZooScene {
  FoodZoo() {
    world->stepHeadless();
    world->findByPath("FoodShop")->setActive(true);
    pc->coins = 50;
  }

  void populate(const zoo::SpeciesLine& line) {
    (pc->*line.place)->setActive(true);
    pc->*line.tiers[0].count = 1;
    pc->*line.total = 1;
  }

  // One visit to the line's feeding spot with a full stack of crates; the flights land a second later.
  void deliver(const zoo::SpeciesLine& line) {
    pc->FoodCrateStack = kCratesPerDelivery;
    for (int i = 0; i < kCratesPerDelivery; ++i) {
      engine::Object* c = world->instantiate(*world->findTemplate("Crate"));
      c->tag = "Untagged";
      zoo::crates::SetAndAddItem(*pc, c);
    }
    engine::Object& spot = *(pc->*line.place)->find(std::string(line.foodTag) + "Spot");
    const Vec3 t = spot.transform().position();
    pc->transform().setPosition(Vec3(t.x, pc->transform().position().y, t.z));
    for (int i = 0; i < 30 && !pc->isCount; ++i) world->stepHeadless();
    pc->transform().setPosition(Vec3(-8.0f, pc->transform().position().y, 20.0f));
    for (int i = 0; i < 70; ++i) world->stepHeadless();
  }

  // Crates added to a line's food list on the targets in turn, as if delivered: the line keeps eating.
  // The line eats its oldest crate first, so each refill takes the target the longest eaten from, and
  // the crates stay spread over the targets however long the line eats (always placing them from the
  // list's length on put every refill on one target, where the crates, triggers with bodies, piled up
  // in contact with each other: some 1700 pairs after 100k frames).
  void topUp(const zoo::SpeciesLine& line) {
    zoo::Points& food = pc->*line.foodList;
    const zoo::Points& targets = pc->*line.crateTargets;
    std::size_t& next = placed_[static_cast<std::size_t>(line.index)];
    for (std::size_t i = food.size(); i < static_cast<std::size_t>(kCratesPerDelivery); ++i) {
      engine::Object* c = world->instantiate(*world->findTemplate("Crate"), targets[next++ % targets.size()].get());
      c->tag = "Untagged";
      food.push_back(c);
    }
  }

 private:
  std::array<std::size_t, 4> placed_{};
};

// Each iteration is one 1/60 s frame of the zoo scene in which N lines are fed: each has had two
// deliveries of 30 crates (two food sequences eating side by side) and its food list is topped up to
// 30 outside the timing, so the lines stay fed and keep eating. N = 0 is the same zoo with the four
// lines populated and never fed (hungry, with their markdowns running).
void BM_FrameLinesFedAndEating(benchmark::State& state) {
  FoodZoo zoo;
  const int fed = static_cast<int>(state.range(0));
  for (const zoo::SpeciesLine& line : zoo::speciesLines()) zoo.populate(line);
  for (int i = 0; i < fed; ++i) {
    zoo.deliver(zoo::speciesLine(i));
    zoo.deliver(zoo::speciesLine(i));
  }
  for (const zoo::SpeciesLine& line : zoo::speciesLines()) {
    zoo.pc->call(line.startFeedCall);  // the unfed lines are hungry from the first timed frame on
    if (line.index < fed) zoo.topUp(line);
  }
  zoo.world->stepHeadless();
  // What the frames allocate, the refills (outside the timing) left out.
  std::uint64_t allocated = 0;
  std::uint64_t since = benchzoo::allocations();
  for (auto _ : state) {
    zoo.world->stepHeadless();
    if (state.iterations() % 64 == 0) {
      state.PauseTiming();
      allocated += benchzoo::allocations() - since;
      for (int i = 0; i < fed; ++i) zoo.topUp(zoo::speciesLine(i));
      since = benchzoo::allocations();
      state.ResumeTiming();
    }
  }
  allocated += benchzoo::allocations() - since;
  int fedNow = 0;
  for (const zoo::SpeciesLine& line : zoo::speciesLines()) fedNow += zoo.pc->*line.fed ? 1 : 0;
  state.counters["fed"] = fedNow;
  state.counters["allocsPerFrame"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
  state.counters["contacts"] = static_cast<double>(zoo.world->physics().contactCount());
  state.counters["colliders"] = static_cast<double>(zoo.world->physics().colliders().size());
  state.counters["liveComponents"] = static_cast<double>(zoo.world->liveComponents().size());
  state.SetItemsProcessed(state.iterations());  // frames per second
}
BENCHMARK(BM_FrameLinesFedAndEating)->Arg(4)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
