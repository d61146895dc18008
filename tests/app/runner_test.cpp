// Tests of the script runner over a session: references, expectations, set and press with each kind
// of argument, dumps, pause, the wall clock, restart on the same data folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/present/input.hpp"
#include "engine/present/render.hpp"
#include "engine/scene/registry.hpp"
#include "engine/services/analytics.hpp"
#include "runner/runner.hpp"
#include "runner/snapshot.hpp"
#include "tests/support/temp_dir.hpp"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using engine::Json;

// One element of Gadget.legs. Visiting the fields by name lets a script step into a nested value,
// as in legs[0].marks[1]. Both fields have defaults, so a leg may leave one out: the second leg in
// kScene gives steps 5 alone and reads back with marks == [].
struct Leg {
  int steps = 0;
  std::vector<float> marks;
  void fields(engine::FieldVisitor& v) {
    v("steps", steps);
    v("marks", marks);
  }
};

// A component with fields of several kinds and callable methods of every argument kind; the methods
// write to the log, the preference store, analytics and vibration.
class Gadget : public engine::Component {
  ENGINE_COMPONENT(Gadget)
  int count = 0;
  float speed = 0.0f;
  bool on = false;
  std::string label;
  engine::Vec3 offset{0.0f};
  engine::ObjectRef target;
  std::vector<engine::ObjectRef> stops;
  engine::Ref<Gadget> partner;
  std::vector<Leg> legs;
  int ticks = 0;
  int stored = -1;          // "gadget.stored" in the preference store when the gadget woke
  // An empty text logs no error. It is an ordinary visited field, so a scene can give it at load,
  // which a fault in awake needs, or a script can set it later.
  std::string faultAt;      // "awake", "update" or "destroy": logs an error there
  // Shared by all gadgets and outliving a world, so it keeps counting across restarts unless
  // something zeroes it; the reset registered in SetUpTestSuite does that.
  static inline int awakened = 0;  // gadgets woken in this world; a static field

  // The names given here are the ones that the scene JSON, the references in scripts and the dumps
  // use, so renaming one breaks the scripts below. The static awakened is visited like a member,
  // which is why Pen:Gadget.awakened reads the count for all gadgets.
  void fields(engine::FieldVisitor& v) override {
    v("count", count);
    v("speed", speed);
    v("on", on);
    v("label", label);
    v("offset", offset);
    v("target", target);
    v("stops", stops);
    v("partner", partner);
    v("legs", legs);
    v("ticks", ticks);
    v("stored", stored);
    v("faultAt", faultAt);
    v("awakened", awakened);
  }
  // Runs for a disabled gadget on an active object (Spare) but not for one on an inactive object
  // (Ghost), which gives the 4 of kActiveGadgets. The preference is read here once: a later change
  // to gadget.stored does not show in stored until a restart wakes the gadget again. -1 stands for
  // a key that is not there.
  void awake() override {
    ++awakened;
    stored = world().prefs().getInt("gadget.stored", -1);
    if (faultAt == "awake") world().log().error("awake fault");
  }
  // ticks counts the frames in which this gadget was updated, so tests read it to see how many
  // frames were played. The label in the error text makes two faulty gadgets log different texts,
  // which the error report lists separately.
  void update() override {
    ++ticks;
    if (faultAt == "update") world().log().error("update fault " + label);
  }
  // Runs when the scene is torn down, which may be after the last script line. Such an error can
  // therefore reach the runner as late as finish().
  void onDestroy() override {
    if (faultAt == "destroy") world().log().error("destroy fault");
  }

  void Add(int n) { count += n; }
  void Scale(float f) { speed *= f; }
  void Toggle(bool b) { on = b; }
  // Leaves the text in two places, the label and the log, so a test can check the argument both as
  // a field value and as a log line.
  void Say(std::string text) {
    label = text;
    world().log().info("gadget says " + text);
  }
  // The runner turns the argument from a reference such as Shed/Door or #Crew into the object
  // before the call. A reference that names nothing fails the line and leaves target as it was.
  void Aim(engine::Object* o) { target = o; }
  void Reset() { count = 0; }
  // Stores the count of this moment under a key that itself holds a dot, so a script reads it as
  // prefs.gadget.count. Changing count afterwards does not change the stored value.
  void Save() { world().prefs().setInt("gadget.count", count); }
  void Report(std::string level) { world().analytics().progressionEvent(engine::ProgressionStatus::Complete, level); }
  void Buzz(int ms) { world().vibration().pulse(ms); }
  void Fault(std::string text) { world().log().error(text); }
  void Warn(std::string text) { world().log().warning(text); }

  // A script can press the methods named in this table. The parameter type of each decides which
  // arguments the runner accepts: int, float, bool, text, an object reference, or none for Reset
  // and Save. A name not in the table, such as Fly, fails the line.
  static void methods(engine::MethodTable::Builder<Gadget>& m) {
    m.add("Add", &Gadget::Add)
        .add("Scale", &Gadget::Scale)
        .add("Toggle", &Gadget::Toggle)
        .add("Say", &Gadget::Say)
        .add("Aim", &Gadget::Aim)
        .add("Reset", &Gadget::Reset)
        .add("Save", &Gadget::Save)
        .add("Report", &Gadget::Report)
        .add("Buzz", &Gadget::Buzz)
        .add("Fault", &Gadget::Fault)
        .add("Warn", &Gadget::Warn);
  }
};

// Ghost comes first in the scene but is inactive; it shares the tag Crew with Shed. Spare's gadget is
// disabled. Gate is the name of two objects.
const char* kScene = R"({
  "assets": { "clips": { "Chime": { "length": 0.5 } },
              "materials": { "Coat": { "color": [1, 0.5, 0.25, 1], "texture": "wool" }, "Plain": { "color": [0, 0, 1, 1] } } },
  "objects": [
    { "name": "Ghost", "tag": "Crew", "active": false, "components": [ { "type": "Gadget", "label": "ghost" } ] },
    { "name": "Pen", "position": [10, 0, 0],
      "components": [ { "type": "Gadget", "count": 3, "speed": 0.5, "label": "pen", "offset": [1, 2, 3],
                        "target": "Pen/Gate", "stops": ["Shed", "Pen/Gate"], "partner": "Shed/Door:Gadget",
                        "legs": [ { "steps": 2, "marks": [0.25, 0.5] }, { "steps": 5 } ] } ],
      "children": [ { "name": "Gate", "position": [1, 0, 0] } ] },
    { "name": "Shed", "tag": "Crew", "position": [-5, 0, 2], "components": [ { "type": "Gadget", "label": "shed" } ],
      "children": [ { "name": "Door", "components": [ { "type": "Gadget", "label": "door" } ] },
                    { "name": "Gate" } ] },
    { "name": "Closed", "tag": "Hidden", "active": false, "scale": [1, 2, 1], "children": [ { "name": "Inside" } ] },
    { "name": "Crowd" },
    { "name": "Spare", "components": [ { "type": "Gadget", "label": "spare", "enabled": false } ] },
    { "name": "Speaker", "components": [ { "type": "AudioSource", "clip": "Chime", "playOnAwake": false } ] },
    { "name": "Scarecrow", "components": [ { "type": "MeshRenderer", "material": "Coat" } ],
      "children": [ { "name": "Hat", "components": [ { "type": "MeshRenderer", "material": "Plain" } ] } ] }
  ]
})";

// Gadgets on objects active in the scene: Pen, Shed, Door and Spare.
constexpr int kActiveGadgets = 4;

using zootest::TempDir;

