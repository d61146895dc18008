/*
 * Owns the platform services and the world loaded on them, and carries the data folder and the
 * clock across restarts. start() opens the services, then loads the scene; step() plays a frame
 * and then ticks the clock; quit() ends the world but keeps the services readable. Teardown
 * releases the world before the services, whose platform it was loaded with.
 */
#include "runner/session.hpp"

#include "runner/recorder.hpp"

namespace zoorun {

// openServices() reads fixedNow_ rather than the option, so that restart() can replace it with the
// time reached.
Session::Session(SessionOptions options, std::function<void(engine::HeadlessServices&)> configure)
    : options_(std::move(options)), configure_(std::move(configure)) {
  if (options_.clock) fixedNow_ = options_.clock->time;
}

Session::~Session() {
  // Detached while its world still exists.
  if (recorder_) recorder_->detach();
  if (world_ && !world_->hasQuit()) world_->quit();
  world_.reset();
  services_.reset();
}

void Session::openServices() {
  if (services_) return;
  engine::HeadlessOptions ho;
  ho.dataDir = options_.dataDir;
  ho.assetsDir = options_.assetsDir;
  ho.appVersion = options_.version;
  ho.logFileLevel = options_.logFileLevel;
  services_ = std::make_unique<engine::HeadlessServices>(ho);
  if (options_.dataDir.empty()) {
    // A temporary folder: a restart reuses it, and the last services remove it.
    options_.dataDir = services_->dataDir();
    temporaryDataDir_ = true;
  }
  // Still true after a restart, when dataDir is no longer empty: the new services take over the
  // folder the old ones released.
  if (temporaryDataDir_) services_->adoptDataDir();
  if (fixedNow_) {
    services_->clock.setFixed(*fixedNow_);
    services_->clock.setFixedUtcOffset(options_.clock->utcOffsetSeconds);
  } else if (clockOffset_.count() != 0) {
    services_->clock.advance(clockOffset_);
  }
  if (configure_) configure_(*services_);
}

bool Session::start(std::string& problems) {
  openServices();
  engine::Platform platform = services_->platform();
  platform.screenWidth = options_.screenWidth;  // known before the scene's first hooks run
  platform.screenHeight = options_.screenHeight;
  engine::SceneLoad load = engine::loadSceneFile(options_.scene, platform, options_.seed);
  // On failure the services stay open, and world_ and starts_ are unchanged.
  if (!load.ok()) {
    problems = engine::formatProblems(load.problems);
    return false;
  }
  world_ = std::move(load.world);
  ++starts_;
  if (recorder_) recorder_->attach(*world_);
  return true;
}

void Session::step() {
  if (!world_ || world_->hasQuit()) return;
  if (recorder_) recorder_->screen(world_->screen().width, world_->screen().height);
  syncClock();
  world_->stepHeadless();
  // Three frames are exactly 50 ms: whole nanoseconds of the frames into those three, so that the
  // steps add up to n/60 s however many frames run.
  auto elapsed = [](std::int64_t frames) { return std::chrono::nanoseconds(frames * 50'000'000 / 3); };
  // The three steps are 16,666,666, 16,666,667 and 16,666,667 ns, together 50,000,000.
  services_->clock.tick(elapsed(framePhase_ + 1) - elapsed(framePhase_));
  framePhase_ = (framePhase_ + 1) % 3;
  if (recorder_ && world_) recorder_->afterStep(*world_, *services_);
}

void Session::setRecorder(Recorder* recorder) {
  if (recorder_) recorder_->detach();
  recorder_ = recorder;
  if (recorder_ && world_) recorder_->attach(*world_);
}

void Session::syncClock() {
  if (!options_.followMachineClock || !services_ || !services_->clock.isFixed()) return;
  using namespace std::chrono;
  const auto machine = time_point_cast<milliseconds>(system_clock::now());
  const auto game = services_->clock.now();
  // Both directions are tested: a gap of 400 ms is left alone, one of exactly a second is
  // corrected.
  if (game - machine < seconds(1) && machine - game < seconds(1)) return;
  services_->clock.setFixed(machine);
  if (recorder_) recorder_->clockAt(machine, services_->clock.utcOffsetSeconds(machine));
}

void Session::quit() {
  if (!world_ || world_->hasQuit()) return;
  world_->quit();
  services_->flushAll();
}

bool Session::restart(std::string& problems) {
  quit();
  if (services_) {
    // Read before the services are destroyed below: a fixed clock resumes at its instant, a
    // running one keeps its offset.
    if (services_->clock.isFixed()) fixedNow_ = services_->clock.now();
    else clockOffset_ = services_->clock.offset();
  }
  if (recorder_) {
    recorder_->detach();
    recorder_->restarted();
  }
  world_.reset();
  // A temporary data folder must survive the restart: keep the path, let the services not own it.
  if (services_) {
    options_.dataDir = services_->dataDir();
    services_->releaseDataDir();
  }
  services_.reset();
  return start(problems);
}

}  // namespace zoorun
