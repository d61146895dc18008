#pragma once
// What differs between the targets the game runs on (the desktop, the browser), behind one interface
// that the app chooses once at start, before it makes any service. The services ask it; the game logic
// never knows which target it runs on.
//
// Background writers (analytics, documents) run on threads of their own where the target has threads.
// Where it has none, each writer registers a pump instead: the frame loop calls pumpBackground() once a
// frame, and a writer's flush() does its work at once on the caller's thread.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Target {
 public:
  virtual ~Target();
  // Whether background writers may start threads.
  virtual bool threads() const = 0;
  // The preference store's SQLite journal mode: "WAL" needs shared memory between connections, which a
  // target without threads or real file locks does not have.
  virtual std::string sqliteJournalMode() const = 0;
  // Told after a writer put data into the data folder (a flush, a batch of a background writer), so that
  // a target whose folder lives in memory can copy it to lasting storage. Called on the writer's thread.
  virtual void dataWritten() {}
};

// The desktop: threads, WAL, the data folder on disk.
class DesktopTarget final : public Target {
 public:
  bool threads() const override { return true; }
  std::string sqliteJournalMode() const override { return "WAL"; }
};

// A target without threads (the browser, node): writers are pumped from the frame, SQLite keeps a
// rollback journal, and `onDataWritten` (when set) is told of each write, for the browser to sync its
// data folder.
class PumpedTarget final : public Target {
 public:
  explicit PumpedTarget(std::function<void()> onDataWritten = {}) : onDataWritten_(std::move(onDataWritten)) {}
  bool threads() const override { return false; }
  std::string sqliteJournalMode() const override { return "DELETE"; }
  void dataWritten() override {
    if (onDataWritten_) onDataWritten_();
  }

 private:
  std::function<void()> onDataWritten_;
};

// The target in force (a DesktopTarget unless one was set). `target` must outlive every service made
// after the call; the app sets it once at start, tests around the services they build.
Target& target();
void setTarget(Target& target);
void resetTarget();

// A pump registered by a writer of a target without threads; unregisters on destruction.
class PumpRegistration {
 public:
  PumpRegistration() = default;
  explicit PumpRegistration(std::function<void()> pump);
  ~PumpRegistration();
  PumpRegistration(PumpRegistration&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  PumpRegistration& operator=(PumpRegistration&& other) noexcept;
  PumpRegistration(const PumpRegistration&) = delete;
  PumpRegistration& operator=(const PumpRegistration&) = delete;
  bool active() const { return id_ != 0; }

 private:
  std::uint64_t id_ = 0;
};

// Runs every registered pump once, in the order they were registered. Nothing on a target with threads.
void pumpBackground();

}  // namespace engine