// Gives each test its own folder, scene file and started session. Scripts run one after another on
// that session, so what one run changes is still there for the next until start() or a restart
// line builds the scene anew.
class Runner : public ::testing::Test {
 protected:
  // The registries are global, so this runs once for the suite and before any session loads a
  // scene that names these types. The static reset is what keeps awakened at 4 after a restart,
  // where it would otherwise climb to 8.
  static void SetUpTestSuite() {
    engine::registerEngineComponents();
    engine::ComponentRegistry::global().add<Gadget>();
    engine::addStaticReset([] { Gadget::awakened = 0; });
  }

  // The stream is a temporary that closes at the end of its statement, so the whole scene is on
  // disk before SetUp starts the session. The data folder is a sibling path inside the same
  // temporary folder.
  Runner() {
    std::ofstream(dir.path / "scene.json") << kScene;
    options.scene = dir.path / "scene.json";
    options.dataDir = dir.path / "data";
  }
  void SetUp() override { start(); }

  // Tests that change options call this again, because the session from SetUp was built with the
  // old ones. The assignment destroys the previous session before the new one starts. ASSERT_TRUE
  // leaves this helper alone, not the calling test.
  void start() {
    session = std::make_unique<zoorun::Session>(options);
    std::string problems;
    ASSERT_TRUE(session->start(problems)) << problems;
  }
  // Runs a script on the session; out and err hold what it printed.
  int run(const std::string& text) {
    // A script that does not parse is reported here and gives -1, before the streams are cleared,
    // so out, err and failures still hold the previous run's results in that case.
    std::vector<zoorun::ParseError> errors;
    auto script = zoorun::parseScript(text, errors);
    EXPECT_TRUE(script) << (errors.empty() ? "" : errors[0].reason);
    if (!script) return -1;
    // Clearing both streams lets a test search the output of its latest run without finding text
    // from an earlier one. The runner is new for each call too, so its failure count starts at
    // zero, while the session carries on.
    out.str("");
    err.str("");
    zoorun::ScriptRunner runner(*session, out, err);
    int code = runner.run(*script);
    failures = runner.failures();
    return code;
  }
  // Runs lines that must all hold.
  void expectAllHold(const std::vector<std::string>& lines) {
    // The lines are joined into one script, so they share state from top to bottom and their order
    // matters: a line may rely on a press or set above it.
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    EXPECT_EQ(run(text), 0) << err.str();
  }
  // Runs lines that must each fail; every one is reported with its line number and text.
  void expectEachFails(const std::vector<std::string>& lines) {
    // Depends on the runner going on after a failed line, since otherwise failures would stop at
    // 1. The exit code is 1 however many lines fail, so the count is checked apart from it.
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    EXPECT_EQ(run(text), 1);
    EXPECT_EQ(failures, static_cast<int>(lines.size())) << err.str();
    // The entry at index i is script line i + 1, which holds as long as no entry contains a line
    // break. The break at the end of the searched text makes sure the line is quoted whole.
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_NE(err.str().find("line " + std::to_string(i + 1) + ": " + lines[i] + "\n"), std::string::npos)
          << lines[i] << "\n"
          << err.str();
  }

  // Declared before session, so it is destroyed after it: members go in reverse order, and the
  // session may still use its data folder while it shuts down.
  TempDir dir;
  zoorun::SessionOptions options;
  std::unique_ptr<zoorun::Session> session;
  std::ostringstream out, err;
  int failures = 0;
};

// Presses, drags and releases on a collider, with what the pointer was over each time.
class Grip : public engine::Component {
  ENGINE_COMPONENT(Grip)
  int downs = 0, drags = 0, ups = 0;
  // The pointer position in screen pixels at the latest drag. A press or release alone does not
  // write it.
  engine::Vec2 at{0.0f};
  void fields(engine::FieldVisitor& v) override {
    v("downs", downs);
    v("drags", drags);
    v("ups", ups);
    v("at", at);
  }
  void onMouseDown() override { ++downs; }
  // Counts the frame of the press as well: one touch down gives downs == 1 and drags == 1. The
  // release adds none, so a press, one move and a release end with drags == 2.
  void onMouseDrag() override {
    ++drags;
    at = world().input().mousePosition();
  }
  void onMouseUp() override { ++ups; }
};

// A camera looking straight down at two crates 10 apart, on a 1000 x 1000 screen (size 20: 25 pixels a
// unit, the origin at the centre).
const char* kCrates = R"({
  "objects": [
    { "name": "Eye", "tag": "MainCamera", "position": [0, 10, 0], "rotation": [90, 0, 0],
      "components": [ { "type": "Camera", "orthographic": true, "orthographicSize": 20 } ] },
    { "name": "Left", "position": [-5, 0, 0], "components": [ { "type": "BoxCollider", "size": [2, 2, 2] }, { "type": "Grip" } ] },
    { "name": "Right", "position": [5, 0, 0], "components": [ { "type": "BoxCollider", "size": [2, 2, 2] }, { "type": "Grip" } ] },
    { "name": "Far", "position": [500, 0, 0] }
  ]
})";

// The camera shows 40 units over 1000 pixels, so x = -5 falls at 500 - 5 * 25 = 375 and x = 5 at
// 625, with z = 0 at 500. The drag from Left to Right adds 16 to drags (2 to 18) in 17 frames, as
// the releasing frame counts none. Right stays at 0 because the press belongs to Left until it
// ends.
TEST_F(Runner, TouchAndDragPressMoveAndReleaseWhatTheCameraShows) {
  // kCrates names Grip, so the type has to be registered before start() loads that scene. The
  // options are set before it for the same reason: the session SetUp made runs kScene.
  engine::ComponentRegistry::global().add<Grip>();
  std::ofstream(dir.path / "crates.json") << kCrates;
  options.scene = dir.path / "crates.json";
  options.screenWidth = options.screenHeight = 1000;
  start();
  expectAllHold({"touch down 375 500", "expect Left:Grip.downs == 1", "expect Left:Grip.drags == 1",
                 "touch move 400 520", "expect Left:Grip.at[0] == 400", "expect Left:Grip.at[1] == 520",
                 "touch up", "expect Left:Grip.ups == 1", "expect Left:Grip.drags == 2",
                 "expect Right:Grip.downs == 0",
                 // From where Left shows to where Right shows: 17 frames, pressed on Left all along.
                 "drag Left Right", "expect Left:Grip.downs == 2", "expect Left:Grip.ups == 2",
                 "expect Left:Grip.drags == 18", "expect Left:Grip.at[0] == 625", "expect Left:Grip.at[1] == 500",
                 "expect Right:Grip.downs == 0"});
  // The finger is up by now, so there is nothing to move or lift. Far would fall at 500 + 500 * 25
  // = 13000 pixels, well off the 1000 pixel screen, and Nowhere names no object.
  expectEachFails({"touch move 1 1", "touch up", "drag Left Far", "drag Left Nowhere"});
  EXPECT_NE(err.str().find("Far is off the screen of camera 'Eye'"), std::string::npos) << err.str();
  // The refused second press leaves the first one in force: the touch up after it still holds, so
  // one failure is counted and not two.
  EXPECT_EQ(run("touch down 1 1\ntouch down 2 2\ntouch up\n"), 1);
  EXPECT_EQ(failures, 1);
  EXPECT_NE(err.str().find("line 2: touch down 2 2\n  the touch finger is down already"), std::string::npos) << err.str();
}

