#include "runner/runner.hpp"

#include <ostream>
#include <set>
#include <string>

#include "engine/core/world.hpp"

namespace zoorun {

ScriptRunner::ScriptRunner(Session& session, std::ostream& out, std::ostream& err, std::function<void()> frame)
    : cx_(session, out, err, std::move(frame)) {
  // A session started before the runner: what its log holds already is not this script's.
  cx_.watchLogFromNow();
}

int ScriptRunner::exitCode() const {
  if (malformed_) return kExitMalformed;
  if (cx_.failures > 0) return kExitFailed;
  return gameErrors_ > 0 ? kExitGameErrors : kExitOk;
}

void ScriptRunner::reportErrors(const std::string& where) {
  std::vector<engine::LogLine> errors = cx_.takeErrors();
  if (errors.empty()) return;
  gameErrors_ += static_cast<int>(errors.size());
  cx_.err << where << "\n  the game logged " << errors.size() << (errors.size() == 1 ? " error" : " errors")
          << " the script does not allow" << (errors.size() == 1 ? ": " : "; the first: ") << errors.front().text
          << "\n";
  // Every other error of its own text too, so that standard error holds each of them (a repeat, such
  // as a failure every frame, once), up to a bound.
  constexpr std::size_t kShown = 10;
  std::set<std::string> told{errors.front().text};
  std::size_t untold = 0;
  for (const engine::LogLine& e : errors) {
    if (told.count(e.text)) continue;
    if (told.size() > kShown) {
      ++untold;
      continue;
    }
    told.insert(e.text);
    cx_.err << "  then: " << e.text << "\n";
  }
  if (untold > 0) cx_.err << "  and " << untold << " more\n";
}

void ScriptRunner::execute(const Command& c) {
  try {
    c.entry->run(cx_, c);
  } catch (const StepError& e) {
    cx_.fail(c, e.message);
  } catch (const std::exception& e) {
    cx_.fail(c, e.what());
  }
  reportErrors("line " + std::to_string(c.line) + ": " + c.text);
}

int ScriptRunner::run(const Script& script) {
  cx_.allowance = ErrorAllowance::of(script);
  std::size_t next = 0;
  Session& session = cx_.session;
  if (session.starts() == 0 && !session.world()) {
    if (!session.hasServices()) {
      session.openServices();
      cx_.afterRestart();  // fresh services: their whole log is this run's
    }
    for (; next < script.commands.size() && script.commands[next].entry->beforeStart && !cx_.stopped; ++next)
      execute(script.commands[next]);
    std::string problems;
    if (!session.start(problems)) {
      cx_.err << "the scene " << session.options().scene.string() << " does not load:\n" << problems;
      malformed_ = true;
      return exitCode();
    }
    reportErrors("the scene's start");
  }
  for (; next < script.commands.size() && !cx_.stopped; ++next) execute(script.commands[next]);
  return exitCode();
}

int ScriptRunner::finish() {
  cx_.session.quit();
  reportErrors("the end of the script (the app quits)");
  return exitCode();
}

}  // namespace zoorun
