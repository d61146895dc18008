#pragma once
// The default back-ends of every platform service, owned together: the headless runner, the window
// (which swaps in its own audio and vibration) and tests build a world on them.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/platform.hpp"
#include "engine/services/analytics.hpp"
#include "engine/services/audio_out.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/document_store.hpp"
#include "engine/services/log.hpp"
#include "engine/services/notifications.hpp"
#include "engine/services/prefs.hpp"
#include "engine/services/resources.hpp"
#include "engine/services/vibration.hpp"

namespace engine {

struct HeadlessOptions {
  std::filesystem::path dataDir;    // empty: a fresh temporary folder, removed again on destruction
  std::filesystem::path assetsDir;  // empty: found with findAssetsDir()
  std::string appVersion = "0.0.0";
  std::string platformName = "Linux";
  bool touchSupported = true;
  bool logToFile = true;            // "zoo.log" in the data folder
  LogLevel logFileLevel = LogLevel::Info;  // the file's lines from this level up (memory keeps every level)
};

class HeadlessServices {
 public:
  explicit HeadlessServices(HeadlessOptions options = {});
  ~HeadlessServices();
  HeadlessServices(const HeadlessServices&) = delete;
  HeadlessServices& operator=(const HeadlessServices&) = delete;

  // Services for a world; audio and vibration may be replaced by the caller before it is built.
  Platform platform();
  // Waits for everything written in the background and saves the preference store.
  void flushAll();

  const std::filesystem::path& dataDir() const { return dataDir_; }
  // Keeps a temporary data folder on disk after destruction (a restart reuses it).
  void releaseDataDir() { ownsDataDir_ = false; }
  // Removes the data folder on destruction (for a temporary folder that a restart kept).
  void adoptDataDir() { ownsDataDir_ = true; }

  Log log;
  Prefs prefs;
  Clock clock;
  std::unique_ptr<Resources> resources;
  std::unique_ptr<JsonLinesAnalytics> analytics;
  std::unique_ptr<JsonNotificationStore> notifications;
  std::unique_ptr<DocumentStore> documents;
  RecordingVibration vibration;
  RecordingAudio audio;
  VibrationDevice* vibrationOverride = nullptr;
  AudioOutput* audioOverride = nullptr;

 private:
  HeadlessOptions options_;
  std::filesystem::path dataDir_;
  bool ownsDataDir_ = false;
};

}  // namespace engine
