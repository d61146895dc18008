// Tests of the jump tween: start values taken at its first update, the eased path, the exact end,
// the jump count, snapping, sequences awaiting it, and targets or waiters that go away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/tween/tween.hpp"

namespace enginetest {
namespace {

using engine::Ease;
using engine::Object;
using engine::Sequence;
using engine::Tweens;
using engine::Vec3;

// The jump path as written down for the engine: tau = 1 - (1 - t/D)^2 (out-quad) or t/D (linear);
// x and z move linearly in tau; y = y0 + 4P s(1 - s) + (Ey - y0)(1 - (1 - tau)^2) with
// s = n tau - floor(n tau); snapping rounds x, z and y0 + hop (halves to even) before the end offset.
Vec3 reference(Vec3 s, Vec3 e, float power, int jumps, float duration, float t, bool linear, bool snapping) {
  const int n = std::max(1, jumps);
  if (t >= duration) return e;
  const float x = t / duration;
  const float tau = linear ? x : 1.0f - (1.0f - x) * (1.0f - x);
  const float nt = static_cast<float>(n) * tau;
  const float frac = nt - std::floor(nt);
  const float hop = 4.0f * power * frac * (1.0f - frac);
  Vec3 p(s.x + (e.x - s.x) * tau, s.y + hop, s.z + (e.z - s.z) * tau);
  if (snapping) p = Vec3(std::nearbyint(p.x), std::nearbyint(p.y), std::nearbyint(p.z));
  p.y += (e.y - s.y) * (1.0f - (1.0f - tau) * (1.0f - tau));
  return p;
}

::testing::AssertionResult near(Vec3 a, Vec3 b, float tol = 1e-4f) {
  if (engine::math::distance(a, b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << a.x << ", " << a.y << ", " << a.z << "), expected (" << b.x
                                       << ", " << b.y << ", " << b.z << ")";
}

class Jump : public WorldTest {
 protected:
  Object* target(Vec3 pos) {
    Object* o = world.createObject("target");
    o->transform().setPosition(pos);
    return o;
  }
  Tweens& tweens() { return world.tweens(); }
};

TEST_F(Jump, ThePathFollowsTheEasedFormulaAndEndsExactlyAtTheTarget) {
  struct Case {
    const char* name;
    bool linear;
    int jumps;
  };
  const Case cases[] = {{"out-quad, two hops", false, 2}, {"linear, three hops", true, 3}, {"out-quad, one hop", false, 1}};
  const Vec3 end(6.0f, 2.0f, -3.0f);
  const float power = 1.5f, duration = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = target(Vec3(1.0f, 0.5f, 0.0f));
    frames(1);
    auto h = tweens().jump(*o, end, power, c.jumps, duration);
    if (c.linear) h.setEase(Ease::Linear);
    frames(1);  // the first update takes the start values: still at the start
    const Vec3 start(1.0f, 0.5f, 0.0f);
    EXPECT_TRUE(near(o->transform().position(), start));
    float t = 0.0f;
    for (int i = 1; i < 60; ++i) {
      frames(1);
      t += world.deltaTime();
      if (i % 15 != 0) continue;
      EXPECT_TRUE(near(o->transform().position(), reference(start, end, power, c.jumps, duration, t, c.linear, false)))
          << "t = " << t;
    }
    frames(2);
    EXPECT_EQ(o->transform().position(), end) << "exactly at the end, no rounding error";
    EXPECT_FALSE(h.isActive());
    world.destroy(o);
    frames(1);
  }
}

TEST_F(Jump, StartValuesAreTakenAtTheFirstUpdateNotAtTheCall) {
  Object* o = target(Vec3(0.0f));
  auto h = tweens().jump(*o, Vec3(4.0f, 0.0f, 0.0f), 1.0f, 1, 1.0f).setEase(Ease::Linear);
  o->transform().setPosition(Vec3(2.0f, 0.0f, 0.0f));  // moved after the call, before the first update
  frames(1);
  EXPECT_TRUE(near(o->transform().position(), Vec3(2.0f, 0.0f, 0.0f)));
  frames(30);
  const float t = 30.0f / 60.0f;
  EXPECT_TRUE(near(o->transform().position(), reference(Vec3(2.0f, 0.0f, 0.0f), Vec3(4.0f, 0.0f, 0.0f), 1.0f, 1, 1.0f,
                                                        t, true, false)));
  EXPECT_TRUE(h.isActive());
}

TEST_F(Jump, FewerThanOneJumpCountsAsOne) {
  const Vec3 s(0.0f), e(3.0f, 1.0f, 2.0f);
  for (int jumps : {0, -4}) {
    SCOPED_TRACE(jumps);
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) {
      EXPECT_EQ(Tweens::jumpPosition(s, e, 2.0f, jumps, 1.0f, t, Ease::OutQuad, false),
                Tweens::jumpPosition(s, e, 2.0f, 1, 1.0f, t, Ease::OutQuad, false));
    }
  }
  // The single hop peaks P above the straight path halfway through (linear ease).
  const Vec3 mid = Tweens::jumpPosition(s, Vec3(3.0f, 0.0f, 2.0f), 2.0f, 0, 1.0f, 0.5f, Ease::Linear, false);
  EXPECT_NEAR(mid.y, 2.0f, 1e-5f);
}

TEST_F(Jump, SnappingRoundsTheHorizontalAndTheHopBeforeTheEndOffset) {
  struct Case {
    Vec3 start, end;
    float power, t;
  };
  const Case cases[] = {
      {Vec3(0.0f), Vec3(1.0f, 1.0f, 3.0f), 2.5f, 0.5f},   // halves: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
      {Vec3(0.3f, 0.2f, 0.0f), Vec3(5.0f, -2.0f, 7.0f), 1.2f, 0.3f},
      {Vec3(-2.0f, 0.0f, 1.0f), Vec3(2.0f, 4.0f, -1.0f), 0.7f, 0.9f},
  };
  for (const Case& c : cases) {
    for (Ease ease : {Ease::Linear, Ease::OutQuad}) {
      const Vec3 got = Tweens::jumpPosition(c.start, c.end, c.power, 2, 1.0f, c.t, ease, true);
      EXPECT_TRUE(near(got, reference(c.start, c.end, c.power, 2, 1.0f, c.t, ease == Ease::Linear, true), 1e-5f));
      EXPECT_EQ(got.x, std::round(got.x));
      EXPECT_EQ(got.z, std::round(got.z));
    }
  }
  const Vec3 halves = Tweens::jumpPosition(Vec3(0.0f), Vec3(1.0f, 1.0f, 3.0f), 2.5f, 1, 1.0f, 0.5f, Ease::Linear, true);
  EXPECT_EQ(halves.x, 0.0f);
  EXPECT_EQ(halves.z, 2.0f);
  EXPECT_NEAR(halves.y, 2.0f + 0.75f, 1e-6f) << "a hop of 2.5 rounds to 2, then the eased end offset";
}

// Awaits a jump of another object and notes when it came back.
class Hopper : public engine::Component {
  ENGINE_COMPONENT(Hopper)
  std::vector<std::int64_t> resumedAt;
  Vec3 positionAtResume{0.0f};
  bool activeAtResume = true;
  Sequence hop(engine::ObjectRef o, Vec3 end, float duration) {
    auto h = world().tweens().jump(*o, end, 1.0f, 2, duration);
    co_await h;
    resumedAt.push_back(world().frameCount());
    if (o) positionAtResume = o->transform().position();  // the target may be gone
    activeAtResume = h.isActive();
  }
  Sequence hopThenWait(engine::ObjectRef o, Vec3 end, float duration) {
    co_await hop(o, end, duration);
    co_await engine::nextFrame();
    resumedAt.push_back(world().frameCount());
  }
};

TEST_F(Jump, AnAwaitingSequenceResumesInTheFrameTheJumpCompletes) {
  Object* o = target(Vec3(0.0f));
  auto* hopper = world.createObject("hopper")->addComponent<Hopper>();
  hopper->startSequence(hopper->hop(o, Vec3(2.0f, 0.0f, 0.0f), 0.5f));
  std::int64_t arrived = 0;
  for (int i = 0; i < 60 && !arrived; ++i) {
    frames(1);
    if (o->transform().position() == Vec3(2.0f, 0.0f, 0.0f)) arrived = world.frameCount();
    if (i == 0) {
      EXPECT_TRUE(hopper->resumedAt.empty());
    }
  }
  ASSERT_NE(arrived, 0);
  EXPECT_EQ(hopper->resumedAt, std::vector<std::int64_t>{arrived});
  EXPECT_EQ(hopper->positionAtResume, Vec3(2.0f, 0.0f, 0.0f));
  EXPECT_FALSE(hopper->activeAtResume);
  frames(3);
  EXPECT_EQ(hopper->resumedAt.size(), 1u);
}

TEST_F(Jump, ADestroyedTargetEndsTheJumpAndReleasesItsWaiters) {
  Object* o = target(Vec3(0.0f));
  auto* hopper = world.createObject("hopper")->addComponent<Hopper>();
  int completions = 0;
  hopper->startSequence(hopper->hopThenWait(o, Vec3(5.0f, 0.0f, 0.0f), 1.0f));
  auto probe = tweens().jump(*o, Vec3(5.0f, 0.0f, 0.0f), 1.0f, 1, 1.0f).onComplete([&] { ++completions; });
  frames(10);
  world.destroy(o);
  frames(1);  // the object goes at the end of this frame; the jump ends at its next update
  const std::int64_t released = world.frameCount() + 1;
  frames(1);
  EXPECT_EQ(hopper->resumedAt, std::vector<std::int64_t>{released});
  EXPECT_FALSE(probe.isActive());
  EXPECT_EQ(tweens().active(), 0u);
  frames(60);
  EXPECT_EQ(completions, 0) << "a killed jump does not complete";
  EXPECT_EQ(hopper->resumedAt.size(), 2u) << "the sequence went on after the jump ended";
  EXPECT_EQ(world.scheduler().runningSequences(), 0u);
}

TEST_F(Jump, AWaiterThatStoppedIsNotResumedWhenTheJumpCompletes) {
  Object* o = target(Vec3(0.0f));
  for (const bool destroyWaiter : {false, true}) {
    SCOPED_TRACE(destroyWaiter ? "waiter destroyed" : "waiter deactivated");
    trace.clear();
    auto* hopper = world.createObject("hopper")->addComponent<Hopper>();
    hopper->startSequence(hopper->hop(o, Vec3(3.0f, 0.0f, 0.0f), 0.5f));
    frames(5);
    if (destroyWaiter) world.destroy(&hopper->gameObject());
    else hopper->gameObject().setActive(false);
    // Another sequence starts meanwhile and must not be disturbed by the completion.
    Object* other = withRecorder("other");
    rec(other)->startSequence(rec(other)->steps("s", 60, 0.0));
    frames(60);
    EXPECT_EQ(o->transform().position(), Vec3(3.0f, 0.0f, 0.0f));
    if (!destroyWaiter) {
      EXPECT_TRUE(hopper->resumedAt.empty());
    }
    EXPECT_EQ(trace.count("other:seq:s:done"), 1);
    world.destroy(other);
    if (!destroyWaiter) world.destroy(&hopper->gameObject());
    o->transform().setPosition(Vec3(0.0f));
    frames(1);
  }
}

}  // namespace
}  // namespace enginetest
