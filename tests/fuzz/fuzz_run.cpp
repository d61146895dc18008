// Fuzz target: a runner script that parses is played on a small scene (the demo's keeper, camera and
// floor), as `zoo run --script` plays it, on a scratch data folder. Promise beyond the sanitizers':
// running a script throws nothing out of the runner, whatever its commands, references and values.
// Scripts that ask for more than a few seconds of play are only parsed, to keep each input quick.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runner/runner.hpp"
#include "runner/script.hpp"
#include "runner/session.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

constexpr long long kMaxFramesPlayed = 600;

long long framesAsked(const zoorun::Script& script) {
  long long frames = 0;
  for (const zoorun::Command& c : script.commands) {
    if (c.name == "wait") frames += static_cast<long long>(std::stod(c.args[0]) * 60.0 + 0.5);
    else if (c.name == "frames") frames += std::stoll(c.args[0]);
    else frames += 20;  // a drag, a tap, a restart: a few frames each at most
  }
  return frames;
}

}  // namespace

// The scratch folder of this process, removed when it ends.
struct Scratch {
  std::filesystem::path dir = zoofuzz::scratchFolder("run");
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratchFolder;
  const std::filesystem::path& scratch = scratchFolder.dir;
  static const bool registered = [] {
    engine::registerEngineComponents();
    zoo::registerComponents();
    return true;
  }();
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<zoorun::ParseError> errors;
  auto script = zoorun::parseScript(text, errors);
  if (!script || framesAsked(*script) > kMaxFramesPlayed) return 0;
  std::error_code ec;
  const std::filesystem::path folder = scratch / "data";
  std::filesystem::remove_all(folder, ec);
  try {
    zoorun::SessionOptions o;
    o.scene = std::filesystem::path(ZOO_SOURCE_DIR) / "assets" / "scenes" / "demo.json";
    o.assetsDir = std::filesystem::path(ZOO_SOURCE_DIR) / "assets";
    o.dataDir = folder;
    zoorun::Session session(o);
    std::ostringstream out, err;
    zoorun::ScriptRunner runner(session, out, err);
    runner.run(*script);
    runner.finish();
    if (std::getenv("ZOO_FUZZ_RUN_ECHO")) std::fprintf(stderr, "%s%s", out.str().c_str(), err.str().c_str());
  } catch (...) {
    zoofuzz::broken("running a script throws nothing out of the runner");
  }
  return 0;
}
