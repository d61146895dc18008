// The runner scripts tests/scenarios/audio_*.zoo run through the headless runner, and what their
// dumps show: the sounds and vibrations of a button press with each switch state, and the fanfare.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/registry.hpp"
#include "runner/runner.hpp"
#include "zoo/register.hpp"

namespace {

using Json = nlohmann::json;

// Runs a script on the audio scene; returns its dumps of one kind ("audio" or "vibration") in order.
struct ScriptRun {
  int exitCode = -1;
  std::string errors;
  std::vector<Json> audio, vibration;
};

ScriptRun runScript(const std::string& name) {
  engine::registerEngineComponents();
  zoo::registerComponents();
  const std::filesystem::path root = ZOO_SOURCE_DIR;
  std::ifstream in(root / "tests/scenarios" / name);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<zoorun::ParseError> parseErrors;
  auto script = zoorun::parseScript(text.str(), parseErrors);
  ScriptRun run;
  if (!script) {
    run.errors = "the script does not parse";
    return run;
  }
  zoorun::SessionOptions options;
  options.scene = root / "tests/scenarios/scenes/audio.json";
  options.assetsDir = root / "assets";
  options.seed = 7;
  zoorun::Session session(options);
  std::string problems;
  if (!session.start(problems)) {
    run.errors = problems;
    return run;
  }
  std::ostringstream out, err;
  zoorun::ScriptRunner runner(session, out, err);
  run.exitCode = runner.run(*script);
  session.services().adoptDataDir();  // the temporary data folder, kept across the script's restarts
  run.errors = err.str();
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) continue;  // an echo line
    if (j["dump"] == "audio") run.audio.push_back(j);
    if (j["dump"] == "vibration") run.vibration.push_back(j);
  }
  session.quit();
  return run;
}

// "clip@volume" of every play, in order ("stop" for a stop).
std::vector<std::string> plays(const Json& dump) {
  std::vector<std::string> out;
  for (const auto& e : dump["events"]) {
    if (e["kind"] == "stop") out.push_back("stop");
    else out.push_back(e["clip"].get<std::string>() + "@" + e["volume"].dump());
  }
  return out;
}

std::vector<std::string> calls(const Json& dump) {
  std::vector<std::string> out;
  for (const auto& c : dump["calls"])
    out.push_back(c["kind"] == "pulse" ? "pulse " + c["ms"].dump() : c["kind"].get<std::string>() + " " + c["pattern"].dump());
  return out;
}

TEST(AudioScripts, AButtonPressWithEachSwitchState) {
  ScriptRun run = runScript("audio_button_press.zoo");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  struct State {
    const char* name;
    std::vector<std::string> sounds;
    std::vector<std::string> vibrations;
  };
  // The scene's music plays at 0.6 from its own source; the click is a one-shot at 1; a press's haptic
  // cue is the medium pattern.
  const std::string music = "Music@0.6", click = "ButtonPress@1.0", medium = "pattern [0,5,5,5]";
  const State states[] = {
      {"music on, vibration on", {music, click}, {medium}},
      {"music off, vibration on", {}, {medium}},
      {"music off, vibration off", {}, {}},
      {"music on, vibration off", {music, click}, {}},
  };
  ASSERT_EQ(run.audio.size(), std::size(states));
  ASSERT_EQ(run.vibration.size(), std::size(states));
  for (std::size_t i = 0; i < std::size(states); ++i) {
    EXPECT_EQ(plays(run.audio[i]), states[i].sounds) << states[i].name;
    EXPECT_EQ(calls(run.vibration[i]), states[i].vibrations) << states[i].name;
  }
}

TEST(AudioScripts, TheFanfareAndItsDelayedEnd) {
  ScriptRun run = runScript("audio_fanfare.zoo");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_EQ(run.audio.size(), 4u);
  // Before 1.5 s only the start; after it the end, 1.5 s (the start clip's declared length) later.
  EXPECT_EQ(plays(run.audio[0]), (std::vector<std::string>{"Music@0.6", "DrumStart@1.0"}));
  ASSERT_EQ(plays(run.audio[1]), (std::vector<std::string>{"Music@0.6", "DrumStart@1.0", "DrumEnd@1.0"}));
  const double gap = run.audio[1]["events"][2]["time"].get<double>() - run.audio[1]["events"][1]["time"].get<double>();
  EXPECT_NEAR(gap, 1.5, 1.0 / 60.0 + 1e-9);
  // Music switched off 0.5 s into the fanfare: the music stops and the end never plays.
  EXPECT_EQ(plays(run.audio[2]), (std::vector<std::string>{"Music@0.6", "DrumStart@1.0", "stop"}));
  // With music off the fanfare plays nothing; switching music on again starts only the music.
  EXPECT_EQ(plays(run.audio[3]), (std::vector<std::string>{"Music@0.6", "DrumStart@1.0", "stop", "Music@0.6"}));
}

}  // namespace
