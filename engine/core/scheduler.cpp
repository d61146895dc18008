/*
 * Runs delayed method calls and coroutine sequences from one time-ordered queue. The queue owns
 * nothing: two maps hold the live entries, so cancelling erases a map entry and its queue entry is
 * skipped when it comes up. runPass() relies on the time and frame given to setNow() and hands
 * what is due to fireInvoke() or resume(). A sequence body runs inside resume() until it suspends;
 * WaitTicks and NextFrame then queue its handle again. The counts per component mirror both maps
 * and must change with them.
 */
#include "engine/core/scheduler.hpp"

#include <algorithm>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"

namespace engine {

Scheduler::Scheduler(std::function<void(std::string_view)> reportError) : reportError_(std::move(reportError)) {}

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
  while (!queue_.empty()) queue_.pop();
  beforeFirstUpdate_.clear();
  invokes_.clear();
  invokeCount_.clear();
  sequenceCount_.clear();
  // Destroy frames outside the map walk: a frame's destructor may hold Refs but runs no script code.
  auto seqs = std::move(sequences_);
  // A moved-from map has unspecified contents, so it is emptied explicitly.
  sequences_.clear();
  for (auto& [id, e] : seqs)
    if (e->root) e->root.destroy();
}

// A count that reaches zero is erased, so the presence of a key alone tells the callers that the
// component has entries.
void Scheduler::counted(std::unordered_map<const Component*, std::size_t>& counts, const Component* c, bool added) {
  if (added) {
    ++counts[c];
    return;
  }
  auto it = counts.find(c);
  if (it != counts.end() && --it->second == 0) counts.erase(it);
}

void Scheduler::eraseInvoke(std::unordered_map<std::uint64_t, InvokeEntry>::iterator it) {
  // The count must be updated first, since erasing the entry invalidates the iterator.
  counted(invokeCount_, it->second.targetKey, false);
  invokes_.erase(it);
}

void Scheduler::push(Ticks due, std::int64_t minFrame, bool isInvoke, std::uint64_t key, std::coroutine_handle<> h) {
  queue_.push(Due{due, nextOrder_++, minFrame, isInvoke, key, h});
}

// ---- delayed calls ------------------------------------------------------------------------------

void Scheduler::invoke(Component& target, std::string_view method, Ticks delay, Ticks repeat) {
  std::uint64_t key = nextOrder_;  // unique: push() consumes this order number
  invokes_.emplace(key, InvokeEntry{Ref<Component>(&target), &target, std::string(method), repeat});
  counted(invokeCount_, &target, true);
  // firstUpdateReached_ is already set while the early calls run, so a zero-delay call issued by
  // one of them goes to the queue.
  if (delay <= 0 && !firstUpdateReached_) {
    ++nextOrder_;  // the key keeps its order number
    beforeFirstUpdate_.emplace_back(key, now_);
    return;
  }
  push(now_ + std::max<Ticks>(0, delay), frame_ + 1, true, key, {});
}

void Scheduler::runCallsIssuedBeforeFirstUpdate() {
  if (firstUpdateReached_) return;
  firstUpdateReached_ = true;
  auto calls = std::move(beforeFirstUpdate_);
  beforeFirstUpdate_.clear();
  for (const auto& [key, calledAt] : calls) fireInvoke(key, calledAt);
}

void Scheduler::cancelInvoke(const Component& target, std::string_view method) {
  if (!invokeCount_.count(&target)) return;
  std::size_t erased =
      std::erase_if(invokes_, [&](const auto& kv) { return kv.second.targetKey == &target && kv.second.method == method; });
  while (erased-- > 0) counted(invokeCount_, &target, false);
}

void Scheduler::cancelAllInvokes(const Component& target) {
  if (!invokeCount_.count(&target)) return;
  std::erase_if(invokes_, [&](const auto& kv) { return kv.second.targetKey == &target; });
  invokeCount_.erase(&target);
}

bool Scheduler::isInvoking(const Component& target, std::string_view method) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const auto& kv) {
    // targetKey is only an address and outlives its component; the Ref test leaves out entries
    // whose target has been freed.
    return kv.second.targetKey == &target && kv.second.method == method && kv.second.target;
  });
}

bool Scheduler::isInvoking(const Component& target) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](const auto& kv) { return kv.second.targetKey == &target && kv.second.target; });
}

void Scheduler::fireInvoke(std::uint64_t key, Ticks due) {
  auto it = invokes_.find(key);
  if (it == invokes_.end()) return;  // cancelled
  Component* target = it->second.target.get();
  if (!target) {
    eraseInvoke(it);
    return;
  }
  // Copied because the entry is erased before the name is used.
  std::string method = it->second.method;
  Ticks repeat = it->second.repeat;
  if (repeat > 0) {
    // Re-arm before the call, so that the call itself may cancel it.
    InvokeEntry next = it->second;
    // Erased directly, not through eraseInvoke(): one entry replaces another, so the component's
    // count stays the same.
    invokes_.erase(it);
    std::uint64_t nextKey = nextOrder_;
    invokes_.emplace(nextKey, std::move(next));
    // Counts from the due time, not from now, so late frames add no drift: due at 100 with repeat
    // 30, fired at 110, the next is due at 130. After a long frame the missed repeats catch up one
    // per frame.
    push(due + repeat, frame_ + 1, true, nextKey, {});
  } else {
    eraseInvoke(it);
  }
  const MethodInfo* m = target->typeInfo().methods.find(method);
  if (!m) {
    reportError_("delayed call: " + std::string(target->typeName()) + " has no callable method '" + method + "'");
    return;
  }
  target->world().guarded(target, method, [&] { m->call(*target, Arg{}); });
}

