// Benchmarks of the engine at zoo scale: one headless frame with a thousand ticking objects, two hundred
// trigger volumes and a few bodies walking through them; and the frame that destroys one object of a
// long list of siblings (a ticket pile of money objects).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/services/headless.hpp"

namespace {

using engine::Vec3;

// Small deterministic generator so every run measures the same scene.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  float uniform(float lo, float hi) {
    state_ = state_ * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(state_ >> 8) * 0x1.0p-24f;
  }

 private:
  std::uint32_t state_;
};

constexpr float kArea = 200.0f;
constexpr int kObjects = 1000;
constexpr int kTriggers = 200;
constexpr int kBodies = 8;

// A visitor-like tick: a little arithmetic every frame, and a walk for some of them.
class Ticker : public engine::Component {
  ENGINE_COMPONENT(Ticker)
  float phase = 0.0f;
  float speed = 0.0f;  // 0: stands still
  float radius = 10.0f;
  Vec3 centre{0.0f};
  int contacts = 0;

  void update() override {
    phase += world().deltaTime();
    if (speed == 0.0f) return;
    const float a = phase * speed / radius;
    transform().setPosition(centre + Vec3(std::cos(a) * radius, 0.0f, std::sin(a) * radius));
  }
  void onTriggerEnter(engine::Collider&) override { ++contacts; }
  void onTriggerStay(engine::Collider&) override { ++contacts; }
};

struct Park {
  engine::HeadlessServices services{[] {
    engine::HeadlessOptions o;
    o.logToFile = false;
    return o;
  }()};
  engine::World world{services.platform(), 1};

  Park() {
    Lcg rng(4242);
    world.beginLoading();
    for (int i = 0; i < kTriggers; ++i) {
      engine::Object* o = world.createObject("zone" + std::to_string(i));
      o->transform().setPosition(Vec3(rng.uniform(-kArea / 2, kArea / 2), 0.0f, rng.uniform(-kArea / 2, kArea / 2)));
      auto* box = o->addComponent<engine::BoxCollider>();
      box->isTrigger = true;
      box->size = Vec3(rng.uniform(2.0f, 8.0f), 2.0f, rng.uniform(2.0f, 8.0f));
      o->addComponent<Ticker>();
    }
    for (int i = 0; i < kObjects - kTriggers; ++i) {
      engine::Object* o = world.createObject("visitor" + std::to_string(i));
      auto* t = o->addComponent<Ticker>();
      t->centre = Vec3(rng.uniform(-kArea / 2, kArea / 2), 0.0f, rng.uniform(-kArea / 2, kArea / 2));
      t->speed = (i % 10 == 0) ? rng.uniform(1.0f, 3.0f) : 0.0f;
      o->transform().setPosition(t->centre);
    }
    for (int i = 0; i < kBodies; ++i) {
      engine::Object* o = world.createObject("walker" + std::to_string(i));
      auto* t = o->addComponent<Ticker>();
      t->centre = Vec3(rng.uniform(-20.0f, 20.0f), 0.0f, rng.uniform(-20.0f, 20.0f));
      t->radius = rng.uniform(30.0f, 80.0f);
      t->speed = rng.uniform(5.0f, 15.0f);
      o->addComponent<engine::Rigidbody>()->isKinematic = true;
      o->addComponent<engine::SphereCollider>();
    }
    world.finishLoading();
    for (int i = 0; i < 10; ++i) world.stepHeadless();  // past the starts
  }
};

// Each iteration is one 1/60 s headless frame (five of every six run one fixed step).
void BM_FrameThousandObjects(benchmark::State& state) {
  Park park;
  for (auto _ : state) {
    park.world.stepHeadless();
  }
  state.SetItemsProcessed(state.iterations());  // frames per second
}
// The time column is nanoseconds per frame.
BENCHMARK(BM_FrameThousandObjects)->Unit(benchmark::kNanosecond);

// A component without hooks, like most of a money object's.
class Inert : public engine::Component {
  ENGINE_COMPONENT(Inert)
};

// N siblings under one parent, each with four components of which three are disabled (a money object
// on a pile). Each iteration is the frame in which one of them is destroyed, the oldest (argument 0:
// first in the sibling list and among the components) or the newest (1: the last, as the keeper takes
// them off a pile); a new sibling replaces it outside the timing, so N stays. Destroying one object
// should cost the same, whatever N.
void BM_FrameDestroyingOneOfSiblings(benchmark::State& state) {
  const std::size_t siblings = static_cast<std::size_t>(state.range(0));
  const bool newest = state.range(1) != 0;
  engine::HeadlessOptions o;
  o.logToFile = false;
  engine::HeadlessServices services(o);
  engine::World world(services.platform(), 1);
  engine::Object* pile = world.createObject("Pile");
  int serial = 0;
  auto add = [&] {
    engine::Object* m = world.createObject("Money" + std::to_string(serial++), pile);
    for (int i = 0; i < 4; ++i) m->addComponent<Inert>()->setEnabled(i == 0);
  };
  for (std::size_t i = 0; i < siblings; ++i) add();
  world.stepHeadless();
  for (auto _ : state) {
    world.destroy(pile->child(newest ? pile->childCount() - 1 : 0));
    world.stepHeadless();
    state.PauseTiming();
    add();
    state.ResumeTiming();
  }
  state.counters["siblings"] = static_cast<double>(pile->childCount());
}
BENCHMARK(BM_FrameDestroyingOneOfSiblings)
    ->ArgNames({"siblings", "newest"})
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
