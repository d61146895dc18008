// Tests of scene files: every problem is reported with its JSON path and a scene with problems never
// starts; a good scene builds transforms, flags, tags, templates, assets and references, and wakes
// its components only once the whole scene is built.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"
#include "tests/support/temp_dir.hpp"

namespace scenetest {
// The values 0, 1 and 2 are written out again in the EnumNames entries that follow, so a mood
// added or moved here needs the same change there.
enum class Mood { Calm, Restless, Angry };
}  // namespace scenetest

// A specialization has to sit in a namespace that encloses engine, so scenetest is closed before
// it and reopened after it. It also has to come before Probe::fields, which visits a Mood and so
// needs these names.
template <>
struct engine::EnumNames<scenetest::Mood> {
  // The text of each entry is what a scene writes, as in "mood": "Angry", and the number is the
  // enum value it becomes. The list order shows in the problem text too: a bad name gives "is not
  // one of Calm, Restless, Angry", which kFieldProblems expects word for word.
  static constexpr std::array<engine::EnumEntry, 3> entries{{{"Calm", 0}, {"Restless", 1}, {"Angry", 2}}};
};

namespace scenetest {
namespace {

namespace fs = std::filesystem;
using engine::Json;
using engine::Object;
using engine::Vec3;
using engine::Vec4;

// Hooks of every Probe as "<object>:<hook>", in the order they ran.
std::vector<std::string> gHooks;

// A plain struct, not a component, that the loader can read because it has a fields method. In a
// list each element is a JSON object, and its problems carry the element's index, such as
// slots/1/count for the second one.
struct Slot {
  int count = 0;
  engine::ObjectRef where;
  void fields(engine::FieldVisitor& v) {
    v("count", count);
    v("where", where);
  }
};

// A component with a field of every kind; its hooks go to gHooks, and awake notes what it saw.
class Probe : public engine::Component {
  // Probe is a class with no "public:" of its own after this line, yet the tests read its fields
  // directly, so they count on the macro to leave the access public.
  ENGINE_COMPONENT(Probe)
  bool flag = false;
  int count = 0;
  // Wider than count on purpose: the scene gives it 2^40, which an int cannot hold, while count is
  // the field that tests the 32-bit limits.
  std::int64_t big = 0;
  float speed = 0.0f;
  std::string label;
  engine::Vec2 v2{0.0f};
  Vec3 v3{0.0f};
  Vec4 tint{0.0f};
  // A scene writes this as three Euler angles in degrees, not as four quaternion parts, so a list
  // of two numbers is a problem that speaks of Euler angles. Without a value it stays at no
  // rotation.
  engine::Quat turn = engine::identityQuat();
  Mood mood = Mood::Calm;
  engine::ObjectRef target;
  engine::Ref<Probe> peer;
  engine::Ref<engine::MeshRenderer> renderer;
  engine::AssetRef<engine::Material> material;
  engine::AssetRef<engine::AudioClip> clip;
  std::vector<engine::ObjectRef> stops;
  std::vector<Slot> slots;

  // This and peerLabelAtAwake are left out of fields(), so a scene cannot set them: a key
  // "objectsAtAwake" would be an unknown field. Only awake writes them.
  std::size_t objectsAtAwake = 0;
  std::string peerLabelAtAwake;

