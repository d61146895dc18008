#include "runner/commands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

#include "engine/core/world.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/analytics.hpp"
#include "engine/services/headless.hpp"
#include "runner/dumps.hpp"
#include "runner/session.hpp"
#include "runner/state_hash.hpp"
#include "runner/values.hpp"

namespace zoorun {

using engine::Json;
using engine::Object;
using engine::World;

RunContext::RunContext(Session& s, std::ostream& o, std::ostream& e, std::function<void()> frame)
    : session(s), out(o), err(e), frame_(std::move(frame)) {
  // Without a frame function of its own the context steps the session directly. The lambda holds
  // this, so the context must stay where it is for as long as frame_ is used.
  if (!frame_) frame_ = [this] { session.step(); };
}

// Handlers call this even when they do not need the result, so that a command without a running
// game stops with a reason instead of doing nothing.
World& RunContext::world() {
  World* w = session.world();
  if (!w) throw StepError{"there is no game running"};
  if (w->hasQuit()) throw StepError{"the game has quit; use restart"};
  return *w;
}

void RunContext::frames(long long n) {
  // Fetched once for the whole loop, so the frame function must not restart the session, which
  // would leave w pointing at the old world.
  World* w = session.world();
  for (long long i = 0; i < n; ++i) {
    // Tested before each frame: if the game quits or is paused halfway, the frames left over are
    // dropped without an error.
    if (!w || w->hasQuit() || w->paused()) return;  // a paused app gets no frames
    // The touches must be in place before the frame runs, or the world would see them one frame
    // late.
    fingers.beforeFrame(*w);
    frame_();
  }
}

void RunContext::print(Json d) {
  // The stamp is left out when there is no world, so service dumps still print then.
  if (World* w = session.world()) {
    d["frame"] = w->frameCount();
    d["time"] = w->timeAsDouble();
  }
  // Each line goes out at once: a run that hangs or is killed shows how far it got.
  out << d.dump() << "\n" << std::flush;
}

// Only counts and reports; unlike a StepError it does not break off the handler that calls it.
void RunContext::fail(const Command& c, const std::string& message) {
  ++failures;
  err << "line " << c.line << ": " << c.text << "\n  " << message << "\n";
}

// Scans the whole script beforehand, so an allowance also covers errors logged before its line is
// reached; this is why the allow-errors handler itself is empty. A log.count expectation allows
// the text it names whatever its operator and number are.
ErrorAllowance ErrorAllowance::of(const Script& script) {
  ErrorAllowance a;
  for (const Command& c : script.commands) {
    if (c.name == "allow-errors") {
      if (c.args.empty()) a.all = true;
      else a.pieces.push_back(c.args[0]);
    } else if (c.name == "expect" && c.args.size() == 4 && c.args[0] == "log.count") {
      a.texts.push_back(c.args[1]);
    }
  }
  return a;
}

// Texts from log.count must equal the line exactly, as the counter compares them; pieces from
// allow-errors may stand anywhere in it.
bool ErrorAllowance::allows(const std::string& text) const {
  return all || std::find(texts.begin(), texts.end(), text) != texts.end() ||
         std::any_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return text.find(p) != std::string::npos; });
}

// Compares by order, so a level ranked above Error would count as well.
bool isErrorLine(const engine::LogLine& line) { return line.level >= engine::LogLevel::Error; }

void RunContext::collectErrors() {
  if (!session.hasServices()) return;
  const engine::Log& log = session.services().log;
  // logSeen_ is both the start and the place for the new mark, so the next call goes on where this
  // one ended. Allowed errors are passed over for good.
  for (engine::LogLine& l : log.linesSince(logSeen_, &logSeen_))
    if (isErrorLine(l) && !allowance.allows(l.text)) newErrors_.push_back(std::move(l));
}

std::vector<engine::LogLine> RunContext::takeErrors() {
  collectErrors();
  // The list is emptied as it is handed over, so an error is reported once.
  return std::exchange(newErrors_, {});
}

// Lines written up to now are skipped. Without services the mark is 0, the beginning of a log
// still to come.
void RunContext::watchLogFromNow() { logSeen_ = session.hasServices() ? session.services().log.written() : 0; }

// Must run before the session restarts: afterRestart sets the mark to 0, and errors not yet
// collected from the old log would be missed.
void RunContext::beforeRestart() { collectErrors(); }

void RunContext::afterRestart() { logSeen_ = 0; }

