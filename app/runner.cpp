/*
 * Plays a parsed script against a session, one command at a time. run() hands each command to
 * execute(), which finds objects through resolveRef, acts on the world as a player or a test
 * would, and lets time pass through frame_. A command that cannot complete throws a StepError;
 * run() reports and counts it and goes on with the next one. Values written in the script and
 * values read from the game both become JSON, so that expect can compare them. The finger that
 * holds the stick is remembered between commands, which is how a stick stays pushed during a wait.
 */
#include "app/runner.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>

#include "engine/math/math.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"
#include "engine/scene/fields_json.hpp"
#include "engine/services/analytics.hpp"
#include "engine/services/log.hpp"

namespace zooapp {

using engine::Json;
using engine::Object;
using engine::World;

namespace {

// A command that cannot complete (an unresolved reference, a method that does not exist...).
struct StepError {
  std::string message;
};

// std::from_chars does not accept a leading plus, so it is removed first: "+1.5" gives 1.5. Text
// that does not begin with a number gives 0.
double toNumber(const std::string& s) {
  std::string t = s;
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double d = 0;
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}

// A value as written in a script: JSON, or text when it is not JSON. A quoted word is text: the quotes
// the script's word splitting removed are those of a JSON string ("42" is the text 42, not a number).
Json literal(const Command& c, std::size_t arg) {
  const std::string& text = c.args[arg];
  if (c.isQuoted(arg)) return Json(text);
  // With exceptions turned off a failed parse gives a discarded value, which is then taken as
  // text: true becomes a boolean and 12 a number, while Lion stays the text Lion.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return Json(text);
  return j;
}

// The index inside "[...]": digits only, so that "[x]" or "[1.5]" is an error instead of element 0 or 1.
long parseIndex(const std::string& digits, const std::string& whole) {
  long i = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
  // Reaching the end of the text is what refuses "1.5", where the conversion stops at the dot. The
  // sign needs its own test because "-1" converts without an error.
  if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || i < 0)
    throw StepError{"'" + whole + "': [" + digits + "] is not an index (0, 1, 2...)"};
  return i;
}

// Returns the first component of the type on an active object, else the first on an inactive one,
// else null. Objects queued for destruction are passed over, so a reference does not land on
// something about to vanish.
engine::Component* firstComponentNamed(World& w, std::string_view type, bool preferActive = true) {
  engine::Component* inactive = nullptr;
  for (engine::Component* c : w.liveComponents()) {
    if (c->typeName() != type || c->gameObject().isDestroyQueued()) continue;
    if (!preferActive || c->gameObject().activeInHierarchy()) return c;
    if (!inactive) inactive = c;
  }
  return inactive;
}

// Finds the object a reference field points at: an object, a component's object, or element i of a list.
class RefCapture final : public engine::FieldVisitor {
 public:
  // An index of -1 asks for a plain reference field; 0 or more asks for that element of a list
  // field.
  RefCapture(std::string_view name, long index) : name_(name), index_(index) {}
  Object* found = nullptr;
  // Kept apart from found so that resolveRef can tell a field that does not exist from one that
  // exists but points at nothing.
  bool matched = false;

  // The kinds that cannot point at an object are ignored. Naming such a field leaves matched
  // false, which is reported as no reference field.
  void visit(std::string_view, bool&) override {}
  void visit(std::string_view, int&) override {}
  void visit(std::string_view, std::int64_t&) override {}
  void visit(std::string_view, float&) override {}
  void visit(std::string_view, double&) override {}
  void visit(std::string_view, std::string&) override {}
  void visit(std::string_view, engine::Vec2&) override {}
  void visit(std::string_view, engine::Vec3&) override {}
  void visit(std::string_view, engine::Vec4&) override {}
  void visit(std::string_view, engine::Quat&) override {}
  void visit(std::string_view n, engine::ObjectRef& v) override {
    if (take(n)) found = v.get();
  }
  void visit(std::string_view n, engine::ComponentSlot& v) override {
    if (take(n)) found = v.get() ? &v.get()->gameObject() : nullptr;
  }
  void visit(std::string_view, engine::AssetSlot&) override {}
  void visit(std::string_view, engine::EnumSlot&) override {}
  void visit(std::string_view n, engine::ArraySlot& v) override {
    if (n != name_ || index_ < 0) return;
    matched = true;
    // matched is already set here, so an index past the end of the list is reported as an empty
    // element, not as a missing field.
    if (static_cast<std::size_t>(index_) >= v.size()) return;
    // An element has no name of its own to compare, so the inner visitor runs in element mode and
    // takes the reference it is handed.
    RefCapture inner("", -1);
    inner.elementMode_ = true;
    v.visitElement(static_cast<std::size_t>(index_), inner, "");
    found = inner.found;
  }
  void visit(std::string_view, engine::StructSlot&) override {}