  // The names given to the visitor are the JSON keys, and a key that is not visited is reported as
  // unknown. A new field therefore has to be added here before a scene can set it, and renaming a
  // string breaks the scenes that use it.
  void fields(engine::FieldVisitor& v) override {
    v("flag", flag);
    v("count", count);
    v("big", big);
    v("speed", speed);
    v("label", label);
    v("v2", v2);
    v("v3", v3);
    v("tint", tint);
    v("turn", turn);
    v("mood", mood);
    v("target", target);
    v("peer", peer);
    v("renderer", renderer);
    v("material", material);
    v("clip", clip);
    v("stops", stops);
    v("slots", slots);
  }
  void awake() override {
    // Waking leaves evidence of how much was built. Had the loader woken components while still
    // adding objects, the count would be below the final number and the label of a peer later in
    // the file would still be empty. The test on peer is needed because most probes in the small
    // scenes have none.
    note("awake");
    world().forEachObject([&](Object&) { ++objectsAtAwake; });
    if (peer) peerLabelAtAwake = peer->label;
  }
  void onEnable() override { note("onEnable"); }
  void onDisable() override { note("onDisable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void onDestroy() override { note("onDestroy"); }

 private:
  // Only the object's name is noted, not its path or component. Two objects of one name, such as a
  // template's Lid and its clone's, give the same entries, so tests tell them apart by how many
  // entries there are.
  void note(const char* hook) { gHooks.push_back(gameObject().name + ":" + hook); }
};

// The LoadedScene tests spell out this file's names, values, object order and hooks, so an edit to
// the scene usually needs a matching edit in their expectations.
fs::path sceneFile() { return fs::path(ZOO_SOURCE_DIR) / "tests" / "engine" / "scenes" / "engine_scene.json"; }

// Reads the scene without the loader, so that a test can count what the file holds and compare
// that with what the loader says it built.
Json readJson(const fs::path& p) {
  std::ifstream in(p);
  return Json::parse(in);
}

using zootest::TempDir;

// Gives each test its own registry and headless services. The hook list is the one piece of state
// shared by all tests, which is why the constructor empties it.
class SceneTest : public ::testing::Test {
 protected:
  SceneTest() {
    // The scenes mix Probe with engine types such as AudioSource, MeshRenderer and Button. A type
    // that is not registered is reported as an unknown component type, so both registrations have
    // to come before any load.
    engine::registerEngineComponents(registry);
    registry.add<Probe>();
    gHooks.clear();
  }
  // Called by the initializer of svc while the fixture is still being constructed, so it is static
  // and touches no member.
  static engine::HeadlessOptions quiet() {
    engine::HeadlessOptions o;
    o.logToFile = false;
    return o;
  }
  engine::SceneLoad load(const Json& doc) { return engine::loadScene(doc, svc.platform(), 3, registry); }
  engine::SceneLoad loadFile(const fs::path& file) { return engine::loadSceneFile(file, svc.platform(), 3, registry); }

  engine::ComponentRegistry registry;
  engine::HeadlessServices svc{quiet()};
};

// ---- problems ---------------------------------------------------------------------------------

// The healthy object would wake up, enable a probe and play a clip if anything ran.
Json withHealthyObject(Json doc) {
  // The case's own assets and objects are kept and only added to. A case that has no "objects",
  // such as the misspelt "objcts" one, gets an empty list here, so that the healthy object still
  // has a place to go.
  if (!doc.contains("assets")) doc["assets"] = Json::object();
  if (doc["assets"].is_object()) doc["assets"]["clips"]["Chime"] = Json{{"length", 1}};
  if (!doc.contains("objects")) doc["objects"] = Json::array();
  // Appended at the end so that the indexes in the expected paths hold: object A of a case stays
  // /objects/0. Some cases also rely on this object, for example "Healthy:AudioSource" as a
  // reference of the wrong type and "Chime" as an asset of the wrong kind.
  doc["objects"].push_back(Json::parse(R"({ "name": "Healthy", "components": [
      { "type": "Probe", "label": "ok" }, { "type": "AudioSource", "clip": "Chime", "playOnAwake": true } ] })"));
  return doc;
}

// A case must hold exactly one fault, because the test demands exactly one problem. A second slip
// in its JSON would fail the case even if the intended problem was found.
struct ProblemCase {
  const char* what;
  Json scene;           // a healthy object is appended to its objects
  std::string path;     // JSON pointer of the one problem
  const char* message;  // a piece of its message
};

// Values given to the fields of a Probe on object A, the first object of the scene.
struct FieldCase {
  const char* what;
  // Pasted as text behind the component's type, so it has to be a valid list of members without
  // outer braces: "flag": 1 becomes {"type": "Probe", "flag": 1}.
  const char* fields;  // JSON members of the component
  // Joined to /objects/0/components/0/, so "stops/1" is expected as
  // /objects/0/components/0/stops/1.
  const char* path;    // below the component
  const char* message;
};

// The number cases sit just past a limit: 2147483648 and -2147483649 are one beyond each end of a
// 32-bit int. 1e39 is too large for a float, whose maximum is about 3.4e38, but fits a double, so
// it parses as JSON and only the field's own range check can catch it. The misspelt "cuont" is
// intended.
const FieldCase kFieldProblems[] = {
    {"unknown field", R"("nope": 1)", "nope", "unknown field 'nope'"},
    {"bool given a number", R"("flag": 1)", "flag", "expected a boolean"},
    {"int given a fraction", R"("count": 1.5)", "count", "expected an integer"},
    {"int above 32 bits", R"("count": 2147483648)", "count", "32-bit range"},
    {"int below 32 bits", R"("count": -2147483649)", "count", "32-bit range"},
    {"float given text", R"("speed": "fast")", "speed", "expected a number"},
    {"float out of range", R"("speed": 1e39)", "speed", "out of float range"},
    {"string given a number", R"("label": 5)", "label", "expected a string"},
    {"vector too short", R"("v3": [1, 2])", "v3", "array of 3 numbers"},
    {"vector too long", R"("v2": [1, 2, 3])", "v2", "array of 2 numbers"},
    {"vector of text", R"("v2": [1, "2"])", "v2", "array of 2 numbers"},
    {"vector out of float range", R"("v3": [1e39, 0, 0])", "v3", "out of float range"},
    {"Euler angles of two numbers", R"("turn": [0, 90])", "turn", "Euler angles"},
    {"enum name not in the list", R"("mood": "Sleepy")", "mood", "'Sleepy' is not one of Calm, Restless, Angry"},
    {"colour of five digits", R"("tint": "#12345")", "tint", "expected a colour"},
    {"colour with a non-hex digit", R"("tint": "#gg0000")", "tint", "expected a colour"},
    {"colour of three numbers", R"("tint": [1, 1, 1])", "tint", "array of 4 numbers"},
    {"enabled given text", R"("enabled": "no")", "enabled", "expected a boolean"},
    {"object reference to no name", R"("target": "Nowhere")", "target", "no object named 'Nowhere'"},
    {"object reference to no path", R"("target": "A/Nope")", "target", "no object at path 'A/Nope'"},
    {"reference of the wrong JSON type", R"("target": 3)", "target", "expected a reference"},
    {"relative path outside a template", R"("target": "./B")", "target", "not inside a template"},
    {"reference to a template that does not exist", R"("target": "template:Nope")", "target", "no template 'Nope'"},
    {"component reference to an object without it", R"("renderer": "A")", "renderer", "has no MeshRenderer"},
    {"component reference of another type", R"("peer": "Healthy:AudioSource")", "peer", "is not a Probe"},
    {"component reference to no object", R"("peer": "Nowhere:Probe")", "peer", "no object named 'Nowhere'"},
    {"asset that does not exist", R"("material": "Nope")", "material", "no material named 'Nope'"},
    {"asset of another kind", R"("material": "Chime")", "material", "no material named 'Chime'"},
    {"list element that does not resolve", R"("stops": ["A", "Nowhere"])", "stops/1", "no object named 'Nowhere'"},
    {"struct field of the wrong type", R"("slots": [{"count": 1}, {"count": "x"}])", "slots/1/count",
     "expected an integer"},
    {"unknown struct field", R"("slots": [{"cuont": 1}])", "slots/0/cuont", "unknown field 'cuont'"},
};

// Problems outside the plain fields: names, references, templates, object keys and assets. Layer
// 4294967296 is 2^32, which would become a valid 0 if cut to 32 bits, so it shows that the range
// is checked before narrowing. For duplicate names the expected path is that of the later one,
// such as /objects/0/children/2/name for the second Kid.
const ProblemCase kSceneProblems[] = {
    {"unknown component", Json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})"),
     "/objects/0/components/0/type", "unknown component type 'Nope'"},
    {"component without a type", Json::parse(R"({"objects": [{"name": "A", "components": [{"label": "x"}]}]})"),
     "/objects/0/components/0/type", "needs a \"type\""},
    {"ambiguous bare name", Json::parse(R"({"objects": [
         {"name": "A", "children": [{"name": "Door"}], "components": [{"type": "Probe", "target": "Door"}]},
         {"name": "B", "children": [{"name": "Door"}]}]})"),
     "/objects/0/components/0/target", "used by 2 objects"},
    {"button binding to no object", Json::parse(R"({"objects": [{"name": "A", "components": [
         {"type": "Button", "onClick": [{"target": "Nowhere", "method": "Play"}]}]}]})"),
     "/objects/0/components/0/onClick/0/target", "no object named 'Nowhere'"},
    {"template referring to a scene object",
     Json::parse(R"({"templates": [{"name": "T", "components": [{"type": "Probe", "target": "Healthy"}]}]})"),
     "/templates/0/components/0/target", "a template may only refer to its own objects"},
    {"template referring to a root path",
     Json::parse(R"({"templates": [{"name": "T", "components": [{"type": "Probe", "target": "/Healthy"}]}]})"),
     "/templates/0/components/0/target", "a template may only refer to its own objects"},
    {"template relative path to nothing",
     Json::parse(R"({"templates": [{"name": "T", "components": [{"type": "Probe", "target": "./Lid"}]}]})"),
     "/templates/0/components/0/target", "no object 'Lid' inside template 'T'"},
    {"duplicate root names", Json::parse(R"({"objects": [{"name": "Twin"}, {"name": "Twin"}]})"), "/objects/1/name",
     "two root objects are named 'Twin'"},
    {"duplicate sibling names",
     Json::parse(R"({"objects": [{"name": "A", "children": [{"name": "Kid"}, {"name": "Other"}, {"name": "Kid"}]}]})"),
     "/objects/0/children/2/name", "two children of 'A' are named 'Kid'"},
    {"duplicate names in a template",
     Json::parse(R"({"templates": [{"name": "T", "children": [{"name": "Kid"}, {"name": "Kid"}]}]})"),
     "/templates/0/children/1/name", "two children of 'T' are named 'Kid'"},
    {"duplicate template names", Json::parse(R"({"templates": [{"name": "T"}, {"name": "T"}]})"), "/templates/1/name",
     "a template named 'T' exists already"},
    {"object without a name", Json::parse(R"({"objects": [{"tag": "X"}]})"), "/objects/0/name", "non-empty \"name\""},
    {"object name with a slash", Json::parse(R"({"objects": [{"name": "A/B"}]})"), "/objects/0/name",
     "may not contain"},
    {"unknown object key", Json::parse(R"({"objects": [{"name": "A", "colour": [1, 0, 0]}]})"), "/objects/0/colour",
     "unknown object key 'colour'"},
    {"position of two numbers", Json::parse(R"({"objects": [{"name": "A", "position": [1, 2]}]})"),
     "/objects/0/position", "array of 3 numbers"},
    {"position out of float range", Json::parse(R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})"),
     "/objects/0/position", "out of float range"},
    {"rotation given text", Json::parse(R"({"objects": [{"name": "A", "rotation": "up"}]})"), "/objects/0/rotation",
     "array of 3 numbers"},
    {"active given text", Json::parse(R"({"objects": [{"name": "A", "active": "yes"}]})"), "/objects/0/active",
     "expected a boolean"},
    {"tag given a number", Json::parse(R"({"objects": [{"name": "A", "tag": 4}]})"), "/objects/0/tag",
     "expected a string"},
    {"layer above 31", Json::parse(R"({"objects": [{"name": "A", "layer": 32}]})"), "/objects/0/layer", "0..31"},
    {"layer beyond 32 bits", Json::parse(R"({"objects": [{"name": "A", "layer": 4294967296}]})"), "/objects/0/layer",
     "0..31"},
    {"children that are not a list", Json::parse(R"({"objects": [{"name": "A", "children": {"name": "B"}}]})"),
     "/objects/0/children", "expected an array"},
    {"unknown asset kind", Json::parse(R"({"assets": {"textures": {}}})"), "/assets/textures",
     "unknown asset kind 'textures'"},
    {"unknown material key", Json::parse(R"({"assets": {"materials": {"M": {"shiny": true}}}})"),
     "/assets/materials/M/shiny", "unknown material key 'shiny'"},
    {"material colour of the wrong type", Json::parse(R"({"assets": {"materials": {"M": {"color": "red"}}}})"),
     "/assets/materials/M/color", "expected a colour"},
    {"negative clip length", Json::parse(R"({"assets": {"clips": {"C": {"length": -1}}}})"), "/assets/clips/C/length",
     "0 or more"},
    {"clip length out of float range", Json::parse(R"({"assets": {"clips": {"C": {"length": 1e39}}}})"),
     "/assets/clips/C/length", "out of float range"},
    {"unknown scene key", Json::parse(R"({"objcts": []})"), "/objcts", "unknown scene key 'objcts'"},
    {"scene name given a number", Json::parse(R"({"name": 3})"), "/name", "expected a string"},
};