namespace {

// ---- argument forms --------------------------------------------------------------------------------

// Scripts write plain decimals; from_chars also reads "nan" and "inf", which no command takes.
bool isNumber(const std::string& s, bool allowPlus = true, double limit = 1e6) {
  // The empty text is refused first because the next lines look at its first character. from_chars
  // takes no leading plus, so it is cut off here where the caller allows one. The number has to
  // use up the text and lie within the limit on both sides of zero.
  if (s.empty()) return false;
  std::string_view t = s;
  if (t[0] == '+') {
    if (!allowPlus) return false;
    t.remove_prefix(1);
  }
  double d = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(d) && std::abs(d) <= limit;
}

// Refuses signs other than a minus that yields 0, fractions and trailing text; a count beyond 64
// bits comes back as an error from from_chars and is refused as well.
bool isCount(const std::string& s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && v >= 0;
}

// out may already be written when the answer is false: "5x" stores 5 and then fails on the rest.
// Use it only after true.
bool isInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// A number the form checks accepted.
double number(const std::string& s) {
  // Drops the plus just as isNumber does; otherwise from_chars would stop at it and "+5" would
  // read as 0.
  std::string_view t = s;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  double d = 0;
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}
float toFloat(const std::string& s) { return static_cast<float>(number(s)); }

// Like the other checks in the table, returns an empty text for good arguments and the message
// otherwise.
std::string twoNumbers(const Command& c) {
  return isNumber(c.args[0]) && isNumber(c.args[1]) ? "" : c.name + " needs two numbers (at most 1e6 each)";
}

const char* const kOps[] = {"==", "!=", "<", "<=", ">", ">="};

// ---- counters: `expect NAME "TEXT" OP LITERAL` --------------------------------------------------------

struct Counter {
  std::string_view name;
  // A plain function pointer, so the lambdas in the table cannot capture and get what they need
  // from the context.
  std::size_t (*count)(RunContext&, const std::string&);
};

const Counter kCounters[] = {
    {"log.count", [](RunContext& cx, const std::string& text) { return cx.session.services().log.count(text); }},
    // Progression events that carry the name among their strings (session events carry two).
    {"analytics.count",
     [](RunContext& cx, const std::string& name) {
       // Counts events, not mentions: one that carries the name twice adds 1.
       std::size_t n = 0;
       for (const auto& e : cx.session.services().analytics->events())
         if (e.event == "progression" && std::find(e.strings.begin(), e.strings.end(), name) != e.strings.end()) ++n;
       return n;
     }},
    {"components.count",
     [](RunContext& cx, const std::string& type) {
       // Objects that are inactive, themselves or through a parent, and those waiting to be
       // destroyed are left out. A component's own enabled flag is not looked at. This counter
       // needs a running game, since cx.world() throws without one; the others read only services.
       std::size_t n = 0;
       for (engine::Component* comp : cx.world().liveComponents())
         if (comp->typeName() == type && comp->gameObject().activeInHierarchy() && !comp->gameObject().isDestroyQueued())
           ++n;
       return n;
     }},
    // Plays of a clip.
    {"audio.count",
     [](RunContext& cx, const std::string& clip) {
       std::size_t n = 0;
       for (const auto& e : cx.session.services().audio.events())
         if (e.kind == "play" && e.event.clip == clip) ++n;
       return n;
     }},
    // "pulse", "pattern", "default", "cancel", or "pulse MS" for pulses of that length.
    {"vibration.count",
     [](RunContext& cx, const std::string& kind) {
       // "pulse" counts pulses of all lengths, "pulse 50" only those of 50 ms. The length is
       // compared as text, so "050" finds none, and an empty kind counts nothing.
       std::vector<std::string> words;
       splitWords(kind, words);
       std::size_t n = 0;
       for (const auto& v : cx.session.services().vibration.calls()) {
         if (words.empty() || v.kind != words[0]) continue;
         if (words.size() > 1 && std::to_string(v.ms) != words[1]) continue;
         ++n;
       }
       return n;
     }},
};

// Null means the name is not a counter; expect then reads it as a value.
const Counter* findCounter(const std::string& name) {
  for (const Counter& k : kCounters)
    if (k.name == name) return &k;
  return nullptr;
}

// ---- checks --------------------------------------------------------------------------------------------

std::string checkExpect(const Command& c) {
  const auto& a = c.args;
  bool counter = findCounter(a[0]) != nullptr;
  // Four arguments belong to counters and three to values, and a mismatch either way is refused.
  // The table's range of 3 to 4 cannot tell the two apart.
  if (counter != (a.size() == 4)) return "expect " + a[0] + (counter ? " needs \"TEXT\" OP LITERAL" : " takes OP LITERAL");
  // Counted from the end, since the operator stands second to last in both forms.
  const std::string& op = a[a.size() - 2];
  if (std::none_of(std::begin(kOps), std::end(kOps), [&](const char* o) { return op == o; }))
    return "expect needs an operator: == != < <= > >=";
  const std::string& rhs = a.back();
  if (!c.isQuoted(a.size() - 1) && rhs == "$") return "expect: '$' needs a VALUE after it ($REF.position.x)";
  return {};
}

// `prefs set [int|float|string] KEY VALUE`: the value as stored, or the reason it cannot be.
struct PrefValue {
  engine::Prefs::Value value;
  std::string error;
};
// Runs twice for one command: the check uses the error and the handler the value. It depends only
// on the arguments, so both calls agree.
PrefValue prefToSet(const Command& c) {
  const auto& a = c.args;
  const bool typed = a.size() == 3;
  // The choice between a string and a literal makes a new string, whose life the reference extends
  // to the end of the function.
  const std::string& type = typed ? a[0] : "";
  const std::string& text = a.back();
  const bool quoted = c.isQuoted(a.size() - 1);
  int i = 0;
  if (typed && type != "int" && type != "float" && type != "string")
    return {{}, "prefs set takes int, float or string before KEY VALUE, not '" + type + "'"};
  // Quotes decide before the look of the text does: an untyped "5" in quotes is stored as a text,
  // a bare 5 as an int.
  if (type == "string" || (!typed && quoted)) return {text, {}};
  if (type == "int") {
    if (!isInt(text, i)) return {{}, "prefs set int needs a whole number from -2147483648 to 2147483647"};
    return {i, {}};
  }
  // The limit is the largest float, so toFloat below cannot overflow.
  const bool num = isNumber(text, false, std::numeric_limits<float>::max());
  if (type == "float") {
    if (!num) return {{}, "prefs set float needs a number"};
    return {toFloat(text), {}};
  }
  // Int is tried before float, because a text such as 5 is valid as both.
  if (isInt(text, i)) return {i, {}};
  // A whole number too large for an int, such as 3000000000, is refused rather than quietly stored
  // as a rounded float. Texts of digits and signs that are no number, such as 1-2, pass on and are
  // stored as texts.
  if (text.find_first_not_of("+-0123456789") == std::string::npos && num)
    return {{}, text + " does not fit an int: write prefs set float KEY " + text + ", or quote it for a text"};
  if (num) return {toFloat(text), {}};
  return {text, {}};
}

// ---- handlers ------------------------------------------------------------------------------------------

void expectCommand(RunContext& cx, const Command& c) {
  const auto& a = c.args;
  const std::string& lhs = a[0];
  const std::string& op = a[a.size() - 2];
  const std::size_t last = a.size() - 1;
  const bool fromValue = !c.isQuoted(last) && a[last].size() > 1 && a[last][0] == '$';
  Json expected = fromValue ? readValue(cx.session, a[last].substr(1)) : literal(c, last);
  Json actual;
  if (const Counter* k = findCounter(lhs)) actual = k->count(cx, a[1]);
  else if (lhs == "hash") actual = hashText(stateHash(cx.world(), cx.session.services()));
  else actual = readValue(cx.session, lhs);
  if (!compareValues(actual, op, expected))
    cx.fail(c, "expected " + lhs + " " + op + " " + (fromValue ? a[last] + " (" + expected.dump() + ")" : expected.dump()) +
                   ", actual " + actual.dump());
}

void pressCommand(RunContext& cx, const Command& c) {
  const auto& a = c.args;
  World& w = cx.world();
  Object* o = resolveRef(w, a[0]);
  // The form check has made sure of the dot. The first one splits, so the rest of the text is the
  // method's name.
  std::size_t dot = a[1].find('.');
  std::string type = a[1].substr(0, dot), method = a[1].substr(dot + 1);
  engine::Component* comp = componentOn(*o, type);
  // Only methods listed in the component's table can be called; a misspelt one ends the command
  // here, before its argument is read.
  const engine::MethodInfo* m = comp->typeInfo().methods.find(method);
  if (!m) throw StepError{type + " has no callable method '" + method + "'"};
  engine::Arg arg;
  // A missing argument reads as an empty text. Bool, Int and Float refuse it with their own
  // message, while a String method is called with the empty text.
  std::string text = a.size() > 2 ? a[2] : "";
  switch (m->arg) {
    case engine::ArgKind::None:
      if (a.size() > 2) throw StepError{method + " takes no argument"};
      break;
    case engine::ArgKind::Bool:
      if (text == "true" || text == "1") arg = true;
      else if (text == "false" || text == "0") arg = false;
      else throw StepError{method + " takes true or false"};
      break;
    case engine::ArgKind::Int: {
      int v = 0;
      if (!isInt(text, v)) throw StepError{method + " takes an integer"};
      arg = v;
      break;
    }
    case engine::ArgKind::Float: {
      // The same limit as for stored floats, so that the conversion cannot overflow.
      if (!isNumber(text, false, std::numeric_limits<float>::max())) throw StepError{method + " takes a number"};
      arg = toFloat(text);
      break;
    }
    case engine::ArgKind::String: arg = text; break;
    case engine::ArgKind::Object: arg = engine::ObjectRef(resolveRef(w, text)); break;
  }
  if (!comp->call(method, arg)) throw StepError{"the call of " + a[1] + " failed"};
}

// References in `set` values take every script form (Name[i], #Tag, %Component...).
class ScriptRefs final : public engine::RefResolver {
 public:
  explicit ScriptRefs(World& w) : world_(w) {}
  Object* resolveObject(std::string_view text, std::string& error) const override {
    // setField expects a null and a reason from its resolver, while resolveRef throws, so the
    // exception is turned into that form here.
    try {
      return resolveRef(world_, std::string(text));
    } catch (const StepError& e) {
      error = e.message;
      return nullptr;
    }
  }
  World& world() const override { return world_; }