 private:
  // Decides whether the visited field is the one asked for, and records the match. A plain
  // reference field is refused when an index was given, because the index belongs to a list.
  bool take(std::string_view n) {
    if (elementMode_) return true;
    if (n != name_ || index_ >= 0) return false;
    matched = true;
    return true;
  }
  std::string name_;
  long index_;
  bool elementMode_ = false;
};

// The first character picks the kind of reference: # a tag, % a component type, @ a reference
// field of a component, otherwise a path for the scene resolver. It returns an object or throws,
// so callers use the result without a null test.
Object* resolveRef(World& w, const std::string& text) {
  if (text.empty()) throw StepError{"empty reference"};
  if (text[0] == '#') {
    std::string tag = text.substr(1);
    if (Object* o = w.findWithTag(tag)) return o;
    // The world's own lookup comes first. This scan then also accepts objects that lookup did not
    // return, such as inactive ones, and leaves out those queued for destruction.
    Object* any = nullptr;
    w.forEachObject([&](Object& o) {
      if (!any && o.tag == tag && !o.isDestroyQueued()) any = &o;
    });
    if (!any) throw StepError{"no object has the tag '" + tag + "'"};
    return any;
  }
  if (text[0] == '%') {
    engine::Component* c = firstComponentNamed(w, text.substr(1));
    if (!c) throw StepError{"no component " + text.substr(1) + " in the scene"};
    return &c->gameObject();
  }
  if (text[0] == '@') {
    std::string rest = text.substr(1);
    std::size_t dot = rest.find('.');
    if (dot == std::string::npos) throw StepError{"'" + text + "' needs @Component.field"};
    std::string type = rest.substr(0, dot);
    std::string field = rest.substr(dot + 1);
    long index = -1;
    if (std::size_t br = field.find('['); br != std::string::npos) {
      if (field.back() != ']') throw StepError{"'" + text + "': unclosed ["};
      // For "slots[2]" the bracket is at 5 and the length is 8, so one character from position 6
      // is taken: "2". The field name is then cut back to "slots".
      index = parseIndex(field.substr(br + 1, field.size() - br - 2), text);
      field = field.substr(0, br);
    }
    engine::Component* c = firstComponentNamed(w, type);
    if (!c) throw StepError{"no component " + type + " in the scene"};
    RefCapture cap(field, index);
    c->fields(cap);
    if (!cap.matched) throw StepError{type + " has no reference field '" + field + "'" + (index >= 0 ? " (a list)" : "")};
    if (!cap.found) throw StepError{type + "." + field + (index >= 0 ? "[" + std::to_string(index) + "]" : "") + " is empty"};
    return cap.found;
  }
  // A path without a prefix is resolved by the scene's own resolver, whose error text becomes the
  // message of the failed command.
  engine::SceneRefResolver refs(w);
  std::string err;
  Object* o = refs.resolveObject(text, err);
  if (!o) throw StepError{err};
  return o;
}

// Turns a missing component into a StepError, so the commands can use the result without a null
// test.
engine::Component* componentOn(Object& o, const std::string& type) {
  if (engine::Component* c = o.getComponent(type)) return c;
  throw StepError{"'" + o.name + "' has no component " + type};
}

Json round3(engine::Vec3 v) {
  // Changes just the values next to zero: -1e-8 and -0.0 both become 0, which keeps dumps steady.
  // Other values pass through with their full precision.
  auto r = [](float f) { return std::abs(f) < 5e-7f ? 0.0 : static_cast<double>(f); };
  return Json::array({r(v.x), r(v.y), r(v.z)});
}

// Describes the object, its children by name and its components with their fields. With a type
// given, components of other types are left out, and finding none of that type is an error; an
// empty type takes them all.
Json objectDump(Object& o, const std::string& onlyType) {
  Json d;
  d["path"] = engine::objectRefText(o);
  d["name"] = o.name;
  d["tag"] = o.tag;
  d["active"] = o.activeSelf();
  d["activeInHierarchy"] = o.activeInHierarchy();
  d["position"] = round3(o.transform().position());
  d["localPosition"] = round3(o.transform().localPosition());
  d["rotation"] = round3(o.transform().eulerAngles());
  d["scale"] = round3(o.transform().localScale());
  Json kids = Json::array();
  for (const auto& ch : o.children()) kids.push_back(ch->name);
  d["children"] = kids;
  Json comps = Json::object();
  bool found = onlyType.empty();
  for (const auto& c : o.components()) {
    if (!onlyType.empty() && c->typeName() != onlyType) continue;
    found = true;
    std::string key(c->typeName());
    // JSON keys must differ, so a second component of the same type is stored as "Type#2" and a
    // third as "Type#3".
    for (int n = 2; comps.contains(key); ++n) key = std::string(c->typeName()) + "#" + std::to_string(n);
    Json f = engine::dumpFields(*c);
    // Set after the fields are dumped, so this entry holds the component's own switch whatever the
    // fields are called.
    f["enabled"] = c->enabled();
    comps[key] = std::move(f);
  }
  if (!found) throw StepError{"'" + o.name + "' has no component " + onlyType};
  d["components"] = comps;
  return d;
}

Json prefValue(const engine::Prefs::Value& v) {
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return engine::dumpFloat(*f);
  return std::get<std::string>(v);
}

// Follows ".name" and "[i]" steps into a dumped value.
Json descend(Json v, std::string path, const std::string& whole) {
  while (!path.empty()) {
    if (path[0] == '.') {
      // The search starts at 1 to skip the dot that opens this step and find where the next one
      // begins.
      std::size_t end = path.find_first_of(".[", 1);
      std::string key = path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
      if (!v.is_object() || !v.contains(key)) throw StepError{"'" + whole + "': no '" + key + "'"};
      v = v[key];
      path = end == std::string::npos ? "" : path.substr(end);
    } else if (path[0] == '[') {
      std::size_t close = path.find(']');
      if (close == std::string::npos) throw StepError{"'" + whole + "': unclosed ["};
      long i = parseIndex(path.substr(1, close - 1), whole);
      if (!v.is_array() || static_cast<std::size_t>(i) >= v.size())
        throw StepError{"'" + whole + "': index " + std::to_string(i) + " is out of range"};
      v = v[static_cast<std::size_t>(i)];
      path = path.substr(close + 1);
    } else {
      throw StepError{"'" + whole + "': cannot read '" + path + "'"};
    }
  }
  return v;
}

// The text must be longer than the suffix, so something is left in front of it to serve as the
// reference.
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool compare(const Json& actual, const std::string& op, const Json& expected) {
  if (actual.is_number() && expected.is_number()) {
    double a = actual.get<double>(), b = expected.get<double>();
    // Floats compare with a relative tolerance; two integers exactly (a tolerance relative to 100000
    // would let 100001 pass for it).
    bool integers = actual.is_number_integer() && expected.is_number_integer();
    // The tolerance grows with the larger value but not below 1e-5. Against 100.0 it is 0.001, so
    // 100.0005 counts as equal while 100.01 does not.
    double tol = integers ? 0.0 : 1e-5 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
    bool eq = std::abs(a - b) <= tol;
    if (op == "==") return eq;
    if (op == "!=") return !eq;
    // Strict comparisons leave out values within the tolerance, so two numbers that count as equal
    // are not also less or greater.
    if (op == "<") return a < b && !eq;
    if (op == "<=") return a < b || eq;
    if (op == ">") return a > b && !eq;
    return a > b || eq;
  }
  // Values of unlike kinds are not converted: the number 42 and the text "42" are different here.
  if (op == "==") return actual == expected;
  if (op == "!=") return actual != expected;
  if (actual.is_string() && expected.is_string()) {
    const auto& a = actual.get_ref<const std::string&>();
    const auto& b = expected.get_ref<const std::string&>();
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
  }
  // Ordering is defined for two numbers or two texts. With anything else, such as null against a
  // number, the comparison is false and the expectation fails.
  return false;
}

}  // namespace

