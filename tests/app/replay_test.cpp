// Recording and replaying played sessions: the state hash, the commands recordings are written in,
// the recorder's script (a session played with the window's kinds of input on the zoo replays to
// every checkpoint's hash, and one that drifts stops at the first checkpoint it misses), the ring,
// and bug-report folders replayed by `zoo run` without changing them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/core/world.hpp"
#include "engine/present/fingers.hpp"
#include "engine/present/input.hpp"
#include "engine/present/switches.hpp"
#include "engine/present/ui.hpp"
#include "engine/scene/registry.hpp"
#include "runner/recorder.hpp"
#include "runner/report.hpp"
#include "runner/runner.hpp"
#include "runner/state_hash.hpp"
#include "tests/support/temp_dir.hpp"
#include "zoo/register.hpp"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using zootest::TempDir;

const fs::path kZoo = fs::path(ZOO_SOURCE_DIR) / "assets" / "scenes" / "zoo.json";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs a script on a fresh session of the zoo on `dataDir`, as `zoo run` does.
Outcome runScript(const std::string& text, const fs::path& dataDir) {
  std::vector<zoorun::ParseError> errors;
  auto script = zoorun::parseScript(text, errors);
  EXPECT_TRUE(script) << (errors.empty() ? "" : "line " + std::to_string(errors[0].line) + ": " + errors[0].reason);
  if (!script) return {};
  zoorun::SessionOptions so;
  so.scene = kZoo;
  so.dataDir = dataDir;
  zoorun::Session session(so);
  std::ostringstream out, err;
  zoorun::ScriptRunner runner(session, out, err);
  Outcome o;
  o.code = runner.run(*script);
  if (o.code != zoorun::kExitMalformed) o.code = runner.finish();
  o.out = out.str();
  o.err = err.str();
  return o;
}

class Replay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::registerEngineComponents();
    zoo::registerComponents();
  }
  TempDir dir;
};

TEST_F(Replay, TheStateHashIsTheSameForTheSameStateAndMovesWithAnyFieldOrPreference) {
  const std::string play = "frames 2\nclick HUD/Menus/StartScreen/StartButton\nstick 0 1\nwait 1\nrelease\nwait 2\n";
  auto hashAfter = [&](const std::string& more, const std::string& folder) {
    Outcome o = runScript(play + more + "dump hash\n", dir.path / folder);
    EXPECT_EQ(o.code, 0) << o.err;
    const std::size_t at = o.out.rfind("\"hash\":\"");
    return at == std::string::npos ? std::string() : o.out.substr(at + 8, 16);
  };
  const std::string base = hashAfter("", "a");
  ASSERT_EQ(base.size(), 16u);
  EXPECT_EQ(hashAfter("", "b"), base) << "another run on another folder";
  struct Case {
    const char* what;
    std::string lines;
  } changes[] = {
      {"a component field", "set Keeper:PlayerController.isTutorialDone true\n"},
      {"a transform", "teleport HUD\n"},
      {"an active flag", "activate HUD/Menus/StartScreen\n"},
      {"a preference", "prefs set int Replay.Test 1\n"},
      {"one more frame", "frames 1\n"},
  };
  for (const Case& c : changes) EXPECT_NE(hashAfter(c.lines, std::string("c") + c.what), base) << c.what;

  // `expect hash` reads the same hash.
  Outcome held = runScript(play + "expect hash == \"" + base + "\"\n", dir.path / "d");
  EXPECT_EQ(held.code, 0) << held.err;
  Outcome missed = runScript(play + "frames 1\nexpect hash == \"" + base + "\"\n", dir.path / "e");
  EXPECT_EQ(missed.code, 1);
  EXPECT_NE(missed.err.find("expected hash == \"" + base + "\""), std::string::npos) << missed.err;
}