// A # names a tag, a % a component type, and an @ follows a reference field of the first active
// component of a type. Reading exists turns a reference that finds nothing, or finds two objects,
// into false; other properties make the line fail, as the next test shows.
TEST_F(Runner, ReferenceForms) {
  expectAllHold({
      "expect #Crew:Gadget.label == \"shed\"",   // the first active object with the tag; Ghost is inactive
      "expect #Hidden.active == false",          // no active one: the inactive one
      "expect %Gadget:Gadget.label == \"pen\"",  // the first active gadget; Ghost's comes first but is inactive
      "expect @Gadget.target.position.x == 11",  // Pen's target Pen/Gate: 10 + 1
      "expect @Gadget.stops[0]:Gadget.label == \"shed\"", "expect @Gadget.stops[1].position.x == 11",
      "expect @Gadget.partner:Gadget.label == \"door\"",  // a component reference: its object
      "expect Shed/Door:Gadget.label == \"door\"", "expect /Shed:Gadget.label == \"shed\"",
      "expect Door:Gadget.label == \"door\"",  // unique in the scene
      "expect Closed/Inside.exists == true", "expect Nowhere.exists == false",
      "expect Gate.exists == false",  // two objects have that name
  });
}

TEST_F(Runner, UnknownReferencesFailWithTheirLine) {
  // Besides names that are not there, this covers an ambiguous name (Gate), a step into a field
  // that is no reference (@Gadget.label), indexes past the end (stops and legs hold 2 elements
  // each) and indexes that are no number from 0 up ([x], [-1]).
  expectEachFails({
      "activate Nowhere",
      "expect Pen/Nowhere.active == true",
      "expect Gate.active == true",
      "expect #NoTag.active == true",
      "expect %Nope.active == true",
      "expect @Nope.target.active == true",
      "expect @Gadget.nothing.active == true",
      "expect @Gadget.label.active == true",
      "expect @Gadget.stops[7].active == true",
      "expect @Gadget.stops[x].active == true",
      "expect @Gadget.stops[-1].active == true",
      "expect Pen:Gadget.legs[x].steps == 2",
      "expect Pen:Gadget.legs[9].steps == 2",
      "expect Pen:Gadget.legs[0].nope == 2",
      "expect Pen:Gadget.nope == 2",
      "expect Pen:Nope.count == 2",
      "dump Nowhere",
      "dump Pen Nope",
      "press Nowhere Gadget.Add 1",
      "set Nowhere:Gadget.count 1",
  });
  // Gate fails for another reason than Nowhere, since both Pen and Shed have a child of that name,
  // and the message has to tell the two cases apart.
  EXPECT_NE(err.str().find("used by 2 objects"), std::string::npos);
}