 private:
  World& world_;
};

void setCommand(RunContext& cx, const Command& c) {
  const auto& a = c.args;
  World& w = cx.world();
  // Splits at the last colon, then at the first dot after it: A:Comp.pos.x gives the object A, the
  // component Comp and the field path pos.x. The form check looks for the same two marks, so
  // neither search can fail here.
  std::size_t colon = a[0].rfind(':');
  Object* o = resolveRef(w, a[0].substr(0, colon));
  std::string fieldPath = a[0].substr(colon + 1);
  std::size_t dot = fieldPath.find('.');
  engine::Component* comp = componentOn(*o, fieldPath.substr(0, dot));
  const std::string field = fieldPath.substr(dot + 1);
  // Handled before the ordinary fields and through setEnabled, so that the component is switched
  // on or off by its own method.
  if (field == "enabled") {
    Json v = literal(c, 1);
    if (!v.is_boolean()) throw StepError{"enabled takes true or false"};
    comp->setEnabled(v.get<bool>());
    return;
  }
  ScriptRefs refs(w);
  std::string err;
  if (!engine::setField(*comp, field, literal(c, 1), refs, err)) throw StepError{err};
}

void dumpCommand(RunContext& cx, const Command& c) {
  const std::string& what = c.args[0];
  if (what == "hash") {
    cx.print(Json{{"dump", "hash"}, {"hash", hashText(stateHash(cx.world(), cx.session.services()))}});
    return;
  }
  if (isServiceDump(what)) {
    cx.print(serviceDump(cx.session.services(), what));
    return;
  }
  World* w = cx.session.world();
  if (!w) throw StepError{"there is no game running"};
  Json d = objectDump(*resolveRef(*w, what), c.args.size() > 1 ? c.args[1] : "");
  d["dump"] = "object";
  cx.print(std::move(d));
}

// `expect snapshot NAME same [except PATTERN...]`
std::string checkSnapshotExpect(const Command& c) {
  const auto& a = c.args;
  if (a[1] != "same") return "expect snapshot needs NAME same [except PATTERN...]";
  // Either nothing follows same, or except with at least one pattern; a lone except is refused.
  // The table's minimum of two arguments makes a[1] valid.
  if (a.size() > 2 && (a[2] != "except" || a.size() < 4)) return "expect snapshot NAME same takes except PATTERN...";
  return {};
}

// A value as a difference shows it: its JSON text, cut short when long.
std::string shortText(const Json& v, bool missing) {
  // The flag tells a value that is absent on this side from one that is there and null.
  if (missing) return "(none)";
  std::string t = v.dump();
  constexpr std::size_t kLongest = 120;
  if (t.size() > kLongest) t = t.substr(0, kLongest) + "...";
  return t;
}

void expectSnapshotCommand(RunContext& cx, const Command& c) {
  const auto& a = c.args;
  auto found = cx.snapshots.find(a[0]);
  if (found == cx.snapshots.end()) throw StepError{"no snapshot named " + a[0] + " (take one with snapshot " + a[0] + ")"};
  // Patterns begin after NAME same except. With just the first two words the start is held at 2,
  // which gives an empty list and not an iterator past the end.
  const std::vector<std::string> patterns(a.begin() + std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(a.size())),
                                          a.end());
  const SnapshotComparison cmp = compareSnapshots(found->second, takeSnapshot(cx.world(), cx.session.services()), patterns);
  // The line shows what each pattern excepted, so a pattern that no longer excepts anything shows too.
  constexpr std::size_t kShown = 20;
  Json d;
  d["dump"] = "snapshot";
  d["name"] = a[0];
  Json excepted = Json::array();
  for (std::size_t i = 0; i < patterns.size(); ++i) excepted.push_back(Json{{"pattern", patterns[i]}, {"values", cmp.excepted[i]}});
  d["excepted"] = excepted;
  d["differences"] = cmp.differences.size();
  Json shown = Json::array();
  std::string message;
  // At most 20 differences are listed, but the count stored above covers all of them. With 25, the
  // line shows 20, says 25, and the failure message ends with "and 5 more".
  for (std::size_t i = 0; i < cmp.differences.size() && i < kShown; ++i) {
    const SnapshotDifference& x = cmp.differences[i];
    shown.push_back(Json{{"name", x.name}, {"before", x.before}, {"after", x.after}});
    // The flags cross over: a value found only after has no before, and the other way round.
    message += "\n    " + x.name + ": " + shortText(x.before, x.onlyAfter) + " -> " + shortText(x.after, x.onlyBefore);
  }
  d["shown"] = shown;
  // Printed even when nothing differs, so that the excepted counts can be read on a passing run
  // too.
  cx.print(std::move(d));
  if (cmp.differences.empty()) return;
  if (cmp.differences.size() > kShown) message += "\n    ... and " + std::to_string(cmp.differences.size() - kShown) + " more";
  cx.fail(c, std::to_string(cmp.differences.size()) + " values differ from snapshot " + a[0] + ":" + message);
}

