#include "engine/services/prefs.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/services/log.hpp"
#include "engine/services/paths.hpp"
#include "engine/services/target.hpp"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Type codes of the kv table's `type` column.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

// How long a write waits for a lock held by another connection before the flush fails and retries
// later. Short, because a flush runs on the frame thread.
constexpr int kBusyTimeoutMs = 100;

constexpr const char* kCreateTable =
    "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
    "ivalue INTEGER, fvalue REAL, svalue TEXT)";
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO kv(key, type, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kErase = "DELETE FROM kv WHERE key = ?1";
constexpr const char* kEraseAll = "DELETE FROM kv";
// A one-row table of the store's own, written only to start the journal over (see restartJournal).
constexpr const char* kCreateRestarts =
    "CREATE TABLE IF NOT EXISTS journal_restarts(id INTEGER PRIMARY KEY CHECK (id = 1), n INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO journal_restarts(id, n) VALUES(1, 0)";
constexpr const char* kRestart = "UPDATE journal_restarts SET n = (n + 1) % 1000000007 WHERE id = 1";

// The file may come from elsewhere (a shared or restored save): schema objects in it run no code of
// theirs on a connection of ours. A trigger on kv would run at every flush (one that deletes rows
// wipes the save), a view or a function in the schema at every read; only the tables themselves are
// used.
bool runNoSchemaCode(sqlite3* db) {
  for (const int option : {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_TRUSTED_SCHEMA})
    if (sqlite3_db_config(db, option, 0, nullptr) != SQLITE_OK) return false;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  return true;
}

// In WAL mode with synchronous=NORMAL a commit only appends to the journal; the one sync a writer
// makes is of the journal's header, when its write is the first after a checkpoint that copied the
// whole journal and so starts the journal over. A small write of the store's own bookkeeping table
// makes that start (and its sync) happen where it is called. Failures cost nothing but that sync:
// ignored.
void restartJournal(sqlite3* db) { sqlite3_exec(db, kRestart, nullptr, nullptr, nullptr); }

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Result codes that mean the file's content is unusable, as opposed to a busy or unwritable file.
bool isDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Floats compare by bit pattern so that -0.0f replaces 0.0f and a NaN does not look changed.
bool sameValue(const Prefs::Value& a, const Prefs::Value& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

// A one-off statement, finalized on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  int rc() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

std::string columnText(sqlite3_stmt* stmt, int col) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, col));
  const int n = sqlite3_column_bytes(stmt, col);
  if (bytes == nullptr || n <= 0) return {};
  return std::string(bytes, static_cast<std::size_t>(n));
}

// Reads one kv row into a value; nullopt when the row does not hold a valid value of its type.
std::optional<Prefs::Value> rowValue(sqlite3_stmt* stmt) {
  if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return std::nullopt;
  switch (sqlite3_column_int64(stmt, 1)) {
    case kTypeInt: {
      if (sqlite3_column_type(stmt, 2) != SQLITE_INTEGER) return std::nullopt;
      const sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
      return Prefs::Value{static_cast<int>(v)};
    }
    case kTypeFloat: {
      // fvalue holds the float widened to double; SQLite keeps neither the sign of a zero nor
      // NaN (stored as NULL). ivalue holds the float's bit pattern, which is used when it agrees
      // with fvalue, so every float comes back exactly; an fvalue edited by hand wins.
      std::optional<float> fromBits;
      if (sqlite3_column_type(stmt, 2) == SQLITE_INTEGER) {
        const sqlite3_int64 bits = sqlite3_column_int64(stmt, 2);
        if (bits >= 0 && bits <= 0xffffffffLL) fromBits = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
      }
      const int t = sqlite3_column_type(stmt, 3);
      if (t == SQLITE_NULL) {
        if (fromBits && std::isnan(*fromBits)) return Prefs::Value{*fromBits};
        return Prefs::Value{std::numeric_limits<float>::quiet_NaN()};
      }
      if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) return std::nullopt;
      const double d = sqlite3_column_double(stmt, 3);
      if (fromBits && static_cast<double>(*fromBits) == d) return Prefs::Value{*fromBits};
      if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
      return Prefs::Value{static_cast<float>(d)};
    }
    case kTypeString: {
      const int t = sqlite3_column_type(stmt, 4);
      if (t != SQLITE_TEXT && t != SQLITE_BLOB) return std::nullopt;
      return Prefs::Value{columnText(stmt, 4)};
    }
    default:
      return std::nullopt;
  }
}