std::vector<ProblemCase> allProblems() {
  std::vector<ProblemCase> out;
  for (const FieldCase& f : kFieldProblems) {
    // The closing text ends, in order, the component, the component list, object A, the object
    // list and the document. Only the fields in the middle differ between cases.
    Json doc = Json::parse(std::string(R"({"objects": [{"name": "A", "components": [{"type": "Probe", )") + f.fields +
                           "}]}]}");
    out.push_back({f.what, doc, std::string("/objects/0/components/0/") + f.path, f.message});
  }
  out.insert(out.end(), std::begin(kSceneProblems), std::end(kSceneProblems));
  return out;
}

TEST_F(SceneTest, EveryProblemIsReportedWithItsPathAndNothingRuns) {
  for (const ProblemCase& c : allProblems()) {
    SCOPED_TRACE(c.what);
    // The hook list and the audio events outlive a single load, so both are emptied for each case.
    // Otherwise one case that ran something would make all later ones fail too.
    gHooks.clear();
    svc.audio.clear();
    engine::SceneLoad r = load(withHealthyObject(c.scene));
    EXPECT_FALSE(r.ok());
    // The message is only evaluated when the expectation fails, and then the list has at least one
    // entry, so front() is not called on an empty vector.
    EXPECT_TRUE(gHooks.empty()) << gHooks.front();
    EXPECT_TRUE(svc.audio.events().empty());
    EXPECT_EQ(r.problems.size(), 1u) << engine::formatProblems(r.problems);
    // EXPECT lets the loop go on after a failure, so this keeps a case that reported nothing from
    // indexing an empty list while the remaining cases are still tried.
    if (r.problems.empty()) continue;
    EXPECT_EQ(r.problems[0].path, c.path);
    EXPECT_NE(r.problems[0].message.find(c.message), std::string::npos) << r.problems[0].message;
    // checkScene finds the same problem.
    engine::SceneLoad checked = engine::checkScene(withHealthyObject(c.scene), svc.platform(), registry);
    EXPECT_EQ(checked.problems.size(), 1u);
    if (!checked.problems.empty()) {
      EXPECT_EQ(checked.problems[0].path, c.path);
    }
  }
}

