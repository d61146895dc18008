#include "engine/services/log.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "engine/services/clock.hpp"

namespace engine {

std::string_view toString(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warning:
      return "WARNING";
    case LogLevel::Error:
      return "ERROR";
  }
  return "UNKNOWN";
}

Log::Log(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

Log::~Log() { closeFile(); }

void Log::write(LogLevel level, std::string_view text) {
  std::lock_guard lock(mutex_);
  pushLocked(level, text);
  writeFileLocked(level, text);
}

void Log::pushLocked(LogLevel level, std::string_view text) {
  if (lines_.size() >= capacity_) {
    lines_.pop_front();
    ++dropped_;
  }
  lines_.push_back(LogLine{level, std::string(text)});
}

void Log::writeFileLocked(LogLevel level, std::string_view text) {
  if (file_ == nullptr) return;
  std::string line = isoUtc(std::chrono::system_clock::now());
  line += ' ';
  line += toString(level);
  line += ' ';
  const std::size_t textStart = line.size();
  line += text;
  std::replace_if(
      line.begin() + static_cast<std::ptrdiff_t>(textStart), line.end(), [](char c) { return c == '\n' || c == '\r'; },
      ' ');
  line += '\n';
  // A failed write to the log file has nowhere better to be reported; the line is still in memory.
  (void)std::fwrite(line.data(), 1, line.size(), file_);
  if (level == LogLevel::Error) (void)std::fflush(file_);
}

std::vector<LogLine> Log::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

std::size_t Log::count(std::string_view exactText) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == exactText; }));
}

std::size_t Log::count(LogLevel level) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}

std::size_t Log::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::size_t Log::written() const {
  std::lock_guard lock(mutex_);
  return dropped_ + lines_.size();
}

std::vector<LogLine> Log::linesSince(std::size_t index, std::size_t* next) const {
  std::lock_guard lock(mutex_);
  if (next != nullptr) *next = dropped_ + lines_.size();
  const std::size_t first = index > dropped_ ? index - dropped_ : 0;
  if (first >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.end()};
}

void Log::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  dropped_ = 0;
}

bool Log::openFile(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (f == nullptr) {
    const int err = errno;
    pushLocked(LogLevel::Error, "could not open log file " + file.string() + ": " +
                                    std::error_code(err, std::generic_category()).message());
    return false;
  }
  file_ = f;
  return true;
}

void Log::closeFile() {
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace engine
