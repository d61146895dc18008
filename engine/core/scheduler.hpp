#pragma once
// Delayed calls by method name and the resumption of timed sequences.
//
// Everything runs in the frame's scheduler pass, after the tick of every component. Entries fire in
// order of due time, then in the order they were scheduled. An entry never fires in the pass that
// scheduled it, nor in the frame in which it was scheduled: a delayed call of 0 s issued from a tick
// fires after the next frame's ticks. The one exception: a delayed call of 0 s issued before the
// world's first update phase runs in the first frame, just before that update phase.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/sequence.hpp"
#include "engine/core/time.hpp"

namespace engine {

class Component;
class Log;

using SequenceId = std::uint64_t;

class Scheduler {
 public:
  explicit Scheduler(std::function<void(std::string_view)> reportError);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The clock of the pass: set by the frame loop before each phase.
  void setNow(Ticks now, std::int64_t frame) {
    now_ = now;
    frame_ = frame;
  }
  Ticks now() const { return now_; }
  std::int64_t frame() const { return frame_; }

  // Delayed calls. `repeat` 0 means a single call.
  void invoke(Component& target, std::string_view method, Ticks delay, Ticks repeat = 0);
  void cancelInvoke(const Component& target, std::string_view method);
  void cancelAllInvokes(const Component& target);
  bool isInvoking(const Component& target, std::string_view method) const;
  bool isInvoking(const Component& target) const;
  std::size_t pendingInvokes() const { return invokes_.size(); }

  // Sequences. start() runs the body up to its first suspension before returning.
  SequenceId start(Component& owner, Sequence&& seq);
  void stop(SequenceId id);
  void stopAllOf(const Component& owner);
  bool isRunning(SequenceId id) const { return sequences_.count(id) != 0; }
  std::size_t runningSequences() const { return sequences_.size(); }
  std::size_t runningSequencesOf(const Component& owner) const;

  // Called by the awaitables.
  void scheduleResume(detail::SequenceContext& ctx, std::coroutine_handle<> h, Ticks delay);
  // Resumes a waiting sequence in the current frame's pass (used by tweens that finish during ticks).
  void scheduleResumeThisFrame(detail::SequenceContext& ctx, std::coroutine_handle<> h);

  // The scheduler pass of one frame.
  void runPass();
  // Delayed calls of zero delay issued before the world's first update phase (from awake, onEnable or
  // start of the first frame, or between load and first frame) run in the first frame just before its
  // update phase. The world calls this before every update phase; it acts only the first time.
  void runCallsIssuedBeforeFirstUpdate();

  // Drops everything without running it (the world is going away).
  void clear();

 private:
  struct InvokeEntry {
    Ref<Component> target;
    const Component* targetKey = nullptr;
    std::string method;
    Ticks repeat = 0;
  };
  struct SequenceEntry {
    detail::SequenceContext ctx;
    Sequence::Handle root;
    Ref<Component> owner;
    const Component* ownerKey = nullptr;
    bool running = false;
    bool stopRequested = false;
  };
  struct Due {
    Ticks due;
    std::uint64_t order;
    std::int64_t minFrame;
    bool isInvoke;
    std::uint64_t key;  // invoke order id, or sequence id
    std::coroutine_handle<> handle;
    bool operator>(const Due& o) const { return due != o.due ? due > o.due : order > o.order; }
  };

  void push(Ticks due, std::int64_t minFrame, bool isInvoke, std::uint64_t key, std::coroutine_handle<> h);
  void fireInvoke(std::uint64_t key, Ticks due);
  void resume(SequenceId id, std::coroutine_handle<> h);
  void finishIfDone(SequenceId id);
  void destroySequence(SequenceId id);

  std::function<void(std::string_view)> reportError_;
  Ticks now_ = 0;
  std::int64_t frame_ = 0;
  std::uint64_t nextOrder_ = 1;
  SequenceId nextSequence_ = 1;
  bool firstUpdateReached_ = false;
  std::vector<std::pair<std::uint64_t, Ticks>> beforeFirstUpdate_;  // invoke key, call time
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> queue_;
  std::unordered_map<std::uint64_t, InvokeEntry> invokes_;
  std::map<SequenceId, std::unique_ptr<SequenceEntry>> sequences_;
  // How many entries of each map a component has: a component with none (most of those destroyed or
  // deactivated) is passed over without a walk over every pending call and sequence.
  std::unordered_map<const Component*, std::size_t> invokeCount_;
  std::unordered_map<const Component*, std::size_t> sequenceCount_;
  void counted(std::unordered_map<const Component*, std::size_t>& counts, const Component* c, bool added);
  void eraseInvoke(std::unordered_map<std::uint64_t, InvokeEntry>::iterator it);
};

}  // namespace engine
