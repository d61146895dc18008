#include "engine/services/analytics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/services/clock.hpp"
#include "engine/services/log.hpp"

namespace engine {

std::string_view toString(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
  }
  return "Unknown";
}

AnalyticsSdk::~AnalyticsSdk() = default;

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file, Log& log, const Clock& clock)
    : file_(std::move(file)), log_(log), clock_(clock) {
  if (target().threads())
    writer_ = std::thread([this] { writerLoop(); });
  else
    pump_ = PumpRegistration([this] { writeQueued(); });
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
  if (!writer_.joinable()) {
    pump_ = PumpRegistration();
    writeQueued();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

void JsonLinesAnalytics::initialize() { record("initialize", std::nullopt, {}); }
void JsonLinesAnalytics::startSession() { record("session_start", std::nullopt, {}); }
void JsonLinesAnalytics::endSession() { record("session_end", std::nullopt, {}); }

void JsonLinesAnalytics::progressionEvent(ProgressionStatus status, std::string_view s1) {
  record("progression", status, {std::string(s1)});
}

void JsonLinesAnalytics::progressionEvent(ProgressionStatus status, std::string_view s1, std::string_view s2) {
  record("progression", status, {std::string(s1), std::string(s2)});
}

void JsonLinesAnalytics::record(std::string_view event, std::optional<ProgressionStatus> status,
                                std::vector<std::string> strings) {
  {
    std::lock_guard lock(mutex_);
    // Time and queue position are taken under one lock, so the file is in time order even when
    // several threads report at once.
    AnalyticsEvent e{isoUtc(clock_.now()), std::string(event), status, std::move(strings)};
    nlohmann::ordered_json j;
    j["time"] = e.time;
    j["event"] = e.event;
    if (e.status) j["status"] = std::string(toString(*e.status));
    if (e.event == "progression") j["strings"] = e.strings;
    // Invalid UTF-8 in a name is replaced rather than thrown back at the game.
    queue_ += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    queue_ += '\n';
    ++queuedCount_;
    events_.push_back(std::move(e));
  }
  wake_.notify_one();
}

void JsonLinesAnalytics::flush() {
  if (!writer_.joinable()) return writeQueued();
  std::unique_lock lock(mutex_);
  const std::uint64_t target = queuedCount_;
  const std::uint64_t attempt = attempts_;
  retryNow_ = true;  // a failing writer tries again at once
  wake_.notify_one();
  written_.wait(lock, [&] { return doneCount_ >= target && (queue_.empty() || attempts_ > attempt); });
}

std::vector<AnalyticsEvent> JsonLinesAnalytics::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::size_t JsonLinesAnalytics::count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  // The status is not looked at: a Start and a Complete for one name count as 2.
  return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const AnalyticsEvent& e) {
    return e.event == "progression" && !e.strings.empty() && e.strings.front() == name;
  }));
}

void JsonLinesAnalytics::writerLoop() {
  std::unique_lock lock(mutex_);
  bool failing = false;
  std::uint64_t failedAttempts = 0;
  for (;;) {
    // A batch that could not be written (a full disk) stays queued and is tried again after the retry
    // interval, at once on a flush, and a last time when the writer stops.
    if (failing)
      wake_.wait_for(lock, kRetryInterval, [&] { return stop_ || retryNow_; });
    else
      wake_.wait(lock, [&] { return stop_ || retryNow_ || !queue_.empty(); });
    retryNow_ = false;
    if (queue_.empty()) {
      if (stop_) return;
      ++attempts_;
      written_.notify_all();
      continue;
    }
    std::string batch;
    batch.swap(queue_);
    const std::uint64_t upTo = queuedCount_;
    lock.unlock();
    const bool wrote = writeBatch(batch);
    if (wrote) target().dataWritten();
    lock.lock();
    ++attempts_;
    doneCount_ = upTo;
    if (wrote) {
      if (failing)
        log_.info("analytics: " + file_.string() + " written again after " + std::to_string(failedAttempts) +
                  " failed attempts");
      failing = false;
      failedAttempts = 0;
      errorReported_ = false;
    } else {
      queue_.insert(0, batch);
      failing = true;
      ++failedAttempts;
      if (stop_) {
        const auto lines = std::count(queue_.begin(), queue_.end(), '\n');
        log_.error("analytics: " + std::to_string(lines) + " events could not be written to " + file_.string() +
                   " before the end; they are lost");
        written_.notify_all();
        return;
      }
    }
    written_.notify_all();
  }
}

void JsonLinesAnalytics::writeQueued() {
  std::string batch;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    batch.swap(queue_);
    doneCount_ = queuedCount_;
  }
  if (writeBatch(batch)) {
    target().dataWritten();
    return;
  }
  // A full disk: the batch waits for the next pump, ahead of what came since.
  std::lock_guard lock(mutex_);
  queue_.insert(0, batch);
}

bool JsonLinesAnalytics::writeBatch(const std::string& batch) {
  // The file is opened per batch: batches are rare (events are few per minute) and this way a
  // file moved or removed between batches is recreated. A symbolic link in its place is neither
  // followed nor replaced.
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file_, ec))) {
    reportWriteError(file_.string() + " is a symbolic link; the analytics file is written only as a regular file");
    return false;
  }
  const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int err = errno;
    reportWriteError("cannot open " + file_.string() + ": " + std::error_code(err, std::generic_category()).message());
    return false;
  }
  struct stat st {};
  const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  std::size_t done = 0;
  int err = 0;
  while (done < batch.size()) {
    const ssize_t n = ::write(fd, batch.data() + done, batch.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Whole lines only: a batch cut short (a full disk) is taken back out of the file, so the next
  // attempt appends after a whole line.
  if (err != 0 && done > 0 && before >= 0 && ::ftruncate(fd, before) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    reportWriteError("cannot write " + file_.string() + ": " + std::error_code(err, std::generic_category()).message());
    return false;
  }
  return true;
}

void JsonLinesAnalytics::reportWriteError(const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    if (errorReported_) return;
    errorReported_ = true;
  }
  log_.error("analytics: " + message + "; the events are kept and written once it can be (further errors not logged)");
}

}  // namespace engine
