#pragma once
// A file layer under SQLite for tests: it passes every call on to the system's own layer, and on the
// way records which thread asked for a sync (fsync/fdatasync) and which thread started a journal over
// (wrote its header), and refuses to let the files it opened grow past a quota (a small disk: the
// write fails as on a full one). Installed as the default layer for the lifetime of the object; one at
// a time.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zootest {

class SqliteVfsShim {
 public:
  SqliteVfsShim() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "zoo-test-shim";
    vfs_.pAppData = this;
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.xOpen = &SqliteVfsShim::open;
    vfs_.xDelete = &SqliteVfsShim::remove;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~SqliteVfsShim() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  SqliteVfsShim(const SqliteVfsShim&) = delete;
  SqliteVfsShim& operator=(const SqliteVfsShim&) = delete;

  // Bytes all open and closed files of this layer may hold together; 0: no limit.
  void setQuota(sqlite3_int64 bytes) {
    std::lock_guard lock(mutex_);
    quota_ = bytes;
  }
  // The threads that synced a file, and which file, in order.
  struct Sync {
    std::thread::id thread;
    std::string file;
  };
  std::vector<Sync> syncs() const {
    std::lock_guard lock(mutex_);
    return syncs_;
  }
  // The threads that wrote a journal's header, which starts it over, in order.
  std::vector<std::thread::id> restarts() const {
    std::lock_guard lock(mutex_);
    return restarts_;
  }
  void clearSyncs() {
    std::lock_guard lock(mutex_);
    syncs_.clear();
    restarts_.clear();
  }
  // How far into its file the journal reaches since it last started over, in bytes (its header
  // included); 0 before any journal was written.
  sqlite3_int64 journalEnd() const {
    std::lock_guard lock(mutex_);
    return journalEnd_;
  }
  // Syncs are recorded but not passed on: a disk whose syncs cost nothing, so that the timing of a
  // test does not depend on the machine's disk.
  void setSyncsFree(bool free) { syncsFree_ = free; }
  sqlite3_int64 bytes() const {
    std::lock_guard lock(mutex_);
    sqlite3_int64 total = 0;
    for (const auto& [name, size] : sizes_) total += size;
    return total;
  }
  sqlite3_int64 largest(const std::string& suffix) const {
    std::lock_guard lock(mutex_);
    auto it = peak_.find(suffix);
    return it == peak_.end() ? 0 : it->second;
  }
  int refusedWrites() const {
    std::lock_guard lock(mutex_);
    return refused_;
  }

 private:
  struct File {
    sqlite3_file base;  // what SQLite sees: our methods
    SqliteVfsShim* shim;
    std::string* name;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  // The size a write or truncate leaves; false when it would pass the quota.
  bool resize(const std::string& name, sqlite3_int64 size, bool growOnly) {
    std::lock_guard lock(mutex_);
    sqlite3_int64& current = sizes_[name];
    if (growOnly && size <= current) return true;
    sqlite3_int64 total = 0;
    for (const auto& [n, s] : sizes_) total += s;
    if (quota_ > 0 && size > current && total - current + size > quota_) {
      ++refused_;
      return false;
    }
    current = size;
    for (const char* suffix : {"-wal", "-shm", ""}) {
      const std::size_t n = std::strlen(suffix);
      if (name.size() >= n && name.compare(name.size() - n, n, suffix) == 0) {
        peak_[suffix] = std::max(peak_[suffix], size);
        break;
      }
    }
    return true;
  }

  void wrote(const std::string& name, sqlite3_int64 off, int n) {
    static const std::string kJournal = "-wal";
    if (name.size() < kJournal.size() || name.compare(name.size() - kJournal.size(), kJournal.size(), kJournal) != 0)
      return;
    std::lock_guard lock(mutex_);
    if (off == 0) {
      restarts_.push_back(std::this_thread::get_id());
      journalEnd_ = n;
    } else {
      journalEnd_ = std::max(journalEnd_, off + n);
    }
  }

