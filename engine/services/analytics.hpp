#pragma once
// Analytics: the interface the game reports sessions and progression to, and the default back-end
// that appends one JSON object per line to a file in the data folder.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/services/target.hpp"

namespace engine {

class Clock;
class Log;

enum class ProgressionStatus { Start, Complete, Fail };

// "Start", "Complete" or "Fail".
std::string_view toString(ProgressionStatus status);

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk();
  virtual void initialize() = 0;
  virtual void startSession() = 0;
  virtual void endSession() = 0;
  virtual void progressionEvent(ProgressionStatus status, std::string_view s1) = 0;
  virtual void progressionEvent(ProgressionStatus status, std::string_view s1, std::string_view s2) = 0;
};

struct AnalyticsEvent {
  std::string time;                         // ISO-8601 UTC with milliseconds
  std::string event;                        // "initialize", "session_start", "session_end" or "progression"
  std::optional<ProgressionStatus> status;  // progression events only
  std::vector<std::string> strings;         // progression events: [s1] or [s1, s2]
};

// Each call appends {"time", "event", "status", "strings"} as one line to `file`. The caller only
// queues the line; a background thread writes queued lines in batches (on a target without threads, the
// frame's pump writes them; see target.hpp). A batch that cannot be written (a full disk) stays queued
// and is tried again every second and on flush(), so the events reach the file once there is room; a
// batch cut short is taken back out of the file, which holds whole lines only. Write errors are logged
// once per failing stretch and never reach the caller; the in-memory copy of the events is kept
// regardless. A symbolic link under the file's name is neither followed nor replaced.
// `log` and `clock` must outlive the object.
class JsonLinesAnalytics final : public AnalyticsSdk {
 public:
  JsonLinesAnalytics(std::filesystem::path file, Log& log, const Clock& clock);
  ~JsonLinesAnalytics() override;  // writes everything queued, then stops the writer
  JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
  JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

  void initialize() override;
  void startSession() override;
  void endSession() override;
  void progressionEvent(ProgressionStatus status, std::string_view s1) override;
  void progressionEvent(ProgressionStatus status, std::string_view s1, std::string_view s2) override;

  // Blocks until every event queued before the call has been written, or tried once more and failed.
  void flush();

  // Every event so far, in the order of the file.
  std::vector<AnalyticsEvent> events() const;
  // Number of progression events whose first string equals `name` exactly.
  std::size_t count(std::string_view name) const;
  const std::filesystem::path& file() const { return file_; }

 private:
  void record(std::string_view event, std::optional<ProgressionStatus> status, std::vector<std::string> strings);
  void writerLoop();
  // Writes what is queued, on the calling thread (the pump and flush() of a target without threads).
  void writeQueued();
  bool writeBatch(const std::string& batch);
  void reportWriteError(const std::string& message);

  std::filesystem::path file_;
  Log& log_;
  const Clock& clock_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // writer: lines queued or stop requested
  std::condition_variable written_;  // flush(): writer finished a batch
  std::vector<AnalyticsEvent> events_;
  std::string queue_;              // JSON lines not yet handed to the writer
  std::uint64_t queuedCount_ = 0;  // events queued since construction
  std::uint64_t doneCount_ = 0;    // events the writer finished with
  bool stop_ = false;
  bool retryNow_ = false;
  std::uint64_t attempts_ = 0;  // write attempts finished (or found nothing to write)
  bool errorReported_ = false;
  static constexpr std::chrono::milliseconds kRetryInterval{1000};

  PumpRegistration pump_;  // a target without threads
  std::thread writer_;     // a target with threads
};

}  // namespace engine
