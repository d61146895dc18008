#include "engine/services/document_store.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/services/log.hpp"
#include "engine/services/paths.hpp"

namespace engine {

namespace {

std::string systemError(const char* what, const std::filesystem::path& file, int err) {
  return std::string(what) + " " + file.string() + ": " + std::strerror(err);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Writes all of `data` to `fd`, going on after short writes and interruptions.
bool writeAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool fsyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0;
}

bool isRegularFile(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writes `data` to `file` (created or truncated, owner-only permissions) and flushes it to disk.
bool writeFlushed(const std::filesystem::path& file, std::string_view data, std::string* error) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = systemError("cannot create", file, errno);
    return false;
  }
  bool ok = writeAll(fd, data);
  int err = errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    *error = systemError("cannot write", file, err);
    ::unlink(file.c_str());
  }
  return ok;
}

// Copies `from` to `to` (flushed), for file systems without hard links.
bool copyFlushed(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    *error = systemError("cannot open", from, errno);
    return false;
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = systemError("cannot read", from, errno);
      ::close(in);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(in);
  return writeFlushed(to, data, error);
}

}  // namespace

DocumentStore::DocumentStore(std::filesystem::path folder, Log& log) : DocumentStore(std::move(folder), log, Options{}) {}

DocumentStore::DocumentStore(std::filesystem::path folder, Log& log, Options options)
    : folder_(std::move(folder)), log_(log), options_(options) {}

DocumentStore::~DocumentStore() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

bool DocumentStore::isSafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  return !endsWith(name, ".tmp") && !endsWith(name, ".bak");
}

bool DocumentStore::exists(std::string_view name) {
  if (!isSafeName(name)) return false;
  flush();
  return isRegularFile(pathOf(name));
}

bool DocumentStore::hasBackup(std::string_view name) {
  if (!isSafeName(name)) return false;
  flush();
  return isRegularFile(pathOf(backupName(name)));
}

std::optional<std::string> DocumentStore::read(std::string_view name, std::string* error) {
  if (!isSafeName(name)) {
    if (error) *error = "refused document name";
    return std::nullopt;
  }
  flush();
  std::lock_guard files(fileMutex_);
  return readFile(pathOf(name), error);
}

std::optional<std::string> DocumentStore::readBackup(std::string_view name, std::string* error) {
  if (!isSafeName(name)) {
    if (error) *error = "refused document name";
    return std::nullopt;
  }
  flush();
  std::lock_guard files(fileMutex_);
  return readFile(pathOf(backupName(name)), error);
}

