#pragma once
// The jump tween: an object jumps to a world position with a height, a number of jumps and a duration.
//
// Start values are captured at the tween's first update, not at the call. The whole jump is eased
// out-quad by default (tau = 1 - (1 - t/D)^2); a linear ease makes tau = t/D. Horizontally the object
// moves x0 + (Ex - x0) * tau. Vertically, with k = floor(n * tau) and s = n * tau - k (s = 1 at the end),
// y = y0 + 4P * s(1 - s) + (Ey - y0) * (1 - (1 - tau)^2). At t = D the object sits exactly at E. With
// snapping, x, z and y0 + hop are rounded to whole numbers (halves to even) on every update.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/sequence.hpp"

namespace engine {

class World;

enum class Ease { OutQuad, Linear };

struct JumpTween {
  std::uint64_t id = 0;
  ObjectRef target;
  Vec3 end{0.0f};
  float power = 0.0f;
  int jumps = 1;
  float duration = 0.0f;
  bool snapping = false;
  Ease ease = Ease::OutQuad;
  float elapsed = 0.0f;
  bool started = false;
  bool finished = false;
  bool killed = false;
  Vec3 startPos{0.0f};
  std::vector<std::function<void()>> onComplete;
  // Sequences waiting for the end, by copy of their context: a waiter may be stopped (and its context
  // freed) before the jump ends, and the scheduler then ignores its id.
  std::vector<std::pair<detail::SequenceContext, std::coroutine_handle<>>> waiters;
};

class TweenHandle;

class Tweens {
 public:
  explicit Tweens(World& world) : world_(world) {}

  TweenHandle jump(Object& target, Vec3 end, float power, int jumps, float duration, bool snapping = false);
  // Advances every tween by dt seconds of game time (the world's update phase).
  void update(float dt);
  // Stops every tween of an object; completion callbacks do not run.
  void kill(const Object& target);
  void clear();
  std::size_t active() const { return tweens_.size(); }

  // The position of a jump at time t for given start values (also used by tests).
  static Vec3 jumpPosition(Vec3 start, Vec3 end, float power, int jumps, float duration, float t, Ease ease,
                           bool snapping);

 private:
  friend class TweenHandle;
  JumpTween* find(std::uint64_t id);
  World& world_;
  std::uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<JumpTween>> tweens_;
};

class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(Tweens* owner, std::uint64_t id) : owner_(owner), id_(id) {}

  TweenHandle& setEase(Ease e);
  TweenHandle& onComplete(std::function<void()> f);
  void kill();
  bool isActive() const;

  // co_await handle: resumes the sequence in the frame the tween completes (or at once if it is gone).
  struct Awaiter {
    Tweens* owner;
    std::uint64_t id;
    bool await_ready() const;
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const { return Awaiter{owner_, id_}; }

 private:
  Tweens* owner_ = nullptr;
  std::uint64_t id_ = 0;
};

}  // namespace engine