// A chain of objects, each the only child of the one before.
Json chain(int depth) {
  // Built from the innermost object outwards, each turn wrapping the node in a new parent:
  // chain(3) starts with one Link and wraps it twice. The loop needs no recursion at any depth,
  // and moving the node avoids copying the growing tree each time. All share one name, which is
  // allowed because none has a sibling.
  Json node = Json{{"name", "Link"}};
  for (int i = 1; i < depth; ++i) node = Json{{"name", "Link"}, {"children", Json::array({std::move(node)})}};
  return Json{{"objects", Json::array({std::move(node)})}};
}

TEST_F(SceneTest, EndlessNestingIsAProblemNotACrash) {
  // Deep enough that a loader recursing once per level without a limit could exhaust the stack.
  // One problem is expected for the whole chain, not one for each level past the limit.
  engine::SceneLoad deep = load(chain(50000));
  EXPECT_FALSE(deep.ok());
  ASSERT_EQ(deep.problems.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this asks whether the path
  // begins with the prefix. The exact depth is left open, so the limit can change without touching
  // the test.
  EXPECT_EQ(deep.problems[0].path.rfind("/objects/0/children/0/", 0), 0u);
  EXPECT_NE(deep.problems[0].message.find("levels deep"), std::string::npos);
  // Hierarchies of a real scene's depth load.
  EXPECT_TRUE(load(chain(40)).ok());
}

TEST_F(SceneTest, AllProblemsOfADocumentAreReportedAtOnce) {
  // Four faults of different kinds sit in the first object and the fifth is the name shared with
  // the second. All five are expected together, so a wrong value must not stop the loader from
  // checking the references, the next component or the next object.
  engine::SceneLoad r = load(withHealthyObject(Json::parse(R"({"objects": [
      {"name": "A", "active": 1,
       "components": [{"type": "Probe", "count": "x", "target": "Nowhere"}, {"type": "Nope"}]},
      {"name": "A"}]})")));
  EXPECT_FALSE(r.ok());
  std::vector<std::string> paths;
  for (const auto& p : r.problems) paths.push_back(p.path);
  // Sorted so that the test does not depend on the order in which the loader finds problems. The
  // expected list has to be written in sorted order as well.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/objects/0/active", "/objects/0/components/0/count",
                                             "/objects/0/components/0/target", "/objects/0/components/1/type",
                                             "/objects/1/name"}));
  // formatProblems writes one line per problem, each led by its path.
  std::string text = engine::formatProblems(r.problems);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(r.problems.size()));
  for (const auto& p : paths) EXPECT_NE(text.find(p + ": "), std::string::npos) << p;
  EXPECT_TRUE(gHooks.empty());
}

