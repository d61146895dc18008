#pragma once
// One run of the game on a data folder: the platform services and the world loaded from a scene.
// A restart quits the world as the app would and starts a new one on the same data folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/world.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"

namespace zooapp {

struct SessionOptions {
  std::filesystem::path scene;
  std::filesystem::path dataDir;  // empty: a temporary folder
  std::filesystem::path assetsDir;
  std::uint64_t seed = 1;
  std::string version = "0.0.0";
  int screenWidth = 1080;
  int screenHeight = 1920;
};

class Session {
 public:
  // `configure` runs on the services of every start, before the world is built (the window swaps in
  // its audio and vibration there).
  explicit Session(SessionOptions options, std::function<void(engine::HeadlessServices&)> configure = {});
  ~Session();

  // Builds services and world; false with the scene's problems when it does not load.
  bool start(std::string& problems);
  // The app quits: quit event, flush, tear-down. The services (prefs, log, analytics, recorders) stay
  // readable for dumps; the scene's objects are gone.
  void quit();
  bool restart(std::string& problems);

  engine::World* world() { return world_.get(); }
  engine::HeadlessServices& services() { return *services_; }
  bool hasQuit() const { return !world_ || world_->hasQuit(); }
  const SessionOptions& options() const { return options_; }
  int starts() const { return starts_; }

 private:
  SessionOptions options_;
  std::function<void(engine::HeadlessServices&)> configure_;
  std::unique_ptr<engine::HeadlessServices> services_;
  std::unique_ptr<engine::World> world_;
  int starts_ = 0;
  bool temporaryDataDir_ = false;
  std::chrono::seconds clockOffset_{0};
};

}  // namespace zooapp