std::optional<std::string> DocumentStore::readFile(const std::filesystem::path& file, std::string* error) const {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(systemError("cannot open", file, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(file.string() + ": not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > options_.maxBytes) {
    ::close(fd);
    return fail(file.string() + ": larger than " + std::to_string(options_.maxBytes) + " bytes");
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(systemError("cannot read", file, err));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > options_.maxBytes) {  // the file grew while being read
      ::close(fd);
      return fail(file.string() + ": larger than " + std::to_string(options_.maxBytes) + " bytes");
    }
  }
  ::close(fd);
  return data;
}

bool DocumentStore::writeAtomic(const std::string& name, std::string_view text, std::string* error) {
  if (!ensureDir(folder_, error)) return false;
  const std::filesystem::path file = pathOf(name);
  const std::filesystem::path tmp = pathOf(name + ".tmp");
  if (!writeFlushed(tmp, text, error)) return false;

  // Keep the current content as the backup. The document itself stays in place throughout.
  if (isRegularFile(file)) {
    const std::filesystem::path backup = pathOf(backupName(name));
    const std::filesystem::path backupTmp = pathOf(backupName(name) + ".tmp");
    ::unlink(backupTmp.c_str());
    std::string backupError;
    bool kept = ::link(file.c_str(), backupTmp.c_str()) == 0 || copyFlushed(file, backupTmp, &backupError);
    if (kept && ::rename(backupTmp.c_str(), backup.c_str()) != 0) {
      kept = false;
      backupError = systemError("cannot rename", backupTmp, errno);
    }
    if (!kept) {
      ::unlink(backupTmp.c_str());
      log_.warning("document " + name + ": no backup kept: " + backupError);
    }
  }

  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    *error = systemError("cannot rename", tmp, errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (!fsyncFolder(folder_)) log_.warning("document " + name + ": " + systemError("cannot flush", folder_, errno));
  return true;
}

std::string DocumentStore::sizeRefusal(std::size_t bytes) const {
  return std::to_string(bytes) + " bytes, larger than the " + std::to_string(options_.maxBytes) +
         " bytes a document may hold";
}

bool DocumentStore::save(std::string_view name, std::string text) {
  if (!isSafeName(name)) {
    log_.error("document store: refused document name");
    return false;
  }
  if (text.size() > options_.maxBytes) {
    log_.error("document " + std::string(name) + " not saved: " + sizeRefusal(text.size()));
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    pending_.insert_or_assign(std::string(name), std::move(text));
    startWriterLocked();
  }
  wake_.notify_all();
  return true;
}

bool DocumentStore::saveNow(std::string_view name, std::string_view text, std::string* error) {
  std::string reason;
  if (!isSafeName(name)) {
    reason = "refused document name";
    log_.error("document store: " + reason);
    if (error) *error = reason;
    return false;
  }
  if (text.size() > options_.maxBytes) {
    reason = sizeRefusal(text.size());
    log_.error("document " + std::string(name) + " not saved: " + reason);
    if (error) *error = reason;
    return false;
  }
  std::lock_guard files(fileMutex_);
  {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(name); it != pending_.end()) pending_.erase(it);
  }
  bool ok = writeAtomic(std::string(name), text, &reason);
  {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (!ok) ++failures_;
  }
  written_.notify_all();
  if (!ok) {
    log_.error("document " + std::string(name) + " not saved: " + reason);
    if (error) *error = reason;
  }
  return ok;
}

std::optional<std::filesystem::path> DocumentStore::setAside(std::string_view name, bool backup, std::string* error) {
  if (!isSafeName(name)) {
    if (error) *error = "refused document name";
    return std::nullopt;
  }
  flush();
  std::lock_guard files(fileMutex_);
  std::string reason;
  const std::string file = backup ? backupName(name) : std::string(name);
  auto moved = moveAside(pathOf(file), std::chrono::system_clock::now(), &reason);
  if (!moved) {
    log_.error("document " + file + " not set aside: " + reason);
    if (error) *error = reason;
    return std::nullopt;
  }
  fsyncFolder(folder_);
  log_.warning("document " + file + " set aside as " + moved->filename().string());
  return moved;
}

void DocumentStore::flush() {
  {
    std::unique_lock lock(mutex_);
    if (!pending_.empty() || inFlight_) {
      ++urgent_;
      wake_.notify_all();
      written_.wait(lock, [&] { return pending_.empty() && !inFlight_; });
      --urgent_;
    }
  }
  // A synchronous write running on another thread finishes before flush() returns.
  std::lock_guard files(fileMutex_);
}

std::uint64_t DocumentStore::writeCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::uint64_t DocumentStore::failedWriteCount() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

void DocumentStore::startWriterLocked() {
  if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
}

void DocumentStore::writerLoop() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stop asked and nothing left to write
      // Rest after the previous write, unless a flush or the end is waiting.
      if (!stop_ && urgent_ == 0 && std::chrono::steady_clock::now() < nextWrite_) {
        wake_.wait_until(lock, nextWrite_, [&] { return stop_ || urgent_ > 0; });
        continue;
      }
    }
    std::lock_guard files(fileMutex_);
    std::map<std::string, std::string, std::less<>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(pending_);
      inFlight_ = !batch.empty();
      nextWrite_ = std::chrono::steady_clock::now() + options_.writeInterval;
    }
    std::uint64_t failed = 0;
    for (const auto& [name, text] : batch) {
      std::string reason;
      if (!writeAtomic(name, text, &reason)) {
        ++failed;
        log_.error("document " + name + " not saved: " + reason);
      }
    }
    {
      std::lock_guard lock(mutex_);
      writes_ += batch.size();
      failures_ += failed;
      inFlight_ = false;
    }
    written_.notify_all();
  }
}

}  // namespace engine