void stickCommand(RunContext& cx, const Command& c) {
  World& w = cx.world();
  // Asked before the finger moves, so that a scene without a stick fails with a reason and leaves
  // the fingers as they were.
  if (!engine::activeStick(w)) throw StepError{"there is no active stick control (joystick) in the scene"};
  // The first stick puts the finger down in one frame and drags it in the next.
  const bool down = cx.fingers.stickDown();
  // The finger's state was read before this call because it decides how many frames to play: 2
  // when the finger first has to go down, 1 when it is already there.
  cx.fingers.holdStick(engine::Vec2(toFloat(c.args[0]), toFloat(c.args[1])));
  cx.frames(down ? 1 : 2);
}

// The help text spells these numbers out: 1 frame down, 12 steps, 3 frames still and 1 to lift
// make 17. Changing the driver stops the build until the text is changed with it.
static_assert(engine::FingerDriver::kDragFrames == 17 && engine::FingerDriver::kDragMoves == 12,
              "the drag command's help line names its steps and frames");

// Where an object shows on the screen through the camera it is seen through now.
engine::Vec2 onScreen(World& w, const std::string& ref) {
  Object* o = resolveRef(w, ref);
  engine::Camera* cam = w.mainCamera();
  if (!cam) throw StepError{"there is no enabled camera to see " + ref + " through"};
  engine::Vec3 s = cam->worldToScreenPoint(o->transform().position());
  const engine::Screen& screen = w.screen();
  // Points on the border count as on the screen. The test for finite numbers comes first because
  // comparisons with NaN are false and would let it through.
  if (!std::isfinite(s.x) || !std::isfinite(s.y) || s.x < 0.0f || s.y < 0.0f ||
      s.x > static_cast<float>(screen.width) || s.y > static_cast<float>(screen.height))
    throw StepError{ref + " is off the screen of camera '" + cam->gameObject().name + "'"};
  return engine::Vec2(s.x, s.y);
}