// The pause menu's settings reach the game through its switches; `switch` sets them by their labels.
TEST_F(Replay, ASwitchIsSetByItsLabel) {
  Outcome o = runScript("frames 2\nexpect %AudioManager:AudioManager.IsMusicEnabled == true\nswitch Music off\n"
                        "expect %AudioManager:AudioManager.IsMusicEnabled == false\nswitch Music off\n"
                        "expect %AudioManager:AudioManager.IsMusicEnabled == false\nswitch Vibration off\n"
                        "expect %AudioManager:AudioManager.IsVibrateEnabled == false\nswitch Sound off\n",
                        dir.path / "switches");
  EXPECT_EQ(o.code, 1) << o.err;
  EXPECT_NE(o.err.find("line 9: switch Sound off\n  no switch is labelled 'Sound'"), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << "only the unknown label fails: " << o.err;
}

TEST_F(Replay, RecordingCommandsRefuseMalformedLines) {
  const char* bad[] = {
      "finger down x 1 2",  "finger down 1 2",        "finger move 1 2 3 gesture", "finger down 1 2 3 pinch",
      "mouse move 1",       "mouse button 3 down",    "mouse button 0 sideways",   "wheel lots",
      "key w",              "key w held",             "axis Horizontal",           "button Jump pressed",
      "switch Music maybe", "seed -1",                "seed many",                 "clock at yesterday",
      "checkpoint a 123",   "checkpoint a 0123456789ABCDEF", "mouse drag 0 1",     "mouse up x 1 2",
  };
  for (const char* line : bad) {
    std::vector<zoorun::ParseError> errors;
    EXPECT_FALSE(zoorun::parseScript(line, errors)) << line;
  }
  // A seed after the scene loaded cannot take effect: it fails, naming the line.
  Outcome late = runScript("frames 1\nseed 5\n", dir.path / "late");
  EXPECT_EQ(late.code, 1);
  EXPECT_NE(late.err.find("line 2: seed 5"), std::string::npos) << late.err;
}

// Plays the zoo as the window would feed it, with a recorder listening: a finger (the mouse's, id 0)
// taps Play, a name is typed, the keys' stick walks the keeper (the window's made-up finger 40), the
// wheel pinches, the app pauses and resumes, the window changes size, and the clock follows the
// machine's (so it is set at the first frame: the session started it elsewhere).
// With `report`, a bug report is written at the end (before the session ends) into it.
std::string playRecorded(const fs::path& dataDir, zoorun::StartState& start, std::int64_t checkpointEvery,
                         std::optional<fs::path>* report = nullptr) {
  start = zoorun::StartState::capture(dataDir);
  zoorun::SessionOptions so;
  so.scene = kZoo;
  so.dataDir = dataDir;
  so.seed = 7;
  so.screenWidth = 540;
  so.screenHeight = 960;
  so.followMachineClock = true;
  // The recorder outlives the session it hears.
  zoorun::Recorder recorder(zoorun::Recorder::Options{{}, zoorun::Recorder::kRingFrames, checkpointEvery});
  zoorun::Session session(so);
  std::string error;
  zoorun::RecordingStart rs;
  rs.scene = kZoo.string();
  rs.seed = so.seed;
  rs.clock = so.clock->time;
  rs.screenWidth = so.screenWidth;
  rs.screenHeight = so.screenHeight;
  rs.version = "test";
  EXPECT_TRUE(recorder.begin(rs, error)) << error;
  session.setRecorder(&recorder);
  std::string problems;
  EXPECT_TRUE(session.start(problems)) << problems;
  engine::World& w = *session.world();
  engine::FingerDriver fingers;  // the window's ids
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      fingers.beforeFrame(w);
      session.step();
    }
  };
  auto centre = [&](const std::string& path) {
    engine::Object* o = w.findByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<engine::RectTransform>()->screenRect().center() : engine::Vec2(0.0f);
  };
  frames(2);
  if (engine::Object* field = w.findByPath("HUD/Menus/StartScreen/PlayerNameField"))
    field->getComponent<engine::InputField>()->submit("Robin \"the\" keeper");
  const engine::Vec2 play = centre("HUD/Menus/StartScreen/StartButton");
  w.input().mouseMove(play);
  w.input().touchDown(0, play);
  frames(1);
  w.input().touchUp(0, play);
  frames(30);
  w.input().key("w", true);
  w.input().axis("Vertical", 1.0f);
  fingers.holdStick(engine::Vec2(0.0f, 1.0f));
  frames(70);
  fingers.holdStick(engine::Vec2(0.7071f, 0.7071f));
  frames(40);
  w.input().key("w", false);
  w.input().axis("Vertical", 0.0f);
  fingers.releaseStick();
  frames(20);
  fingers.spreadPinch(16.0f);
  frames(5);
  fingers.releasePinch();
  frames(10);
  recorder.switchSet("Music", false);  // the pause menu sets it and tells the recorder
  for (engine::PlayerSwitches* sw : engine::playerSwitches(w)) sw->setSwitch(0, false);
  recorder.paused(true);
  w.setPaused(true);
  session.syncClock();
  recorder.paused(false);
  w.setPaused(false);
  w.screen().width = 960;
  w.screen().height = 540;
  frames(90);
  if (report) {
    zoorun::ReportInfo info{"a test", "test", "abc1234", "no renderer", kZoo.string(), 7};
    *report = zoorun::writeReport(dataDir, recorder, &w, &session.services(), start, info, error);
    EXPECT_TRUE(*report) << error;
  }
  EXPECT_TRUE(recorder.finish(w, session.services(), error)) << error;
  return recorder.script(nullptr, nullptr);
}

