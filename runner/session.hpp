#pragma once
// One run of the game on a data folder: the platform services and the world loaded from a scene.
// A restart quits the world as the app would and starts a new one on the same data folder.
//
// The services open first and the world loads after, so that whoever drives the session (a script's
// leading `prefs set` lines) can write the stored state the scene's first hooks read.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/world.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/headless.hpp"

namespace zoorun {

// The moment a scripted run's wall clock starts at unless told otherwise (a Monday morning, UTC).
inline constexpr const char* kDefaultClock = "2025-01-06T09:00:00Z";

struct SessionOptions {
  std::filesystem::path scene;
  std::filesystem::path dataDir;  // empty: a temporary folder
  std::filesystem::path assetsDir;
  std::uint64_t seed = 1;
  std::string version = "0.0.0";
  engine::LogLevel logFileLevel = engine::LogLevel::Info;  // zoo.log's lines from this level up
  int screenWidth = 1080;
  int screenHeight = 1920;
  // The wall clock: stopped at this instant (with its zone as the local time's offset) and moved
  // only by the frames played and by the script, so that every run of a script is the same run.
  // Nothing: the machine's real clock and time zone.
  std::optional<engine::IsoInstant> clock = engine::parseIso(kDefaultClock);
  // The fixed clock above is set back to the machine's whenever the two differ by more than a second
  // (the window's recorded sessions: the clock runs with the frames, so that every reading the game
  // takes follows from the recording, and still shows the time a pause took).
  bool followMachineClock = false;
};

class Recorder;

class Session {
 public:
  // `configure` runs on the services of every start, before the world is built (the window swaps in
  // its audio and vibration there).
  explicit Session(SessionOptions options, std::function<void(engine::HeadlessServices&)> configure = {});
  ~Session();

  // Opens the services (data folder, preference store, log, clock) without a world; does nothing
  // when they are open.
  void openServices();
  // Opens the services if needed and loads the world; false with the scene's problems when it does
  // not load.
  bool start(std::string& problems);
  // One frame of exactly 1/60 s; the fixed clock moves with it.
  void step();
  // The app quits: quit event, flush, tear-down. The services (prefs, log, analytics, recorders) stay
  // readable for dumps; the scene's objects are gone.
  void quit();
  bool restart(std::string& problems);

  engine::World* world() { return world_.get(); }
  // The services; openServices() (or start()) must have run.
  engine::HeadlessServices& services() { return *services_; }
  bool hasServices() const { return services_ != nullptr; }
  bool hasQuit() const { return !world_ || world_->hasQuit(); }
  const SessionOptions& options() const { return options_; }
  // What the next start() loads the scene with (a script's leading `seed` and `screen` lines).
  void setSeed(std::uint64_t seed) { options_.seed = seed; }
  void setStartScreen(int width, int height) {
    options_.screenWidth = width;
    options_.screenHeight = height;
  }
  // Worlds loaded so far: 0 before the first start.
  int starts() const { return starts_; }

  // The recorder that hears the session (null: none): it listens to each world's input, is told the
  // screen before each frame and counts the frames after, and notes a restart and the clock's moves.
  // It must outlive the session (or be unset first): the session detaches it from its world at the end.
  void setRecorder(Recorder* recorder);
  Recorder* recorder() const { return recorder_; }
  // With followMachineClock: sets the clock to the machine's when they differ by more than a second.
  // Also runs before every frame; call it before the app resumes (the game reads the clock then).
  void syncClock();

 private:
  SessionOptions options_;
  std::function<void(engine::HeadlessServices&)> configure_;
  std::unique_ptr<engine::HeadlessServices> services_;
  std::unique_ptr<engine::World> world_;
  int starts_ = 0;
  bool temporaryDataDir_ = false;
  // The wall clock carried across restarts, as a device's clock goes on while the app restarts.
  std::chrono::seconds clockOffset_{0};
  std::optional<engine::Clock::time_point> fixedNow_;
  int framePhase_ = 0;  // frames played modulo 3, for the fixed clock's exact 1/60 s steps
  Recorder* recorder_ = nullptr;
};

}  // namespace zoorun