// ---- the table -----------------------------------------------------------------------------------------

using C = const Command&;
using X = RunContext&;

const CommandEntry kTable[] = {
    {"wait", "SECONDS", "play that many seconds (60 frames a second; at most 1e9)", 1, 1,
     [](C c) -> std::string {
       return isNumber(c.args[0], false, kMaxWaitSeconds) && c.args[0][0] != '-' ? "" : "wait needs seconds, 0 or more (at most 1e9)";
     },
     [](X cx, C c) {
       cx.world();
       cx.frames(std::llround(number(c.args[0]) * 60.0));
     }},
    {"frames", "N", "play N frames", 1, 1,
     [](C c) -> std::string { return isCount(c.args[0]) ? "" : "frames needs a whole number, 0 or more"; },
     [](X cx, C c) {
       cx.world();
       // Read as the whole number it is: through a double, the largest counts would not fit back.
       long long n = 0;
       std::from_chars(c.args[0].data(), c.args[0].data() + c.args[0].size(), n);
       cx.frames(n);
     }},
    {"stick", "X Y",
     "a finger goes down on the joystick (the active stick control) and drags\n"
     "so that its input becomes (X, Y): two frames the first time, one while\n"
     "the finger stays down",
     2, 2, twoNumbers, stickCommand},
    {"release", "", "the stick's finger lifts (one frame; nothing when no finger is down)", 0, 0, nullptr,
     [](X cx, C) {
       cx.world();
       if (!cx.fingers.stickDown() && !cx.fingers.stickHeld()) return;
       cx.fingers.releaseStick();
       cx.frames(1);
     }},
    {"pinch", "DELTA",
     "two fingers go down 200 screen units apart, move DELTA further apart\n"
     "(together when negative), then lift: three frames",
     1, 1, [](C c) -> std::string { return isNumber(c.args[0]) ? "" : "pinch needs a distance in screen units"; },
     [](X cx, C c) {
       cx.world();
       if (!cx.fingers.pinch(toFloat(c.args[0]))) throw StepError{"a pinch is still playing"};
       cx.frames(engine::FingerDriver::kPinchFrames);
     }},
    {"tap", "X Y", "a finger taps a screen point: down, up the next frame (two frames)", 2, 2, twoNumbers,
     [](X cx, C c) {
       cx.world();
       if (!cx.fingers.tap(engine::Vec2(toFloat(c.args[0]), toFloat(c.args[1])))) throw StepError{"a tap is still playing"};
       cx.frames(engine::FingerDriver::kTapFrames);
     }},
    {"touch down", "X Y", "a finger goes down at a screen point and stays down (one frame)", 2, 2, twoNumbers,
     [](X cx, C c) {
       cx.world();
       if (!cx.fingers.touchDown(engine::Vec2(toFloat(c.args[0]), toFloat(c.args[1]))))
         throw StepError{"the touch finger is down already (touch up first, or wait for the drag)"};
       cx.frames(1);
     }},
    {"touch move", "X Y", "the finger that touch down put down moves to a screen point (one frame)", 2, 2,
     twoNumbers,
     [](X cx, C c) {
       cx.world();
       if (!cx.fingers.touchMove(engine::Vec2(toFloat(c.args[0]), toFloat(c.args[1]))))
         throw StepError{"no finger is down (touch down first)"};
       cx.frames(1);
     }},
    {"touch up", "", "the finger that touch down put down lifts where it is (one frame)", 0, 0, nullptr,
     [](X cx, C) {
       cx.world();
       if (!cx.fingers.touchUp()) throw StepError{"no finger is down (touch down first)"};
       cx.frames(1);
     }},
    {"drag", "REF REF",
     "a finger goes down where the first object shows through the camera\n"
     "enabled now, moves to where the second shows in 12 steps, stays 3\n"
     "frames and lifts: 17 frames",
     2, 2, nullptr,
     [](X cx, C c) {
       World& w = cx.world();
       const engine::Vec2 from = onScreen(w, c.args[0]);
       const engine::Vec2 to = onScreen(w, c.args[1]);
       if (!cx.fingers.drag(from, to)) throw StepError{"the touch finger is down already (touch up first)"};
       cx.frames(engine::FingerDriver::kDragFrames);
     }},
    {"teleport", "REF", "the keeper (the object tagged \"Player\") stands at that object's x and z", 1, 1, nullptr,
     [](X cx, C c) {
       World& w = cx.world();
       Object* target = resolveRef(w, c.args[0]);
       Object* keeper = w.findWithTag("Player");
       if (!keeper) throw StepError{"there is no keeper (an active object tagged \"Player\")"};
       engine::Vec3 p = keeper->transform().position();
       engine::Vec3 t = target->transform().position();
       keeper->transform().setPosition(engine::Vec3(t.x, p.y, t.z));
     }},
    {"press", "REF Comp.Method [ARG]", "call a method of a component's callable table, as a button would", 2, 3,
     [](C c) -> std::string { return c.args[1].find('.') == std::string::npos ? "press needs Component.Method" : ""; },
     pressCommand},
    {"click", "REF", "click the UI button REF if it is active and interactable", 1, 1, nullptr,
     [](X cx, C c) {
       Object* o = resolveRef(cx.world(), c.args[0]);
       auto* b = o->getComponent<engine::Button>();
       if (!b) throw StepError{"'" + o->name + "' is not a button"};
       if (!b->click()) cx.err << "line " << c.line << ": '" << o->name << "' is not active and interactable; nothing happened\n";
     }},
    {"type", "REF TEXT",
     "type TEXT into the input field REF and end the edit, as Enter would\n"
     "(\"quoted\" for spaces, \"\" for an empty text)",
     2, 2, nullptr,
     [](X cx, C c) {
       Object* o = resolveRef(cx.world(), c.args[0]);
       auto* f = o->getComponent<engine::InputField>();
       if (!f) throw StepError{"'" + o->name + "' is not an input field"};
       if (!f->isActiveAndEnabled() || !f->interactable) {
         cx.err << "line " << c.line << ": '" << o->name << "' is not active and interactable; nothing happened\n";
         return;
       }
       f->submit(c.args[1]);
     }},
    {"set", "REF:Comp.field VALUE",
     "set a field (VALUE as JSON, or a bare word as text; references in any\n"
     "REF form); Comp.enabled enables or disables the component",
     2, 2,
     [](C c) -> std::string {
       const std::string& a = c.args[0];
       return a.rfind(':') == std::string::npos || a.find('.', a.rfind(':')) == std::string::npos
                  ? "set needs REF:Component.field VALUE"
                  : "";
     },
     setCommand},
    {"activate", "REF", "activate an object", 1, 1, nullptr, [](X cx, C c) { resolveRef(cx.world(), c.args[0])->setActive(true); }},
    {"deactivate", "REF", "deactivate an object", 1, 1, nullptr,
     [](X cx, C c) { resolveRef(cx.world(), c.args[0])->setActive(false); }},
    {"pause", "", "the app is paused (it gets no frames until resume)", 0, 0, nullptr, [](X cx, C) { cx.world().setPaused(true); }},
    {"resume", "", "the app comes back", 0, 0, nullptr, [](X cx, C) { cx.world().setPaused(false); }},
    {"quit", "", "the app quits (the services stay readable: dump, expect prefs.KEY)", 0, 0, nullptr,
     [](X cx, C) {
       cx.world();
       cx.session.quit();
     }},
    {"restart", "", "quit, then start again on the same data folder", 0, 0, nullptr,
     [](X cx, C) {
       cx.fingers.reset();
       cx.beforeRestart();
       std::string problems;
       bool ok = cx.session.restart(problems);
       cx.afterRestart();
       if (!ok) throw StepError{"the scene did not load again:\n" + problems};
     }},
    {"clock", "+HOURS",
     "move the wall clock (also -HOURS); it starts at --clock and runs with\n"
     "the frames played",
     1, 1,
     [](C c) -> std::string {
       const std::string& a = c.args[0];
       return (a[0] == '+' || a[0] == '-') && isNumber(a, true, std::numeric_limits<double>::max())
                  ? ""
                  : "clock needs +HOURS or -HOURS";
     },
     [](X cx, C c) {
       // Clamped before rounding: llround of a value beyond 64 bits is unspecified (in practice the most
       // negative number, which would send "+1e30" into the past). The clock saturates at its ends.
       double seconds = std::clamp(number(c.args[0]) * 3600.0, -9.0e18, 9.0e18);
       cx.session.services().clock.advance(std::chrono::seconds(std::llround(seconds)));
     },
     true},
    {"screen", "W H", "resize the screen (in pixels, 1 at least); before the scene loads, the size it\nstarts on", 2, 2, twoNumbers,
     [](X cx, C c) {
       const int width = std::max(1, static_cast<int>(number(c.args[0])));
       const int height = std::max(1, static_cast<int>(number(c.args[1])));
       if (!cx.session.world()) {
         cx.session.setStartScreen(width, height);
         return;
       }
       World& w = cx.world();
       w.screen().width = width;
       w.screen().height = height;
       w.events().refreshCanvases();
     },
     true},
    {"prefs set", "[int|float|string] KEY VALUE",
     "write a stored preference; the type follows the value (5 an int, 0.5 a\n"
     "float, anything else or \"quoted\" a text) unless written before KEY",
     2, 3, [](C c) { return prefToSet(c).error; },
     [](X cx, C c) {
       engine::Prefs& p = cx.session.services().prefs;
       const std::string& key = c.args[c.args.size() - 2];
       std::visit([&](const auto& v) {
         using T = std::decay_t<decltype(v)>;
         if constexpr (std::is_same_v<T, int>) p.setInt(key, v);
         else if constexpr (std::is_same_v<T, float>) p.setFloat(key, v);
         else p.setString(key, v);
       }, prefToSet(c).value);
     },
     true},
    {"prefs delete", "KEY", "remove a stored preference", 1, 1, nullptr,
     [](X cx, C c) { cx.session.services().prefs.deleteKey(c.args[0]); }, true},
    {"prefs flush", "", "write the preference store to its database now (as a pause does)", 0, 0, nullptr,
     [](X cx, C) {
       if (!cx.session.services().prefs.flush()) throw StepError{"the preference store could not be written (dump log)"};
     },
     true},
    {"dump", "REF [Comp] | prefs|log|analytics|notifications|vibration|audio|hash",
     "print a JSON line: an object with its components' fields (or only\n"
     "Comp's), or a service's record; dump prefs shows the \"values\" in\n"
     "memory, the \"disk\" database's and the \"unsaved\" keys; dump hash\n"
     "the state hash (every object, field and preference)",
     1, 2,
     [](C c) -> std::string {
       return isServiceDump(c.args[0]) && c.args.size() > 1 ? "dump " + c.args[0] + " takes no further argument" : "";
     },
     dumpCommand},
    {"expect", "VALUE OP LITERAL|$VALUE",
     "fail the run (exit 1 at the end) unless the comparison holds; OP is\n"
     "== != < <= > >=; $VALUE compares with another value;\n"
     "expect COUNTER \"TEXT\" OP LITERAL compares a count (see below)",
     3, 4, checkExpect, expectCommand},
    {"snapshot", "NAME",
     "remember the state of every scene object (active flags, transforms,\n"
     "every component's fields) and of the preference store as NAME; it\n"
     "outlives restarts",
     1, 1, nullptr, [](X cx, C c) { cx.snapshots[c.args[0]] = takeSnapshot(cx.world(), cx.session.services()); }},
    {"expect snapshot", "NAME same [except PATTERN...]",
     "fail unless the state equals snapshot NAME but for the values whose\n"
     "names match a PATTERN (* any text, ? one character; names are\n"
     "REF.active, REF.position, REF:Comp.field, prefs.KEY...); prints\n"
     "what each pattern excepted and the first differences",
     2, 67, checkSnapshotExpect, expectSnapshotCommand},
    {"allow-errors", "[\"PIECE\"]",
     "errors the game logs do not fail this script (only those containing\n"
     "PIECE, when given)",
     0, 1, nullptr,
     [](X, C) {}, true},
    {"echo", "TEXT", "print a line", 0, 64, nullptr,
     [](X cx, C c) {
       std::string line;
       for (const auto& w : c.args) line += (line.empty() ? "" : " ") + w;
       cx.out << line << "\n" << std::flush;
     }},
};

}  // namespace