// Problems found in the text itself: not JSON (with the place of the error), keys given twice (the
// parsed document would silently keep only one of them), values no document can hold (a number beyond
// the double range, nesting without end: each a problem at its place, never an exception), a file that
// cannot be read.
TEST_F(SceneTest, FileProblemsAreReportedAndNothingRuns) {
  TempDir dir;
  // Builds the path at which the nesting limit is reported: one step for the key and one "/0" for
  // each further level, kMaxSceneTextDepth - 1 of them. With a limit of 4 it would be
  // /_note/0/0/0.
  std::string deepest = "/_note";
  for (std::size_t i = 1; i < engine::kMaxSceneTextDepth; ++i) deepest += "/0";
  // These cases are raw text, not Json values as in ProblemCase, because a repeated key or a
  // number like 1e400 does not survive being turned into a document.
  struct Case {
    const char* what;
    std::string text;
    std::string path;
    std::string message;
  } cases[] = {
      // The '}' where a key belongs is the 18th character of line 3.
      {"not JSON", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}\n", "", "line 3, column 18"},
      {"empty file", "", "", "not valid JSON"},
      {"not an object", "[1, 2]", "", "a scene file is a JSON object"},
      {"two materials of one name",
       R"({"assets": {"materials": {"Stone": {"color": "#ffffff"}, "Stone": {"color": "#000000"}}}, "objects": []})",
       "/assets/materials/Stone", "'Stone' is given twice"},
      {"two clips of one name", R"({"assets": {"clips": {"C": {"length": 1}, "C": {"length": 2}}}, "objects": []})",
       "/assets/clips/C", "'C' is given twice"},
      {"a field given twice",
       R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Probe", "count": 1, "count": 2}]}]})",
       "/objects/1/components/0/count", "'count' is given twice"},
      {"a position beyond the double range", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
       "/objects/0/position/0", "the number is out of range"},
      {"a field value beyond the double range",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": -1e999}]}]})",
       "/objects/0/components/0/speed", "the number is out of range"},
      {"arrays nested without end", R"({"objects": [], "_note": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       deepest, "levels deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gHooks.clear();
    engine::SceneLoad r = loadFile(dir.write("scene.json", c.text));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(gHooks.empty());
    // The number of problems is left open here and only the first is compared, unlike in the cases
    // of single faults above.
    EXPECT_FALSE(r.problems.empty());
    if (r.problems.empty()) continue;
    EXPECT_EQ(r.problems[0].path, c.path);
    EXPECT_NE(r.problems[0].message.find(c.message), std::string::npos) << r.problems[0].message;
  }
  // A file that is not there is reported like any other problem. Its path is empty, which as a
  // JSON pointer means the whole document, since there is no place inside it to name.
  engine::SceneLoad missing = loadFile(dir.path / "missing.json");
  ASSERT_EQ(missing.problems.size(), 1u);
  EXPECT_EQ(missing.problems[0].path, "");
  EXPECT_NE(missing.problems[0].message.find("cannot read"), std::string::npos);
}

// Many problems of one kind are reported a bounded number of times and then counted, so that a damaged
// or hostile file cannot flood the terminal; problems of other kinds are all still there.
TEST_F(SceneTest, ProblemsOfOneKindAreCappedAndCounted) {
  TempDir dir;
  // 20 000 keys given twice, each one level deeper than the last.
  constexpr int kDuplicates = 20000;
  // Each turn opens an object that already has an "a" and starts a second one, and the closing
  // braces follow at the end. With two turns the text is {"a": 1, "a": {"a": 1, "a": 1}}, so each
  // level holds one repeated key.
  std::string nested;
  for (int i = 0; i < kDuplicates; ++i) nested += R"({"a": 1, "a": )";
  nested += "1" + std::string(kDuplicates, '}');
  std::string flat = R"({"objects": [{"name": "A", "components": [{"type": "Probe")";
  // The 5000 unknown fields come before the one bad count, so the loader has to go on looking for
  // other kinds of problem after the cap for unknown fields is reached.
  for (int i = 0; i < 5000; ++i) flat += ", \"unknown" + std::to_string(i) + "\": 1";
  flat += R"(, "count": "x"}]}]})";

  engine::SceneLoad deep = loadFile(dir.write("deep.json", R"({"objects": [], "_x": )" + nested + "}"));
  EXPECT_FALSE(deep.ok());
  engine::SceneLoad wide = loadFile(dir.write("wide.json", flat));
  EXPECT_FALSE(wide.ok());
  for (const engine::SceneLoad* r : {&deep, &wide}) {
    const std::string text = engine::formatProblems(r->problems);
    const auto lines = std::count(text.begin(), text.end(), '\n');
    // The few lines above the cap leave room for the line that counts the rest and for problems of
    // other kinds.
    EXPECT_LE(lines, static_cast<long>(engine::kProblemsShownPerKind) + 4) << text.substr(0, 2000);
    // Limiting the lines is not enough, because a path can be long as well. Written in full, a
    // path through 20000 levels of "/a" takes about 40000 bytes, so two such lines would already
    // pass this limit.
    EXPECT_LT(text.size(), 64u * 1024u);
    EXPECT_NE(text.find("more problems like"), std::string::npos) << text.substr(0, 2000);
  }
  // The one problem of another kind is kept among the many unknown fields.
  EXPECT_NE(engine::formatProblems(wide.problems).find("/objects/0/components/0/count: expected an integer"),
            std::string::npos);
}

// A large flat scene loads whole (its time is measured by the scene benchmarks).
TEST_F(SceneTest, ALargeFlatSceneLoadsEveryObject) {
  TempDir dir;
  std::string text = R"({"objects": [)";
  constexpr int kObjects = 20000;
  // The comma is put before each object but the first, giving {"name":"O0"},{"name":"O1"} and so
  // on. The numbers keep the root names distinct, since two equal ones would be a problem.
  for (int i = 0; i < kObjects; ++i) text += (i ? ",{\"name\":\"O" : "{\"name\":\"O") + std::to_string(i) + "\"}";
  text += "]}";
  engine::SceneLoad r = loadFile(dir.write("flat.json", text));
  ASSERT_TRUE(r.ok()) << engine::formatProblems(r.problems);
  EXPECT_EQ(r.summary.objects, static_cast<std::size_t>(kObjects));
  // Looks up the last object written, so a load that stopped early would show here as well as in
  // the count.
  EXPECT_NE(r.world->findByPath("O19999"), nullptr);
}

// ---- a scene that loads ---------------------------------------------------------------------------

class LoadedScene : public SceneTest {
 protected:
  // Loading is done here and not in a constructor because ASSERT needs a function returning void,
  // and a fatal failure in SetUp keeps the test body from running without a world. The base
  // constructor has emptied gHooks by then, so each test starts with exactly the hooks of this
  // load in it.
  void SetUp() override {
    engine::SceneLoad r = loadFile(sceneFile());
    ASSERT_TRUE(r.ok()) << engine::formatProblems(r.problems);
    summary = r.summary;
    world = std::move(r.world);
  }
  Object* at(const char* path) const {
    // A function that returns a value cannot use ASSERT, so an unknown path is recorded as a
    // failure with its name and null is returned. Callers use the result at once, so the path has
    // to exist in the scene.
    Object* o = world->findByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  Probe* probe(const char* path) const { return at(path)->getComponent<Probe>(); }
  // Picks one object's hooks and keeps their order. The colon belongs to the match, so "Pen" does
  // not also pick up an object called "Penny". It takes the bare name, so Shed/Door is asked for
  // as "Door".
  std::vector<std::string> hooksOf(const std::string& object) const {
    std::vector<std::string> out;
    for (const auto& h : gHooks)
      if (h.rfind(object + ":", 0) == 0) out.push_back(h);
    return out;
  }

  engine::SceneSummary summary;
  // Declared in the derived fixture, so it is destroyed before the services in SceneTest that the
  // world was loaded with.
  std::unique_ptr<engine::World> world;
};

// Positions and directions pass through rotations, which round, so they are compared with a small
// tolerance instead of exactly.
void expectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(LoadedScene, SummaryCountsWhatTheFileHolds) {
  Json doc = readJson(sceneFile());
  engine::SceneSummary counted;
  // A std::function because the walk calls itself for the children, which a plain lambda cannot do
  // by name. The empty arrays given as defaults let objects without components or children pass.
  std::function<void(const Json&)> walk = [&](const Json& o) {
    ++counted.objects;
    counted.components += o.value("components", Json::array()).size();
    for (const auto& ch : o.value("children", Json::array())) walk(ch);
  };
  // Template trees are walked too: the summary's objects and components include those inside
  // templates, while its templates number counts only the roots.
  for (const auto& t : doc["templates"]) walk(t);
  for (const auto& o : doc["objects"]) walk(o);
  EXPECT_EQ(summary.objects, counted.objects);
  EXPECT_EQ(summary.templates, doc["templates"].size());
  EXPECT_EQ(summary.components, counted.components);
  EXPECT_EQ(summary.materials, doc["assets"]["materials"].size());
  EXPECT_EQ(summary.clips, doc["assets"]["clips"].size());
}

TEST_F(LoadedScene, TransformsTagsLayersAndActiveFlags) {
  Object* pen = at("Pen");
  expectNear(pen->transform().position(), Vec3(10, 0, -4));
  expectNear(pen->transform().localScale(), Vec3(2, 1, 2));
  // Euler degrees: a yaw of 90 turns forward (+z) to +x and right (+x) to -z.
  expectNear(pen->transform().forward(), Vec3(1, 0, 0));
  expectNear(pen->transform().right(), Vec3(0, 0, -1));
  // The child's local (1, 0, 0) is scaled by 2 and turned with its parent.
  expectNear(at("Pen/Gate")->transform().position(), Vec3(10, 0, -6));
  // The local position stays as written and the parent shows only in the world position: (1, 0, 0)
  // scaled by 2 is (2, 0, 0), a yaw of 90 turns it to (0, 0, -2), and adding Pen's (10, 0, -4)
  // gives (10, 0, -6).
  expectNear(at("Pen/Gate")->transform().localPosition(), Vec3(1, 0, 0));

  EXPECT_EQ(pen->tag, "Enclosure");
  EXPECT_EQ(pen->layer, 3);
  // Pen's tag and layer are not passed on to its child.
  EXPECT_EQ(at("Pen/Gate")->tag, "Untagged");
  EXPECT_EQ(at("Pen/Gate")->layer, 0);
  EXPECT_EQ(world->findWithTag("Enclosure"), pen);  // Shed has the tag too, but is inactive
  EXPECT_EQ(world->findAllWithTag("Enclosure"), std::vector<Object*>{pen});
  EXPECT_EQ(world->findTemplate("Crate")->tag, "Loot");

  EXPECT_FALSE(at("Pen/Sign")->activeSelf());
  EXPECT_FALSE(at("Pen/Sign")->activeInHierarchy());
  EXPECT_FALSE(at("Shed")->activeSelf());
  // The object's own flag and its effective state are separate: Door is switched on itself, but
  // counts as inactive because its parent Shed is off.
  EXPECT_TRUE(at("Shed/Door")->activeSelf());
  EXPECT_FALSE(at("Shed/Door")->activeInHierarchy());
  EXPECT_TRUE(at("Pen/Gate")->activeInHierarchy());
  // "enabled" belongs to one component, so the Probe on Speaker is off while the AudioSource
  // beside it stays on.
  EXPECT_FALSE(at("Speaker")->getComponent<Probe>()->enabled());
  EXPECT_TRUE(at("Speaker")->getComponent<engine::AudioSource>()->enabled());
}

TEST_F(LoadedScene, ValuesOfEveryKind) {
  Probe* p = probe("Pen");
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, -7);
  // 2^40 is far above the 32-bit range, so a value cut short on its way would not match.
  EXPECT_EQ(p->big, std::int64_t{1} << 40);
  EXPECT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->label, "pen");
  EXPECT_EQ(p->v2, engine::Vec2(1, 2));
  EXPECT_EQ(p->v3, Vec3(3, 4, 5));
  // "#rrggbbaa": each pair of hex digits over 255.
  EXPECT_EQ(p->tint, Vec4(1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f));
  expectNear(engine::math::eulerAngles(p->turn), Vec3(30, 45, 60));
  EXPECT_EQ(p->mood, Mood::Angry);
}

