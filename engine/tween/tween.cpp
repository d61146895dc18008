/*
 * Moves objects along eased jump arcs and tells callbacks and waiting sequences when a jump ends.
 * A jump is stored under an id, and handles look that id up on each use, so a handle to a removed
 * tween does nothing. Each update first moves the objects, then runs completions, then releases
 * the waiters of killed tweens, and only then erases ended entries. Killing just sets a flag,
 * which the next update acts on.
 */
#include "engine/tween/tween.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"

namespace engine {

namespace {
float easeValue(Ease e, float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  if (e == Ease::Linear) return x;
  return 1.0f - (1.0f - x) * (1.0f - x);
}
float roundHalfEven(float v) { return std::nearbyint(v); }  // default rounding mode: to nearest, ties to even
}  // namespace

// Example: from y 0 to y 2, power 3, 2 jumps, out-quad, halfway in time. tau is 0.75, so 1.5 jumps
// are done and s is 0.5; the hop is 3, the end offset 1.875 and y is 4.875.
Vec3 Tweens::jumpPosition(Vec3 start, Vec3 end, float power, int jumps, float duration, float t, Ease ease,
                          bool snapping) {
  int n = std::max(1, jumps);
  if (duration <= 0.0f || t >= duration) return end;
  float tau = easeValue(ease, t / duration);
  float nt = static_cast<float>(n) * tau;
  float k = std::floor(nt);
  float s = nt - k;
  if (tau >= 1.0f) s = 1.0f;
  float hop = 4.0f * power * s * (1.0f - s);
  float endOffset = (end.y - start.y) * (1.0f - (1.0f - tau) * (1.0f - tau));
  Vec3 p(start.x + (end.x - start.x) * tau, start.y + hop, start.z + (end.z - start.z) * tau);
  if (snapping) p = Vec3(roundHalfEven(p.x), roundHalfEven(p.y), roundHalfEven(p.z));
  // Added after the rounding, so y can be fractional even with snapping.
  p.y += endOffset;
  return p;
}

TweenHandle Tweens::jump(Object& target, Vec3 end, float power, int jumps, float duration, bool snapping) {
  auto t = std::make_unique<JumpTween>();
  t->id = nextId_++;
  t->target = ObjectRef(&target);
  t->end = end;
  t->power = power;
  t->jumps = std::max(1, jumps);
  t->duration = std::max(0.0f, duration);
  t->snapping = snapping;
  std::uint64_t id = t->id;
  tweens_.push_back(std::move(t));
  return TweenHandle(this, id);
}

JumpTween* Tweens::find(std::uint64_t id) {
  for (auto& t : tweens_)
    if (t->id == id) return t.get();
  return nullptr;
}

void Tweens::update(float dt) {
  // Tweens created by completion callbacks start with the next update.
  const std::size_t n = tweens_.size();
  // Ids, not pointers: a completion callback may clear the list and free the tweens.
  std::vector<std::uint64_t> done;
  for (std::size_t i = 0; i < n; ++i) {
    JumpTween& t = *tweens_[i];
    if (t.killed || t.finished) continue;
    Object* o = t.target.get();
    if (!o || o->isDestroyQueued()) {
      t.killed = true;
      continue;
    }
    // The first update adds no time. A zero duration therefore ends here, and a duration of 1 with
    // steps of 0.5 ends on the third update.
    if (!t.started) {
      t.started = true;
      t.startPos = o->transform().position();
    } else {
      t.elapsed += dt;
    }
    if (t.elapsed >= t.duration) {
      o->transform().setPosition(t.end);
      t.finished = true;
      done.push_back(t.id);
    } else {
      o->transform().setPosition(
          jumpPosition(t.startPos, t.end, t.power, t.jumps, t.duration, t.elapsed, t.ease, t.snapping));
    }
  }
  for (std::uint64_t id : done) {
    JumpTween* t = find(id);
    // An earlier callback in this loop may have removed or killed this tween; its own callbacks
    // then do not run.
    if (!t || t->killed) continue;
    // Moved into locals first, so they outlive the tween if a callback clears the list.
    auto callbacks = std::move(t->onComplete);
    auto waiters = std::move(t->waiters);
    for (auto& f : callbacks) {
      try {
        f();
      } catch (...) {
        world_.reportException(nullptr, "tween completion", std::current_exception());
      }
    }
    for (auto& [ctx, h] : waiters) world_.scheduler().scheduleResumeThisFrame(ctx, h);
  }
  // A killed tween releases the sequences that waited for it.
  for (auto& t : tweens_)
    if (t->killed)
      for (auto& [ctx, h] : std::exchange(t->waiters, {})) world_.scheduler().scheduleResumeThisFrame(ctx, h);
  std::erase_if(tweens_, [](const std::unique_ptr<JumpTween>& t) { return t->finished || t->killed; });
}

// Only marks the tweens, which keeps the list intact when a completion callback calls this during
// an update. They count in active() until an update erases them.
void Tweens::kill(const Object& target) {
  for (auto& t : tweens_)
    if (t->target.get() == &target) t->killed = true;
}

void Tweens::clear() { tweens_.clear(); }

TweenHandle& TweenHandle::setEase(Ease e) {
  if (owner_)
    if (JumpTween* t = owner_->find(id_)) t->ease = e;
  return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> f) {
  if (owner_)
    if (JumpTween* t = owner_->find(id_)) t->onComplete.push_back(std::move(f));
  return *this;
}

void TweenHandle::kill() {
  if (owner_)
    if (JumpTween* t = owner_->find(id_)) t->killed = true;
}

bool TweenHandle::isActive() const {
  if (!owner_) return false;
  JumpTween* t = owner_->find(id_);
  return t && !t->finished && !t->killed;
}

bool TweenHandle::Awaiter::await_ready() const {
  if (!owner) return true;
  JumpTween* t = owner->find(id);
  return !t || t->finished || t->killed;
}

// Relies on await_ready() having just returned false, which means that the owner is set and the
// tween is still in the list.
void TweenHandle::Awaiter::await_suspend(Sequence::Handle h) const {
  JumpTween* t = owner->find(id);
  t->waiters.emplace_back(*h.promise().ctx, h);
}

}  // namespace engine
