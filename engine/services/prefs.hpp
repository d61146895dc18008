#pragma once
// Preference store: int, float and string values by key, kept in memory and written to an SQLite
// database on flush().
//
// - Keys are case-sensitive. Each key holds one value; a set of another type replaces it.
// - Getters return the default (0, 0.0f or "" unless given) when the key is absent or holds another
//   type; there is no conversion between types.
// - Writes change memory and a dirty set only; no disk access happens until flush(). flush() writes
//   the changed and deleted keys in one transaction. The owner calls autosave() every frame and
//   flush() on pause and on quit. Destroying or closing the store does not flush, like an app that is
//   killed: changes since the last flush are gone.
// - A database that cannot be read is renamed aside and the store starts empty; a failing flush keeps
//   the changes dirty for the next flush. Neither loses what is in memory.
//
// Not thread-safe: the frame loop owns it.
#include <filesystem>
#include <map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

class Prefs {
 public:
  using Value = std::variant<int, float, std::string>;

  Prefs();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Replaces the contents of the store with those of `dbFile` (created with its folder if missing)
  // and writes later flushes there. A database that is not readable (not a database, corrupt, wrong
  // table layout) is renamed to "<name>.corrupt-YYYYMMDD-HHMMSS", a warning is logged and the store
  // starts empty with a fresh database. A store that was open before is flushed and closed first.
  // Returns false when no database could be used; the store then works in memory only and the log
  // has an error.
  bool open(const std::filesystem::path& dbFile, Log& log);
  // Closes the database without flushing; the store keeps its values and goes on in memory only.
  void close();
  bool isOpen() const { return db_ != nullptr; }

  int getInt(std::string_view key, int defaultValue = 0) const;
  float getFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);

  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();

  const std::map<std::string, Value>& values() const { return values_; }

  // Writes the keys changed or deleted since the last successful flush in one transaction. Without
  // an open database it does nothing and returns true. On failure the error is logged, the changes
  // stay dirty and false is returned.
  bool flush();
  // Flushes when something is dirty and at least autosaveInterval() seconds passed since the last
  // flush. `nowSeconds` is any monotonic frame time; the first call only starts the interval, and so
  // does the first call after an explicit flush().
  void autosave(double nowSeconds);
  void setAutosaveInterval(double seconds);
  double autosaveInterval() const { return autosaveInterval_; }

  // Keys waiting for the next flush (changed or deleted); deleteAll() counts as pending too.
  bool dirty() const { return !dirty_.empty() || clearAll_; }
  std::size_t dirtyCount() const { return dirty_.size(); }

 private:
  void set(std::string_view key, Value value);
  void markDirty(const std::string& key);
  bool openDatabase(const std::filesystem::path& dbFile, std::string& error, bool& damaged);
  void finalizeStatements();
  void closeDatabase();
  bool writeDirty(std::string& error);
  void logFlushFailure(const std::string& error);

  std::map<std::string, Value> values_;
  std::unordered_set<std::string> dirty_;
  bool clearAll_ = false;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* eraseAll_ = nullptr;
  std::filesystem::path dbFile_;
  Log* log_ = nullptr;

  double autosaveInterval_ = 1.0;
  double lastFlushAt_ = 0.0;
  bool needBaseline_ = true;
  int failedFlushes_ = 0;
  std::string lastFlushError_;
};

}  // namespace engine