TEST_F(Runner, ExpectationsOnFieldsPropertiesAndServices) {
  // Both counts of gadgets give 4: the inactive Ghost is left out and the disabled Spare is
  // counted. An unknown type counts as 0 and an unknown preference reads as null, where a
  // reference to an unknown component fails its line. Text is ordered by its characters, so "pen"
  // comes before "pig".
  expectAllHold({
      "expect Pen:Gadget.count == 3",
      "expect Pen:Gadget.count != 4",
      "expect Pen:Gadget.count < 4",
      "expect Pen:Gadget.count <= 3",
      "expect Pen:Gadget.count > 2",
      "expect Pen:Gadget.count >= 3",
      "expect Pen:Gadget.label == \"pen\"",
      "expect Pen:Gadget.label < \"pig\"",
      "expect Pen:Gadget.offset[1] == 2",
      "expect Pen:Gadget.legs[0].steps == 2",
      "expect Pen:Gadget.legs[0].marks[1] == 0.5",
      "expect Pen:Gadget.legs[1].marks == []",
      "expect Pen:Gadget.target == \"Pen/Gate\"",
      "expect Pen:Gadget.stops == [\"Shed\",\"Pen/Gate\"]",
      "expect Pen:Gadget.partner == \"Shed/Door:Gadget\"",
      "expect Pen:Gadget.enabled == true",
      "expect Spare:Gadget.enabled == false",
      "expect Pen:Gadget.awakened == " + std::to_string(kActiveGadgets),
      "expect Pen.active == true",
      "expect Ghost.active == false",
      "expect Ghost.activeInHierarchy == false",
      "expect Closed/Inside.active == true",
      "expect Closed/Inside.activeInHierarchy == false",
      "expect Pen.position.x == 10",
      "expect Pen/Gate.position.x == 11",
      "expect Shed.position.y == 0",
      "expect Shed.position.z == 2",
      "expect Pen.childCount == 1",
      "expect components.count \"Gadget\" == " + std::to_string(kActiveGadgets),
      "expect components.count \"Nope\" == 0",
      "expect prefs.none == null",
      "expect log.count \"never written\" == 0",
      "expect analytics.count \"Level_1\" == 0",
      "expect audio.count \"Chime\" == 0",
      "expect vibration.count \"pulse\" == 0",
  });
  // A failed expectation names the line, the expected and the actual value.
  EXPECT_EQ(run("\nexpect Pen:Gadget.count == 4\n"), 1);
  EXPECT_NE(err.str().find("line 2: expect Pen:Gadget.count == 4\n"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("expected Pen:Gadget.count == 4, actual 3"), std::string::npos) << err.str();
  // The script goes on after a failure: both are reported.
  EXPECT_EQ(run("expect Pen.active == false\nexpect Ghost.active == true\n"), 1);
  // The exit code only says that something failed; the number of failed lines comes from the
  // runner.
  EXPECT_EQ(failures, 2);
}

TEST_F(Runner, FloatsCompareWithATolerance) {
  // 0.3 and 0.300001 lie 0.000001 apart and count as equal, so == and both of <= and >= hold.
  // 0.3001 is 0.0001 away and counts as different. The integers 100000 and 100001 are relatively
  // close too, but no tolerance may hide a difference of 1 in a count.
  expectAllHold({
      "set Pen:Gadget.speed 0.3",
      "expect Pen:Gadget.speed == 0.300001",
      "expect Pen:Gadget.speed <= 0.300001",
      "expect Pen:Gadget.speed >= 0.300001",
      "expect Pen:Gadget.speed != 0.3001",
      "expect Pen:Gadget.speed < 0.3001",
      // Integers compare exactly, however large.
      "set Pen:Gadget.count 100000",
      "expect Pen:Gadget.count != 100001",
      "expect Pen:Gadget.count < 100001",
  });
  // The tolerance cuts both ways. As plain numbers 0.3 is less than 0.300001 and greater than
  // 0.299999, yet the strict comparisons fail because the values count as equal.
  expectEachFails({
      "expect Pen:Gadget.speed != 0.300001",
      "expect Pen:Gadget.speed < 0.300001",
      "expect Pen:Gadget.speed > 0.299999",
      "expect Pen:Gadget.speed == 0.3001",
      "expect Pen:Gadget.count == 100001",
      "expect Pen:Gadget.count >= 100001",
  });
}

TEST_F(Runner, PressCallsMethodsWithEachKindOfArgument) {
  // The values build on each other: 3 + 4 = 7, then 7 - 2 = 5, and 0.5 * 1.5 = 0.75. Save comes
  // before Reset, so the preference keeps 5 while count drops to 0. The counters match on a piece
  // of text: "pulse" finds all three calls and "pulse 40" two of them. #Crew leads to Shed since
  // Ghost is inactive.
  expectAllHold({
      "press Pen Gadget.Add 4",
      "expect Pen:Gadget.count == 7",
      "press Pen Gadget.Add -2",
      "expect Pen:Gadget.count == 5",
      "press Pen Gadget.Scale 1.5",
      "expect Pen:Gadget.speed == 0.75",
      "press Pen Gadget.Toggle true",
      "expect Pen:Gadget.on == true",
      "press Pen Gadget.Toggle 0",
      "expect Pen:Gadget.on == false",
      "press Pen Gadget.Say \"hello there\"",
      "expect Pen:Gadget.label == \"hello there\"",
      "expect log.count \"gadget says hello there\" == 1",
      "press Pen Gadget.Aim Shed/Door",
      "expect Pen:Gadget.target == \"Shed/Door\"",
      "press Pen Gadget.Aim #Crew",
      "expect Pen:Gadget.target == \"Shed\"",
      "press Pen Gadget.Save",
      "expect prefs.gadget.count == 5",
      "press Pen Gadget.Reset",
      "expect Pen:Gadget.count == 0",
      "press Pen Gadget.Report Level_1",
      "press Shed Gadget.Report \"Level_1\"",
      "expect analytics.count \"Level_1\" == 2",
      "press Pen Gadget.Buzz 40",
      "press Pen Gadget.Buzz 40",
      "press Pen Gadget.Buzz 25",
      "expect vibration.count \"pulse\" == 3",
      "expect vibration.count \"pulse 40\" == 2",
      "press Speaker AudioSource.Play",
      "expect audio.count \"Chime\" == 1",
  });
}

TEST_F(Runner, PressRejectsArgumentsOfTheWrongKind) {
  // An argument must fit the parameter exactly: 1.5 is not cut to 1, nan and inf are refused as
  // floats, Add needs its argument and Reset takes none. The check afterwards runs on the same
  // session, so a call that slipped through would show, for instance as a count other than 3.
  expectEachFails({
      "press Pen Gadget.Add 1.5",
      "press Pen Gadget.Add many",
      "press Pen Gadget.Add",
      "press Pen Gadget.Scale fast",
      "press Pen Gadget.Scale nan",
      "press Pen Gadget.Scale inf",
      "press Pen Gadget.Toggle maybe",
      "press Pen Gadget.Reset now",
      "press Pen Gadget.Aim Nowhere",
      "press Pen Gadget.Fly",
      "press Pen Nope.Add 1",
  });
  // Nothing was called.
  expectAllHold({"expect Pen:Gadget.count == 3", "expect Pen:Gadget.speed == 0.5", "expect Pen:Gadget.on == false",
                 "expect Pen:Gadget.target == \"Pen/Gate\""});
}

TEST_F(Runner, SetTakesEachKindOfValue) {
  // A partner is given as an object and stored as that object's Gadget, so Shed reads back as
  // "Shed:Gadget". null clears a reference. A bare word is taken as text for a text field, but
  // text and number are never equal: the label "42" differs from 42. Setting legs replaces the
  // whole list.
  expectAllHold({
      "set Pen:Gadget.count 12",
      "expect Pen:Gadget.count == 12",
      "set Pen:Gadget.count -3",
      "expect Pen:Gadget.count == -3",
      "set Pen:Gadget.speed 2.25",
      "expect Pen:Gadget.speed == 2.25",
      "set Pen:Gadget.on true",
      "expect Pen:Gadget.on == true",
      "set Pen:Gadget.label bare",
      "expect Pen:Gadget.label == bare",
      "set Pen:Gadget.label \"two words\"",
      "expect Pen:Gadget.label == \"two words\"",
      // A quoted value is text, even when it reads as a number or a boolean.
      "set Pen:Gadget.label \"42\"",
      "expect Pen:Gadget.label == \"42\"",
      "expect Pen:Gadget.label != 42",
      "set Pen:Gadget.label \"true\"",
      "expect Pen:Gadget.label == \"true\"",
      "set Pen:Gadget.offset [4,5,6]",
      "expect Pen:Gadget.offset[2] == 6",
      "set Pen:Gadget.target Shed",
      "expect Pen:Gadget.target == \"Shed\"",
      "set Pen:Gadget.target null",
      "expect Pen:Gadget.target == null",
      "set Pen:Gadget.partner Shed",
      "expect Pen:Gadget.partner == \"Shed:Gadget\"",
      "set Pen:Gadget.stops [\"Shed/Door\",\"Closed\"]",
      "expect Pen:Gadget.stops[1] == \"Closed\"",
      "set Pen:Gadget.legs [{\"steps\":9,\"marks\":[1.5]}]",
      "expect Pen:Gadget.legs[0].marks[0] == 1.5",
      "set Pen:Gadget.enabled false",
      "expect Pen:Gadget.enabled == false",
  });
}

TEST_F(Runner, SetRejectsValuesOfTheWrongKind) {
  // 3000000000 is above 2147483647, the largest 32-bit int, and is refused instead of wrapping. A
  // quoted "3" is text and not a number, offset needs three numbers, and stops needs a list even
  // for one object. Pen/Gate exists but has no Gadget, so it cannot be a partner.
  expectEachFails({
      "set Pen:Gadget.count 1.5",
      "set Pen:Gadget.count \"3\"",
      "set Pen:Gadget.count 3000000000",
      "set Pen:Gadget.speed fast",
      "set Pen:Gadget.on yes",
      "set Pen:Gadget.offset [1,2]",
      "set Pen:Gadget.target Nowhere",
      "set Pen:Gadget.partner Pen/Gate",
      "set Pen:Gadget.stops Shed",
      "set Pen:Gadget.nope 1",
      "set Pen:Nope.count 1",
      "set Pen:Gadget.enabled maybe",
  });
  // Nothing changed.
  expectAllHold({"expect Pen:Gadget.count == 3", "expect Pen:Gadget.speed == 0.5", "expect Pen:Gadget.on == false",
                 "expect Pen:Gadget.offset[0] == 1", "expect Pen:Gadget.target == \"Pen/Gate\"",
                 "expect Pen:Gadget.partner == \"Shed/Door:Gadget\"", "expect Pen:Gadget.enabled == true"});
}

TEST_F(Runner, DumpsAreOneJsonLineEachWithFieldsByName) {
  // The presses print nothing to out, so the eight dump commands give exactly eight lines, and
  // dumps[i] below belongs to the dump at that place in the script. Adding or moving a dump shifts
  // these indexes.
  ASSERT_EQ(run("press Pen Gadget.Save\npress Pen Gadget.Say hi\npress Pen Gadget.Report Level_2\n"
                "press Pen Gadget.Buzz 30\npress Speaker AudioSource.Play\n"
                "dump Pen\ndump Shed/Door Gadget\ndump prefs\ndump log\ndump analytics\ndump notifications\n"
                "dump vibration\ndump audio\n"),
            0)
      << err.str();
  std::vector<Json> dumps;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    // With exceptions turned off, bad JSON gives a discarded value, so the assertion can show the
    // offending line instead of the test ending in a throw.
    Json d = Json::parse(line, nullptr, false);
    ASSERT_FALSE(d.is_discarded()) << line;
    dumps.push_back(d);
  }
  ASSERT_EQ(dumps.size(), 8u);
  const Json& pen = dumps[0];
  EXPECT_EQ(pen["dump"], "object");
  EXPECT_EQ(pen["path"], "Pen");
  EXPECT_EQ(pen["active"], true);
  EXPECT_EQ(pen["position"], Json::parse("[10, 0, 0]"));
  EXPECT_EQ(pen["children"], Json::parse(R"(["Gate"])"));
  // Components are keyed by type name, and the fields inside carry the names from Gadget::fields,
  // plus enabled. References are written in the same text form that expect compares with.
  const Json& g = pen["components"]["Gadget"];
  EXPECT_EQ(g["count"], 3);
  EXPECT_EQ(g["speed"], 0.5);
  EXPECT_EQ(g["label"], "hi");
  EXPECT_EQ(g["offset"], Json::parse("[1, 2, 3]"));
  EXPECT_EQ(g["target"], "Pen/Gate");
  EXPECT_EQ(g["stops"], Json::parse(R"(["Shed", "Pen/Gate"])"));
  EXPECT_EQ(g["partner"], "Shed/Door:Gadget");
  EXPECT_EQ(g["legs"], Json::parse(R"([{"steps": 2, "marks": [0.25, 0.5]}, {"steps": 5, "marks": []}])"));
  EXPECT_EQ(g["enabled"], true);
  EXPECT_EQ(dumps[1]["path"], "Shed/Door");
  // Naming a component after the object limits the dump to that one.
  EXPECT_EQ(dumps[1]["components"].size(), 1u);
  EXPECT_EQ(dumps[1]["components"]["Gadget"]["label"], "door");
  EXPECT_EQ(dumps[2]["dump"], "prefs");
  EXPECT_EQ(dumps[2]["values"]["gadget.count"], 3);
  EXPECT_EQ(dumps[3]["dump"], "log");
  // The log may hold lines from elsewhere, so the text is searched for and not expected at a fixed
  // place. The analytics events are searched the same way.
  bool said = false;
  for (const auto& l : dumps[3]["lines"]) said |= l["text"] == "gadget says hi";
  EXPECT_TRUE(said);
  EXPECT_EQ(dumps[4]["dump"], "analytics");
  bool reported = false;
  for (const auto& e : dumps[4]["events"]) reported |= e["strings"] == Json::parse(R"(["Level_2"])");
  EXPECT_TRUE(reported);
  EXPECT_EQ(dumps[5]["dump"], "notifications");
  ASSERT_EQ(dumps[6]["calls"].size(), 1u);
  EXPECT_EQ(dumps[6]["calls"][0]["kind"], "pulse");
  EXPECT_EQ(dumps[6]["calls"][0]["ms"], 30);
  ASSERT_EQ(dumps[7]["events"].size(), 1u);
  EXPECT_EQ(dumps[7]["events"][0]["clip"], "Chime");
  for (const auto& d : dumps) EXPECT_TRUE(d.contains("frame") && d.contains("time")) << d.dump();
}

