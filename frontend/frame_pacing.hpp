#pragma once
// How a host that shows the game to a person paces it: the world steps in whole 1/60 s frames, as many
// as the wall clock has run (the step clock), and the picture is drawn at most at a cap (the draw
// pacer). The two are independent: a window drawing 30 frames a second steps two world frames a picture,
// one drawing 144 steps one every second or third picture, and either keeps game time with the wall
// clock. Neither reads a clock itself: the host passes the wall time in seconds, so both are plain logic
// (and the browser's frame callback paces the same way as the desktop loop).
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace frontend {

class StepClock {
 public:
  static constexpr int kStepsPerSecond = 60;
  static constexpr double kStep = 1.0 / kStepsPerSecond;
  // After a stall (a slow frame, the machine busy, a window dragged) the clock owes at most this many
  // steps; the rest of the stall is dropped, so the world never runs ahead in a burst that makes the
  // next frame slower still.
  static constexpr std::int64_t kMaxOwed = 30;  // half a second of game time

  // Starts counting at `now` (seconds of any steady clock), owing nothing.
  void restart(double now) {
    start_ = now;
    taken_ = 0;
    started_ = true;
  }
  // Game seconds a wall second (1: real time).
  void setSpeed(double speed, double now) {
    speed_ = std::clamp(speed, 0.01, 100.0);
    restart(now);
  }
  double speed() const { return speed_; }

  // Whole steps the wall clock owes at `now` (at most kMaxOwed; what is beyond is dropped).
  std::int64_t owed(double now) {
    if (!started_) restart(now);
    const auto due = static_cast<std::int64_t>(std::floor((now - start_) * speed_ * kStepsPerSecond + 1e-9));
    if (due - taken_ > kMaxOwed) taken_ = due - kMaxOwed;
    return std::max<std::int64_t>(0, due - taken_);
  }
  // Takes up to `limit` of the steps owed at `now`; the host steps the world that many times.
  int take(double now, int limit) {
    const auto n = static_cast<int>(std::min<std::int64_t>(owed(now), std::max(0, limit)));
    taken_ += n;
    return n;
  }
  // The wall time at which the next step falls due.
  double nextDue() const { return start_ + static_cast<double>(taken_ + 1) / (kStepsPerSecond * speed_); }

 private:
  double start_ = 0.0;
  double speed_ = 1.0;
  std::int64_t taken_ = 0;  // steps taken since start_ (counting dropped ones)
  bool started_ = false;
};

class DrawPacer {
 public:
  // At most `fps` pictures a second; 0 or less: no cap.
  void setCap(double fps) { budget_ = fps > 0 ? 1.0 / fps : 0.0; }
  double cap() const { return budget_ > 0 ? 1.0 / budget_ : 0.0; }
  bool due(double now) const { return budget_ <= 0 || now >= next_; }
  // A picture was started at `now`: the next is due a budget after the slot this one took, so the rate
  // holds on average whatever the wake-up jitter; a picture later than a whole budget (a stall) starts
  // the slots anew instead of earning a burst of early ones, and one drawn before its slot (lockstep
  // frames, a capture) moves the next no further than a budget from now, so that a run of them does
  // not leave the pictures after them waiting for seconds.
  void drawn(double now) {
    next_ += budget_;
    if (next_ <= now || next_ > now + budget_) next_ = now + budget_;
  }
  double next() const { return next_; }

 private:
  double budget_ = 0.0;
  double next_ = 0.0;
};

}  // namespace frontend