// A URI that opens the file read-only, or as immutable (no locks, no journal files). Every byte that
// could mean something in a URI is escaped, so a file name cannot add parameters.
std::string fileUri(const fs::path& file, bool immutable) {
  static const char* kHex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char ch : file.string()) {
    if (std::isalnum(ch) || ch == '/' || ch == '.' || ch == '_' || ch == '-' || ch == '~') {
      uri.push_back(static_cast<char>(ch));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[ch >> 4]);
      uri.push_back(kHex[ch & 0xf]);
    }
  }
  return uri + (immutable ? "?immutable=1" : "?mode=ro");
}

std::string describe(sqlite3* db, int rc) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text + " (code " + std::to_string(rc) + ")";
}

// Moves the journal files that belong to a database moved aside, so that a fresh database at the
// old name does not pick them up.
void moveJournals(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-journal"}) {
    fs::path journal = from;
    journal += suffix;
    if (fs::exists(journal, ec)) {
      fs::path target = to;
      target += suffix;
      fs::rename(journal, target, ec);
    }
  }
  fs::path shm = from;
  shm += "-shm";
  fs::remove(shm, ec);
}

}  // namespace

// Checkpoints the journal on its own thread and connections when asked to, and starts it over
// itself, so that the one sync of a journal's header falls here and not on the frame. Asking costs
// the frame a lock and a wake-up; a request made while a checkpoint runs is served by the next one.
//
// Who starts the journal over: the first write after a checkpoint that copied all of it, if no other
// connection holds a snapshot of the journal (SQLite then appends). So `hold_` holds a snapshot while
// `db_` copies: a flush that comes after the copy appends, without a sync. Then `db_` takes the write
// lock, `hold_` lets go, and `db_`'s bookkeeping write starts the journal over; a flush that comes
// meanwhile waits for that write (its header's sync) and then appends. A flush never starts it over.
class Prefs::Checkpointer {
 public:
  explicit Checkpointer(fs::path file) : file_(std::move(file)), thread_([this] { run(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  void request() {
    {
      std::lock_guard lock(mutex_);
      wanted_ = true;
    }
    wake_.notify_one();
  }
  // Asks for a checkpoint and waits (at most `limit`) until one that started after the call is done.
  // Called between two commits, it copies the whole journal, so the next commit starts it over.
  bool requestAndWait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    wanted_ = true;
    const std::uint64_t target = started_ + 1;
    wake_.notify_one();
    return done_.wait_for(lock, limit, [&] { return finished_ >= target || stop_; });
  }

 private:
  // A connection of this thread's own: it syncs, and it trims the journal when its write starts it
  // over, as the store's connection would. A fresh connection learns that the file uses a journal
  // only once it has read from it. Null when it cannot be opened.
  sqlite3* connect() const {
    static const std::string kSetup = "PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=" +
                                      std::to_string(kJournalLimitBytes) + "; PRAGMA schema_version";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK || !runNoSchemaCode(db) ||
        !exec(db, kSetup.c_str())) {
      sqlite3_close(db);
      return nullptr;
    }
    // For the write lock only, which a flush holds for its few appends.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
  }

  void checkpoint() {
    if (db_ == nullptr) db_ = connect();
    if (db_ == nullptr) return;  // the store's fallback keeps the journal bounded
    if (hold_ == nullptr) hold_ = connect();
    // Without that snapshot (it could not be taken), a flush that comes just after the copy starts
    // the journal over itself, with the sync.
    bool holding = hold_ != nullptr && exec(hold_, "BEGIN; PRAGMA schema_version");
    if (!holding && hold_ != nullptr && sqlite3_get_autocommit(hold_) == 0) exec(hold_, "ROLLBACK");
    auto letGo = [&] {
      if (holding) exec(hold_, "COMMIT");
      holding = false;
    };
    // Passive: it takes no lock the store's commits wait for, and copies what it can, up to the
    // snapshot held (the journal as it was when it was asked for), with the syncs: the journal
    // before it is copied, the database after.
    int logFrames = -1, copied = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    if (rc == SQLITE_OK && logFrames > 0 && copied == logFrames && exec(db_, "BEGIN IMMEDIATE")) {
      letGo();
      restartJournal(db_);  // appends only, if a flush came between the copy and the write lock
      if (!exec(db_, "COMMIT")) exec(db_, "ROLLBACK");
    }
    letGo();
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || wanted_; });
      if (stop_) break;
      wanted_ = false;
      const std::uint64_t run = ++started_;
      lock.unlock();
      checkpoint();
      lock.lock();
      finished_ = run;
      done_.notify_all();
    }
    lock.unlock();
    sqlite3_close(hold_);
    sqlite3_close(db_);
  }

  fs::path file_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stop_ = false;
  std::uint64_t started_ = 0;   // checkpoints begun
  std::uint64_t finished_ = 0;  // the last one done
  std::condition_variable done_;
  sqlite3* db_ = nullptr;    // checkpoints and starts the journal over
  sqlite3* hold_ = nullptr;  // holds a snapshot while db_ copies
  std::thread thread_;
};

