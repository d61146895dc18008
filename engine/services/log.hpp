#pragma once
// The engine's log: a thread-safe, bounded in-memory list of lines that tests and the runner's dumps
// read back, optionally mirrored to a plain text file and, from a level up, to a stream (zoo play sends
// its errors to standard error).
//
// The file gets each line with one write() as it is logged, unbuffered: a process killed at any moment
// (SIGKILL, a crash) has every line it logged before in the file. A line is in the file whole or not at
// all (a write cut short by a full disk is taken back). The file keeps the lines of a level up (INFO by
// default: the game's DEBUG lines are many and stay in memory, where the runner counts them), and at its
// size limit it moves to "<file>.1" (replacing the one before) and starts anew, so a game left running
// for a week cannot fill the disk. A symbolic link in the file's place is not followed.
//
// Callers never pass secrets (keys, tokens, cipher material, environment contents) to the log; the log
// writes what it is given and has no call that dumps the environment or configuration on its own.
#include <cstddef>
#include <cstdint>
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
  static constexpr std::uintmax_t kDefaultFileLimit = 4u << 20;  // bytes of one file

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
  // Lines below `minimum` go to memory (and the mirror) only. Default: INFO.
  void setFileLevel(LogLevel minimum);
  LogLevel fileLevel() const;
  // The file's size limit in bytes (at least 4096), at which it moves to "<file>.1".
  void setFileLimit(std::uintmax_t bytes);

  // Also writes every following line of `minimum` level or above to `stream` as "<prefix><LEVEL> text"
  // (one line, without the time), flushed at once. Null stops it. The stream must outlive the log.
  void mirrorTo(std::FILE* stream, LogLevel minimum, std::string prefix = {});

 private:
  void pushLocked(LogLevel level, std::string_view text);
  void writeFileLocked(LogLevel level, std::string_view text);
  bool openFileLocked(std::string* error);
  void rotateLocked();

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::deque<LogLine> lines_;
  std::size_t dropped_ = 0;
  int fd_ = -1;
  std::filesystem::path file_;
  std::uintmax_t fileSize_ = 0;
  std::uintmax_t fileLimit_ = kDefaultFileLimit;
  LogLevel fileLevel_ = LogLevel::Info;
  std::FILE* mirror_ = nullptr;
  LogLevel mirrorLevel_ = LogLevel::Error;
  std::string mirrorPrefix_;
};

}  // namespace engine
