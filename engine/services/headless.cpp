/*
 * Builds the default engine services on one data folder and tears them down again. The constructor
 * settles the folder first, because the log file, the preferences and the stores all get paths
 * inside it. platform() then hands out raw pointers to these services, valid only while this
 * object lives. Destruction flushes, drops the stores, closes preferences and log, and removes the
 * folder last if it is owned.
 */
#include "engine/services/headless.hpp"

#include <atomic>
#include <chrono>
#include <system_error>
#include <unistd.h>

#include "engine/services/paths.hpp"

namespace engine {

namespace {
std::filesystem::path freshTempDir() {
  // The counter separates folders made by one process, even from several threads; the process id
  // separates processes.
  static std::atomic<unsigned> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto dir = base / ("zoo-" + std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" +
                       std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    // create_directory() returns true only when it made the folder itself, so a folder that
    // already exists leads to the next name.
    if (std::filesystem::create_directory(dir, ec)) return dir;
  }
  return base / "zoo-fallback";
}
}  // namespace

HeadlessServices::HeadlessServices(HeadlessOptions options) : options_(std::move(options)) {
  if (options_.dataDir.empty()) {
    dataDir_ = freshTempDir();
    ownsDataDir_ = true;
  } else {
    dataDir_ = options_.dataDir;
  }
  std::string error;
  // A failure is only logged, in memory since no log file is open yet, and construction goes on.
  if (!ensureDir(dataDir_, &error)) log.error("data folder " + dataDir_.string() + ": " + error);
  log.setFileLevel(options_.logFileLevel);
  if (options_.logToFile) log.openFile(dataDir_ / "zoo.log");
  prefs.open(dataDir_ / "prefs.sqlite", log);
  resources = std::make_unique<Resources>(options_.assetsDir.empty() ? findAssetsDir() : options_.assetsDir);
  analytics = std::make_unique<JsonLinesAnalytics>(dataDir_ / "analytics.jsonl", log, clock);
  notifications = std::make_unique<JsonNotificationStore>(dataDir_ / "notifications.json", log, clock);
  documents = std::make_unique<DocumentStore>(dataDir_, log);
}

HeadlessServices::~HeadlessServices() {
  flushAll();
  // Its destructor may still write and log, so it goes before the log is closed and the folder
  // removed.
  documents.reset();
  analytics.reset();
  notifications.reset();
  prefs.close();
  log.closeFile();
  if (ownsDataDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

Platform HeadlessServices::platform() {
  Platform p;
  p.log = &log;
  p.prefs = &prefs;
  p.clock = &clock;
  p.resources = resources.get();
  p.analytics = analytics.get();
  p.notifications = notifications.get();
  p.documents = documents.get();
  // The pointer is chosen now: an override set later does not reach a Platform already returned.
  p.vibration = vibrationOverride ? vibrationOverride : &vibration;
  p.audio = audioOverride ? audioOverride : &audio;
  p.dataDir = dataDir_;
  p.appVersion = options_.appVersion;
  p.platformName = options_.platformName;
  p.touchSupported = options_.touchSupported;
  return p;
}

void HeadlessServices::flushAll() {
  if (analytics) analytics->flush();
  if (documents) documents->flush();
  prefs.flush();
}

}  // namespace engine