int Prefs::onCommit(void* self, sqlite3* db, const char*, int journalPages) {
  if (journalPages < kCheckpointPages) return SQLITE_OK;
  auto& prefs = *static_cast<Prefs*>(self);
  if (!prefs.checkpointer_) {
    // Nothing may leave this callback by an exception: without a thread, the fallback below copies.
    try {
      prefs.checkpointer_ = std::make_unique<Checkpointer>(prefs.dbFile_);
    } catch (const std::exception&) {
    }
  }
  // A journal far beyond the mark means the checkpointer cannot keep up: commits come faster than
  // its syncs (a fast simulation flushes hundreds of times a second), so it never finds the journal
  // without frames it has not copied, and only such a journal starts over. This commit then waits for
  // one checkpoint of the whole journal (no commit comes meanwhile): a wait for the disk, but only
  // when the game runs faster than the disk, never at the window's pace; the syncs stay on the
  // checkpointer's thread, and so does the start of the journal over (made before the wait ends, so
  // no flush can come between). Without a checkpointer (it could not start, or it did not answer in
  // two seconds), the copy is made here, with its syncs.
  if (journalPages >= kFallbackPages) {
    if (!prefs.checkpointer_ || !prefs.checkpointer_->requestAndWait(std::chrono::milliseconds(2000)))
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  if (prefs.checkpointer_) prefs.checkpointer_->request();
  return SQLITE_OK;
}

Prefs::Prefs() = default;

Prefs::~Prefs() { closeDatabase(); }

// ---- values -------------------------------------------------------------------------------------

int Prefs::getInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v != nullptr ? *v : defaultValue;
}

float Prefs::getFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v != nullptr ? *v : defaultValue;
}

std::string Prefs::getString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(std::string(key));
  if (it != values_.end())
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(defaultValue);
}

void Prefs::setInt(std::string_view key, int value) { set(key, Value{value}); }
void Prefs::setFloat(std::string_view key, float value) { set(key, Value{value}); }
void Prefs::setString(std::string_view key, std::string_view value) { set(key, Value{std::string(value)}); }

void Prefs::set(std::string_view key, Value value) {
  std::string k(key);
  auto it = values_.find(k);
  if (it != values_.end()) {
    if (sameValue(it->second, value)) return;
    it->second = std::move(value);
  } else {
    it = values_.emplace(k, std::move(value)).first;
  }
  markDirty(it->first);
}

void Prefs::markDirty(const std::string& key) { dirty_.insert(key); }

bool Prefs::hasKey(std::string_view key) const { return values_.find(std::string(key)) != values_.end(); }

void Prefs::deleteKey(std::string_view key) {
  auto it = values_.find(std::string(key));
  if (it == values_.end()) return;
  markDirty(it->first);
  values_.erase(it);
}

void Prefs::deleteAll() {
  values_.clear();
  dirty_.clear();
  clearAll_ = true;
}

// ---- database -----------------------------------------------------------------------------------