TEST_F(LoadedScene, ReferencesToObjectsComponentsAndAssets) {
  Probe* p = probe("Pen");
  EXPECT_EQ(p->target.get(), at("Pen/Gate"));
  EXPECT_EQ(p->peer.get(), probe("Shed/Door"));                                        // "Shed/Door:Probe"
  EXPECT_EQ(p->renderer.get(), at("Pen/Gate")->getComponent<engine::MeshRenderer>());  // "Gate": its renderer
  EXPECT_EQ(probe("Pen/Gate")->peer.get(), p);                                         // "Pen": its probe
  // Compares the asset itself, not its contents: the field has to hold the very material that the
  // world returns under that name.
  EXPECT_EQ(p->material, world->asset<engine::Material>("Glass"));
  EXPECT_EQ(p->material->texture, "glass");
  EXPECT_EQ(p->clip, world->asset<engine::AudioClip>("Chime"));
  EXPECT_EQ(p->clip->file, "sounds/chime.wav");
  EXPECT_EQ(p->clip->length, 0.5f);
  ASSERT_EQ(p->stops.size(), 4u);
  EXPECT_EQ(p->stops[0].get(), at("Pen"));        // "/Pen"
  EXPECT_EQ(p->stops[1].get(), at("Pen/Gate"));   // "Gate", unique in the scene
  EXPECT_EQ(p->stops[2].get(), at("Shed/Door"));  // inactive objects resolve too
  // A null in a list is kept as an empty reference in its place, not dropped, so the list still
  // has four entries.
  EXPECT_EQ(p->stops[3].get(), nullptr);          // null
  ASSERT_EQ(p->slots.size(), 2u);
  EXPECT_EQ(p->slots[0].count, 1);
  EXPECT_EQ(p->slots[0].where.get(), at("Pen/Gate"));
  EXPECT_EQ(p->slots[1].count, 2);
  // An object of the scene may refer into a template. The opposite direction is a problem, as two
  // cases of kSceneProblems show.
  EXPECT_EQ(p->slots[1].where.get(), world->findTemplate("Crate")->find("Lid"));
}

