// The commands recordings are written in (runner/recorder.hpp): input exactly as it reached the game,
// queued for the next frame and playing none, the session's start (seed, clock) and the state hash's
// checkpoints. Scripts may use them too; the gestures of commands.cpp are the easier way to write one.
#include <charconv>
#include <cmath>
#include <ostream>

#include "engine/core/world.hpp"
#include "engine/present/input.hpp"
#include "engine/present/switches.hpp"
#include "engine/services/headless.hpp"
#include "runner/commands.hpp"
#include "runner/session.hpp"
#include "runner/state_hash.hpp"

namespace zoorun {

namespace {

using C = const Command&;
using X = RunContext&;

// Read straight into a float: a recording writes each float in its shortest exact form, and the
// detour through a double could round a rare one differently.
bool readFloat(const std::string& s, float& out, float limit = 1e7f) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole word must be a number: "12px" stops at the p and is refused. from_chars itself
  // accepts "inf" and "nan", which isfinite turns away; a value exactly at the limit passes.
  return !s.empty() && ec == std::errc() && p == s.data() + s.size() && std::isfinite(out) && std::abs(out) <= limit;
}
// Drops readFloat's verdict, so it relies on the command's check having accepted the word; text
// that is no number at all would come out as 0.
float floatArg(const std::string& s) {
  float f = 0.0f;
  readFloat(s, f);
  return f;
}
// Decimal, with a minus sign allowed, so callers set their own range. A number too large for long
// long is refused through ec instead of wrapping.
bool readInt(const std::string& s, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}
// Callers narrow the result to int, which loses nothing after the checks: they hold finger ids to
// 1,000,000 and mouse buttons to 0, 1 or 2.
long long intArg(const std::string& s) {
  long long v = 0;
  readInt(s, v);
  return v;
}

// Shared by the finger commands and by mouse down, drag and up. It indexes three words without
// looking at the count, so a row using it must ask for at least 3 arguments. An empty result means
// accepted.
std::string fingerCheck(C c) {
  long long id = 0;
  float x = 0.0f, y = 0.0f;
  if (!readInt(c.args[0], id) || id < 0 || id > 1'000'000 || !readFloat(c.args[1], x) || !readFloat(c.args[2], y))
    return c.name + " needs a finger id (0 or more) and a screen point: " + c.name + " ID X Y";
  // Only finger down may carry a fourth word: "finger down 3 100 200 gesture" passes, while "tap"
  // in its place gets the message.
  if (c.args.size() > 3 && (c.name != "finger down" || c.args[3] != "gesture"))
    return c.name == "finger down" ? "finger down takes only the word gesture after X Y" : c.name + " takes ID X Y";
  return {};
}

// Looks at the last word alone and leaves the name before it unchecked; back() needs at least one
// argument, which the rows' minimum of 2 gives.
std::string upDownCheck(C c) {
  const std::string& last = c.args.back();
  return last == "down" || last == "up" ? "" : c.name + " ends with down or up";
}

engine::Input& inputOf(X cx) { return cx.world().input(); }

void checkpoint(X cx, C c) {
  const std::uint64_t expected = *parseHash(c.args[1]);
  engine::World& w = cx.world();
  const std::uint64_t actual = stateHash(w, cx.session.services());
  if (actual == expected) return;
  cx.fail(c, "checkpoint " + c.args[0] + " (frame " + std::to_string(w.frameCount()) + ", " +
                 std::to_string(w.timeAsDouble()) + " s of game time): the state hash is " + hashText(actual) +
                 ", the recording's " + c.args[1] + "; the replay has drifted and stops here");
  // ScriptRunner::run looks at this before each command. Without it the script would play on from
  // a state that already differs from the recording's.
  cx.stopped = true;
}

// Each row gives the name, arguments, help, fewest and most arguments, the check and the action.
// The actions parse their words again without testing the result (checkpoint and clock at even
// dereference it), so a check must refuse whatever its action cannot read.
const CommandEntry kReplayTable[] = {
    {"finger down", "ID X Y [gesture]",
     "finger ID goes down at a screen point in the next frame (gesture: one of\n"
     "a pinch's, never a UI pointer); plays no frame, as the other raw inputs",
     3, 4, fingerCheck,
     [](X cx, C c) {
       // The count alone decides the flag, because fingerCheck lets no other fourth word through.
       inputOf(cx).touchDown(static_cast<int>(intArg(c.args[0])), engine::Vec2(floatArg(c.args[1]), floatArg(c.args[2])),
                             c.args.size() > 3);
     }},
    {"finger move", "ID X Y", "finger ID moves to a screen point in the next frame", 3, 3, fingerCheck,
     [](X cx, C c) {
       inputOf(cx).touchMove(static_cast<int>(intArg(c.args[0])), engine::Vec2(floatArg(c.args[1]), floatArg(c.args[2])));
     }},
    {"finger up", "ID X Y", "finger ID lifts at a screen point in the next frame", 3, 3, fingerCheck,
     [](X cx, C c) {
       inputOf(cx).touchUp(static_cast<int>(intArg(c.args[0])), engine::Vec2(floatArg(c.args[1]), floatArg(c.args[2])));
     }},
    {"mouse move", "X Y", "the mouse moves to a screen point in the next frame", 2, 2,
     [](C c) -> std::string {
       float x = 0.0f, y = 0.0f;
       return readFloat(c.args[0], x) && readFloat(c.args[1], y) ? "" : "mouse move needs a screen point: X Y";
     },
     [](X cx, C c) { inputOf(cx).mouseMove(engine::Vec2(floatArg(c.args[0]), floatArg(c.args[1]))); }},
    {"mouse down", "ID X Y",
     "the mouse moves to a screen point and its left button goes down there\n"
     "as finger ID (how the window feeds it: mouse move, then finger down)",
     3, 3, fingerCheck,
     [](X cx, C c) {
       // One point serves both calls, and the mouse moves first, so it has been sent there before
       // the finger goes down.
       const engine::Vec2 p(floatArg(c.args[1]), floatArg(c.args[2]));
       inputOf(cx).mouseMove(p);
       inputOf(cx).touchDown(static_cast<int>(intArg(c.args[0])), p);
     }},
    {"mouse drag", "ID X Y", "the mouse moves to a screen point with finger ID (mouse move, finger move)", 3, 3,
     fingerCheck,
     [](X cx, C c) {
       const engine::Vec2 p(floatArg(c.args[1]), floatArg(c.args[2]));
       inputOf(cx).mouseMove(p);
       inputOf(cx).touchMove(static_cast<int>(intArg(c.args[0])), p);
     }},
    {"mouse up", "ID X Y", "the mouse moves to a screen point and finger ID lifts there (mouse move, finger up)", 3,
     3, fingerCheck,
     [](X cx, C c) {
       const engine::Vec2 p(floatArg(c.args[1]), floatArg(c.args[2]));
       inputOf(cx).mouseMove(p);
       inputOf(cx).touchUp(static_cast<int>(intArg(c.args[0])), p);
     }},
    {"mouse button", "N down|up", "mouse button N (0 left, 1 right, 2 middle) goes down or up", 2, 2,
     [](C c) -> std::string {
       // Compared as text, so "01" is refused although it would read as 1.
       return (c.args[0] == "0" || c.args[0] == "1" || c.args[0] == "2") ? upDownCheck(c) : "mouse button needs 0, 1 or 2";
     },
     [](X cx, C c) { inputOf(cx).mouseButton(static_cast<int>(intArg(c.args[0])), c.args[1] == "down"); }},
    {"wheel", "NOTCHES", "the mouse wheel turns (towards the screen when positive)", 1, 1,
     [](C c) -> std::string {
       float d = 0.0f;
       return readFloat(c.args[0], d) ? "" : "wheel needs a number of notches";
     },
     [](X cx, C c) { inputOf(cx).mouseWheel(floatArg(c.args[0])); }},
    {"key", "NAME down|up", "a key as the game names it (w, left, space, \"left shift\") goes down or up", 2, 2,
     upDownCheck, [](X cx, C c) { inputOf(cx).key(c.args[0], c.args[1] == "down"); }},
    {"button", "NAME down|up", "a virtual button (Fire1, Jump, ...) goes down or up", 2, 2, upDownCheck,
     [](X cx, C c) { inputOf(cx).button(c.args[0], c.args[1] == "down"); }},
    {"axis", "NAME VALUE", "a virtual axis (Horizontal, Vertical) takes a value", 2, 2,
     [](C c) -> std::string {
       // A tighter limit than for screen points, 1,000,000 either way; the axis name is not
       // checked here.
       float v = 0.0f;
       return readFloat(c.args[1], v, 1e6f) ? "" : "axis needs NAME VALUE";
     },
     [](X cx, C c) { inputOf(cx).axis(c.args[0], floatArg(c.args[1])); }},
    {"switch", "\"LABEL\" on|off", "set a switch the game offers the player (the pause menu's settings)", 2, 2,
     [](C c) -> std::string { return c.args[1] == "on" || c.args[1] == "off" ? "" : "switch ends with on or off"; },
     [](X cx, C c) {
       // The first switch whose label matches exactly is set; another with the same label, in this
       // object or a later one, is left alone.
       for (engine::PlayerSwitches* s : engine::playerSwitches(cx.world()))
         for (int i = 0; i < s->switchCount(); ++i)
           if (s->switchLabel(i) == c.args[0]) {
             s->setSwitch(i, c.args[1] == "on");
             return;
           }
       // ScriptRunner::execute catches this and reports it as the command's failure.
       throw StepError{"no switch is labelled '" + c.args[0] + "'"};
     }},
    {"seed", "N", "the seed of every random draw (before the scene loads: a script's first lines)", 1, 1,
     [](C c) -> std::string {
       // Read as unsigned 64 bits rather than through intArg, so the upper half of the range fits
       // too; for an unsigned type from_chars refuses "-1".
       std::uint64_t v = 0;
       auto [p, ec] = std::from_chars(c.args[0].data(), c.args[0].data() + c.args[0].size(), v);
       return ec == std::errc() && p == c.args[0].data() + c.args[0].size() ? "" : "seed needs a whole number, 0 or more";
     },
     [](X cx, C c) {
       // ScriptRunner::run plays the leading beforeStart commands ahead of session.start(), and
       // the first command of another kind ends that stretch. A seed further down comes after the
       // load and is refused here.
       if (cx.session.starts() > 0) throw StepError{"the seed is chosen before the scene loads: put seed among the first lines"};
       std::uint64_t v = 0;
       std::from_chars(c.args[0].data(), c.args[0].data() + c.args[0].size(), v);
       cx.session.setSeed(v);
     },
     true},
    {"clock at", "ISO-TIME",
     "the wall clock stands at that moment (its zone the local time's) and\n"
     "runs with the frames from there",
     1, 1, [](C c) -> std::string { return engine::parseIso(c.args[0]) ? "" : "clock at needs a moment: 2025-01-06T09:00:00Z"; },
     [](X cx, C c) {
       const engine::IsoInstant at = *engine::parseIso(c.args[0]);
       // The clock belongs to the services, which ScriptRunner::run opens before the first
       // commands, so this needs no world. Unlike seed it may also come later, as when a recording
       // sets the clock anew after a pause.
       engine::Clock& clock = cx.session.services().clock;
       clock.setFixed(at.time);
       clock.setFixedUtcOffset(at.utcOffsetSeconds);
     },
     true},
    {"checkpoint", "NAME HASH",
     "compare the state hash with a recording's: a difference fails the run\n"
     "and stops it there, naming the checkpoint",
     2, 2, [](C c) -> std::string { return parseHash(c.args[1]) ? "" : "checkpoint needs NAME and a hash of 16 hex digits"; },
     checkpoint},
};

}  // namespace

// The span points into the static table, so it stays valid while the program runs.
std::span<const CommandEntry> replayCommands() { return kReplayTable; }

}  // namespace zoorun
