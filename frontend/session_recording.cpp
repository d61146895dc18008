/*
 * Ties a played session to its recorder. The constructor captures the data folder and begins the
 * recording, then attach() hooks the window and the session, which must happen before the session
 * starts. From there the window's callbacks feed pauses, switches and the close to the recorder,
 * while beforeStep() watches the log. Logged errors and the player's requests both end in
 * report(), which also writes its outcome to the log.
 */
#include "frontend/session_recording.hpp"

#include <chrono>
#include <iostream>

#include "engine/core/world.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/headless.hpp"
#include "runner/commands.hpp"

namespace frontend {

namespace fs = std::filesystem;

namespace {

constexpr int kErrorReports = 5;
// Counted in recorded frames, not wall time: after a report at frame 1000 the next error can write
// one from frame 4600 on.
constexpr std::int64_t kErrorReportFrames = 60 * 60;

// "runs/a.rec" gives "runs/a.start"; a name without an extension just gains ".start".
fs::path startFolderOf(const fs::path& file) {
  fs::path f = file;
  return f.replace_extension(".start");
}

}  // namespace

void recordedClock(zoorun::SessionOptions& options, bool followMachine) {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  engine::Clock machine;
  options.clock = engine::IsoInstant{now, machine.utcOffsetSeconds(now)};
  options.followMachineClock = followMachine;
}

SessionRecording::SessionRecording(RecordingOptions options, const zoorun::SessionOptions& session, const fs::path& dataDir)
    : options_(std::move(options)),
      dataDir_(dataDir),
      start_(zoorun::StartState::capture(dataDir)),
      recorder_(zoorun::Recorder::Options{options_.file, zoorun::Recorder::kRingFrames, options_.checkpointFrames}),
      seed_(session.seed) {
  zoorun::RecordingStart rs;
  rs.scene = options_.scene;
  rs.seed = session.seed;
  if (session.clock) {
    rs.clock = session.clock->time;
    rs.utcOffsetSeconds = session.clock->utcOffsetSeconds;
  }
  rs.screenWidth = session.screenWidth;
  rs.screenHeight = session.screenHeight;
  rs.version = options_.version;
  rs.commit = options_.commit;
  // Nothing is thrown: a failure leaves its reason in problem_, and the start state is not written
  // once begin() has failed.
  if (!recorder_.begin(rs, problem_)) return;
  if (!options_.file.empty() && !start_.write(startFolderOf(options_.file), problem_)) return;
}

void SessionRecording::attach(GameWindow& window, zoorun::Session& session) {
  window_ = &window;
  session_ = &session;
  window.setListener(this);
  session.setRecorder(&recorder_);
  // Lines logged before this point are not examined for errors.
  if (session.hasServices()) logSeen_ = session.services().log.written();
}

void SessionRecording::beforeStep() {
  if (!options_.reportErrors || !session_ || !session_->hasServices()) return;
  const engine::Log& log = session_->services().log;
  if (log.written() == logSeen_) return;
  for (const engine::LogLine& line : log.linesSince(logSeen_, &logSeen_)) {
    if (!zoorun::isErrorLine(line)) continue;
    if (errorReports_ >= kErrorReports) return;
    if (lastErrorReport_ >= 0 && recorder_.frames() - lastErrorReport_ < kErrorReportFrames) return;
    // Counted before the attempt, so a report that fails to write uses up one of the five as well.
    ++errorReports_;
    lastErrorReport_ = recorder_.frames();
    report("the game logged an error: " + line.text);
    logSeen_ = log.written();  // the report's own lines are not errors of the game's
    // One report stands for the whole batch: further errors among these lines write none of their
    // own.
    return;
  }
}

// The window calls this before it changes the world's own pause state, so the clock is set before
// the world resumes.
void SessionRecording::pausing(bool paused) {
  // The game reads the clock as it comes back: it must already show the time the pause took.
  if (!paused && session_) session_->syncClock();
  recorder_.paused(paused);
}

void SessionRecording::switched(const std::string& label, bool on) { recorder_.switchSet(label, on); }

void SessionRecording::reportRequested(const std::string& how) {
  if (auto dir = report(how)) std::cout << "zoo play: a bug report is in " << dir->string() << "\n" << std::flush;
}

std::optional<fs::path> SessionRecording::report(const std::string& reason) {
  engine::World* world = session_ ? session_->world() : nullptr;
  engine::HeadlessServices* services = session_ && session_->hasServices() ? &session_->services() : nullptr;
  zoorun::ReportInfo info;
  info.reason = reason;
  info.version = options_.version;
  info.commit = options_.commit;
  info.renderer = window_ ? window_->renderer() : "";
  info.scene = options_.scene;
  info.seed = seed_;
  std::string error;
  // A world that has quit is passed as null, like one that does not exist.
  auto dir = zoorun::writeReport(dataDir_, recorder_, world && !world->hasQuit() ? world : nullptr, services, start_, info,
                                 error);
  if (services) {
    if (dir) services->log.info("a bug report is in " + dir->string() + " (" + reason + ")");
    else services->log.warning("the bug report could not be written: " + error);
  }
  if (dir) lastReport_ = dir;
  return dir;
}

void SessionRecording::closing() {
  if (finished_ || !session_ || !session_->world() || !session_->hasServices()) return;
  // Set before finish() runs, so a failed finish is not tried again; the early return above leaves
  // it unset, and a later call can still finish.
  finished_ = true;
  std::string error;
  if (!recorder_.finish(*session_->world(), session_->services(), error)) problem_ = error;
}

}  // namespace frontend
