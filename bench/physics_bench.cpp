// Benchmarks of the physics geometry at zoo scale: broad phase over a park full of moving
// bodies and trigger volumes, and the capsule-versus-box contact used for walking characters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics/broadphase.hpp"
#include "engine/physics/geometry.hpp"

namespace {

using engine::Vec3;
using namespace engine::geom;

// Small deterministic generator so every run measures the same scene.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    float uniform(float lo, float hi) {
        state_ = state_ * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state_ >> 8) * 0x1.0p-24f;
    }

private:
    uint32_t state_;
};

constexpr float kAreaSize = 200.0f;
constexpr int kMovers = 1000;
constexpr int kTriggers = 200;

struct Mover {
    Vec3 position;
    Vec3 velocity;
    Vec3 half;
};

// 1000 animals and visitors walking around a 200 x 200 park and 200 static trigger volumes
// (enclosure areas, paths, shop doors). Each iteration is one 60 Hz frame: move, re-add all
// boxes, find pairs. Argument 1 re-adds the bodies in a different order every frame, which
// defeats reuse of the previous frame's sort order.
void BM_BroadphasePairs(benchmark::State& state) {
    const bool changeOrder = state.range(0) != 0;
    Lcg rng(12345);
    std::vector<Mover> movers(kMovers);
    for (Mover& m : movers) {
        m.half = Vec3(rng.uniform(0.3f, 1.5f), rng.uniform(0.5f, 1.5f), rng.uniform(0.3f, 1.5f));
        m.position = Vec3(rng.uniform(0, kAreaSize), m.half.y, rng.uniform(0, kAreaSize));
        const float heading = rng.uniform(0.0f, 6.2831853f);
        const float speed = rng.uniform(0.5f, 3.0f);
        m.velocity = Vec3(std::cos(heading) * speed, 0.0f, std::sin(heading) * speed);
    }
    std::vector<Aabb> triggers(kTriggers);
    for (Aabb& t : triggers) {
        const Vec3 center(rng.uniform(0, kAreaSize), 2.0f, rng.uniform(0, kAreaSize));
        const Vec3 half(rng.uniform(2.0f, 8.0f), 2.0f, rng.uniform(2.0f, 8.0f));
        t = {center - half, center + half};
    }

    SweepAndPrune sap;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    const float dt = 1.0f / 60.0f;
    std::size_t totalPairs = 0;
    bool reversed = false;
    for (auto _ : state) {
        for (Mover& m : movers) {
            m.position += m.velocity * dt;
            for (int axis : {0, 2}) {
                if (m.position[axis] < 0.0f) m.velocity[axis] = std::abs(m.velocity[axis]);
                if (m.position[axis] > kAreaSize) m.velocity[axis] = -std::abs(m.velocity[axis]);
            }
        }
        sap.clear();
        for (int k = 0; k < kMovers; ++k) {
            const int i = reversed ? kMovers - 1 - k : k;
            const Mover& m = movers[static_cast<std::size_t>(i)];
            sap.add(static_cast<uint32_t>(i), {m.position - m.half, m.position + m.half});
        }
        for (int j = 0; j < kTriggers; ++j) {
            sap.add(static_cast<uint32_t>(kMovers + j), triggers[static_cast<std::size_t>(j)]);
        }
        if (changeOrder) reversed = !reversed;
        sap.findPairs(pairs);
        totalPairs += pairs.size();
        benchmark::DoNotOptimize(pairs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kMovers + kTriggers));
    state.counters["pairs"] = benchmark::Counter(static_cast<double>(totalPairs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BroadphasePairs)->ArgName("changeOrder")->Arg(0)->Arg(1);

// Character capsules (1.0 to 2.0 m tall) placed around rotated boxes of 1 to 6 m so that
// about half of the pairs touch, including segments that end inside the box.
void BM_CapsuleBoxPenetration(benchmark::State& state) {
    constexpr std::size_t kCases = 1024;
    Lcg rng(777);
    std::vector<Capsule> capsules(kCases);
    std::vector<Box> boxes(kCases);
    for (std::size_t i = 0; i < kCases; ++i) {
        const Vec3 axis = glm::normalize(Vec3(rng.uniform(-1, 1), rng.uniform(0.2f, 1), rng.uniform(-1, 1)));
        boxes[i] = {Vec3(0.0f), Vec3(rng.uniform(0.5f, 3), rng.uniform(0.5f, 3), rng.uniform(0.5f, 3)),
                    glm::angleAxis(rng.uniform(0.0f, 6.2831853f), axis)};
        const Vec3 foot(rng.uniform(-3.5f, 3.5f), rng.uniform(-3.5f, 3.5f), rng.uniform(-3.5f, 3.5f));
        const float radius = rng.uniform(0.3f, 0.5f);
        capsules[i] = {foot, foot + Vec3(0.0f, rng.uniform(1.0f, 2.0f) - 2.0f * radius, 0.0f), radius};
    }
    std::size_t i = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const Contact c = penetration(capsules[i], boxes[i]);
        hits += c.hit ? 1 : 0;
        benchmark::DoNotOptimize(c);
        i = (i + 1) % kCases;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CapsuleBoxPenetration);

}  // namespace