// An asset field reads as its name; a step into it reads the shared asset (a material's texture and
// colour, a clip's file and length), as it is now, and the dump shows the same under "assets".
TEST_F(Runner, AnAssetFieldIsItsNameAndAStepIntoItReadsTheAsset) {
  // Plain gives no texture, which reads as an empty text and not as an error. Comparing it with
  // Coat's texture through $ checks the two materials against each other without writing either
  // value.
  expectAllHold({
      "expect Scarecrow:MeshRenderer.material == \"Coat\"",
      "expect Scarecrow:MeshRenderer.material.name == \"Coat\"",
      "expect Scarecrow:MeshRenderer.material.texture == \"wool\"",
      "expect Scarecrow:MeshRenderer.material.color[1] == 0.5",
      "expect Scarecrow/Hat:MeshRenderer.material.texture == \"\"",
      "expect Scarecrow/Hat:MeshRenderer.material.texture != $Scarecrow:MeshRenderer.material.texture",
      "expect Speaker:AudioSource.clip.length == 0.5",
  });
  // The step into an asset is checked as strictly as one into a component: a material has no
  // pattern, and label is a plain text with nothing to step into.
  expectEachFails({
      "expect Scarecrow:MeshRenderer.material.pattern == 1",
      "expect Scarecrow:MeshRenderer.material.texture == \"silk\"",
      "expect Pen:Gadget.label.texture == 1",
  });
  // The texture as the game changes it: every renderer of that material shows the new one.
  engine::World& w = *session->world();
  // The change is made on the asset itself and not through the script, so the next expect passes
  // only if it reads the live material and not a value remembered from loading the scene.
  w.findByPath("Scarecrow")->getComponent<engine::MeshRenderer>()->material->texture = "silk";
  expectAllHold({"expect Scarecrow:MeshRenderer.material.texture == \"silk\""});
  ASSERT_EQ(run("dump Scarecrow MeshRenderer\ndump Pen Gadget\n"), 0) << err.str();
  std::istringstream lines(out.str());
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const Json scarecrow = Json::parse(line);
  const Json& r = scarecrow["components"]["MeshRenderer"];
  EXPECT_EQ(r["material"], "Coat");
  EXPECT_EQ(r["assets"]["material"],
            Json::parse(R"({"kind": "material", "name": "Coat", "texture": "silk", "color": [1, 0.5, 0.25, 1]})"));
  // Gadget holds references to objects and to another gadget. Those are not assets, so the key
  // must be left out altogether, not written empty.
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_FALSE(Json::parse(line)["components"]["Gadget"].contains("assets")) << "a component without assets has none";
}

TEST_F(Runner, PauseStopsFrames) {
  // Only played frames move ticks: 2 before the pause, none for the wait and five frames during
  // it, 3 more after resume makes 5, and half a second adds 30 for a total of 35. The count
  // 9223372036854775807 is the largest signed 64-bit number.
  expectAllHold({
      "frames 2",
      "expect Pen:Gadget.ticks == 2",
      "pause",
      "wait 1",
      "frames 5",
      "expect Pen:Gadget.ticks == 2",
      "resume",
      "frames 3",
      "expect Pen:Gadget.ticks == 5",
      "wait 0.5",  // 30 frames at 1/60 s
      "expect Pen:Gadget.ticks == 35",
      // The largest count a line can hold is taken as it is (a paused app plays none of it).
      "pause",
      "frames 9223372036854775807",
      "resume",
      "expect Pen:Gadget.ticks == 35",
  });
  // The world's own frame counter agrees with ticks, so the paused frames were not run at all,
  // rather than run without updating the gadget.
  EXPECT_EQ(session->world()->frameCount(), 35);
}

TEST_F(Runner, ClockMovesTheWallClockAcrossRestarts) {
  // The machine's clock (zoo play's) moves by an offset; a fixed one (zoo run's) moves its instant.
  for (bool real : {true, false}) {
    SCOPED_TRACE(real ? "the real clock" : "a fixed clock");
    // An unset option selects the machine's clock; a set one fixes the instant. Both need start()
    // afterwards, because the session reads its options when it is built.
    if (real) options.clock.reset();
    else options.clock = engine::parseIso("2025-01-06T09:00:00Z");
    start();
    engine::Clock& clock = session->services().clock;
    auto before = clock.now();
    ASSERT_EQ(run("clock +2\n"), 0) << err.str();
    // The two clocks take the same +2 hours differently. The real one holds it as an offset, and
    // since time also passes during the run, the next check can ask only for at least 2 hours. The
    // fixed one moves its instant and keeps offset 0, so its difference is exact.
    EXPECT_EQ(clock.offset(), real ? std::chrono::hours(2) : std::chrono::hours(0));
    if (real) EXPECT_GE(clock.now() - before, std::chrono::hours(2));
    else EXPECT_EQ(clock.now() - before, std::chrono::hours(2));
    // The shift made before the restart must survive it: 2 hours less half an hour leaves 90
    // minutes. The clock is fetched from the services again afterwards, instead of using the
    // reference taken before the restart.
    ASSERT_EQ(run("restart\nclock -0.5\n"), 0) << err.str();
    engine::Clock& again = session->services().clock;
    EXPECT_EQ(again.isFixed(), !real);
    if (real) EXPECT_EQ(again.offset(), std::chrono::minutes(90));
    else EXPECT_EQ(again.now() - before, std::chrono::minutes(90));
    // However far, forward stays forward.
    ASSERT_EQ(run("clock +1e30\n"), 0) << err.str();
    // 1e30 hours is far beyond what a 64-bit count of nanoseconds can hold, about 292 years. A
    // conversion that wrapped could land in the past, so the test asks only that the clock ends up
    // over a century ahead.
    EXPECT_GT(again.now() - before, std::chrono::hours(24 * 365 * 100));
  }
}

