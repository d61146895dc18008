// Tests of delayed calls by name and of timed sequences: when they fire or resume, in which order,
// what cancels or stops them, and that their timing does not drift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"

namespace enginetest {
namespace {

using engine::Object;
using engine::Sequence;
using engine::SequenceId;
using engine::Ticks;
using Strings = std::vector<std::string>;

// Methods that note their name and the frame they ran in.
class Caller : public engine::Component {
  ENGINE_COMPONENT(Caller)
  struct Call {
    std::string what;
    // The world's frame count at the time of the call, which the tests compare with expectedFrame.
    std::int64_t frame;
  };
  std::vector<Call> calls;
  std::function<void(Caller&, const std::string&)> onCall;

  // Each call goes to three places: calls keeps the frame, the trace keeps the order relative to
  // update and lateUpdate, and onCall lets a test react. The hook runs last, so it sees a calls
  // list that already includes the current call.
  void record(const std::string& what) {
    calls.push_back({what, world().frameCount()});
    note(gameObject(), what);
    if (onCall) onCall(*this, what);
  }
  void A() { record("A"); }
  void B() { record("B"); }
  void C() { record("C"); }
  void SetValue(int v) { record("SetValue " + std::to_string(v)); }

  // label is taken by value because a coroutine keeps its own copy of such parameters. A reference
  // to the temporary string made from a literal would dangle once the sequence had been suspended.
  Sequence waitFor(std::string label, double seconds) {
    co_await engine::wait(seconds);
    record(label);
  }
  // Each wait is begun by the code that the previous one resumed, so any lateness carried over
  // would add up from round to round.
  Sequence repeatWait(double seconds, int times) {
    for (int i = 0; i < times; ++i) {
      co_await engine::wait(seconds);
      record("wait");
    }
  }
  // The throw comes after the wait, so the exception arises when the scheduler resumes the child
  // and not within startSequence.
  Sequence child(std::string label, double seconds, bool fail) {
    record(label + " begin");
    co_await engine::wait(seconds);
    if (fail) throw std::runtime_error("child " + label + " failed");
    record(label + " end");
  }
  Sequence parent(bool failSecond) {
    record("parent begin");
    co_await child("first", 0.5, false);
    record("parent between");
    co_await child("second", 0.5, failSecond);
    record("parent end");
  }
  // Deactivates its own object while it is running. The code up to the next co_await still runs;
  // "resumed" is there to show up if the sequence should wrongly survive.
  Sequence deactivateSelf() {
    record("before");
    gameObject().setActive(false);
    record("after deactivate");
    co_await engine::nextFrame();
    record("resumed");
  }
  Sequence failAfterWait() {
    co_await engine::wait(0.1);
    throw std::runtime_error("sequence went wrong");
  }

  // Keeps repeats and their order: two calls in one frame give that frame twice, so a comparison
  // also checks how many calls there were.
  std::vector<std::int64_t> framesOf(const std::string& what) const {
    std::vector<std::int64_t> out;
    for (const auto& c : calls)
      if (c.what == what) out.push_back(c.frame);
    return out;
  }
  Strings names() const {
    Strings out;
    for (const auto& c : calls) out.push_back(c.what);
    return out;
  }

