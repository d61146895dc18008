#pragma once
// The command table of runner scripts: each command is one entry (its name, its arguments, its help
// line, the check of its arguments' form and its handler), and `zoo run --help` is printed from it.
// A command's name is one word, or two for a family ("prefs set", "prefs delete").
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/present/fingers.hpp"
#include "engine/scene/fields_json.hpp"
#include "engine/services/log.hpp"
#include "runner/script.hpp"
#include "runner/snapshot.hpp"

namespace engine {
class World;
}

namespace zoorun {

class Session;

// A command that cannot complete (an unresolved reference, a method that does not exist...). The
// runner reports it with the command's line, counts it as a failure and goes on.
struct StepError {
  std::string message;
};

// The errors a script allows: every one (a bare `allow-errors` line), those that contain a piece
// (`allow-errors "PIECE"`), and those whose exact text an `expect log.count "TEXT" ...` line names
// (that expectation judges how many there may be). Lines anywhere in the script count.
struct ErrorAllowance {
  bool all = false;
  std::vector<std::string> pieces, texts;
  static ErrorAllowance of(const Script& script);
  bool allows(const std::string& text) const;
};

// The log lines that fail a run: level ERROR, the highest the engine's log has.
bool isErrorLine(const engine::LogLine& line);

// What a handler works on.
class RunContext {
 public:
  // `frame` plays one frame of the session's world; empty: Session::step (headless, exactly 1/60 s).
  RunContext(Session& session, std::ostream& out, std::ostream& err, std::function<void()> frame);

  // The running game; a StepError when there is none or it has quit.
  engine::World& world();
  // Plays n frames: fewer when the app is paused (a paused app gets none) or quits.
  void frames(long long n);
  // Prints a dump as one JSON line, stamped with the frame and the game time.
  void print(engine::Json dump);
  // A failed expectation of the command.
  void fail(const Command& c, const std::string& message);

  // The error lines logged since the last call that the allowance does not allow.
  std::vector<engine::LogLine> takeErrors();
  // Reads the log from its current end on (what came before is not this run's).
  void watchLogFromNow();
  // A restart replaces the services and their log: what the old log got last is read first.
  void beforeRestart();
  void afterRestart();

  Session& session;
  std::ostream& out;
  std::ostream& err;
  // The script's fingers (ids apart from the window's, which may hold fingers of its own).
  engine::FingerDriver fingers{engine::FingerDriver::Ids{7, 20, 21, 30, 31}};
  int failures = 0;
  // A command that makes the rest pointless (a replay that drifted from its recording) sets it: the
  // runner runs no further command.
  bool stopped = false;
  ErrorAllowance allowance;
  // What `snapshot NAME` remembered; kept across restarts, so a script compares the game before and
  // after one.
  std::map<std::string, Snapshot, std::less<>> snapshots;

 private:
  void collectErrors();

  std::function<void()> frame_;
  std::size_t logSeen_ = 0;  // Log::written() at the last look
  std::vector<engine::LogLine> newErrors_;
};

struct CommandEntry {
  std::string_view name;
  std::string_view usage;  // the arguments, as the help shows them
  std::string_view help;   // what it does; a line break continues the help on the next line
  std::size_t minArgs = 0, maxArgs = 0;
  // The form of the arguments, checked before anything runs: a reason, or empty when they are fine.
  std::string (*check)(const Command&) = nullptr;
  void (*run)(RunContext&, const Command&) = nullptr;
  // It works without a world: the leading lines of a script that are all such commands run before
  // the scene loads (so `prefs set` there is what the scene's first hooks read).
  bool beforeStart = false;
};

// Every command: the gestures and reads (commands.cpp), then the raw inputs and checkpoints that
// recordings are written in (replay_commands.cpp).
std::span<const CommandEntry> commandTable();
std::span<const CommandEntry> replayCommands();

// The entry named by the first words of a line (two words before one), or null with the reason.
// `nameWords` is set to the number of words the name took.
const CommandEntry* findCommand(const std::vector<std::string>& words, std::size_t& nameWords, std::string& error);

// The argument count and the entry's own check of a parsed command: a reason, or empty.
std::string checkArguments(const Command& c);

// The command reference, for --help: every entry's usage and help, then the references and values.
std::string scriptHelp();

// The longest `wait` (and `zoo run --seconds`): about 31 years of game time. Longer waits would
// overflow the frame count; they are refused, as nobody waits them out.
inline constexpr double kMaxWaitSeconds = 1e9;

}  // namespace zoorun