TEST_F(LoadedScene, MaterialsAreSharedByEveryRendererThatNamesThem) {
  auto stone = world->asset<engine::Material>("Stone");
  ASSERT_NE(stone, nullptr);
  EXPECT_EQ(stone->color, Vec4(128 / 255.0f, 96 / 255.0f, 64 / 255.0f, 1.0f));
  auto* gate = at("Pen/Gate")->getComponent<engine::MeshRenderer>();
  auto* door = at("Shed/Door")->getComponent<engine::MeshRenderer>();
  auto* crate = world->findTemplate("Crate")->getComponent<engine::MeshRenderer>();
  EXPECT_EQ(gate->material, stone);
  EXPECT_EQ(door->material, stone);
  EXPECT_EQ(crate->material, stone);
  // Changing the colour through one renderer and reading it through another shows that they hold
  // one object and not equal copies. Other tests are not affected, since each loads its own world.
  gate->material->color = Vec4(0, 1, 0, 1);
  EXPECT_EQ(door->color(), Vec4(0, 1, 0, 1));
}

TEST_F(LoadedScene, ButtonBindingsAreAListOfStructs) {
  auto* button = at("Hud/Go")->getComponent<engine::Button>();
  ASSERT_EQ(button->onClick.size(), 3u);
  EXPECT_EQ(button->onClick[0].target.get(), at("Hud/Flare"));
  EXPECT_EQ(button->onClick[0].component, "ParticleSystem");
  EXPECT_EQ(button->onClick[0].method, "Play");
  EXPECT_EQ(button->onClick[1].target.get(), at("Speaker"));
  EXPECT_EQ(button->onClick[2].argument, "false");
  // Speaker's clip already played when the scene was loaded. Without this the count after the
  // click would include that event.
  svc.audio.clear();
  ASSERT_TRUE(button->click());
  EXPECT_EQ(at("Hud/Flare")->getComponent<engine::ParticleSystem>()->playCount, 1);
  EXPECT_EQ(svc.audio.events().size(), 1u);
  // The click turned off the button's own object, so this also shows that the bindings before it
  // still ran.
  EXPECT_FALSE(at("Hud/Go")->activeSelf());
}

// Components wake up only after the whole scene is built, in scene order, and every awake and enable
// comes before any start. Inactive objects, disabled components and templates get no hooks.
TEST_F(LoadedScene, HooksRunOnceTheWholeSceneIsBuilt) {
  // Speaker's Probe is disabled on an active object, so it gets its awake but no onEnable. No
  // start is in the list, because starts wait for the first step of the world.
  EXPECT_EQ(gHooks,
            (std::vector<std::string>{"Pen:awake", "Pen:onEnable", "Gate:awake", "Gate:onEnable", "Speaker:awake"}));
  std::size_t sceneObjects = 0;
  world->forEachObject([&](Object&) { ++sceneObjects; });
  EXPECT_EQ(probe("Pen")->objectsAtAwake, sceneObjects);
  // Pen wakes first, yet it can read the label of Shed/Door, which comes later and is itself
  // inactive and not awake.
  EXPECT_EQ(probe("Pen")->peerLabelAtAwake, "door");  // a later object's fields were read before
  // The speaker's clip plays on enable, which came with the scene's start.
  ASSERT_EQ(svc.audio.events().size(), 1u);
  EXPECT_EQ(svc.audio.events()[0].event.clip, "Chime");

  gHooks.clear();
  // Two steps tell the hooks apart that run once from those that run each frame: one start, then
  // an update in both.
  world->stepHeadless();
  world->stepHeadless();
  EXPECT_EQ(hooksOf("Pen"), (std::vector<std::string>{"Pen:start", "Pen:update", "Pen:update"}));
  EXPECT_TRUE(hooksOf("Sign").empty());
  EXPECT_TRUE(hooksOf("Door").empty());
  EXPECT_TRUE(hooksOf("Speaker").empty());
  EXPECT_TRUE(hooksOf("Crate").empty());  // the template
  EXPECT_TRUE(hooksOf("Lid").empty());

  gHooks.clear();
  // The awake of an object that was loaded inactive is put off, not lost. It runs inside
  // setActive, before any further step, and reaches Door through its parent.
  at("Shed")->setActive(true);
  EXPECT_EQ(gHooks, (std::vector<std::string>{"Door:awake", "Door:onEnable"}));
}