ScriptRunner::ScriptRunner(Session& session, std::ostream& out, std::ostream& err, std::function<void()> frame)
    : session_(session), out_(out), err_(err), frame_(std::move(frame)) {
  // Without a callback a frame is one headless step of the current world. The world is fetched
  // from the session on each call because a restart may have replaced it.
  if (!frame_) frame_ = [this] {
    if (World* w = session_.world(); w && !w->hasQuit()) w->stepHeadless();
  };
}

// Gives the world to commands that need a running game and throws when there is none. Commands
// that can work after the game has quit, such as restart and dump, do not go through it.
World& ScriptRunner::world(const Command&) {
  World* w = session_.world();
  if (!w) throw StepError{"there is no game running"};
  if (w->hasQuit()) throw StepError{"the game has quit; use restart"};
  return *w;
}

// Plays up to n frames through frame_ and checks for a pause before each one, so a game that
// pauses itself cuts a wait short. Zero or a negative count plays nothing.
void ScriptRunner::frames(long long n) {
  World* w = session_.world();
  if (!w || w->hasQuit()) return;
  for (long long i = 0; i < n; ++i) {
    if (w->paused()) return;  // a paused app gets no frames
    frame_();
  }
}

// Counts the failure and prints the command with its reason. It does not throw, so expect can call
// it directly.
void ScriptRunner::fail(const Command& c, const std::string& message) {
  ++failures_;
  err_ << "line " << c.line << ": " << c.text << "\n  " << message << "\n";
}

