// The zoo executable: play the game in a window, run it headless from a script, check scene files.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/runner.hpp"
#include "app/script.hpp"
#include "app/session.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"
#include "engine/services/paths.hpp"
#include "zoo/register.hpp"

#ifndef ZOO_VERSION
#define ZOO_VERSION "0.0.0"
#endif

namespace {

std::filesystem::path defaultScene() { return engine::findAssetsDir() / "scenes" / "demo.json"; }

bool readFile(const std::filesystem::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

int runCommand(const std::filesystem::path& scene, const std::filesystem::path& dataDir, std::uint64_t seed,
               const std::filesystem::path& scriptFile, double seconds) {
  zooapp::Script script;
  if (!scriptFile.empty()) {
    std::string text;
    if (!readFile(scriptFile, text)) {
      std::cerr << "zoo run: cannot read the script " << scriptFile.string() << "\n";
      return 2;
    }
    std::vector<zooapp::ParseError> errors;
    auto parsed = zooapp::parseScript(text, errors);
    if (!parsed) {
      for (const auto& e : errors) std::cerr << scriptFile.string() << ":" << e.line << ": " << e.reason << "\n";
      return 2;
    }
    script = std::move(*parsed);
  } else {
    zooapp::Command wait;
    wait.name = "wait";
    wait.args = {std::to_string(seconds)};
    wait.text = "wait " + wait.args[0];
    script.commands.push_back(wait);
  }
  zooapp::SessionOptions opts;
  opts.scene = scene;
  opts.dataDir = dataDir;
  opts.seed = seed;
  opts.version = ZOO_VERSION;
  zooapp::Session session(opts);
  std::string problems;
  if (!session.start(problems)) {
    std::cerr << "zoo run: the scene " << scene.string() << " does not load:\n" << problems;
    return 2;
  }
  zooapp::ScriptRunner runner(session, std::cout, std::cerr);
  int code = runner.run(script);
  session.quit();
  if (scriptFile.empty()) {
    engine::World* w = session.world();
    std::cout << "played " << (w ? w->frameCount() : 0) << " frames of " << scene.filename().string() << "\n";
  }
  return code;
}

int checkSceneCommand(const std::filesystem::path& file) {
  std::string text;
  if (!readFile(file, text)) {
    std::cerr << file.string() << ": cannot read the file\n";
    return 1;
  }
  engine::Json doc;
  try {
    doc = engine::Json::parse(text);
  } catch (const engine::Json::parse_error& e) {
    std::cerr << file.string() << ": not valid JSON: " << e.what() << "\n";
    return 1;
  }
  engine::HeadlessOptions ho;
  ho.logToFile = false;
  engine::HeadlessServices services(ho);
  engine::SceneLoad r = engine::checkScene(doc, services.platform());
  if (!r.problems.empty()) {
    for (const auto& p : r.problems)
      std::cerr << file.string() << ":" << (p.path.empty() ? "" : p.path) << ": " << p.message << "\n";
    std::cerr << r.problems.size() << " problem(s)\n";
    return 1;
  }
  std::cout << file.string() << ": ok: " << r.summary.objects << " objects (" << r.summary.templates
            << " templates), " << r.summary.components << " components, " << r.summary.materials << " materials, "
            << r.summary.clips << " clips\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  engine::registerEngineComponents();
  zoo::registerComponents();

  CLI::App app{"zoo: a zoo-keeper game for touch screens.\n"
               "Play it in a window, run it headless from a script, or check a scene file."};
  app.set_version_flag("-V,--version", std::string("zoo ") + ZOO_VERSION);
  app.require_subcommand(1);

  std::filesystem::path scene = defaultScene();
  std::filesystem::path dataDir;
  std::uint64_t seed = 1;
  std::filesystem::path scriptFile;
  double seconds = 10.0;

  auto* run = app.add_subcommand("run", "Play a scene headless at 1/60 s a frame, driven by a script");
  run->add_option("--scene", scene, "Scene file (default: assets/scenes/demo.json)");
  run->add_option("--data-dir", dataDir, "Persistent data folder (default: a fresh temporary folder)");
  run->add_option("--seed", seed, "Seed of every random draw");
  run->add_option("--script", scriptFile, "Script of commands, one a line");
  run->add_option("--seconds", seconds, "Seconds to play when no script is given")->check(CLI::NonNegativeNumber);
  run->footer(zooapp::scriptHelp());

  std::filesystem::path checkFile;
  auto* check = app.add_subcommand("check-scene", "Validate a scene file and print its problems or a summary");
  check->add_option("FILE", checkFile, "Scene file")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (*run) return runCommand(scene, dataDir, seed, scriptFile, seconds);
  if (*check) return checkSceneCommand(checkFile);
  return 0;
}