std::span<const CommandEntry> commandTable() {
  static const std::vector<CommandEntry> all = [] {
    std::vector<CommandEntry> v(std::begin(kTable), std::end(kTable));
    const std::span<const CommandEntry> replay = replayCommands();
    v.insert(v.end(), replay.begin(), replay.end());
    return v;
  }();
  return all;
}

const CommandEntry* findCommand(const std::vector<std::string>& words, std::size_t& nameWords, std::string& error) {
  auto named = [](const std::string& name) -> const CommandEntry* {
    for (const CommandEntry& s : commandTable())
      if (s.name == name) return &s;
    return nullptr;
  };
  if (words.size() > 1)
    if (const CommandEntry* s = named(words[0] + " " + words[1])) {
      nameWords = 2;
      return s;
    }
  if (const CommandEntry* s = named(words[0])) {
    nameWords = 1;
    return s;
  }
  // A family's first word alone ("prefs"): name its members.
  std::string family;
  for (const CommandEntry& s : commandTable())
    if (s.name.starts_with(words[0] + " ")) family += (family.empty() ? "" : ", ") + std::string(s.name);
  error = "unknown command '" + words[0] + (family.empty() ? "'" : (words.size() > 1 ? " " + words[1] : "") + "' (" + family + ")");
  return nullptr;
}

