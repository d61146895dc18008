#pragma once
// The script runner: plays a session frame by frame, driven by the commands of a script (see
// commands.hpp for the table), and prints JSON state dumps, one line each.
//
// Exit codes: 0 every expectation held; 1 an expectation failed or a command could not complete;
// 2 a malformed script or a scene that does not load; 3 the game logged an error line (level ERROR)
// that the script does not allow. A failed expectation wins over logged errors: the errors are still
// reported, and are often why it failed.
#include <functional>
#include <iosfwd>
#include <string>

#include "runner/commands.hpp"
#include "runner/script.hpp"
#include "runner/session.hpp"

namespace zoorun {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitMalformed = 2, kExitGameErrors = 3 };

class ScriptRunner {
 public:
  // `frame` plays one frame of the session's world (empty: Session::step, exactly 1/60 s).
  ScriptRunner(Session& session, std::ostream& out, std::ostream& err, std::function<void()> frame = {});

  // Runs every command and returns the exit code so far. A session without a world yet is started
  // here: the script's leading lines that need no game run first (so that `prefs set` there is
  // stored before the scene's first hooks read it), then the scene loads.
  int run(const Script& script);
  // The script is over: the app quits, and the errors it logs while quitting count too.
  int finish();

  int failures() const { return cx_.failures; }
  // Error lines the script did not allow.
  int gameErrors() const { return gameErrors_; }
  int exitCode() const;

 private:
  void execute(const Command& c);
  // Reports the errors logged since the last look, under `where`.
  void reportErrors(const std::string& where);

  RunContext cx_;
  int gameErrors_ = 0;
  bool malformed_ = false;
};

}  // namespace zoorun
