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
// - A database that cannot be written (a read-only file, a read-only folder where the journal cannot
//   make its shared-memory file, a folder that cannot be created) is read if it can be, and the game
//   runs on those values in memory; every flush tries to open it for writing again and reports false
//   until one succeeds, which is logged. The open logs the problem once as an error.
// - A database that another process holds locked is waited for at open (lockWait()). If it stays
//   locked, its values could not be read: the store runs in memory and never writes to it in this
//   session (its flushes report false), so it cannot overwrite progress it has not seen.
//
// - A flush only appends its transaction to the database's journal (WAL, synchronous=NORMAL: a power
//   cut loses the last flushes, never the database); the store's connection never syncs between open
//   and close. Copying the journal into the database (a checkpoint, with its fsyncs) runs on a thread
//   of the store's own, on its own connections, once the journal holds kCheckpointPages pages, so no
//   disk wait falls on the frame; that thread then starts the journal over itself (the one sync a
//   writer of the journal makes, of its header) with a write to a one-row table of the store's own
//   (journal_restarts), trimming its file to kJournalLimitBytes, so the journal stays small on a small
//   disk and the next flush appends. A flush that comes during that write waits for it. When
//   flushes come faster than that thread's syncs (a fast simulation), the journal reaches
//   kFallbackPages and that flush waits for one checkpoint of the whole journal (the syncs stay on the
//   thread; the frame waits only when the game outruns the disk). A flush that finds the disk full
//   copies the journal and cuts it to nothing (on the frame: the disk is full already), then tries
//   once more. Closing the store stops that thread first; the last connection's close then copies
//   what is left, with its syncs.
//
// Not thread-safe: the frame loop owns it.
#include <chrono>
#include <filesystem>
#include <optional>
#include <map>
#include <memory>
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
  // The journal's size, in pages, at which a checkpoint is asked for: about 256 KiB.
  static constexpr int kCheckpointPages = 64;
  // A journal this long means the checkpointer cannot keep up: the commit that finds it waits for one
  // checkpoint of the whole journal.
  static constexpr int kFallbackPages = 4 * kCheckpointPages;
  // What the journal's file is trimmed back to each time it starts over.
  static constexpr long kJournalLimitBytes = 256 * 1024;

  Prefs();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Replaces the contents of the store with those of `dbFile` (created with its folder if missing)
  // and writes later flushes there. A database that is not readable (not a database, corrupt, wrong
  // table layout) is renamed to "<name>.corrupt-YYYYMMDD-HHMMSS", a warning is logged and the store
  // starts empty with a fresh database. A store that was open before is flushed and closed first.
  // Returns true when the store holds what the database holds (opened for writing, or only for
  // reading: see above); false when no database could be read, with an error in the log.
  bool open(const std::filesystem::path& dbFile, Log& log);
  // Closes the database without flushing; the store keeps its values and goes on in memory only.
  void close();
  // Whether the database is open for writing.
  bool isOpen() const { return db_ != nullptr; }
  // How long open() waits for a database that another connection holds locked (default 2 s).
  void setLockWait(double seconds) { lockWait_ = seconds >= 0.0 ? seconds : 0.0; }
  double lockWait() const { return lockWait_; }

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

  // Writes the keys changed or deleted since the last successful flush in one transaction. A store
  // that was never opened has nowhere to write: it does nothing and returns true. On failure the
  // changes stay dirty and false is returned; the first failure of a kind is logged (for a database
  // that could not be opened for writing, that was done by open()), and the first flush that succeeds
  // again says so.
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
  class Checkpointer;
  static int onCommit(void* self, sqlite3* db, const char* schema, int journalPages);

  // Where flushes go. Memory: never opened. Open: the database, open for writing. ReadOnly: the
  // database was read (or holds nothing yet) but cannot be written; each flush tries again. Sealed:
  // the database could not be read, so this session never writes to it.
  enum class Mode { Memory, Open, ReadOnly, Sealed };
  enum class Access { ReadWrite, ReadOnly, Immutable };
  enum class Failure { None, Busy, Damaged, Other };

  void set(std::string_view key, Value value);
  void markDirty(const std::string& key);
  // Opens the database (ReadWrite: for writing, kept open; otherwise read once and closed). With
  // `load`, its values replace the store's.
  bool openDatabase(const std::filesystem::path& dbFile, Access access, bool load, std::string& error,
                    Failure& failure);
  bool openForWriting(std::string& error, Failure& failure, bool load);
  bool openReadOnly(std::string& error, Failure& failure);
  void finalizeStatements();
  void closeDatabase();
  bool writeDirty(std::string& error);
  bool makeRoom();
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

  Mode mode_ = Mode::Memory;
  double lockWait_ = 2.0;
  double autosaveInterval_ = 1.0;
  double lastFlushAt_ = 0.0;
  bool needBaseline_ = true;
  int failedFlushes_ = 0;
  std::string lastFlushError_;
  bool roomMadeLogged_ = false;
  int lastWriteCode_ = 0;  // SQLite's code of the last failed write
  std::unique_ptr<Checkpointer> checkpointer_;  // started by the first full journal
};

}  // namespace engine