  static int open(sqlite3_vfs* vfs, sqlite3_filename zName, sqlite3_file* file, int openFlags, int* outFlags) {
    auto* shim = static_cast<SqliteVfsShim*>(vfs->pAppData);
    File* f = self(file);
    f->shim = shim;
    f->name = new std::string(zName ? zName : "");
    const int rc = shim->base_->xOpen(shim->base_, zName, f->real(), openFlags, outFlags);
    if (rc != SQLITE_OK) {
      delete f->name;
      f->base.pMethods = nullptr;
      return rc;
    }
    sqlite3_int64 initial = 0;
    f->real()->pMethods->xFileSize(f->real(), &initial);
    {
      std::lock_guard lock(shim->mutex_);
      shim->sizes_[*f->name] = initial;
    }
    static const sqlite3_io_methods methods = {
        3,
        [](sqlite3_file* p) {
          File* s = self(p);
          const int r = s->real()->pMethods->xClose(s->real());
          delete s->name;
          return r;
        },
        [](sqlite3_file* p, void* buf, int n, sqlite3_int64 off) { return self(p)->real()->pMethods->xRead(self(p)->real(), buf, n, off); },
        [](sqlite3_file* p, const void* buf, int n, sqlite3_int64 off) {
          File* s = self(p);
          if (!s->shim->resize(*s->name, off + n, true)) return SQLITE_FULL;
          const int r = s->real()->pMethods->xWrite(s->real(), buf, n, off);
          if (r == SQLITE_OK) s->shim->wrote(*s->name, off, n);
          return r;
        },
        [](sqlite3_file* p, sqlite3_int64 size) {
          File* s = self(p);
          const int r = s->real()->pMethods->xTruncate(s->real(), size);
          if (r == SQLITE_OK) s->shim->resize(*s->name, size, false);
          return r;
        },
        [](sqlite3_file* p, int flags) {
          File* s = self(p);
          {
            std::lock_guard lock(s->shim->mutex_);
            s->shim->syncs_.push_back({std::this_thread::get_id(), *s->name});
          }
          if (s->shim->syncsFree_) return SQLITE_OK;
          return s->real()->pMethods->xSync(s->real(), flags);
        },
        [](sqlite3_file* p, sqlite3_int64* size) { return self(p)->real()->pMethods->xFileSize(self(p)->real(), size); },
        [](sqlite3_file* p, int lock) { return self(p)->real()->pMethods->xLock(self(p)->real(), lock); },
        [](sqlite3_file* p, int lock) { return self(p)->real()->pMethods->xUnlock(self(p)->real(), lock); },
        [](sqlite3_file* p, int* out) { return self(p)->real()->pMethods->xCheckReservedLock(self(p)->real(), out); },
        [](sqlite3_file* p, int op, void* arg) {
          // A size hint would grow the file behind the quota's back.
          if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE) return SQLITE_NOTFOUND;
          return self(p)->real()->pMethods->xFileControl(self(p)->real(), op, arg);
        },
        [](sqlite3_file* p) { return self(p)->real()->pMethods->xSectorSize(self(p)->real()); },
        [](sqlite3_file* p) { return self(p)->real()->pMethods->xDeviceCharacteristics(self(p)->real()); },
        [](sqlite3_file* p, int page, int size, int extend, void volatile** out) {
          return self(p)->real()->pMethods->xShmMap(self(p)->real(), page, size, extend, out);
        },
        [](sqlite3_file* p, int offset, int n, int flags) {
          return self(p)->real()->pMethods->xShmLock(self(p)->real(), offset, n, flags);
        },
        [](sqlite3_file* p) { self(p)->real()->pMethods->xShmBarrier(self(p)->real()); },
        [](sqlite3_file* p, int deleteFlag) { return self(p)->real()->pMethods->xShmUnmap(self(p)->real(), deleteFlag); },
        // No memory-mapped reads: every access goes through the calls above.
        [](sqlite3_file*, sqlite3_int64, int, void** out) {
          *out = nullptr;
          return SQLITE_OK;
        },
        [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; },
    };
    file->pMethods = &methods;
    return SQLITE_OK;
  }

  static int remove(sqlite3_vfs* vfs, const char* zName, int syncDir) {
    auto* shim = static_cast<SqliteVfsShim*>(vfs->pAppData);
    const int rc = shim->base_->xDelete(shim->base_, zName, syncDir);
    if (rc == SQLITE_OK) {
      std::lock_guard lock(shim->mutex_);
      shim->sizes_.erase(zName);
    }
    return rc;
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  mutable std::mutex mutex_;
  sqlite3_int64 quota_ = 0;
  std::map<std::string, sqlite3_int64> sizes_;
  std::map<std::string, sqlite3_int64> peak_;
  std::vector<Sync> syncs_;
  std::vector<std::thread::id> restarts_;
  sqlite3_int64 journalEnd_ = 0;
  int refused_ = 0;
  std::atomic<bool> syncsFree_{false};
};

}  // namespace zootest