bool Prefs::open(const fs::path& dbFile, Log& log) {
  if (db_ != nullptr) {
    flush();
    closeDatabase();
  }
  values_.clear();
  dirty_.clear();
  clearAll_ = false;
  needBaseline_ = true;
  failedFlushes_ = 0;
  lastFlushError_.clear();
  log_ = &log;
  dbFile_ = dbFile;
  mode_ = Mode::Sealed;

  // A symbolic link under the database's name is the player's own arrangement: neither followed
  // (SQLite would write through it, and leave its journals beside the link) nor replaced.
  if (std::error_code ec; fs::is_symlink(fs::symlink_status(dbFile, ec))) {
    log.error("preferences database " + dbFile.string() +
              " is a symbolic link; the preferences are read and written only as a regular file, so this session "
              "runs on defaults in memory and saves nothing there");
    return false;
  }

  std::string error;
  Failure failure = Failure::None;
  // A lock held by another process is usually brief (its own write, a backup): wait for it here, at
  // load time, rather than start a session that cannot see the stored progress.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(lockWait_);
  while (!openForWriting(error, failure, true) && failure == Failure::Busy &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (failure == Failure::None) {
    mode_ = Mode::Open;
    return true;
  }
  values_.clear();

  if (failure == Failure::Busy) {
    log.error("preferences database " + dbFile.string() + " is locked by another process (" + error +
              "); its preferences cannot be read, so this session runs on defaults in memory and saves nothing there");
    return false;
  }

  if (failure == Failure::Other) {
    // Not writable: read what is stored, so the progress is at least there, and write once it can be.
    std::error_code ec;
    const bool exists = fs::exists(dbFile, ec);
    std::string readError;
    Failure readFailure = Failure::None;
    if (exists && openReadOnly(readError, readFailure)) {
      mode_ = Mode::ReadOnly;
      log.error("preferences database " + dbFile.string() + " cannot be written (" + error +
                "); its preferences are read, and this session's changes are kept in memory until it can be");
      return true;
    }
    if (!exists) {
      mode_ = Mode::ReadOnly;  // nothing is stored: a later write overwrites nothing
      log.error("preferences database " + dbFile.string() + " cannot be created (" + error +
                "); preferences are kept in memory until it can be");
      return false;
    }
    if (readFailure != Failure::Damaged) {
      log.error("preferences database " + dbFile.string() + " cannot be opened (" + error + ") nor read (" +
                readError + "); this session runs on defaults in memory and saves nothing there");
      return false;
    }
    error = readError;
  }

  std::string moveError;
  auto aside = moveAside(dbFile, std::chrono::system_clock::now(), &moveError);
  if (!aside) {
    log.error("preferences database " + dbFile.string() + " cannot be read (" + error +
              ") and cannot be moved aside: " + moveError +
              "; this session runs on defaults in memory and saves nothing there");
    return false;
  }
  moveJournals(dbFile, *aside);
  log.warning("preferences database " + dbFile.string() + " cannot be read (" + error + "); moved aside to " +
              aside->string() + "; starting with empty preferences");

  if (openForWriting(error, failure, true)) {
    mode_ = Mode::Open;
    return true;
  }
  values_.clear();
  mode_ = Mode::ReadOnly;  // the old file is aside: nothing is left to overwrite
  log.error("fresh preferences database " + dbFile.string() + " cannot be created: " + error +
            "; preferences are kept in memory until it can be");
  return false;
}

bool Prefs::openForWriting(std::string& error, Failure& failure, bool load) {
  if (std::string dirError; dbFile_.has_parent_path() && !ensureDir(dbFile_.parent_path(), &dirError)) {
    error = dirError;
    failure = Failure::Other;
    return false;
  }
  return openDatabase(dbFile_, Access::ReadWrite, load, error, failure);
}

// Read without writing anything: as immutable (no locks, no journal files; a plain read-only
// connection would leave journal files beside the database that only this user may write, and keep
// the database read-only for good), unless a journal left by a killed writer holds changes, which
// only a read-only connection sees.
bool Prefs::openReadOnly(std::string& error, Failure& failure) {
  std::error_code ec;
  fs::path wal = dbFile_;
  wal += "-wal";
  const bool journalHoldsChanges = fs::exists(wal, ec) && fs::file_size(wal, ec) > 0;
  if (!journalHoldsChanges) {
    if (openDatabase(dbFile_, Access::Immutable, true, error, failure)) return true;
    if (failure != Failure::Other) return false;
  }
  return openDatabase(dbFile_, Access::ReadOnly, true, error, failure);
}

bool Prefs::openDatabase(const fs::path& dbFile, Access access, bool load, std::string& error, Failure& failure) {
  failure = Failure::None;
  std::error_code ec;
  const fs::file_status st = fs::status(dbFile, ec);
  const bool existed = fs::exists(st);
  if (existed && !fs::is_regular_file(st)) {
    error = "not a regular file";
    failure = Failure::Damaged;
    return false;
  }

  sqlite3* db = nullptr;
  int rc = access == Access::ReadWrite
               ? sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
               : sqlite3_open_v2(fileUri(dbFile, access == Access::Immutable).c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  auto fail = [&](int code, std::string message, bool contentDamaged) {
    error = std::move(message);
    const int primary = code & 0xff;
    if (existed && (contentDamaged || isDamageCode(code))) failure = Failure::Damaged;
    else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) failure = Failure::Busy;
    else failure = Failure::Other;
    sqlite3_close_v2(db);  // closes once the statements still in scope are finalized
    db = nullptr;
    return false;
  };
  if (rc != SQLITE_OK) return fail(rc, describe(db, rc), false);
  if (!runNoSchemaCode(db)) return fail(SQLITE_ERROR, "cannot switch off the schema's code", false);
  // SQLite opens a file it may not write read-only without a word; reading it that way would leave
  // journal files beside it that keep it read-only once the file can be written again.
  if (access == Access::ReadWrite && sqlite3_db_readonly(db, "main") == 1)
    return fail(SQLITE_READONLY, "the file is read-only", false);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  {
    Statement check(db, "PRAGMA quick_check");
    if (!check.ok()) return fail(check.rc(), describe(db, check.rc()), false);
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return fail(rc, describe(db, rc), false);
    std::string verdict = columnText(check.get(), 0);
    if (verdict != "ok") return fail(rc, "integrity check failed: " + verdict, true);
  }

  bool hasTable = false;
  {
    Statement columns(db, "PRAGMA table_info(kv)");
    if (!columns.ok()) return fail(columns.rc(), describe(db, columns.rc()), false);
    std::set<std::string> names;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) names.insert(columnText(columns.get(), 1));
    if (rc != SQLITE_DONE) return fail(rc, describe(db, rc), false);
    hasTable = !names.empty();
    if (hasTable) {
      for (const char* required : {"key", "type", "ivalue", "fvalue", "svalue"})
        if (names.count(required) == 0) return fail(SQLITE_OK, std::string("table kv has no column ") + required, true);
    }
  }

  if (access == Access::ReadWrite) {
    // Only now, with the file known to be readable and ours, switch it to WAL, so a foreign file is
    // moved aside unchanged. WAL turns a flush into appends to one file, and synchronous=NORMAL keeps
    // it whole on a power cut (the last flushes may be lost, never the database): a commit does not
    // sync; the checkpointer's connection syncs the journal before it copies it into the database and
    // the database after; the one sync left to a writer, the journal's header when it starts over, is
    // taken by the checkpointer's own write right after the copy (see Checkpointer), so this
    // connection, on the frame's thread, only appends. The journal is trimmed back to
    // kJournalLimitBytes whenever it starts over, so it never keeps the room of a long burst.
    // A target without shared memory between connections (the browser) keeps a rollback journal
    // instead, and then never checkpoints (the WAL hook is not called).
    const std::string journalMode = "PRAGMA journal_mode=" + target().sqliteJournalMode();
    rc = sqlite3_exec(db, journalMode.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, describe(db, rc), false);
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, describe(db, rc), false);
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kJournalLimitBytes);
    rc = sqlite3_exec(db, limit.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, describe(db, rc), false);
    // The checkpoints move to the checkpointer (see onCommit), with their fsyncs.
    sqlite3_wal_autocheckpoint(db, 0);
    if (!hasTable) {
      rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return fail(rc, describe(db, rc), false);
      hasTable = true;
    }
    // The journal is started here, at open, if it has to be (an empty journal, or one wholly copied
    // by the last session), so the first flush appends. A bookkeeping table that cannot be made (a
    // full disk, a foreign object of that name) costs only that sync: the store works without it.
    if (sqlite3_exec(db, kCreateRestarts, nullptr, nullptr, nullptr) == SQLITE_OK) restartJournal(db);
  }

  std::map<std::string, Value> loaded;
  std::size_t skipped = 0;
  if (load && hasTable) {
    Statement select(db, "SELECT key, type, ivalue, fvalue, svalue FROM kv");
    if (!select.ok()) return fail(select.rc(), describe(db, select.rc()), false);
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      const int keyType = sqlite3_column_type(select.get(), 0);
      std::optional<Value> v = rowValue(select.get());
      if ((keyType != SQLITE_TEXT && keyType != SQLITE_BLOB) || !v) {
        ++skipped;
        continue;
      }
      loaded.insert_or_assign(columnText(select.get(), 0), std::move(*v));
    }
    if (rc != SQLITE_DONE) return fail(rc, describe(db, rc), false);
  }

  if (skipped > 0 && log_ != nullptr)
    log_->warning("preferences database " + dbFile.string() + ": skipped " + std::to_string(skipped) +
                  " unreadable entries");
  if (access != Access::ReadWrite) {
    sqlite3_close(db);
    values_ = std::move(loaded);
    return true;
  }

  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;
  for (auto [sql, out] : {std::pair{kUpsert, &upsert}, std::pair{kErase, &erase}, std::pair{kEraseAll, &eraseAll}}) {
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(upsert);
      sqlite3_finalize(erase);
      sqlite3_finalize(eraseAll);
      // The file is a readable database, so statements that do not compile mean a kv that is
      // not our table (a view, say).
      return fail(rc, describe(db, rc), rc == SQLITE_ERROR);
    }
  }

  sqlite3_wal_hook(db, &Prefs::onCommit, this);
  db_ = db;
  upsert_ = upsert;
  erase_ = erase;
  eraseAll_ = eraseAll;
  if (load) values_ = std::move(loaded);
  return true;
}

