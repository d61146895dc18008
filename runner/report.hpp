#pragma once
// Bug reports: a folder that lets anyone see a session again.
//
//   REPORT/replay.zoo   the session's recording so far, ending with a checkpoint of the state hash at
//                       the moment of the report (runner/recorder.hpp)
//   REPORT/start/       the data folder as the session found it (the preference store, the profile,
//                       the notification schedule), marked as a report's start state
//   REPORT/zoo.log      the game's log (its last megabyte)
//   REPORT/about.txt    why it was written, the build's version and commit, the machine's renderer,
//                       the scene and seed, and the command lines that replay it
//
// `zoo run --data-dir REPORT/start` plays on a temporary copy of a folder so marked, so a replay
// never changes the report and can be played again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class HeadlessServices;
class World;
}  // namespace engine

namespace zoorun {

class Recorder;

// The file a report's start folder holds beside the copied files.
inline constexpr const char* kReportStartMarker = ".zoo-report-start";

// The files of a data folder a session starts from, read into memory when it opens (they are small):
// every file at its top but the log, the analytics events and the window's own settings.
struct StartState {
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  static StartState capture(const std::filesystem::path& dataDir);
  // Writes the files and the marker into `dir` (made if missing).
  bool write(const std::filesystem::path& dir, std::string& error) const;
};

struct ReportInfo {
  std::string reason;  // "F9", "the pause menu", "the game logged an error: ..."
  std::string version, commit, renderer;
  std::string scene;
  std::uint64_t seed = 1;
};

// Writes a report folder under `dataDir`/reports (named by the machine's time); its path, or nothing
// with the reason.
std::optional<std::filesystem::path> writeReport(const std::filesystem::path& dataDir, const Recorder& recorder,
                                                 engine::World* world, engine::HeadlessServices* services,
                                                 const StartState& start, const ReportInfo& info, std::string& error);

// True when `dir` is a report's start folder. copyReportStart() copies it into a new temporary folder
// (the caller removes it); nothing with the reason when it cannot.
bool isReportStart(const std::filesystem::path& dir);
std::optional<std::filesystem::path> copyReportStart(const std::filesystem::path& dir, std::string& error);

}  // namespace zoorun
