#pragma once
// Timed sequences: C++20 coroutines owned by the component that started them.
//
//     Sequence PlayerController::coinObject(float sec) {
//       co_await wait(sec);
//       ...
//     }
//     startSequence(coinObject(1.0f));
//
// A sequence body runs synchronously inside startSequence up to its first co_await. `co_await wait(s)`
// resumes in the first frame whose game time is at least the waiting frame's time + s (never the same
// frame); `co_await nextFrame()` resumes in the next frame's scheduler pass. A sequence may co_await
// another Sequence, which then runs as its child. Many instances of one sequence may run at once.
// A sequence stops when its owner's object is deactivated or destroyed, or the owner is destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/time.hpp"

namespace engine {

class Scheduler;

namespace detail {
// Shared by a root sequence and every child it awaits.
struct SequenceContext {
  Scheduler* scheduler = nullptr;
  std::uint64_t id = 0;
};
}  // namespace detail

class [[nodiscard]] Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    detail::SequenceContext* ctx = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Sequence get_return_object() noexcept { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        if (auto c = h.promise().continuation) return c;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Sequence() = default;
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }

  bool valid() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting a sequence runs it as a child of the awaiting one.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().ctx = parent.promise().ctx;
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  ChildAwaiter operator co_await() && noexcept { return ChildAwaiter{h_}; }

 private:
  explicit Sequence(Handle h) : h_(h) {}
  Handle h_;
};

// Awaitables. They are only usable inside a Sequence.
struct WaitTicks {
  Ticks delay;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes after `seconds` of game time (negative counts as 0; 0 behaves like nextFrame()).
inline WaitTicks wait(double seconds) { return WaitTicks{nonNegativeTicks(seconds)}; }
inline NextFrame nextFrame() { return NextFrame{}; }

}  // namespace engine