// A failed command does not stop the script, so one run can report several failures; one is enough
// for exit code 1. Exceptions that are neither a StepError nor a std::exception pass through to
// the caller.
int ScriptRunner::run(const Script& script) {
  for (const Command& c : script.commands) {
    try {
      execute(c);
    } catch (const StepError& e) {
      fail(c, e.message);
    } catch (const std::exception& e) {
      fail(c, e.what());
    }
  }
  return failures_ == 0 ? 0 : 1;
}

// Picks the branch by the command's name. Arguments are read by position without being counted, so
// the parsed command must already hold as many as its name needs.
void ScriptRunner::execute(const Command& c) {
  const auto& a = c.args;
  const std::string& n = c.name;
  // Adds the frame and the time when a world exists, then writes the document as one line, so the
  // output can be read line by line.
  auto stamp = [&](Json d) {
    if (World* w = session_.world()) {
      d["frame"] = w->frameCount();
      d["time"] = w->timeAsDouble();
    }
    out_ << d.dump() << "\n";
  };

  if (n == "echo") {
    std::string line;
    for (const auto& w : a) line += (line.empty() ? "" : " ") + w;
    out_ << line << "\n";
  } else if (n == "wait") {
    // Called for its check alone: waiting without a running game is an error.
    world(c);
    // Sixty frames make a second, rounded to the nearest frame: 0.5 gives 30 frames, 0.01 gives 1
    // and 0.005 gives none.
    frames(std::llround(toNumber(a[0]) * 60.0));
  } else if (n == "frames") {
    world(c);
    // The fraction is dropped, so 2.9 plays two frames.
    frames(static_cast<long long>(toNumber(a[0])));
  } else if (n == "stick") {
    World& w = world(c);
    engine::StickControl* stick = nullptr;
    for (engine::Component* comp : w.liveComponents())
      if (auto* s = dynamic_cast<engine::StickControl*>(comp); s && comp->isActiveAndEnabled()) {
        stick = s;
        break;
      }
    if (!stick) throw StepError{"there is no active stick control (joystick) in the scene"};
    engine::Vec2 input(static_cast<float>(toNumber(a[0])), static_cast<float>(toNumber(a[1])));
    // Stick, pinch and tap use different finger ids, so a stick can stay held while the script
    // taps or pinches.
    constexpr int kFinger = 7;
    // The finger goes down once and stays down over later stick commands, which then just move it.
    // The frame after the press lets the control see the touch begin before it is dragged.
    if (stickFinger_ < 0) {
      w.events().refreshCanvases();  // the panel's place on a screen that may have just changed size
      stickPress_ = stick->stickPressPoint();
      w.input().touchDown(kFinger, stickPress_);
      stickFinger_ = kFinger;
      frames(1);
    }
    // The drag point is worked out from the remembered press point, so each stick command sets a
    // new position and does not add to the last one.
    w.input().touchMove(kFinger, stick->stickDragPoint(stickPress_, input));
    frames(1);
  } else if (n == "release") {
    World& w = world(c);
    if (stickFinger_ < 0) return;
    // Lifts the finger where it is now, so that the release itself adds no movement. A release
    // with no stick held has already returned without an effect.
    for (const auto& t : w.input().touches())
      if (t.fingerId == stickFinger_) w.input().touchUp(stickFinger_, t.position);
    stickFinger_ = -1;
    frames(1);
  } else if (n == "pinch") {
    World& w = world(c);
    float delta = static_cast<float>(toNumber(a[0]));
    engine::Vec2 mid(static_cast<float>(w.screen().width) * 0.5f, static_cast<float>(w.screen().height) * 0.5f);
    float start = 200.0f;
    // The fingers start 200 apart around the middle of the screen. A delta of 100 ends at 300,
    // each finger moving 50 outwards. The floor of 1 keeps a large negative delta from making them
    // cross.
    float end = std::max(1.0f, start + delta);
    w.input().touchDown(20, mid - engine::Vec2(start * 0.5f, 0.0f));
    w.input().touchDown(21, mid + engine::Vec2(start * 0.5f, 0.0f));
    frames(1);
    w.input().touchMove(20, mid - engine::Vec2(end * 0.5f, 0.0f));
    w.input().touchMove(21, mid + engine::Vec2(end * 0.5f, 0.0f));
    frames(1);
    w.input().touchUp(20, mid - engine::Vec2(end * 0.5f, 0.0f));
    w.input().touchUp(21, mid + engine::Vec2(end * 0.5f, 0.0f));
    frames(1);
  } else if (n == "tap") {
    World& w = world(c);
    engine::Vec2 p(static_cast<float>(toNumber(a[0])), static_cast<float>(toNumber(a[1])));
    w.input().touchDown(30, p);
    // Touch down and touch up fall in separate frames, so the game sees a press and then a
    // release.
    frames(1);
    w.input().touchUp(30, p);
    frames(1);
  } else if (n == "teleport") {
    World& w = world(c);
    Object* target = resolveRef(w, a[0]);
    Object* keeper = w.findWithTag("Player");
    if (!keeper) throw StepError{"there is no keeper (an active object tagged \"Player\")"};
    engine::Vec3 p = keeper->transform().position();
    engine::Vec3 t = target->transform().position();
    // Takes x and z from the target but keeps the keeper's own height.
    keeper->transform().setPosition(engine::Vec3(t.x, p.y, t.z));
  } else if (n == "press") {
    World& w = world(c);
    Object* o = resolveRef(w, a[0]);
    std::size_t dot = a[1].find('.');
    std::string type = a[1].substr(0, dot), method = a[1].substr(dot + 1);
    engine::Component* comp = componentOn(*o, type);
    // The method is looked up before the call because its declared argument kind decides how the
    // script's text is converted.
    const engine::MethodInfo* m = comp->typeInfo().methods.find(method);
    if (!m) throw StepError{type + " has no callable method '" + method + "'"};
    engine::Arg arg;
    // An argument left out counts as empty text. The Bool, Int, Float and Object cases refuse it;
    // String passes it on.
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
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text has to be used, so "12abc" is refused instead of being read as 12.
        if (text.empty() || ec != std::errc() || p != text.data() + text.size()) throw StepError{method + " takes an integer"};
        arg = v;
        break;
      }
      case engine::ArgKind::Float: {
        float v = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // std::from_chars also reads "inf" and "nan", hence the extra test for a finite value.
        if (text.empty() || ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v))
          throw StepError{method + " takes a number"};
        arg = v;
        break;
      }
      case engine::ArgKind::String: arg = text; break;
      case engine::ArgKind::Object: arg = engine::ObjectRef(resolveRef(w, text)); break;
    }
    // Comparing the count before and after shows whether the call itself logged an error. That is
    // noted on the error stream but does not count as a failed command here.
    std::size_t errorsBefore = w.log().count(engine::LogLevel::Error);
    if (!comp->call(method, arg)) throw StepError{"the call of " + a[1] + " failed"};
    if (w.log().count(engine::LogLevel::Error) > errorsBefore)
      err_ << "line " << c.line << ": " << a[1] << " logged an error\n";
  } else if (n == "click") {
    World& w = world(c);
    Object* o = resolveRef(w, a[0]);
    auto* b = o->getComponent<engine::Button>();
    if (!b) throw StepError{"'" + o->name + "' is not a button"};
    // A button that cannot be clicked gives a note and not a failure; a script that depends on the
    // click has to check its effect with expect.
    if (!b->click()) err_ << "line " << c.line << ": '" << o->name << "' is not active and interactable; nothing happened\n";
  } else if (n == "set") {
    World& w = world(c);
    // Splits at the last colon, so the reference in front of it may contain colons itself.
    std::size_t colon = a[0].rfind(':');
    Object* o = resolveRef(w, a[0].substr(0, colon));
    std::string fieldPath = a[0].substr(colon + 1);
    std::size_t dot = fieldPath.find('.');
    engine::Component* comp = componentOn(*o, fieldPath.substr(0, dot));
    // The enabled switch is set through setEnabled and not as a field, and it accepts nothing but
    // a boolean.
    if (fieldPath.substr(dot + 1) == "enabled") {
      Json v = literal(c, 1);
      if (!v.is_boolean()) throw StepError{"enabled takes true or false"};
      comp->setEnabled(v.get<bool>());
      return;
    }
    // Lets the written value name an object of the scene when the field is a reference.
    engine::SceneRefResolver refs(w);
    std::string err;
    if (!engine::setField(*comp, fieldPath.substr(dot + 1), literal(c, 1), refs, err)) throw StepError{err};
  } else if (n == "activate" || n == "deactivate") {
    World& w = world(c);
    resolveRef(w, a[0])->setActive(n == "activate");
  } else if (n == "pause" || n == "resume") {
    world(c).setPaused(n == "pause");
  } else if (n == "quit") {
    world(c);
    session_.quit();
  } else if (n == "restart") {
    std::string problems;
    // The held touch belonged to the world being replaced, so it is forgotten and the next stick
    // command presses anew. No running game is needed here, which makes restart usable after quit.
    stickFinger_ = -1;
    if (!session_.restart(problems)) throw StepError{"the scene did not load again:\n" + problems};
  } else if (n == "clock") {
    // Clamped before rounding: llround of a value beyond 64 bits is unspecified (in practice the most
    // negative number, which would send "+1e30" into the past). The clock saturates at its ends.
    double seconds = std::clamp(toNumber(a[0]) * 3600.0, -9.0e18, 9.0e18);
    // The argument is in hours, so "+1.5" moves the clock by 5400 seconds. No frames are played
    // for it.
    session_.services().clock.advance(std::chrono::seconds(std::llround(seconds)));
  } else if (n == "screen") {
    World& w = world(c);
    w.screen().width = std::max(1, static_cast<int>(toNumber(a[0])));
    w.screen().height = std::max(1, static_cast<int>(toNumber(a[1])));
    // Lays the canvases out for the new size at once, so the next command does not work with the
    // old positions.
    w.events().refreshCanvases();
  } else if (n == "dump") {
    auto& svc = session_.services();
    const std::string& what = a[0];
    Json d;
    d["dump"] = what;
    if (what == "prefs") {
      Json v = Json::object();
      for (const auto& [k, val] : svc.prefs.values()) v[k] = prefValue(val);
      d["values"] = v;
    } else if (what == "log") {
      Json lines = Json::array();
      for (const auto& l : svc.log.lines())
        lines.push_back(Json{{"level", std::string(engine::toString(l.level))}, {"text", l.text}});
      d["lines"] = lines;
    } else if (what == "analytics") {
      Json ev = Json::array();
      for (const auto& e : svc.analytics->events()) {
        Json j{{"time", e.time}, {"event", e.event}, {"strings", e.strings}};
        if (e.status) j["status"] = std::string(engine::toString(*e.status));
        ev.push_back(j);
      }
      d["events"] = ev;
      d["file"] = svc.analytics->file().string();
      // What the data folder's file holds, read back once everything queued is written.
      svc.analytics->flush();
      Json lines = Json::array();
      std::ifstream in(svc.analytics->file());
      for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line, nullptr, false);
        // A line that is not valid JSON is kept as text, so a damaged line shows up in the dump
        // instead of being dropped.
        lines.push_back(j.is_discarded() ? Json(line) : j);
      }
      d["fileLines"] = lines;
    } else if (what == "notifications") {
      Json list = Json::array();
      for (const auto& x : svc.notifications->scheduled())
        list.push_back(Json{{"id", x.id}, {"title", x.title}, {"message", x.message}, {"firstDelayMs", x.firstDelayMs},
                            {"repeatMs", x.repeatMs}, {"channel", x.channel}, {"colour", x.colour}});
      d["scheduled"] = list;
    } else if (what == "vibration") {
      Json list = Json::array();
      for (const auto& v : svc.vibration.calls())
        list.push_back(Json{{"kind", v.kind}, {"ms", v.ms}, {"pattern", v.pattern}, {"repeat", v.repeat}});
      d["calls"] = list;
    } else if (what == "audio") {
      Json list = Json::array();
      for (const auto& e : svc.audio.events())
        list.push_back(Json{{"kind", e.kind}, {"source", e.event.sourceId}, {"clip", e.event.clip},
                            {"volume", engine::dumpFloat(e.event.volume)}, {"oneShot", e.event.oneShot},
                            {"loop", e.event.loop}, {"time", e.event.time}});
      d["events"] = list;
    } else {
      // A word that names none of the dumps above is taken as an object reference, with an
      // optional component type after it.
      World* w = session_.world();
      if (!w) throw StepError{"there is no game running"};
      d = objectDump(*resolveRef(*w, what), a.size() > 1 ? a[1] : "");
      // objectDump replaced the whole document, including the entry set at the start, so the kind
      // is written again.
      d["dump"] = "object";
    }
    stamp(std::move(d));
  } else if (n == "expect") {
    auto& svc = session_.services();
    const std::string& lhs = a[0];
    // The operator and the value are the last two arguments in both forms. In "log.count Error ==
    // 0" there are four arguments and a[1] is what to count; in "REF.active == true" there are
    // three.
    const std::string& op = a[a.size() - 2];
    Json expected = literal(c, a.size() - 1);
    Json actual;
    if (a.size() == 4) {
      if (lhs == "log.count") actual = svc.log.count(a[1]);
      else if (lhs == "analytics.count") {
        // Progression events that carry the name among their strings (session events carry two).
        std::size_t count = 0;
        for (const auto& e : svc.analytics->events())
          if (e.event == "progression" && std::find(e.strings.begin(), e.strings.end(), a[1]) != e.strings.end()) ++count;
        actual = count;
      }
      else if (lhs == "audio.count") {
        std::size_t count = 0;
        for (const auto& e : svc.audio.events())
          if (e.kind == "play" && e.event.clip == a[1]) ++count;
        actual = count;
      } else if (lhs == "vibration.count") {
        // "pulse", "pattern", "default", "cancel", or "pulse MS" for pulses of that length.
        std::vector<std::string> words;
        // "pulse 30" splits into the kind and a length, and both must match. "pulse" alone counts
        // pulses of every length.
        splitWords(a[1], words);
        std::size_t count = 0;
        for (const auto& v : svc.vibration.calls()) {
          if (words.empty() || v.kind != words[0]) continue;
          if (words.size() > 1 && std::to_string(v.ms) != words[1]) continue;
          ++count;
        }
        actual = count;
      } else {
        // With four arguments, a first word that is none of the above counts components of the
        // named type. Those on inactive objects or on objects queued for destruction are left out.
        World& w = world(c);
        std::size_t count = 0;
        for (engine::Component* comp : w.liveComponents())
          if (comp->typeName() == a[1] && comp->gameObject().activeInHierarchy() && !comp->gameObject().isDestroyQueued()) ++count;
        actual = count;
      }
    } else if (lhs.rfind("prefs.", 0) == 0) {
      auto it = svc.prefs.values().find(lhs.substr(6));
      // A preference that is not set reads as null, so a script can test for its absence by
      // comparing with null.
      actual = it == svc.prefs.values().end() ? Json(nullptr) : prefValue(it->second);
    } else if (std::size_t colon = lhs.rfind(':'); colon != std::string::npos) {
      World* w = session_.world();
      if (!w) throw StepError{"there is no game running"};
      Object* o = resolveRef(*w, lhs.substr(0, colon));
      std::string fieldPath = lhs.substr(colon + 1);
      std::size_t dot = fieldPath.find('.');
      if (dot == std::string::npos) throw StepError{"'" + lhs + "' needs REF:Component.field"};
      engine::Component* comp = componentOn(*o, fieldPath.substr(0, dot));
      std::string rest = fieldPath.substr(dot + 1);
      // For "Gate.costs[1].amount" the field is "costs", and "[1].amount" is left for descend to
      // follow inside the dumped value.
      std::size_t end = rest.find_first_of(".[");
      std::string field = rest.substr(0, end);
      bool found = false;
      Json v = engine::dumpField(*comp, field, found);
      // Replaces whatever dumpField returned, so enabled means the component's switch here just as
      // it does in set.
      if (field == "enabled") {
        v = comp->enabled();
        found = true;
      }
      if (!found) throw StepError{comp->typeName().data() + std::string(" has no field '") + field + "'"};
      actual = descend(v, end == std::string::npos ? "" : rest.substr(end), lhs);
    } else {
      World* w = session_.world();
      if (!w) throw StepError{"there is no game running"};
      // These are matched at the end of the text, so dots inside the reference in front of them
      // cause no confusion.
      static const std::vector<std::string> props{".activeInHierarchy", ".active", ".exists", ".childCount",
                                                  ".position.x", ".position.y", ".position.z",
                                                  ".rotation.x", ".rotation.y", ".rotation.z"};
      std::string prop;
      for (const auto& p : props)
        if (endsWith(lhs, p)) {
          prop = p;
          break;
        }
      if (prop.empty()) throw StepError{"cannot read '" + lhs + "'"};
      std::string ref = lhs.substr(0, lhs.size() - prop.size());
      if (prop == ".exists") {
        // Here a reference that cannot be resolved is the answer false and not a failed command,
        // which lets a script check that an object is gone.
        try {
          actual = resolveRef(*w, ref) != nullptr;
        } catch (const StepError&) {
          actual = false;
        }
      } else {
        Object* o = resolveRef(*w, ref);
        if (prop == ".active") actual = o->activeSelf();
        else if (prop == ".activeInHierarchy") actual = o->activeInHierarchy();
        else if (prop == ".childCount") actual = o->childCount();
        else {
          engine::Vec3 v = prop.rfind(".position", 0) == 0 ? o->transform().position() : o->transform().eulerAngles();
          // The last letter gives the axis: 'x' becomes 0, 'y' 1 and 'z' 2.
          actual = engine::dumpFloat(v[prop.back() - 'x']);
        }
      }
    }
    // A false comparison is reported with both values and counted, and the script then goes on.
    if (!compare(actual, op, expected))
      fail(c, "expected " + lhs + " " + op + " " + expected.dump() + ", actual " + actual.dump());
  }
}

}  // namespace zooapp
