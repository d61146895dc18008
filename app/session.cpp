#include "app/session.hpp"

namespace zooapp {

Session::Session(SessionOptions options, std::function<void(engine::HeadlessServices&)> configure)
    : options_(std::move(options)), configure_(std::move(configure)) {}

Session::~Session() {
  if (world_ && !world_->hasQuit()) world_->quit();
  world_.reset();
  services_.reset();
}

bool Session::start(std::string& problems) {
  engine::HeadlessOptions ho;
  ho.dataDir = options_.dataDir;
  ho.assetsDir = options_.assetsDir;
  ho.appVersion = options_.version;
  services_ = std::make_unique<engine::HeadlessServices>(ho);
  if (options_.dataDir.empty()) {
    // A temporary folder: a restart reuses it, and the last services remove it.
    options_.dataDir = services_->dataDir();
    temporaryDataDir_ = true;
  }
  if (temporaryDataDir_) services_->adoptDataDir();
  // The wall clock keeps its offset across restarts, as a device clock would.
  if (clockOffset_.count() != 0) services_->clock.advance(clockOffset_);
  if (configure_) configure_(*services_);
  engine::Platform platform = services_->platform();
  platform.screenWidth = options_.screenWidth;  // known before the scene's first hooks run
  platform.screenHeight = options_.screenHeight;
  engine::SceneLoad load = engine::loadSceneFile(options_.scene, platform, options_.seed);
  if (!load.ok()) {
    problems = engine::formatProblems(load.problems);
    return false;
  }
  world_ = std::move(load.world);
  ++starts_;
  return true;
}

void Session::quit() {
  if (!world_ || world_->hasQuit()) return;
  world_->quit();
  services_->flushAll();
}

bool Session::restart(std::string& problems) {
  quit();
  clockOffset_ = services_ ? services_->clock.offset() : std::chrono::seconds(0);
  world_.reset();
  // A temporary data folder must survive the restart: keep the path, let the services not own it.
  if (services_) {
    options_.dataDir = services_->dataDir();
    services_->releaseDataDir();
  }
  services_.reset();
  return start(problems);
}

}  // namespace zooapp