  // SetValue is registered although it takes an int, so that invoke has a known name to refuse
  // because of its parameter. The sequences are not listed, as the tests start them directly.
  static void methods(engine::MethodTable::Builder<Caller>& m) {
    m.add("A", &Caller::A).add("B", &Caller::B).add("C", &Caller::C).add("SetValue", &Caller::SetValue);
  }
};

class Scheduling : public WorldTest {
 protected:
  Caller* caller(const std::string& name) { return world.createObject(name)->addComponent<Caller>(); }
  // Runs frames until the world has reached frame n.
  void untilFrame(std::int64_t n) {
    while (world.frameCount() < n) world.stepHeadless();
  }
};

// First frame after `from` whose game time is at least from's time + delay, and never `from` itself.
std::int64_t expectedFrame(std::int64_t from, double seconds) {
  // A negative delay counts as zero. Rounding to whole ticks comes before the division, so a float
  // error of less than half a tick cannot push the round-up below into another frame.
  Ticks d = std::max<Ticks>(0, std::llround(seconds * static_cast<double>(engine::kTicksPerSecond)));
  // Integer division rounded up: 0.025 s is 1.5 frames and gives 2, while 0.5 s is exactly 30
  // frames and stays 30.
  Ticks frames = (d + engine::kHeadlessFrameTicks - 1) / engine::kHeadlessFrameTicks;
  // At least one frame, so zero, negative and tiny delays all land on from + 1.
  return from + std::max<Ticks>(1, frames);
}

struct DelayCase {
  const char* name;
  float seconds;
};
// The delays fall below, on and between frame boundaries. In table order they take 1, 1, 1, 1, 2,
// 30, 120 and 600 frames.
const DelayCase kDelays[] = {
    {"zero", 0.0f},           {"negative", -1.0f},        {"tiny", 0.0001f},        {"one frame", 1.0f / 60.0f},
    {"1.5 frames", 0.025f},   {"half a second", 0.5f},    {"two seconds", 2.0f},    {"ten seconds", 10.0f},
};

// ---- delayed calls --------------------------------------------------------------------------------

TEST_F(Scheduling, ADelayedCallFiresInTheFirstFrameAtOrAfterItsDueTime) {
  for (const DelayCase& c : kDelays) {
    SCOPED_TRACE(c.name);
    Caller* k = caller(c.name);
    auto* r = k->gameObject().addComponent<Recorder>();
    // The next frame to run. The call is made inside that frame's update, so the delay counts from
    // a known frame.
    const std::int64_t from = world.frameCount() + 1;
    r->onUpdate = [&, from](Recorder&) {
      if (world.frameCount() == from) k->invoke("A", c.seconds);
    };
    // Three frames more than needed, so a second, unwanted call would show up in the list.
    untilFrame(expectedFrame(from, c.seconds) + 3);
    EXPECT_EQ(k->framesOf("A"), std::vector<std::int64_t>{expectedFrame(from, c.seconds)});
    // The object goes before the next round because its onUpdate refers to this round's k and c.
    world.destroy(&k->gameObject());
    frames(1);
  }
}

TEST_F(Scheduling, AWaitResumesInTheFirstFrameAtOrAfterItsEnd) {
  for (const DelayCase& c : kDelays) {
    SCOPED_TRACE(c.name);
    Caller* k = caller(c.name);
    auto* r = k->gameObject().addComponent<Recorder>();
    const std::int64_t from = world.frameCount() + 1;
    r->onUpdate = [&, from](Recorder&) {
      // waitFor takes the delay as a double while invoke takes a float, yet both must reach the
      // same frame for each row of the table.
      if (world.frameCount() == from) k->startSequence(k->waitFor("resumed", c.seconds));
    };
    untilFrame(expectedFrame(from, c.seconds) + 3);
    EXPECT_EQ(k->framesOf("resumed"), std::vector<std::int64_t>{expectedFrame(from, c.seconds)});
    world.destroy(&k->gameObject());
    frames(1);
  }
}

TEST_F(Scheduling, ZeroDelayFromUpdateFiresAfterTheNextFramesUpdateNeverInTheSamePass) {
  Caller* k = caller("k");
  auto* r = k->gameObject().addComponent<Recorder>();
  frames(2);
  r->onUpdate = [&](Recorder&) {
    if (world.frameCount() == 3) k->invoke("A", 0.0f);
  };
  // A call made by a delayed call with zero delay fires one frame later, not in the same pass.
  k->onCall = [&](Caller& self, const std::string& what) {
    if (what == "A") self.invoke("B", 0.0f);
  };
  trace.clear();
  // This is frame 3, whose update issues the call. A must not run in it, although delayed calls
  // come after update in the same frame.
  frames(1);
  EXPECT_EQ(trace.count("k:A"), 0);
  trace.clear();
  frames(1);
  // Delayed calls run between update and lateUpdate. A now asks for B with zero delay, and B has
  // to wait for the next frame, so a chain of zero delays cannot keep one frame busy without end.
  EXPECT_EQ(trace.of("k", "fixedUpdate"), Strings({"k:update", "k:A", "k:lateUpdate"}));
  trace.clear();
  frames(1);
  EXPECT_EQ(trace.of("k", "fixedUpdate"), Strings({"k:update", "k:B", "k:lateUpdate"}));
}

TEST_F(Scheduling, ZeroDelayIssuedBeforeTheFirstUpdateRunsInTheFirstFrameBeforeUpdate) {
  world.beginLoading();
  Caller* k = caller("k");
  auto* r = k->gameObject().addComponent<Recorder>();
  world.finishLoading();
  // Drops what was noted during loading. The start is still to come and opens the first frame
  // below.
  trace.clear();
  k->invoke("A", 0.0f);  // after the load, before the first frame
  // Issued from within the first frame but still ahead of its first update, so B gets the same
  // treatment as A and follows it in scheduling order.
  r->onStart = [&](Recorder&) { k->invoke("B", 0.0f); };
  k->invoke("C", 0.1f);  // not zero: the ordinary rule
  frames(1);
  EXPECT_EQ(trace.of("k", "fixedUpdate"), Strings({"k:start", "k:A", "k:B", "k:update", "k:lateUpdate"}));
  EXPECT_EQ(k->framesOf("C"), std::vector<std::int64_t>{});

  // Later starts follow the ordinary rule: the frame after.
  Object* late = world.createObject("late");
  auto* lateRec = late->addComponent<Recorder>();
  auto* lateCaller = late->addComponent<Caller>();
  lateRec->onStart = [&](Recorder&) { lateCaller->invoke("A", 0.0f); };
  // The frame in which the new object starts. The early run of zero delays belongs to the world's
  // first frame and not to each object's first, so A is due one frame after this.
  const std::int64_t startFrame = world.frameCount() + 1;
  frames(3);
  EXPECT_EQ(lateCaller->framesOf("A"), std::vector<std::int64_t>{startFrame + 1});
}

TEST_F(Scheduling, DueCallsAndResumptionsRunByDueTimeThenSchedulingOrder) {
  Caller* k = caller("k");
  // Gets the world past its first frame, where zero delays have a rule of their own, and gives the
  // delays a fixed frame to count from.
  frames(1);
  const std::int64_t from = world.frameCount();
  // Scheduled out of due order on purpose, with calls and sequences mixed: they must share one
  // order and not run as two separate groups.
  k->invoke("C", 0.5f);
  k->invoke("A", 0.49f);
  k->startSequence(k->waitFor("seq", 0.495));
  k->invoke("B", 0.5f);
  k->startSequence(k->waitFor("seq late", 0.5));
  untilFrame(from + 31);
  // All are due within one frame: 0.49 s, 0.495 s, then the three 0.5 s entries as scheduled.
  EXPECT_EQ(k->names(), Strings({"A", "seq", "C", "B", "seq late"}));
  // 0.49 s is 29.4 frames and 0.495 s is 29.7. Both round up to 30, the frame of the 0.5 s
  // entries, so only the order within that frame tells them apart.
  for (const auto& call : k->calls) EXPECT_EQ(call.frame, expectedFrame(from, 0.5));
}

TEST_F(Scheduling, SameNameCallsAccumulate) {
  Caller* k = caller("k");
  frames(1);
  const std::int64_t from = world.frameCount();
  k->invoke("A", 0.1f);
  k->invoke("A", 0.1f);
  k->invoke("A", 0.2f);
  EXPECT_EQ(world.scheduler().pendingInvokes(), 3u);
  // Past frame 6, where both 0.1 s calls fire, but before frame 12, where the 0.2 s call is due.
  // The name must still count as pending.
  untilFrame(from + 7);
  EXPECT_TRUE(k->isInvoking("A"));
  untilFrame(from + 13);
  EXPECT_FALSE(k->isInvoking("A"));
  EXPECT_EQ(k->framesOf("A"), std::vector<std::int64_t>({expectedFrame(from, 0.1), expectedFrame(from, 0.1),
                                                          expectedFrame(from, 0.2)}));
}

TEST_F(Scheduling, CancelInvokeRemovesEveryCallOfThatNameOnThatInstanceOnly) {
  Caller* x = caller("x");
  Caller* y = caller("y");
  x->invoke("A", 0.1f);
  x->invoke("A", 0.3f);
  // A repeating call is filed under the same name as the single ones, so one cancelInvoke("A") has
  // to remove all three.
  x->invokeRepeating("A", 0.1f, 0.1f);
  x->invoke("B", 0.2f);
  y->invoke("A", 0.1f);
  EXPECT_TRUE(x->isInvoking("A"));

  x->cancelInvoke("A");
  EXPECT_FALSE(x->isInvoking("A"));
  EXPECT_TRUE(x->isInvoking("B"));
  EXPECT_TRUE(x->isInvoking());
  EXPECT_TRUE(y->isInvoking("A"));
  frames(30);
  // B was due after 0.2 s and still fires, so cancelling A left the other name alone.
  EXPECT_EQ(x->names(), Strings{"B"});
  EXPECT_EQ(y->names(), Strings{"A"});

  x->invoke("A", 0.1f);
  x->invokeRepeating("B", 0.1f, 0.1f);
  x->cancelInvoke();
  EXPECT_FALSE(x->isInvoking());
  frames(30);
  // The same list as before, because calls is never emptied: its single B is the one from the
  // first half. A second entry would mean that cancelInvoke without a name had missed something.
  EXPECT_EQ(x->names(), Strings{"B"});
}

TEST_F(Scheduling, InvokeRepeatingFiresAfterTheDelayThenEveryRepeatUntilCancelledFromInside) {
  Caller* k = caller("k");
  frames(1);
  const std::int64_t from = world.frameCount();
  k->onCall = [&](Caller& self, const std::string&) {
    // Cancels from inside the third call, while the scheduler is in the middle of running it. The
    // repeat must not be put back in the queue when that call returns.
    if (self.calls.size() == 3) self.cancelInvoke("A");
  };
  k->invokeRepeating("A", 0.5f, 0.25f);
  // The three calls come at frames 30, 45 and 60 after from. Without the cancel there would be
  // twelve by frame 200.
  untilFrame(from + 200);
  EXPECT_EQ(k->framesOf("A"), std::vector<std::int64_t>({expectedFrame(from, 0.5), expectedFrame(from, 0.75),
                                                          expectedFrame(from, 1.0)}));
  EXPECT_FALSE(k->isInvoking("A"));
  EXPECT_EQ(world.scheduler().pendingInvokes(), 0u);
}

TEST_F(Scheduling, ARepeatShorterThanAFrameFiresOncePerFrame) {
  Caller* k = caller("k");
  frames(1);
  const std::int64_t from = world.frameCount();
  // 0.005 s comes due more than three times in a frame of 1/60 s. The surplus is dropped and not
  // made up for with several calls in one frame.
  k->invokeRepeating("A", 0.0f, 0.005f);
  untilFrame(from + 10);
  std::vector<std::int64_t> expected;
  for (std::int64_t f = from + 1; f <= from + 10; ++f) expected.push_back(f);
  EXPECT_EQ(k->framesOf("A"), expected);
}

TEST_F(Scheduling, InvokeRepeatingWithZeroRepeatFiresOnceAndATinyRepeatIsRefused) {
  Caller* k = caller("k");
  k->invokeRepeating("A", 0.1f, 0.0f);
  // The refusal covers the whole request: not even the first call after 0.1 s is scheduled, as the
  // final list shows.
  k->invokeRepeating("B", 0.1f, 0.000005f);
  EXPECT_TRUE(loggedError({"invokeRepeating", "B", "too small"}));
  EXPECT_FALSE(k->isInvoking("B"));
  frames(120);
  EXPECT_EQ(k->names(), Strings{"A"});
}

TEST_F(Scheduling, WaitsAndRepeatsDoNotDrift) {
  Caller* k = caller("k");
  frames(1);
  const std::int64_t from = world.frameCount();
  k->invokeRepeating("A", 2.0f, 2.0f);
  k->startSequence(k->repeatWait(2.0, 10));
  Caller* half = caller("half");
  half->startSequence(half->repeatWait(0.5, 40));
  // Ten waits of 2 s and forty of 0.5 s both end at frame 1200; the rest is margin for late ones
  // to show up.
  untilFrame(from + 1300);
  std::vector<std::int64_t> expected, expectedHalf;
  for (int i = 1; i <= 10; ++i) expected.push_back(from + i * 120);
  for (int i = 1; i <= 40; ++i) expectedHalf.push_back(from + i * 30);
  EXPECT_EQ(k->framesOf("wait"), expected);
  auto calls = k->framesOf("A");
  // The repeat has no end of its own, so only the first ten calls are compared. If there were
  // fewer, resize would pad with zeros and the comparison would fail.
  calls.resize(10);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(half->framesOf("wait"), expectedHalf);
}

TEST_F(Scheduling, InvokeNeedsAParameterlessCallableMethod) {
  Caller* k = caller("k");
  k->invoke("Nope", 0.1f);
  EXPECT_TRUE(loggedError({"invoke", "Caller", "Nope"}));
  k->invokeRepeating("Nope", 0.1f, 1.0f);
  EXPECT_TRUE(loggedError({"invokeRepeating", "Caller", "Nope"}));
  // Unlike Nope, this name is in the table; it is refused because a delayed call has no argument
  // to pass.
  k->invoke("SetValue", 0.1f);
  EXPECT_TRUE(loggedError({"invoke", "Caller", "SetValue"}));
  EXPECT_FALSE(k->isInvoking());
  frames(30);
  EXPECT_TRUE(k->calls.empty());
  EXPECT_EQ(world.exceptionCount(), 0u);
}

TEST_F(Scheduling, TimeScaleZeroHoldsDelayedCallsAndWaitsButNotNextFrame) {
  Caller* k = caller("k");
  auto* r = k->gameObject().addComponent<Recorder>();
  frames(1);
  k->invoke("A", 0.1f);
  k->startSequence(k->waitFor("waited", 0.1));
  r->startSequence(r->steps("s", 2, 0.0));
  // Set after the call and both sequences are under way, so the scale has to affect delays that
  // are already running.
  world.timeScale = 0.0f;
  frames(60);
  EXPECT_TRUE(k->calls.empty());
  EXPECT_EQ(trace.count("k:seq:s:done"), 1);
  world.timeScale = 1.0f;
  // 0.1 s is six frames. None of the 60 held frames counted towards it, so both entries still need
  // their full time and then run in scheduling order.
  frames(7);
  EXPECT_EQ(k->names(), Strings({"A", "waited"}));
}

// ---- sequences --------------------------------------------------------------------------------------

TEST_F(Scheduling, ASequenceRunsSynchronouslyUpToItsFirstWaitThenOncePerFrame) {
  Object* o = withRecorder("o");
  frames(1);
  trace.clear();
  SequenceId id = rec(o)->startSequence(rec(o)->steps("s", 3, 0.0));
  // No frame has run since the trace was cleared, so this event came from startSequence itself.
  EXPECT_EQ(trace.events, Strings{"o:seq:s:0"});
  EXPECT_TRUE(world.scheduler().isRunning(id));
  for (const char* next : {"o:seq:s:1", "o:seq:s:2", "o:seq:s:done"}) {
    trace.clear();
    frames(1);
    EXPECT_EQ(trace.of("o", "fixedUpdate"), Strings({"o:update", next, "o:lateUpdate"}));
  }
  EXPECT_FALSE(world.scheduler().isRunning(id));
}

TEST_F(Scheduling, ManyInstancesOfOneSequenceRunAtOnce) {
  Caller* k = caller("k");
  frames(1);
  const std::int64_t from = world.frameCount();
  // In double arithmetic 0.1 * 3 is slightly more than 0.3, yet the list below expects the frame
  // of 0.3. Such an error must not cost a frame.
  for (int i = 0; i < 5; ++i) k->startSequence(k->waitFor("same", 0.1 * (i + 1)));
  k->startSequence(k->waitFor("same", 0.1));
  EXPECT_EQ(world.scheduler().runningSequencesOf(*k), 6u);
  untilFrame(from + 40);
  EXPECT_EQ(k->framesOf("same"),
            std::vector<std::int64_t>({expectedFrame(from, 0.1), expectedFrame(from, 0.1), expectedFrame(from, 0.2),
                                       expectedFrame(from, 0.3), expectedFrame(from, 0.4), expectedFrame(from, 0.5)}));
  EXPECT_EQ(world.scheduler().runningSequencesOf(*k), 0u);
}

TEST_F(Scheduling, ASequenceAwaitsAnotherAsItsChild) {
  Caller* k = caller("k");
  frames(1);
  const std::int64_t from = world.frameCount();
  k->startSequence(k->parent(false));
  EXPECT_EQ(k->names(), Strings({"parent begin", "first begin"}));
  untilFrame(from + 70);
  EXPECT_EQ(k->names(),
            Strings({"parent begin", "first begin", "first end", "parent between", "second begin", "second end",
                     "parent end"}));
  // The second child starts when the first has ended, so its wait counts from this frame: 30
  // frames for the first child and 60 for both.
  const std::int64_t firstEnd = expectedFrame(from, 0.5);
  // The parent goes on in the very frame its child ends, with no extra frame for the handover.
  EXPECT_EQ(k->framesOf("parent between"), std::vector<std::int64_t>{firstEnd});
  EXPECT_EQ(k->framesOf("parent end"), std::vector<std::int64_t>{expectedFrame(firstEnd, 0.5)});
  EXPECT_EQ(world.scheduler().runningSequences(), 0u);
}

TEST_F(Scheduling, AChildsExceptionEndsItsParentAndIsLoggedOnce) {
  Caller* k = caller("k");
  k->startSequence(k->parent(true));
  frames(70);
  // The parent does not catch the exception, so neither "second end" nor "parent end" is noted.
  EXPECT_EQ(k->names(), Strings({"parent begin", "first begin", "first end", "parent between", "second begin"}));
  EXPECT_EQ(world.exceptionCount(), 1u);
  EXPECT_TRUE(loggedError({"Caller.sequence", "child second failed"}));
  EXPECT_EQ(world.scheduler().runningSequences(), 0u);
}

TEST_F(Scheduling, StoppedSequencesNeverResume) {
  struct Case {
    const char* name;
    std::function<void(Caller&, SequenceId)> stop;
  };
  const Case cases[] = {
      {"stopSequence", [](Caller& k, SequenceId id) { k.stopSequence(id); }},
      {"stopAllSequences", [](Caller& k, SequenceId) { k.stopAllSequences(); }},
      {"deactivate, then activate again",
       [](Caller& k, SequenceId) {
         // Switched off and on with no frame in between. A check for activity at the time of
         // resuming would miss this, so deactivation itself has to end the sequence.
         k.gameObject().setActive(false);
         k.gameObject().setActive(true);
       }},
      {"deactivate the parent",
       [](Caller& k, SequenceId) {
         k.gameObject().parent()->setActive(false);
         k.gameObject().parent()->setActive(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* holder = world.createObject("holder");
    auto* k = world.createObject("k", holder)->addComponent<Caller>();
    SequenceId id = k->startSequence(k->waitFor("resumed", 0.1));
    // Two of the wait's six frames pass, so the sequence is stopped in the middle of its wait.
    frames(2);
    c.stop(*k, id);
    // Checked before another frame runs: stopping takes effect at once and not at the time the
    // wait would have ended.
    EXPECT_FALSE(world.scheduler().isRunning(id));
    frames(20);
    EXPECT_TRUE(k->calls.empty());
    world.destroy(holder);
    frames(1);
  }
}

TEST_F(Scheduling, ASequenceBelongsToTheComponentThatStartedIt) {
  Caller* manager = caller("manager");
  Caller* subject = caller("subject");
  manager->startSequence(manager->waitFor("manager's", 0.2));
  subject->startSequence(subject->waitFor("subject's", 0.2));
  // Deactivating the object is what ends the subject's sequence. Disabling the component alone
  // would not, as the manager shows.
  subject->gameObject().setActive(false);
  subject->setEnabled(false);
  manager->setEnabled(false);  // a disabled component's sequences keep running
  frames(20);
  EXPECT_EQ(manager->names(), Strings{"manager's"});
  EXPECT_TRUE(subject->calls.empty());
}

TEST_F(Scheduling, ASequenceThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
  Caller* k = caller("k");
  k->startSequence(k->deactivateSelf());
  EXPECT_EQ(k->names(), Strings({"before", "after deactivate"}));
  // The body ran past its own deactivation to the first co_await and was dropped there, so nothing
  // is left for the activation below to wake.
  EXPECT_EQ(world.scheduler().runningSequences(), 0u);
  frames(2);
  k->gameObject().setActive(true);
  frames(2);
  EXPECT_EQ(k->names(), Strings({"before", "after deactivate"}));
}

TEST_F(Scheduling, StartingOnAnInactiveObjectLogsAndDoesNothing) {
  Caller* k = caller("k");
  k->gameObject().setActive(false);
  // 0 is the id of a sequence that was not started. Calling parent() only creates the sequence;
  // its body runs once it is started, so not even "parent begin" is noted here.
  EXPECT_EQ(k->startSequence(k->parent(false)), 0u);
  EXPECT_TRUE(k->calls.empty());
  EXPECT_TRUE(loggedError({"Caller", "'k'", "cannot start"}));
  EXPECT_EQ(world.scheduler().runningSequences(), 0u);

  // On a disabled component of an active object it works.
  k->gameObject().setActive(true);
  k->setEnabled(false);
  EXPECT_NE(k->startSequence(k->parent(false)), 0u);
  EXPECT_EQ(k->names(), Strings({"parent begin", "first begin"}));
}

TEST_F(Scheduling, AnExceptionInASequenceIsLoggedAndTheWorldGoesOn) {
  Caller* k = caller("k");
  Object* other = withRecorder("other");
  k->startSequence(k->failAfterWait());
  frames(30);
  EXPECT_TRUE(loggedError({"Caller.sequence", "'k'", "sequence went wrong"}));
  EXPECT_EQ(world.scheduler().runningSequences(), 0u);
  // One update for each of the 30 frames, including the one in which the sequence threw.
  EXPECT_EQ(trace.count("other:update"), 30);
  (void)other;
}

}  // namespace
}  // namespace enginetest