// ---- sequences ----------------------------------------------------------------------------------

SequenceId Scheduler::start(Component& owner, Sequence&& seq) {
  // The scheduler owns the frame from here on and must destroy it. An empty sequence gives 0,
  // which is never a valid id as ids start at 1.
  Sequence::Handle h = seq.release();
  if (!h) return 0;
  SequenceId id = nextSequence_++;
  auto entry = std::make_unique<SequenceEntry>();
  entry->ctx.scheduler = this;
  entry->ctx.id = id;
  entry->root = h;
  entry->owner = Ref<Component>(&owner);
  entry->ownerKey = &owner;
  // The awaitables read this pointer, so it is set before the body first runs. The entry is on the
  // heap, so the address holds when the map changes.
  h.promise().ctx = &entry->ctx;
  sequences_.emplace(id, std::move(entry));
  counted(sequenceCount_, &owner, true);
  // The body may finish here, in which case the returned id is no longer running.
  resume(id, h);
  return id;
}

void Scheduler::resume(SequenceId id, std::coroutine_handle<> h) {
  auto it = sequences_.find(id);
  // A stopped sequence may still have a queued handle to its destroyed frame; this lookup keeps it
  // from being resumed.
  if (it == sequences_.end()) return;
  SequenceEntry& e = *it->second;
  // While this is set, stop() only marks the entry, so neither the executing frame nor e is
  // destroyed under the call.
  e.running = true;
  h.resume();
  e.running = false;
  if (e.stopRequested) {
    destroySequence(id);
    return;
  }
  finishIfDone(id);
}

void Scheduler::finishIfDone(SequenceId id) {
  auto it = sequences_.find(id);
  if (it == sequences_.end()) return;
  SequenceEntry& e = *it->second;
  if (!e.root.done()) return;
  // The error lives in the coroutine's promise, so it is reported before the frame is destroyed.
  if (auto err = e.root.promise().error) {
    Component* owner = e.owner.get();
    if (owner) {
      owner->world().reportException(owner, "sequence", err);
    } else {
      reportError_("a sequence failed after its owner was destroyed");
    }
  }
  destroySequence(id);
}

void Scheduler::destroySequence(SequenceId id) {
  auto it = sequences_.find(id);
  if (it == sequences_.end()) return;
  std::unique_ptr<SequenceEntry> e = std::move(it->second);
  // Taken out of the map and the count before the frame is destroyed, so destructors of its locals
  // find the bookkeeping up to date.
  sequences_.erase(it);
  counted(sequenceCount_, e->ownerKey, false);
  if (e->root) e->root.destroy();
}

void Scheduler::stop(SequenceId id) {
  auto it = sequences_.find(id);
  if (it == sequences_.end()) return;
  if (it->second->running) {
    it->second->stopRequested = true;  // destroyed when its body next suspends
    return;
  }
  destroySequence(id);
}

void Scheduler::stopAllOf(const Component& owner) {
  if (!sequenceCount_.count(&owner)) return;
  // Ids are gathered first because stop() may erase from the map being walked.
  std::vector<SequenceId> ids;
  for (const auto& [id, e] : sequences_)
    if (e->ownerKey == &owner) ids.push_back(id);
  for (SequenceId id : ids) stop(id);
}

std::size_t Scheduler::runningSequencesOf(const Component& owner) const {
  return static_cast<std::size_t>(std::count_if(sequences_.begin(), sequences_.end(), [&](const auto& kv) {
    return kv.second->ownerKey == &owner && !kv.second->stopRequested;
  }));
}

void Scheduler::scheduleResume(detail::SequenceContext& ctx, std::coroutine_handle<> h, Ticks delay) {
  push(now_ + std::max<Ticks>(0, delay), frame_ + 1, false, ctx.id, h);
}

void Scheduler::scheduleResumeThisFrame(detail::SequenceContext& ctx, std::coroutine_handle<> h) {
  // The current frame number lets this pass the frame test in runPass(). If queued while that pass
  // is already firing entries, it waits for the next pass.
  push(now_, frame_, false, ctx.id, h);
}

// ---- the pass -----------------------------------------------------------------------------------

void Scheduler::runPass() {
  // Entries are drained before any runs, so whatever they schedule stays out of this pass. Those
  // due but queued for a later frame are set aside, to reach the ones behind them, and put back
  // with their order number: queued in frame 7 with no delay, an entry has minFrame 8 and is held
  // until then.
  std::vector<Due> ready;
  std::vector<Due> held;
  while (!queue_.empty() && queue_.top().due <= now_) {
    Due d = queue_.top();
    queue_.pop();
    if (d.minFrame > frame_) held.push_back(d);
    else ready.push_back(d);
  }
  for (const Due& d : held) queue_.push(d);
  for (const Due& d : ready) {
    // An earlier entry of this pass may have cancelled this one; both functions look the key up
    // again and then do nothing.
    if (d.isInvoke) fireInvoke(d.key, d.due);
    else resume(d.key, d.handle);
  }
}

// ---- awaitables ---------------------------------------------------------------------------------

void WaitTicks::await_suspend(Sequence::Handle h) const {
  auto* ctx = h.promise().ctx;
  ctx->scheduler->scheduleResume(*ctx, h, delay);
}

void NextFrame::await_suspend(Sequence::Handle h) const {
  auto* ctx = h.promise().ctx;
  // Zero delay still waits a frame, because scheduleResume() sets the earliest frame to the next
  // one.
  ctx->scheduler->scheduleResume(*ctx, h, 0);
}

}  // namespace engine
