#pragma once
// The recording of a session played in the window, and its bug reports (runner/recorder.hpp,
// runner/report.hpp): the window's listener (pause, the menu's switches, F9 and the menu's "Report a
// bug", the close) and the world's recorder at once.
//
// Made before the session's services open (it takes the start state then: the data folder as the
// session finds it). With a file the whole session goes there, its start state into the folder beside
// it (FILE without its extension, plus ".start"); else the last 10 minutes are kept in memory. Reports go
// to DATA/reports/; an ERROR the game logs writes one too (at most one a minute, five a session).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "frontend/window.hpp"
#include "runner/recorder.hpp"
#include "runner/report.hpp"
#include "runner/session.hpp"

namespace frontend {

struct RecordingOptions {
  std::filesystem::path file;  // empty: the ring in memory
  std::string scene;           // as the command line named it
  std::string version, commit;
  bool reportErrors = true;
  std::int64_t checkpointFrames = zoorun::Recorder::kCheckpointFrames;
};

// The clock a recorded session runs on: the machine's moment now (to the millisecond) and zone,
// standing still but for the frames, set again whenever it falls a second behind the machine's.
void recordedClock(zoorun::SessionOptions& options, bool followMachine);

class SessionRecording final : public WindowListener {
 public:
  // `dataDir` is the session's data folder (it must exist); options.clock must be set.
  SessionRecording(RecordingOptions options, const zoorun::SessionOptions& session, const std::filesystem::path& dataDir);
  // Listens to the window and the session (before the session starts).
  void attach(GameWindow& window, zoorun::Session& session);
  // Before every world step: reports an ERROR the game logged since.
  void beforeStep();

  void pausing(bool paused) override;
  void switched(const std::string& label, bool on) override;
  void reportRequested(const std::string& how) override;
  void closing() override;

  // Writes a report now; its folder, or nothing (the reason is logged).
  std::optional<std::filesystem::path> report(const std::string& reason);
  const std::optional<std::filesystem::path>& lastReport() const { return lastReport_; }
  zoorun::Recorder& recorder() { return recorder_; }
  // A problem with the recording's file (it was not written); empty when there is none.
  const std::string& problem() const { return problem_; }

 private:
  RecordingOptions options_;
  std::filesystem::path dataDir_;
  zoorun::StartState start_;
  zoorun::Recorder recorder_;
  GameWindow* window_ = nullptr;
  zoorun::Session* session_ = nullptr;
  std::uint64_t seed_ = 1;
  std::size_t logSeen_ = 0;
  int errorReports_ = 0;
  std::int64_t lastErrorReport_ = -1;  // the recorder's frame of the last report an error wrote
  bool finished_ = false;
  std::optional<std::filesystem::path> lastReport_;
  std::string problem_;
};

}  // namespace frontend
