#pragma once
// The engine's log: a thread-safe, bounded in-memory list of lines that tests and the runner's dumps
// read back, optionally mirrored to a plain text file and, from a level up, to a stream (zoo play sends
// its errors to standard error).
//
// The file gets each line with one write() as it is logged, unbuffered: a process killed at any moment
// (SIGKILL, a crash) has every line it logged before in the file.
//
// Callers never pass secrets (keys, tokens, cipher material, environment contents) to the log; the log
// writes what it is given and has no call that dumps the environment or configuration on its own.
#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// "DEBUG", "INFO", "WARNING" or "ERROR".
std::string_view toString(LogLevel level);

struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string text;
};

class Log {
 public:
  static constexpr std::size_t kDefaultCapacity = 100000;

  // Keeps the newest `capacity` lines in memory (at least one).
  explicit Log(std::size_t capacity = kDefaultCapacity);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(LogLevel level, std::string_view text);
  void debug(std::string_view text) { write(LogLevel::Debug, text); }
  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }

  // Copy of the lines kept in memory, oldest first.
  std::vector<LogLine> lines() const;
  // Number of kept lines whose text equals `exactText`.
  std::size_t count(std::string_view exactText) const;
  // Number of kept lines of the given level.
  std::size_t count(LogLevel level) const;
  // Lines pushed out of memory by the bound since construction or the last clear().
  std::size_t dropped() const;
  // Lines written since construction or the last clear(), kept or dropped: the number the next line
  // gets. A reader that remembers it later asks for what came after with linesSince().
  std::size_t written() const;
  // Copy of the kept lines numbered `index` and later (the lines dropped by the bound are gone);
  // `next`, when given, gets the number of the line after the last one returned.
  std::vector<LogLine> linesSince(std::size_t index, std::size_t* next = nullptr) const;
  std::size_t capacity() const { return capacity_; }
  // Forgets the in-memory lines; the file, if any, is untouched.
  void clear();

  // Appends every following line to `file` as "<ISO-8601 UTC time> <LEVEL> text". Line breaks inside a
  // text are written as spaces so that one call is one line of the file. Replaces a file opened
  // before. Returns false (and logs an error line in memory) when the file cannot be opened.
  bool openFile(const std::filesystem::path& file);
  // Closes the file; later lines stay in memory only.
  void closeFile();

  // Also writes every following line of `minimum` level or above to `stream` as "<prefix><LEVEL> text"
  // (one line, without the time), flushed at once. Null stops it. The stream must outlive the log.
  void mirrorTo(std::FILE* stream, LogLevel minimum, std::string prefix = {});

 private:
  void pushLocked(LogLevel level, std::string_view text);
  void writeFileLocked(LogLevel level, std::string_view text);

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::deque<LogLine> lines_;
  std::size_t dropped_ = 0;
  int fd_ = -1;
  std::FILE* mirror_ = nullptr;
  LogLevel mirrorLevel_ = LogLevel::Error;
  std::string mirrorPrefix_;
};

}  // namespace engine
