#include "engine/services/analytics.hpp"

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
  written_.wait(lock, [&] { return doneCount_ >= target; });
}

std::vector<AnalyticsEvent> JsonLinesAnalytics::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::size_t JsonLinesAnalytics::count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const AnalyticsEvent& e) {
    return e.event == "progression" && !e.strings.empty() && e.strings.front() == name;
  }));
}

void JsonLinesAnalytics::writerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stop requested and nothing left
    std::string batch;
    batch.swap(queue_);
    const std::uint64_t upTo = queuedCount_;
    lock.unlock();
    writeBatch(batch);
    target().dataWritten();
    lock.lock();
    doneCount_ = upTo;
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
  writeBatch(batch);
  target().dataWritten();
}

bool JsonLinesAnalytics::writeBatch(const std::string& batch) {
  // The file is opened per batch: batches are rare (events are few per minute) and this way a
  // file moved or removed between batches is recreated.
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::FILE* f = std::fopen(file_.c_str(), "ab");
  if (f == nullptr) {
    const int err = errno;
    reportWriteError("cannot open " + file_.string() + ": " + std::error_code(err, std::generic_category()).message());
    return false;
  }
  const bool wrote = std::fwrite(batch.data(), 1, batch.size(), f) == batch.size();
  const int writeErr = errno;
  const bool closed = std::fclose(f) == 0;
  if (!wrote || !closed) {
    reportWriteError("cannot write " + file_.string() + ": " +
                     std::error_code(wrote ? errno : writeErr, std::generic_category()).message());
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
  log_.error("analytics: " + message + "; events are kept in memory only (further errors not logged)");
}

}  // namespace engine
