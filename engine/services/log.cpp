/*
 * Keeps log lines in a bounded deque and copies them, under a single mutex, to an append-only file
 * and a mirror stream when their level allows. write() stores the line in memory first, then
 * formats it once for both outputs and rotates the file if the line would pass the size limit.
 * Methods ending in Locked expect mutex_ to be held, as it is not recursive. For that reason a
 * failure to open the file is pushed straight to memory: calling write() there would deadlock.
 */
#include "engine/services/log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A capacity of 0 becomes 1, so pushLocked() never pops from an empty deque.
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

namespace {

// "<LEVEL> text\n" with the text's line breaks as spaces: one call, one line.
std::string plainLine(LogLevel level, std::string_view text) {
  std::string line(toString(level));
  line += ' ';
  const std::size_t textStart = line.size();
  line += text;
  std::replace_if(
      line.begin() + static_cast<std::ptrdiff_t>(textStart), line.end(), [](char c) { return c == '\n' || c == '\r'; },
      ' ');
  line += '\n';
  return line;
}

}  // namespace

void Log::writeFileLocked(LogLevel level, std::string_view text) {
  const bool toFile = fd_ >= 0 && level >= fileLevel_;
  const bool toMirror = mirror_ != nullptr && level >= mirrorLevel_;
  if (!toFile && !toMirror) return;
  const std::string line = plainLine(level, text);
  if (toFile) {
    const std::string stamped = isoUtc(std::chrono::system_clock::now()) + " " + line;
    // The check comes before the write: with a limit of 4096, a file of 4000 bytes still takes a
    // line of 96 but is rotated for one of 97. An empty file takes a line of any length, since
    // rotating it would gain no room.
    if (fileSize_ > 0 && fileSize_ + stamped.size() > fileLimit_) rotateLocked();
    // One write per line, appended: nothing waits in a buffer of ours. A failed write has nowhere
    // better to be reported; the line is still in memory, and what a short write left is cut off again
    // so that the next line does not continue half a line.
    std::size_t done = 0;
    // rotateLocked() leaves fd_ at -1 when the new file cannot be opened; the line then skips the
    // file.
    while (fd_ >= 0 && done < stamped.size()) {
      const ssize_t n = ::write(fd_, stamped.data() + done, stamped.size() - done);
      // A signal came before any byte was written, so the same bytes are tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // fileSize_ follows what is really in the file: at 1000 bytes, a line of 80 cut off after 30
    // is truncated back to 1000, and only if that fails does the count become 1030.
    if (done == stamped.size()) fileSize_ += done;
    else if (done > 0 && fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(fileSize_)) != 0) fileSize_ += done;
  }
  if (toMirror) {
    (void)std::fputs((mirrorPrefix_ + line).c_str(), mirror_);
    (void)std::fflush(mirror_);
  }
}

bool Log::openFileLocked(std::string* error) {
  // Not through a symbolic link: the log is written where the data folder is, nowhere else.
  const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  struct stat st {};
  // After a failed open() the fstat() is not reached, so errno still holds the reason of open()
  // further down.
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    if (error) *error = "it is not a regular file";
    return false;
  }
  if (fd < 0) {
    const int err = errno;
    if (error) *error = err == ELOOP ? "it is a symbolic link" : std::error_code(err, std::generic_category()).message();
    return false;
  }
  fd_ = fd;
  // The file is appended to, so bytes from an earlier run count towards the limit.
  fileSize_ = static_cast<std::uintmax_t>(st.st_size);
  return true;
}

void Log::rotateLocked() {
  ::close(fd_);
  // Cleared before reopening, so that a failure turns file logging off until the next openFile()
  // instead of leaving a closed descriptor in use.
  fd_ = -1;
  std::filesystem::path old = file_;
  old += ".1";
  std::error_code ec;
  std::filesystem::rename(file_, old, ec);  // a rename replaces what was there, a link included, unfollowed
  std::string why;
  if (!openFileLocked(&why)) pushLocked(LogLevel::Error, "could not start log file " + file_.string() + " anew: " + why);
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
  // dropped_ is also the number of the oldest kept line. With 5 dropped and 10 kept, index 7
  // starts at position 2, index 3 at position 0, and index 15 returns nothing; `next` is 15 each
  // time.
  const std::size_t first = index > dropped_ ? index - dropped_ : 0;
  if (first >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.end()};
}

// Numbering restarts at zero, so an index a reader remembered from before no longer matches its
// lines.
void Log::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  dropped_ = 0;
}

bool Log::openFile(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  file_ = file;
  std::string why;
  if (!openFileLocked(&why)) {
    const std::string text = "could not open log file " + file.string() + ": " + why;
    pushLocked(LogLevel::Error, text);
    // No file is open at this point, so this can reach only the mirror.
    writeFileLocked(LogLevel::Error, text);
    return false;
  }
  return true;
}

void Log::closeFile() {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void Log::setFileLevel(LogLevel minimum) {
  std::lock_guard lock(mutex_);
  fileLevel_ = minimum;
}

LogLevel Log::fileLevel() const {
  std::lock_guard lock(mutex_);
  return fileLevel_;
}

void Log::setFileLimit(std::uintmax_t bytes) {
  std::lock_guard lock(mutex_);
  fileLimit_ = std::max<std::uintmax_t>(bytes, 4096);
}

void Log::mirrorTo(std::FILE* stream, LogLevel minimum, std::string prefix) {
  std::lock_guard lock(mutex_);
  mirror_ = stream;
  mirrorLevel_ = minimum;
  mirrorPrefix_ = std::move(prefix);
}

}  // namespace engine