TEST_F(Replay, ARecordedSessionReplaysToEveryCheckpointAndADriftStopsAtTheFirstItMisses) {
  zoorun::StartState start;
  fs::create_directories(dir.path / "played");
  const std::string script = playRecorded(dir.path / "played", start, 60);
  // What the game heard, in the runner's own commands.
  for (const char* piece : {"seed 7\n", "\nclock at ", "\nscreen 540 960\n", "\nmouse down 0 270 450\n", "\nfinger up 0 ",
                            "\nfinger down 40 ", "\nfinger move 40 ", "\nfinger down 41 ", " gesture\n", "\nkey w down\n",
                            "\naxis Vertical 1\n", "\ntype /HUD/Menus/StartScreen/PlayerNameField \"Robin \\\"the\\\" keeper\"\n",
                            "\nswitch Music off\npause\nresume\n", "\nscreen 960 540\n", "\ncheckpoint 60 ", "\ncheckpoint end "})
    EXPECT_NE(script.find(piece), std::string::npos) << piece << "\n" << script;
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n') < 200, true) << "a short session is a short script";

  // Replayed on the start state, every checkpoint holds.
  std::string error;
  ASSERT_TRUE(start.write(dir.path / "start", error)) << error;
  const fs::path again = dir.path / "again";
  fs::copy(dir.path / "start", again);
  Outcome o = runScript(script + "echo replayed\n", again);
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("replayed"), std::string::npos);

  // A finger a little elsewhere: the replay fails at the first checkpoint after it, says so, and
  // plays nothing after.
  std::string drifted = script;
  const std::size_t at = drifted.find("\nfinger down 40 ");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = drifted.find('\n', at + 1);
  drifted.replace(at, end - at, "\nfinger down 40 100 100");
  const fs::path third = dir.path / "third";
  fs::copy(dir.path / "start", third);
  Outcome d = runScript(drifted + "echo replayed\n", third);
  EXPECT_EQ(d.code, 1);
  EXPECT_NE(d.err.find("the replay has drifted and stops here"), std::string::npos) << d.err;
  EXPECT_EQ(std::count(d.err.begin(), d.err.end(), '\n'), 2) << "one failure, then nothing: " << d.err;
  EXPECT_EQ(d.out.find("replayed"), std::string::npos);
}

TEST_F(Replay, TheRingKeepsTheLastFramesAndSaysWhenItLostTheBeginning) {
  zoorun::Recorder recorder(zoorun::Recorder::Options{{}, 60, 0});
  std::string error;
  ASSERT_TRUE(recorder.begin(zoorun::RecordingStart{}, error));
  zoorun::SessionOptions so;
  so.scene = kZoo;
  zoorun::Session session(so);
  session.setRecorder(&recorder);
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  for (int i = 0; i < 200; ++i) {
    session.world()->input().key("x", i % 2 == 0);
    session.step();
  }
  EXPECT_TRUE(recorder.lostBeginning());
  EXPECT_LE(recorder.entries(), 61u);
  const std::string text = recorder.script(nullptr, nullptr);
  EXPECT_NE(text.find("cannot replay exactly"), std::string::npos);
  EXPECT_NE(text.find("\nframes 140\nkey x down\n"), std::string::npos) << text.substr(0, 1200);
}

TEST_F(Replay, ARecordingThatCannotBeWrittenSaysSoAndKeepsTheRing) {
  for (const char* file : {"/dev/full", "/proc/version/recording.zoo"}) {
    zoorun::Recorder recorder(zoorun::Recorder::Options{file});
    std::string error;
    EXPECT_FALSE(recorder.begin(zoorun::RecordingStart{}, error)) << file;
    EXPECT_NE(error.find("cannot write the recording"), std::string::npos) << error;
    EXPECT_TRUE(recorder.file().empty()) << "it records to memory instead";
  }
}

TEST_F(Replay, AReportReplaysWithZooRunAndStaysAsItWas) {
  const fs::path data = dir.path / "data";
  fs::create_directories(data);
  {
    // A saved game to start from: the session must start on it, not on a new one.
    Outcome first = runScript("frames 2\nclick HUD/Menus/StartScreen/StartButton\nstick 0 1\nwait 2\nrelease\nprefs flush\n", data);
    ASSERT_EQ(first.code, 0) << first.err;
  }
  std::ofstream(data / "zoo.log") << "INFO a line\n";
  zoorun::StartState start;
  std::optional<fs::path> folder;
  playRecorded(data, start, 120, &folder);
  ASSERT_TRUE(folder);
  ASSERT_FALSE(start.files.empty());
  for (const char* f : {"replay.zoo", "zoo.log", "about.txt", "start/prefs.sqlite", "start/.zoo-report-start"})
    EXPECT_TRUE(fs::exists(*folder / f)) << f;
  EXPECT_NE(readFile(*folder / "about.txt").find("commit: abc1234"), std::string::npos);
  EXPECT_FALSE(fs::exists(*folder / "start" / "zoo.log"));
  const std::string before = readFile(*folder / "start" / "prefs.sqlite");

  const fs::path out = dir.path / "out.txt", err = dir.path / "err.txt";
  const std::string cmd = std::string("'") + ZOO_BINARY + "' run --scene '" + kZoo.string() + "' --data-dir '" +
                          (*folder / "start").string() + "' --script '" + (*folder / "replay.zoo").string() + "' >'" +
                          out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(err);
  EXPECT_NE(readFile(err).find("a copy of it"), std::string::npos) << readFile(err);
  EXPECT_EQ(readFile(*folder / "start" / "prefs.sqlite"), before) << "the replay left the report as it was";
  EXPECT_FALSE(fs::exists(*folder / "start" / "zoo.log"));
}

}  // namespace
}  // namespace apptest