TEST_F(Runner, AFixedClockRunsWithTheFramesPlayedAndSetsTheTimeZone) {
  options.clock = engine::parseIso("2025-03-30T23:59:59.500+02:00");
  // Without this check an unreadable time would leave the option unset, and the session would
  // quietly run on the machine's clock.
  ASSERT_TRUE(options.clock);
  start();
  engine::Clock& clock = session->services().clock;
  const auto t0 = clock.now();
  EXPECT_EQ(engine::isoUtc(t0), "2025-03-30T21:59:59.500Z");
  // The +02:00 in the given time also sets the zone, 2 * 3600 = 7200 seconds, whatever zone the
  // machine is in.
  EXPECT_EQ(clock.utcOffsetSeconds(t0), 7200);
  // Three frames are exactly 50 ms, however the nanoseconds of single frames round.
  ASSERT_EQ(run("wait 1\nframes 1\n"), 0) << err.str();
  // One second and one frame are 61 frames: 61 / 60 s is 1016666666.67 ns, cut to whole
  // nanoseconds. Adding 61 frames already cut to 16666666 ns would give 1016666626, so the time
  // has to come from the number of frames and not from a running sum.
  EXPECT_EQ(clock.now() - t0, std::chrono::nanoseconds(1'016'666'666));
  ASSERT_EQ(run("frames 2\npause\nwait 5\nresume\n"), 0) << err.str();  // a paused app plays no frames
  // Two more frames make 63, and 63 / 60 s is exactly 1050 ms. The five seconds waited while
  // paused add nothing.
  EXPECT_EQ(clock.now() - t0, std::chrono::milliseconds(1050));
  // What the services stamp follows it.
  ASSERT_EQ(run("press Pen Gadget.Report Level_3\n"), 0) << err.str();
  // 21:59:59.500 plus 1.050 s gives 22:00:00.550. The press plays no frame, so it does not move
  // the clock further.
  EXPECT_EQ(session->services().analytics->events().back().time, "2025-03-30T22:00:00.550Z");
}

TEST_F(Runner, RestartKeepsTheDataFolderAndQuitStopsTheGame) {
  // The count is saved as 3 + 4 = 7 and then lost with the scene, so after the restart the field
  // is back at 3 while the preference still says 7. That difference separates what belongs to the
  // scene from what belongs to the data folder.
  expectAllHold({
      "press Pen Gadget.Add 4", "press Pen Gadget.Save", "frames 3", "quit",
      "expect Pen.exists == false",      // quit tore the scene down
      "expect prefs.gadget.count == 7",  // the services stay readable
      "restart",
      "expect Pen:Gadget.count == 3",    // the scene again
      "expect prefs.gadget.count == 7",  // the preference store of the same data folder
      "expect Pen:Gadget.ticks == 0",
      "expect Pen:Gadget.awakened == " + std::to_string(kActiveGadgets),  // statics start again
  });
  // One start by SetUp and one by the restart line.
  EXPECT_EQ(session->starts(), 2);
  // After quit, commands that play the game fail until the restart.
  EXPECT_EQ(run("quit\nwait 1\npress Pen Gadget.Add 1\n"), 1);
  EXPECT_EQ(failures, 2);
  EXPECT_NE(err.str().find("line 2: wait 1\n"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("line 3: press Pen Gadget.Add 1\n"), std::string::npos) << err.str();
  session.reset();
  EXPECT_TRUE(fs::exists(options.dataDir));  // a data folder given by the caller stays
}

TEST_F(Runner, ATemporaryDataFolderSurvivesRestartsAndIsRemovedAtTheEnd) {
  // With no folder given, the session makes one of its own and is responsible for removing it.
  // start() is needed again because the session from SetUp uses the folder in options.
  options.dataDir.clear();
  start();
  // Kept as a copy, since it is still compared and looked up after the session that supplied it is
  // gone.
  fs::path data = session->services().dataDir();
  ASSERT_TRUE(fs::is_directory(data));
  // The count 3 + 1 = 4 is saved once and read after each of two restarts. A folder made anew by a
  // restart would show no value there.
  expectAllHold({"press Pen Gadget.Add 1", "press Pen Gadget.Save", "restart", "expect prefs.gadget.count == 4",
                 "restart", "expect prefs.gadget.count == 4"});
  EXPECT_EQ(session->services().dataDir(), data);
  EXPECT_TRUE(fs::is_directory(data));
  // Destroying the session is the moment of removal; a restart must not trigger it.
  session.reset();
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(Runner, ASceneThatNoLongerLoadsFailsTheRestart) {
  // The running session has loaded its scene already, so the overwritten file matters only when
  // the restart reads it again. The failure counts as a failed line, and its message points at the
  // bad component type by its path in the JSON.
  std::ofstream(options.scene) << R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})";
  EXPECT_EQ(run("restart\n"), 1);
  EXPECT_NE(err.str().find("/objects/0/components/0/type"), std::string::npos) << err.str();
}

TEST_F(Runner, SameNamedObjectsAreToldApartByTheirIndex) {
  // Clones of one template share their name, as three children of Crowd here.
  engine::World& w = *session->world();
  // The kids stand at x = 1, 2 and 3, and the last one alone has z = 5. Crowd is at the origin, so
  // these are world positions as well, and each index can be recognised by its numbers. They are
  // created in the running world, so indexes must work for objects that are not in the scene file.
  for (float x : {1.0f, 2.0f, 3.0f})
    w.createObject("Kid", w.findByPath("Crowd"))->transform().setPosition(engine::Vec3(x, 0.0f, x == 3.0f ? 5.0f : 0.0f));
  // Indexes count from 0 in scene order, over the whole scene for a lone name and among the
  // children of one parent for a path step. Past the end, exists is false and not a failure. The
  // bracketed and tagged forms also work inside a list value, as the set of stops shows.
  expectAllHold({
      "expect Gate[0].position.x == 11",  // Pen/Gate comes first in the scene
      "expect Gate[1].position.x == -5",  // Shed/Gate
      "expect Gate[2].exists == false",
      "expect Kid[1].position.x == 2",
      "expect Crowd/Kid[2].position.z == 5",
      "expect /Crowd/Kid[0].position.x == 1",
      "expect Shed/Gate[0].exists == true",
      "expect Crowd[0]/Kid[1].exists == true",
      "expect Crowd/Kid.position.x == 1",  // a path step without an index: the first
      "press Pen Gadget.Aim Crowd/Kid[2]",
      "expect @Gadget.target.position.z == 5",
      "set Pen:Gadget.stops [\"Kid[1]\",\"#Crew\"]",
      "expect @Gadget.stops[0].position.x == 2",
      "expect @Gadget.stops[1]:Gadget.label == \"shed\"",
  });
  expectEachFails({
      "expect Kid[3].active == true",
      "expect Kid.active == true",  // a lone name must be unique
      "expect Crowd/Kid[x].active == true",
      "expect Crowd/Kid[1.active == true",
      "expect Nobody[0].active == true",
  });
  // The valid indexes for three kids are 0 to 2. The message for [3] gives the number of objects,
  // and the one for plain Kid, checked next, tells how to choose among them.
  EXPECT_NE(err.str().find("there are 3 objects named 'Kid', so no [3]"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("tell them apart with Kid[i]"), std::string::npos) << err.str();
}

TEST_F(Runner, ExpectReadsTransformsLengthsAndOtherValues) {
  // scale is the object's own: Inside reads 1 although its parent Closed is scaled by 2 in y.
  // length works on lists and on text, so "pen" has 3. With $ the right side is read like the left
  // one: count 3 is greater than the 2 steps of the first leg.
  expectAllHold({
      "expect Pen/Gate.localPosition.x == 1",
      "expect Pen/Gate.position.x == 11",
      "expect Closed.scale.y == 2",
      "expect Closed/Inside.scale.y == 1",
      "expect Pen:Gadget.stops.length == 2",
      "expect Pen:Gadget.legs.length == 2",
      "expect Pen:Gadget.legs[0].marks.length == 2",
      "expect Pen:Gadget.label.length == 3",
      "expect @Gadget.stops.length == 2",
      // $VALUE on the right compares two values.
      "expect Pen/Gate.position.x == $@Gadget.target.position.x",
      "expect Pen:Gadget.count > $Pen:Gadget.legs[0].steps",
      "expect Shed.position.x < $Pen.position.x",
      "expect Pen:Gadget.legs.length == $Pen:Gadget.stops.length",
      // A quoted "$..." stays text.
      "set Pen:Gadget.label \"$5\"",
      "expect Pen:Gadget.label == \"$5\"",
  });
  expectEachFails({
      "expect Pen:Gadget.count == $Pen:Gadget.legs[1].steps",
      "expect Pen:Gadget.count == $Nowhere.position.x",
      "expect Pen.length == 1",
      "expect @Gadget.label.length == 3",
      "expect Pen:Gadget.count.length == 1",
  });
  // The message shows the right side as written and then its value in brackets, since the
  // reference alone would not tell what 3 was compared with.
  EXPECT_NE(err.str().find("expected Pen:Gadget.count == $Pen:Gadget.legs[1].steps (5), actual 3"), std::string::npos)
      << err.str();
}

// Tells three results apart: 0 when all is well, 1 when an expectation failed, and 3 when the
// expectations held but the game logged an error that was not allowed. With both, the code is 1
// and the logged error is still reported.
TEST_F(Runner, ErrorsTheGameLogsFailTheRunUnlessTheScriptAllowsThem) {
  struct Case {
    const char* what;
    std::string script;
    int code;
    std::string err;  // a piece of the standard error, or empty when there must be none
  } cases[] = {
      {"an error in a call", "press Pen Gadget.Fault boom\nframes 1\n", 3,
       "line 1: press Pen Gadget.Fault boom\n  the game logged 1 error the script does not allow: boom\n"},
      {"an error every frame", "set Spare:Gadget.enabled true\nset Spare:Gadget.faultAt update\nframes 3\n", 3,
       "line 3: frames 3\n  the game logged 3 errors the script does not allow; the first: update fault spare\n"},
      {"every error of its own text is told",
       "set Spare:Gadget.enabled true\nset Spare:Gadget.faultAt update\nset Pen:Gadget.faultAt update\nframes 2\n", 3,
       "line 4: frames 2\n  the game logged 4 errors the script does not allow; the first: update fault pen\n"
       "  then: update fault spare\n"},
      {"warnings do not count", "press Pen Gadget.Warn careful\n", 0, ""},
      {"allow-errors allows all", "press Pen Gadget.Fault boom\nallow-errors\n", 0, ""},
      {"allow-errors with a piece", "allow-errors \"oo\"\npress Pen Gadget.Fault boom\n", 0, ""},
      {"only that piece", "allow-errors \"other\"\npress Pen Gadget.Fault boom\n", 3, "boom"},
      {"an expect log.count line names it", "press Pen Gadget.Fault boom\nexpect log.count \"boom\" > 0\n", 0, ""},
      {"the expectation still judges the count", "press Pen Gadget.Fault boom\nexpect log.count \"boom\" == 2\n", 1,
       "expected log.count == 2, actual 1"},
      {"a failed expectation wins, and both are told",
       "press Pen Gadget.Fault boom\nexpect Pen:Gadget.count == 4\n", 1, "logged 1 error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new session for each case, as the fields set and the errors logged by the one before would
    // otherwise carry over.
    start();
    EXPECT_EQ(run(c.script), c.code) << err.str();
    if (c.err.empty()) EXPECT_EQ(err.str(), "");
    else EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
  }
}

TEST_F(Runner, ErrorsAtTheScenesStartAndAtTheQuitCountToo) {
  std::string scene = kScene;
  // 15 is the length of the text being replaced, "label": "shed" with its quotes and space. If
  // kScene were written differently, find would give npos and replace would throw, so the two must
  // be changed together.
  scene.replace(scene.find("\"label\": \"shed\""), 15, "\"label\": \"shed\", \"faultAt\": \"awake\"");
  scene.replace(scene.find("\"label\": \"door\""), 15, "\"label\": \"door\", \"faultAt\": \"destroy\"");
  std::ofstream(options.scene) << scene;
  zoorun::Session lazy(options);  // not started: the runner starts it
  std::vector<zoorun::ParseError> errors;
  auto script = zoorun::parseScript("frames 2\n", errors);
  ASSERT_TRUE(script);
  zoorun::ScriptRunner runner(lazy, out, err);
  // The fault in awake belongs to no script line, so the report names the scene's start instead.
  // Door's fault has not happened yet, as its object is still alive when run returns.
  EXPECT_EQ(runner.run(*script), 3);
  EXPECT_NE(err.str().find("the scene's start\n  the game logged 1 error the script does not allow: awake fault"),
            std::string::npos)
      << err.str();
  // finish quits the app, which destroys the objects and so logs Door's error. Without this call,
  // errors from the teardown would go unreported.
  EXPECT_EQ(runner.finish(), 3);
  // The total over the runner's life: one from the start and one from the quit.
  EXPECT_EQ(runner.gameErrors(), 2);
  EXPECT_NE(err.str().find("the end of the script (the app quits)\n  the game logged 1 error the script does not "
                           "allow: destroy fault"),
            std::string::npos)
      << err.str();
}

TEST_F(Runner, PrefsSetBeforeTheSceneStartsAndBetweenFrames) {
  session.reset();  // the runner starts the scene after the script's leading lines
  // Differs from run in leaving the session unstarted, so that leading prefs and clock lines take
  // effect before any awake. Each call builds a new session on the same data folder.
  auto runLazy = [&](const std::string& text) {
    session = std::make_unique<zoorun::Session>(options);
    std::vector<zoorun::ParseError> errors;
    auto script = zoorun::parseScript(text, errors);
    EXPECT_TRUE(script) << (errors.empty() ? "" : errors[0].reason);
    err.str("");
    zoorun::ScriptRunner runner(*session, out, err);
    return runner.run(*script);
  };
  // stored follows the preference only through awake: 5 was set before the start, 9 shows after
  // the first restart, and the delete shows as the default -1 after the second.
  EXPECT_EQ(runLazy("prefs set gadget.stored 5\nclock +1\nexpect Pen:Gadget.stored == 5\n"
                    "prefs set gadget.stored 9\nexpect Pen:Gadget.stored == 5\n"  // read in awake only
                    "restart\nexpect Pen:Gadget.stored == 9\n"
                    "prefs delete gadget.stored\nrestart\nexpect Pen:Gadget.stored == -1\n"),
            0)
      << err.str();

  // The type follows the value, or is written before the key.
  struct Case {
    const char* line;
    // Digits alone make an int, a point or an exponent makes a float, and other words or quoted
    // text make a string. A type written before the key wins over this, so the same 5 can be
    // stored as any of the three.
    engine::Prefs::Value value;
  } cases[] = {
      {"prefs set k 5", 5},
      {"prefs set k -7", -7},
      {"prefs set k 0.5", 0.5f},
      {"prefs set k 1e3", 1000.0f},
      {"prefs set k word", std::string("word")},
      {"prefs set k \"5\"", std::string("5")},
      {"prefs set k \"two words\"", std::string("two words")},
      {"prefs set string k 5", std::string("5")},
      {"prefs set float k 5", 5.0f},
      {"prefs set int k 2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(runLazy(c.line), 0) << err.str();
    auto it = session->services().prefs.values().find("k");
    // Stops the test if the key is missing, because the next line reads through the iterator.
    ASSERT_NE(it, session->services().prefs.values().end());
    EXPECT_EQ(it->second, c.value);
  }
}

TEST_F(Runner, DumpPrefsTellsTheDiskFromMemory) {
  // After the first flush the disk holds a = 1 and gone = x. The later lines change memory alone,
  // so the first dump shows both states side by side, and the second flush brings them together.
  ASSERT_EQ(run("prefs set a 1\nprefs set gone x\nprefs flush\nprefs set a 3\nprefs set b 0.5\nprefs delete gone\n"
                "dump prefs\nprefs flush\ndump prefs\n"),
            0)
      << err.str();
  std::istringstream lines(out.str());
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  Json before = Json::parse(first), after = Json::parse(second);
  EXPECT_EQ(before["values"], Json::parse(R"({"a": 3, "b": 0.5})"));
  EXPECT_EQ(before["disk"], Json::parse(R"({"a": 1, "gone": "x"})"));
  // Three ways to be unsaved: a has another value on disk, b is not on disk yet, and gone is still
  // there though deleted in memory.
  EXPECT_EQ(before["unsaved"], Json::parse(R"(["a", "b", "gone"])"));
  EXPECT_EQ(after["disk"], after["values"]);
  EXPECT_EQ(after["unsaved"], Json::array());
}

TEST_F(Runner, ADumpOfAnalyticsNamesItsFileInsideTheDataFolder) {
  ASSERT_EQ(run("press Pen Gadget.Report Level_1\ndump analytics\n"), 0) << err.str();
  Json d = Json::parse(out.str());
  // The name is relative to the data folder, so the dump does not depend on where that folder
  // lies.
  EXPECT_EQ(d["file"], "analytics.jsonl");
  // One line in the file for each event in memory: the event has reached the file by the time of
  // the dump, with no quit or flush before it.
  ASSERT_EQ(d["fileLines"].size(), d["events"].size());
}

// A snapshot remembers every scene object and preference. expect snapshot names each value that changed
// since (a field, a preference that came or went), leaves out those its patterns
// match, and the snapshot outlives a restart, which brings back the scene's values and keeps the store.
TEST_F(Runner, ASnapshotComparesTheWholeStateButWhatItsPatternsLeaveOut) {
  const std::string script =
      "prefs set int kept 1\n"
      "snapshot start\n"
      "expect snapshot start same\n"
      "press Pen Gadget.Add 2\n"
      "prefs set int extra 1\n"
      "prefs delete kept\n"
      "set Shed:Gadget.label moved\n"
      "expect snapshot start same\n"
      "expect snapshot start same except Pen:Gadget.count prefs.* Shed:Gadget.l?bel\n"
      "expect snapshot later same\n"
      "restart\n"
      "expect snapshot start same except prefs.extra prefs.kept\n"
      "expect snapshot start same except *.label\n";
  EXPECT_EQ(run(script), 1);
  EXPECT_EQ(failures, 3) << err.str();
  const std::string e = err.str();
  // Each value is shown as it was and as it is now. (none) marks the side where a preference did
  // not exist, so one that came and one that went can be told from a changed value.
  EXPECT_NE(e.find("line 8: expect snapshot start same\n  4 values differ from snapshot start:\n"
                   "    Pen:Gadget.count: 3 -> 5\n"
                   "    Shed:Gadget.label: \"shed\" -> \"moved\"\n"
                   "    prefs.extra: (none) -> 1\n"
                   "    prefs.kept: 1 -> (none)\n"),
            std::string::npos)
      << e;
  EXPECT_NE(e.find("line 10: expect snapshot later same\n  no snapshot named later"), std::string::npos) << e;
  EXPECT_NE(e.find("line 13: expect snapshot start same except *.label\n  2 values differ"), std::string::npos) << e;
  // Each comparison prints what its patterns left out.
  std::istringstream lines(out.str());
  std::vector<Json> dumps;
  for (std::string l; std::getline(lines, l);) dumps.push_back(Json::parse(l));
  ASSERT_EQ(dumps.size(), 5u);
  EXPECT_EQ(dumps[2]["excepted"], Json::parse(R"([{"pattern": "Pen:Gadget.count", "values": 1},
      {"pattern": "prefs.*", "values": 2}, {"pattern": "Shed:Gadget.l?bel", "values": 1}])"));
  EXPECT_EQ(dumps[3]["differences"], 0);
}

TEST(RunnerSnapshot, PatternsMatchStarsAndQuestionMarks) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // A pattern must cover the whole text, so Keeper*.position does not match a longer ending. A
  // star may stand for nothing and runs across slashes and dots, a question mark needs exactly one
  // character, brackets stand for themselves, and two stars in a row act as one.
  for (const Case c : {Case{"*", "", true}, Case{"*", "Keeper.position", true}, Case{"Keeper*.position", "Keeper.position", true},
                       Case{"Keeper*.position", "Keeper/Cap.position", true}, Case{"Keeper*.position", "Keeper.positions", false},
                       Case{"*Cave/*(Clone)*osition", "LionPlace/LionCave/Cat(Clone)/Head.localPosition", true},
                       Case{"a?c", "abc", true}, Case{"a?c", "ac", false}, Case{"a*b*c", "axxbyyc", true},
                       Case{"a*b*c", "axxbyy", false}, Case{"prefs.*", "prefs.", true}, Case{"", "", true},
                       Case{"", "x", false}, Case{"**x", "yyx", true}})
    EXPECT_EQ(zoorun::globMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(RunnerSnapshot, AnExpectSnapshotLineNeedsSameAndPatternsAfterExcept) {
  // These are refused while parsing, before anything runs: a missing or unknown word after the
  // name, except with no pattern behind it, and a snapshot with no name or with two. Each bad line
  // gives a single error, not a chain of them.
  for (const char* line : {"expect snapshot s", "expect snapshot s equal", "expect snapshot s same but x",
                           "expect snapshot s same except", "snapshot", "snapshot a b"}) {
    std::vector<zoorun::ParseError> errors;
    EXPECT_FALSE(zoorun::parseScript(std::string(line) + "\n", errors)) << line;
    EXPECT_EQ(errors.size(), 1u) << line;
  }
}

}  // namespace
}  // namespace apptest
