#pragma once
// The script runner: plays a session frame by frame, driven by the commands of a script, and prints
// JSON state dumps, one line each.
#include <functional>
#include <iosfwd>
#include <string>

#include "app/script.hpp"
#include "app/session.hpp"

namespace zooapp {

class ScriptRunner {
 public:
  // `frame` plays one frame of the session's world (headless: exactly 1/60 s).
  ScriptRunner(Session& session, std::ostream& out, std::ostream& err, std::function<void()> frame = {});

  // Runs every command; returns the exit code: 0 when every expectation held, 1 otherwise.
  int run(const Script& script);
  int failures() const { return failures_; }

 private:
  void execute(const Command& c);
  void frames(long long n);
  void fail(const Command& c, const std::string& message);
  engine::World& world(const Command& c);

  Session& session_;
  std::ostream& out_;
  std::ostream& err_;
  std::function<void()> frame_;
  int failures_ = 0;
  int stickFinger_ = -1;
  engine::Vec2 stickPress_{0.0f};
};

}  // namespace zooapp