TEST_F(LoadedScene, ReferencesInsideATemplatePointAtTheCloneAfterInstantiate) {
  Object* tmpl = world->findTemplate("Crate");
  Probe* original = tmpl->getComponent<Probe>();
  // Before the clone is made, the template's references point at the template's own objects. The
  // same fields are read again on the clone below, where they must have moved to its own objects.
  EXPECT_EQ(original->target.get(), tmpl->find("Lid"));
  EXPECT_EQ(original->renderer.get(), tmpl->getComponent<engine::MeshRenderer>());  // ".": the root's renderer
  EXPECT_EQ(tmpl->find("Lid")->getComponent<Probe>()->target.get(), tmpl);          // ".": the template's root
  EXPECT_EQ(tmpl->find("Lid")->getComponent<Probe>()->peer.get(), tmpl->find("Lid")->getComponent<Probe>());

  Object* clone = world->instantiate(*tmpl, at("Pen"));
  ASSERT_NE(clone, nullptr);
  Object* lid = clone->find("Lid");
  ASSERT_NE(lid, nullptr);
  Probe* p = clone->getComponent<Probe>();
  EXPECT_EQ(clone->tag, "Loot");
  EXPECT_EQ(p->label, "crate");
  EXPECT_EQ(p->target.get(), lid);
  EXPECT_EQ(p->peer.get(), lid->getComponent<Probe>());
  EXPECT_EQ(p->renderer.get(), clone->getComponent<engine::MeshRenderer>());
  ASSERT_EQ(p->stops.size(), 3u);
  EXPECT_EQ(p->stops[0].get(), clone);
  EXPECT_EQ(p->stops[1].get(), lid->find("Hinge"));
  EXPECT_EQ(p->stops[2].get(), lid);                           // "template:Crate/Lid" is inside the cloned tree as well
  EXPECT_EQ(lid->getComponent<Probe>()->target.get(), clone);  // ".": the template's root
  // References to objects are moved to the clone, but assets are not copied: the clone draws with
  // the same Stone as the template.
  EXPECT_EQ(clone->getComponent<engine::MeshRenderer>()->material, world->asset<engine::Material>("Stone"));
  // The clone is a scene object and wakes up; the template itself still does not.
  EXPECT_EQ(hooksOf(clone->name), (std::vector<std::string>{clone->name + ":awake", clone->name + ":onEnable"}));
  // The list is not emptied before the clone is made, so exactly one pair of hooks also proves
  // that the template's own Lid did not wake up. It would have added a second pair under the same
  // name.
  EXPECT_EQ(hooksOf("Lid"), (std::vector<std::string>{"Lid:awake", "Lid:onEnable"}));
  EXPECT_TRUE(tmpl->isTemplate());
  EXPECT_FALSE(clone->isTemplate());
}

// A component that needs two references and a list from the scene, and has one it may leave empty.
class Needs : public engine::Component {
  ENGINE_COMPONENT(Needs)
  engine::ObjectRef target, optional;
  engine::Ref<engine::MeshRenderer> renderer;
  std::vector<engine::ObjectRef> stops;
  void fields(engine::FieldVisitor& v) override {
    // required() reads the field like the plain call does and also marks it as one that checkScene
    // reports when it is left empty.
    v.required("target", target);
    v("optional", optional);
    v.required("renderer", renderer);
    v.required("stops", stops);
  }
};

TEST_F(SceneTest, TheSceneCheckReportsEveryRequiredReferenceLeftEmptyAndTheRunDoesNot) {
  registry.add<Needs>();
  struct Case {
    const char* fields;
    std::vector<std::string> problems;  // paths reported by the check
  };
  const std::string path = "/objects/0/components/0/";
  // An empty list is reported at the list itself, while a null inside one is reported at its
  // index, as in stops/1. "optional" is left out of all cases and is not expected in any of them.
  const Case cases[] = {
      {R"("target": "B", "renderer": "B:MeshRenderer", "stops": ["B"])", {}},
      {R"("renderer": "B:MeshRenderer", "stops": ["B"])", {path + "target"}},
      {R"("target": "B", "stops": [])", {path + "renderer", path + "stops"}},
      {R"("target": "B", "renderer": "B:MeshRenderer", "stops": ["B", null])", {path + "stops/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // Object B exists only to give the references something to point at, so the fields under test
    // are the only possible source of problems.
    Json doc = Json::parse(std::string(R"({"objects": [{"name": "A", "components": [{"type": "Needs", )") +
                           c.fields + R"(}]}, {"name": "B", "components": [{"type": "MeshRenderer"}]}]})");
    engine::SceneLoad checked = engine::checkScene(doc, svc.platform(), registry);
    std::vector<std::string> paths;
    for (const auto& p : checked.problems) paths.push_back(p.path);
    // The paths are compared unsorted, so they have to come in the order in which Needs::fields
    // visits them: renderer before stops.
    EXPECT_EQ(paths, c.problems) << engine::formatProblems(checked.problems);
    // A run does not refuse the scene: the missing reference is logged where it is first needed.
    EXPECT_TRUE(load(doc).ok());
  }
}

TEST_F(SceneTest, CheckingASceneBuildsItWithoutRunningIt) {
  engine::SceneLoad r = engine::checkScene(readJson(sceneFile()), svc.platform(), registry);
  EXPECT_TRUE(r.problems.empty()) << engine::formatProblems(r.problems);
  // A check that finds nothing still is not ok(), as it gives no scene that can be run. Callers of
  // checkScene therefore have to look at the problems and not at ok().
  EXPECT_FALSE(r.ok());
  // The summary is filled in even so, which shows that the scene really was built and not just
  // skipped.
  EXPECT_GT(r.summary.objects, 0u);
  EXPECT_TRUE(gHooks.empty());
  EXPECT_TRUE(svc.audio.events().empty());
}

}  // namespace
}  // namespace scenetest
