#pragma once
// The services a world speaks to. The app (window or headless runner) or a test owns them and hands
// them to the world; the world never opens a file or a device itself.
#include <filesystem>
#include <string>

namespace engine {

class Log;
class Prefs;
class Clock;
class Resources;
class AnalyticsSdk;
class NotificationService;
class VibrationDevice;
class AudioOutput;
class DocumentStore;

struct Platform {
  Log* log = nullptr;
  Prefs* prefs = nullptr;
  Clock* clock = nullptr;
  Resources* resources = nullptr;
  AnalyticsSdk* analytics = nullptr;
  NotificationService* notifications = nullptr;
  VibrationDevice* vibration = nullptr;
  AudioOutput* audio = nullptr;
  DocumentStore* documents = nullptr;  // text documents saved atomically in the data folder
  std::filesystem::path dataDir;      // the persistent data folder
  std::string appVersion = "0.0.0";   // the application's version text
  std::string platformName = "Linux"; // e.g. "Linux", "IPhonePlayer", "Android"
  bool touchSupported = false;        // whether the device reports touches of its own
  int screenWidth = 1080;             // the screen a new world starts with, in pixels
  int screenHeight = 1920;
};

}  // namespace engine