void Prefs::finalizeStatements() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  sqlite3_finalize(eraseAll_);
  upsert_ = erase_ = eraseAll_ = nullptr;
}

void Prefs::closeDatabase() {
  // Its connection goes first, so that the store's own close is the last and copies what is left.
  checkpointer_.reset();
  finalizeStatements();
  if (db_ != nullptr) {
    // The close copies what is left of the journal into the database, with its syncs.
    sqlite3_close(db_);
  }
  db_ = nullptr;
}

void Prefs::close() {
  closeDatabase();
  mode_ = Mode::Memory;
}

// ---- flush --------------------------------------------------------------------------------------

// A full disk may be full of the journal itself: copy it into the database and cut it to nothing,
// then the flush is tried once more. This waits for the disk on the frame, but only when the disk is
// already full. False when the failure was another one, or no room could be made.
bool Prefs::makeRoom() {
  if (db_ == nullptr || (lastWriteCode_ & 0xff) != SQLITE_FULL) return false;
  checkpointer_.reset();  // its connection would keep the journal from being cut
  int logFrames = -1, copied = -1;
  // With the syncs: the journal is cut right after the copy.
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
  if (log_ != nullptr && !roomMadeLogged_) {
    roomMadeLogged_ = true;
    if (rc == SQLITE_OK)
      log_->warning("preferences database " + dbFile_.string() +
                    ": the disk is full; the journal was copied into the database and cut to make room");
    else
      log_->warning("preferences database " + dbFile_.string() +
                    ": the disk is full and the journal could not be copied to make room: " + describe(db_, rc));
  }
  return rc == SQLITE_OK;
}