std::string checkArguments(const Command& c) {
  const CommandEntry& s = *c.entry;
  // The count comes first, so the form checks and handlers may index up to the least number of
  // arguments without testing. c.entry must already be set.
  std::size_t n = c.args.size();
  if (n < s.minArgs || n > s.maxArgs) {
    std::string want = s.minArgs == s.maxArgs ? std::to_string(s.minArgs)
                                              : std::to_string(s.minArgs) + " to " + std::to_string(s.maxArgs);
    return "'" + c.name + "' takes " + want + " argument(s), got " + std::to_string(n);
  }
  return s.check ? s.check(c) : std::string();
}

std::string scriptHelp() {
  std::string h = "Script commands (one a line, '# ' starts a comment):\n";
  for (const CommandEntry& s : commandTable()) {
    // Appended piece by piece: GCC 12 at -O3 takes the one-expression form for an overlapping copy.
    std::string head = "  ";
    head += s.name;
    if (!s.usage.empty()) head.append(" ").append(s.usage);
    std::string_view help = s.help;
    bool first = true;
    while (!help.empty()) {
      std::size_t nl = help.find('\n');
      std::string_view line = help.substr(0, nl);
      std::string lead = first ? head : "";
      if (first && lead.size() >= 29) {
        h += lead + "\n";
        lead.clear();
      }
      lead.resize(30, ' ');
      h += lead + std::string(line) + "\n";
      first = false;
      help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
    }
  }
  h += R"(Counters: log.count "TEXT" (log lines of that exact text), analytics.count "NAME"
  (progression events), components.count "Comp" (active ones), audio.count "CLIP" (plays of a
  clip), vibration.count "KIND" (pulse, pattern, default, cancel; or "pulse MS").
Values: REF:Comp.field with .sub and [i] steps, and .length last (of a list or a text);
  REF.active, REF.activeInHierarchy, REF.exists, REF.childCount; REF.position, REF.localPosition,
  REF.rotation, REF.scale with .x, .y or .z; @Comp.list.length; prefs.KEY; hash (the state hash,
  16 hex digits: expect hash == "..."). A material or clip field is its name; a step into it reads
  the asset (.material.texture, .material.color[0], .clip.file).
References: Name (unique in the scene), Name[i] (the i-th object of that name, from 0, in scene
  order), A/B/C (a path from a root: each step the first child of that name, or Name[i] the i-th),
  /Root, #Tag, %Comp (the object of the first active one), @Comp.field and @Comp.list[i] (where a
  reference field of the first Comp points).
The script's leading prefs ..., clock and allow-errors lines run before the scene loads, so the
  scene starts with what they stored; later ones run between frames.
Exit codes: 0 every expectation held; 1 an expectation failed or a command could not complete
  (or the data folder cannot be used: nothing runs); 2 a malformed script or command line, or a
  scene that does not load; 3 the game logged an error (a log line of level ERROR) that the script
  neither allows with allow-errors nor names in an expect log.count line.
)";
  return h;
}

}  // namespace zoorun