bool Prefs::writeDirty(std::string& error) {
  // Binds report failures (a text over SQLite's length limit, say) instead of storing NULL.
  int bindRc = SQLITE_OK;
  auto bindText = [&](sqlite3_stmt* stmt, int col, const std::string& text) {
    const int rc = sqlite3_bind_text64(stmt, col, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (bindRc == SQLITE_OK) bindRc = rc;
  };
  auto bindInt = [&](sqlite3_stmt* stmt, int col, sqlite3_int64 v) {
    const int rc = sqlite3_bind_int64(stmt, col, v);
    if (bindRc == SQLITE_OK) bindRc = rc;
  };
  auto bindReal = [&](sqlite3_stmt* stmt, int col, double v) {
    const int rc = sqlite3_bind_double(stmt, col, v);
    if (bindRc == SQLITE_OK) bindRc = rc;
  };
  auto stepOnce = [&](sqlite3_stmt* stmt) {
    const int rc = bindRc == SQLITE_OK ? sqlite3_step(stmt) : bindRc;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    bindRc = SQLITE_OK;
    if (rc != SQLITE_DONE) {
      error = describe(db_, rc);
      lastWriteCode_ = rc;
      return false;
    }
    return true;
  };
  lastWriteCode_ = SQLITE_OK;

  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    error = describe(db_, rc);
    lastWriteCode_ = rc;
    return false;
  }
  // Sorted, so that the rows go into the key index in order.
  std::vector<const std::string*> keys;
  keys.reserve(dirty_.size());
  for (const std::string& k : dirty_) keys.push_back(&k);
  std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  bool ok = !clearAll_ || stepOnce(eraseAll_);
  for (auto k = keys.begin(); ok && k != keys.end(); ++k) {
    const std::string& key = **k;
    auto it = values_.find(key);
    if (it == values_.end()) {
      bindText(erase_, 1, key);
      ok = stepOnce(erase_);
      continue;
    }
    bindText(upsert_, 1, key);
    const Value& v = it->second;
    if (const int* i = std::get_if<int>(&v)) {
      bindInt(upsert_, 2, kTypeInt);
      bindInt(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&v)) {
      bindInt(upsert_, 2, kTypeFloat);
      bindInt(upsert_, 3, std::bit_cast<std::uint32_t>(*f));
      bindReal(upsert_, 4, static_cast<double>(*f));
    } else {
      bindInt(upsert_, 2, kTypeString);
      bindText(upsert_, 5, std::get<std::string>(v));
    }
    ok = stepOnce(upsert_);
  }
  if (ok) {
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      error = describe(db_, rc);
      lastWriteCode_ = rc;
      ok = false;
    }
  }
  if (!ok && sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

bool Prefs::flush() {
  if (mode_ == Mode::Memory) return true;
  if (!dirty()) {
    needBaseline_ = true;
    return true;
  }
  std::string error;
  if (mode_ == Mode::ReadOnly) {
    // open() said why it cannot write; try again quietly until it can.
    Failure failure = Failure::None;
    if (!openForWriting(error, failure, false)) {
      ++failedFlushes_;
      return false;
    }
    mode_ = Mode::Open;
  }
  if (mode_ == Mode::Sealed) {
    ++failedFlushes_;
    return false;
  }
  if (!writeDirty(error) && !(makeRoom() && writeDirty(error))) {
    logFlushFailure(error);
    return false;
  }
  target().dataWritten();
  if (failedFlushes_ > 0 && log_ != nullptr)
    log_->info("preferences flush to " + dbFile_.string() + " succeeded after " + std::to_string(failedFlushes_) +
               " failed attempts");
  failedFlushes_ = 0;
  lastFlushError_.clear();
  dirty_.clear();
  clearAll_ = false;
  needBaseline_ = true;
  return true;
}

void Prefs::logFlushFailure(const std::string& error) {
  ++failedFlushes_;
  // A disk that stays full fails every autosave; report the first failure and each new reason only.
  if (log_ != nullptr && error != lastFlushError_)
    log_->error("preferences flush to " + dbFile_.string() + " failed: " + error + "; " +
                std::to_string(dirty_.size()) + " changed keys are kept for the next flush");
  lastFlushError_ = error;
}

void Prefs::autosave(double nowSeconds) {
  if (needBaseline_ || nowSeconds < lastFlushAt_) {
    lastFlushAt_ = nowSeconds;
    needBaseline_ = false;
    return;
  }
  if (!dirty() || nowSeconds - lastFlushAt_ < autosaveInterval_) return;
  flush();
  lastFlushAt_ = nowSeconds;
  needBaseline_ = false;
}

void Prefs::setAutosaveInterval(double seconds) { autosaveInterval_ = seconds >= 0.0 ? seconds : 0.0; }

}  // namespace engine
