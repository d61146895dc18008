/*
 * Keeps named documents as files in one folder, writing queued saves in the background and
 * immediate ones on the calling thread. save() and saveWith() put the newest content per name into
 * pending_; writePass() takes the whole queue and sends it through writeAtomic(), driven by a
 * writer thread or, without threads, by the pump. Readers call flush() first, so they see queued
 * content unless its write failed. fileMutex_ covers work on the files and mutex_ the queue and
 * counters; where both are needed, fileMutex_ is taken first, and flush() must be called with
 * neither held.
 */
#include "engine/services/document_store.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <exception>
#include <vector>

#include "engine/services/log.hpp"
#include "engine/services/paths.hpp"

namespace engine {

namespace {

// The error number is a parameter, so it is fixed before the string building here can change
// errno.
std::string systemError(const char* what, const std::filesystem::path& file, int err) {
  return std::string(what) + " " + file.string() + ": " + std::strerror(err);
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Writes all of `data` to `fd`, going on after short writes and interruptions.
bool writeAll(int fd, std::string_view data) {
  // Counts the bytes accepted so far. If write() takes 4 of 10 bytes, the next call starts at
  // offset 4 with 6 left. Empty data succeeds without any call.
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

// A rename changes the folder, not the file, so the folder needs its own fsync before the new name
// can be relied on after a power loss.
bool fsyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0;
}

// lstat looks at the entry itself, so a link to a regular file does not count as one.
bool isRegularPath(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True for an entry of any kind, including a folder or a link that leads nowhere.
bool isPresent(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0;
}

// What is under the name when it is there and not a regular file ("a symbolic link", ...); empty for
// a regular file or nothing.
std::string otherEntry(const std::filesystem::path& file) {
  // A failed lstat also gives the empty answer, so a name that cannot be examined passes here and
  // the caller's later open or rename reports the error.
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  return "not a regular file";
}

// Writes `data` to `file` (created or truncated, owner-only permissions) and flushes it to disk.
bool writeFlushed(const std::filesystem::path& file, std::string_view data, std::string* error) {
  // O_NOFOLLOW makes the open fail on a symbolic link instead of writing to its target. The mode
  // applies only when the file is created.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = systemError("cannot create", file, errno);
    return false;
  }
  bool ok = writeAll(fd, data);
  // Saved at once because the later fsync and close may overwrite errno. The value matters only
  // when ok is false.
  int err = errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // close() can be the first call to report a write error, so it counts as a failure too, but it
  // does not replace an earlier one.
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
  // The source is read whole before the target is created, so a read error leaves no partial copy.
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

DocumentStore::DocumentStore(std::filesystem::path folder, Log& log)
    : DocumentStore(std::move(folder), log, Options{}) {}

// No thread or pump is started here. That happens with the first queued save, so a store that is
// only read from runs without a writer.
DocumentStore::DocumentStore(std::filesystem::path folder, Log& log, Options options)
    : folder_(std::move(folder)), log_(log), options_(options), pumped_(!target().threads()) {}

DocumentStore::~DocumentStore() {
  bool left = false;
  {
    // stop_ changes under the mutex so that the writer cannot miss it between testing its wait
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
    left = !pending_.empty();
  }
  if (pumped_) {
    // The registration is replaced before the last pass, which then runs here on the calling
    // thread.
    pump_ = PumpRegistration();
    if (left) writePass();
    return;
  }
  wake_.notify_all();
  // The writer returns only once the queue is empty, so this waits for a last try at everything
  // queued. Saves failing in a pass that saw stop_ are not queued again, which lets the join end.
  if (writer_.joinable()) writer_.join();
}

bool DocumentStore::isSafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the NUL character in the set; a plain C string would end before
  // it. Without separators a name cannot lead out of the folder.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  // Names ending in .tmp are used by writeAtomic() for unfinished files, and tidyLocked() deletes
  // them, so no document may have such a name.
  return !endsWith(name, ".tmp") && !endsWith(name, ".bak");
}

bool DocumentStore::exists(std::string_view name) {
  if (!isSafeName(name)) return false;
  // Must come before the lock: flush() ends up locking fileMutex_ itself. If the queued save
  // fails, the answer describes what is on disk.
  flush();
  std::lock_guard files(fileMutex_);
  tidyLocked(std::string(name));
  return isPresent(pathOf(name));
}

bool DocumentStore::hasBackup(std::string_view name) {
  if (!isSafeName(name)) return false;
  flush();
  return isRegularPath(pathOf(backupName(name)));
}

bool DocumentStore::isRegularFile(std::string_view name) {
  if (!isSafeName(name)) return false;
  flush();
  std::lock_guard files(fileMutex_);
  tidyLocked(std::string(name));
  return isRegularPath(pathOf(name));
}

std::optional<std::string> DocumentStore::read(std::string_view name, std::string* error) {
  if (!isSafeName(name)) {
    if (error) *error = "refused document name";
    return std::nullopt;
  }
  // Lets a read straight after save() return the new text. When that write fails, the older
  // content on disk is returned.
  flush();
  std::lock_guard files(fileMutex_);
  tidyLocked(std::string(name));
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
  // This check gives a precise message for links and folders. The entry can still change before
  // the open, so O_NOFOLLOW and the fstat on the open descriptor test it again.
  if (std::string other = otherEntry(file); !other.empty())
    return fail(file.string() + " is " + other + "; documents are read only from regular files");
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(systemError("cannot open", file, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(file.string() + ": not a regular file");
  }
  // A file of exactly maxBytes is accepted: with a limit of 100, 100 bytes pass and 101 are
  // refused.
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

void DocumentStore::tidyLocked(const std::string& name) {
  // The caller holds fileMutex_, so no save of this store is under way and a temporary file found
  // now is a leftover. The insert succeeds only the first time, which limits the clean-up to once
  // per name.
  if (!options_.tidy || !tidied_.insert(name).second) return;
  for (const std::string& leftover : {name + ".tmp", backupName(name) + ".tmp"}) {
    const std::filesystem::path file = pathOf(leftover);
    struct stat st {};
    // Skips a missing file, the usual case, and a folder, which unlink is not meant for. A
    // symbolic link is removed itself, not its target.
    if (::lstat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (::unlink(file.c_str()) == 0)
      log_.info("document " + name + ": removed " + leftover + ", left by a save that was cut short");
    else
      log_.warning("document " + name + ": " + systemError("cannot remove", file, errno));
  }
}

// The caller holds fileMutex_ and passes a non-null error. The new text is complete and flushed
// under a temporary name before the rename gives it the document's name, so a failure at an
// earlier step leaves the old content in place.
bool DocumentStore::writeAtomic(const std::string& name, std::string_view text, std::string* error) {
  if (!ensureDir(folder_, error)) return false;
  const std::filesystem::path file = pathOf(name);
  const std::filesystem::path tmp = pathOf(name + ".tmp");
  tidyLocked(name);
  // The rename at the end would put a regular file in the place of whatever is there.
  if (std::string other = otherEntry(file); !other.empty()) {
    *error = file.string() + " is " + other + "; a document is only written as a regular file, so it is not replaced";
    return false;
  }
  if (!writeFlushed(tmp, text, error)) return false;

  // Keep the current content as the backup. The document itself stays in place throughout.
  if (isRegularPath(file)) {
    // With A in the document and Z in the backup, saving B first gives A a second name, then
    // renames that over Z, and the last rename puts B in place of A. A first save has nothing to
    // keep and skips this.
    const std::filesystem::path backup = pathOf(backupName(name));
    const std::filesystem::path backupTmp = pathOf(backupName(name) + ".tmp");
    ::unlink(backupTmp.c_str());
    std::string backupError;
    // link() refuses an existing target, hence the unlink before it. The link shares the old
    // content without copying; the copy is tried only when linking fails.
    bool kept = ::link(file.c_str(), backupTmp.c_str()) == 0 || copyFlushed(file, backupTmp, &backupError);
    if (kept && ::rename(backupTmp.c_str(), backup.c_str()) != 0) {
      kept = false;
      backupError = systemError("cannot rename", backupTmp, errno);
    }
    // A missing backup does not stop the save; the new content matters more, so this is only a
    // warning.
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
  // The new content is already under its name here, so a failed folder flush is a warning and the
  // save still counts as done.
  if (!fsyncFolder(folder_)) log_.warning("document " + name + ": " + systemError("cannot flush", folder_, errno));
  return true;
}

std::string DocumentStore::sizeRefusal(std::size_t bytes) const {
  return std::to_string(bytes) + " bytes, larger than the " + std::to_string(options_.maxBytes) +
         " bytes a document may hold";
}

// True means queued, not written; later write errors show up in the log and the counters.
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
    // Replaces whatever is queued under the name, a failed older text included. Saving "1" and
    // then "2" before the next pass writes only "2".
    pending_.insert_or_assign(std::string(name), Queued{std::move(text), {}});
    startWriterLocked();
  }
  wake_.notify_all();
  return true;
}

// The text is made when the pass runs, so repeated calls before then cost one production. Its size
// can only be checked there, in writePass().
bool DocumentStore::saveWith(std::string_view name, Producer produce) {
  if (!isSafeName(name)) {
    log_.error("document store: refused document name");
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    pending_.insert_or_assign(std::string(name), Queued{{}, std::move(produce)});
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
  // Taken before the queue is touched: a pass still running could otherwise fail and put an older
  // text back after the erase below.
  std::lock_guard files(fileMutex_);
  {
    std::lock_guard lock(mutex_);
    // Drops the older queued save, which would otherwise be written later over this newer text.
    if (auto it = pending_.find(name); it != pending_.end()) pending_.erase(it);
  }
  bool ok = writeAtomic(std::string(name), text, &reason);
  {
    std::lock_guard lock(mutex_);
    // Counts attempts, so a failed write raises both counters.
    ++writes_;
    if (!ok) ++failures_;
    // A failing queued save of the same name is superseded by this one.
    if (ok) failing_.erase(std::string(name));
  }
  // The erase above may have emptied the queue, leaving the writer no pass to run. A waiting
  // flush() then depends on this wake-up.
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
  // Brings queued content to disk first, so that a pending save is moved along with the file and
  // does not recreate it afterwards.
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
  if (pumped_) {
    bool queued = false;
    {
      std::lock_guard lock(mutex_);
      queued = !pending_.empty();
    }
    if (queued) writePass();
    return;
  }
  {
    std::unique_lock lock(mutex_);
    if (!pending_.empty() || inFlight_) {
      // What is queued now goes with the next pass of the writer (the one after the running pass, if
      // one is running); a save that fails in it stays queued, and the flush does not wait for it.
      const std::uint64_t target = batchesDone_ + (inFlight_ && !pending_.empty() ? 2 : 1);
      // With 5 passes done and the writer idle, the target is 6. If pass 6 is running and more is
      // queued, that pass has already taken its batch, so the target is 7. A target above
      // batchesDone_ also makes the writer skip its rest; max() keeps a higher target set by
      // another flush.
      wantedBatches_ = std::max(wantedBatches_, target);
      wake_.notify_all();
      // The second condition covers a queue emptied by saveNow(), after which the target pass may
      // not come.
      written_.wait(lock, [&] { return batchesDone_ >= target || (pending_.empty() && !inFlight_); });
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

// Counts documents, not attempts. Only queued saves enter failing_; a failed saveNow() does not.
std::size_t DocumentStore::failingCount() const {
  std::lock_guard lock(mutex_);
  return failing_.size();
}

// The caller holds mutex_, so two first saves at once cannot both start a writer.
void DocumentStore::startWriterLocked() {
  if (pumped_) {
    if (!pump_.active()) pump_ = PumpRegistration([this] { pumpPass(); });
    return;
  }
  if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
}

void DocumentStore::pumpPass() {
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return;
    // The rest after the previous write, as the writer thread keeps it.
    if (!stop_ && batchesDone_ >= wantedBatches_ && std::chrono::steady_clock::now() < nextWrite_) return;
  }
  // Called after mutex_ is released, because writePass() locks fileMutex_ first and then mutex_
  // itself.
  writePass();
}

void DocumentStore::writerLoop() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stop asked and nothing left to write
      // Rest after the previous write, unless a flush or the end is waiting.
      if (!stop_ && batchesDone_ >= wantedBatches_ && std::chrono::steady_clock::now() < nextWrite_) {
        // New saves do not end this rest, so those arriving meanwhile are gathered into one batch.
        // Only a flush or the end of the store cuts it short.
        wake_.wait_until(lock, nextWrite_, [&] { return stop_ || batchesDone_ < wantedBatches_; });
        // Starts over because saveNow() may have emptied the queue during the rest.
        continue;
      }
    }
    writePass();
  }
}

void DocumentStore::writePass() {
  {
    std::lock_guard files(fileMutex_);
    std::map<std::string, Queued, std::less<>> batch;
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      // Swapping the queue out keeps mutex_ free during the disk work, so save() does not wait for
      // it. inFlight_ is set under the same lock, so flush() cannot mistake the emptied queue for
      // finished work.
      batch.swap(pending_);
      inFlight_ = !batch.empty();
      // Read once for the whole batch. If the stop comes later, failures are queued again and the
      // writer makes one more pass.
      last = stop_;
    }
    std::vector<std::string> notes, errors;
    bool anyFailed = false;
    for (auto& [name, queued] : batch) {
      std::string text = std::move(queued.text);
      // The producer runs with fileMutex_ held but not mutex_. It may call save(), but read() or
      // flush() from inside it would wait for the very pass it is part of.
      if (queued.produce) {
        std::optional<std::string> made;
        try {
          made = queued.produce();
        } catch (const std::exception& e) {
          errors.push_back("document " + name + " not saved: its text could not be made: " + e.what());
          // A producer that throws is dropped, not retried, and does not count as a write.
          continue;
        }
        // An empty result means there is nothing to save; the file stays as it is.
        if (!made) continue;
        if (made->size() > options_.maxBytes) {
          errors.push_back("document " + name + " not saved: " + sizeRefusal(made->size()));
          continue;
        }
        // From here on a produced text is treated like a plain one: after a failed write the text
        // itself is queued again, and the producer is not called a second time.
        text = std::move(*made);
      }
      std::string reason;
      const bool ok = writeAtomic(name, text, &reason);
      anyFailed = anyFailed || !ok;
      std::lock_guard lock(mutex_);
      ++writes_;
      auto failing = failing_.find(name);
      if (ok) {
        if (failing != failing_.end()) {
          notes.push_back("document " + name + " saved after " + std::to_string(failing->second.attempts) +
                          (failing->second.attempts == 1 ? " failed attempt" : " failed attempts"));
          failing_.erase(failing);
        }
        continue;
      }
      ++failures_;
      // Queueing again now would keep the writer looping, and the destructor waiting, for as long
      // as the disk refuses.
      if (last) {
        errors.push_back("document " + name + " not saved before the store closed: " + reason +
                         "; its newest content is lost");
        failing_.erase(name);
        continue;
      }
      // The newest text stays queued for the next try, unless a newer one was queued meanwhile.
      pending_.try_emplace(name, Queued{std::move(text), {}});
      if (failing == failing_.end()) failing = failing_.emplace(name, Failing{}).first;
      // Only a changed reason is logged. A disk that stays full for three tries gives one error,
      // and the later success reports the number of failed attempts.
      if (failing->second.reason != reason)
        errors.push_back("document " + name + " not saved: " + reason + "; it stays queued and is tried again");
      failing->second.reason = reason;
      ++failing->second.attempts;
    }
    // Messages are collected in the loop and logged here, so that mutex_ is not held during
    // logging.
    for (const std::string& e : errors) log_.error(e);
    for (const std::string& n : notes) log_.info(n);
    {
      // These change together, so a waiting flush() sees the pass as finished and counted at once.
      // One failure in the batch selects the retry interval for the next pass; a flush or the end
      // of the store overrides it.
      std::lock_guard lock(mutex_);
      inFlight_ = false;
      ++batchesDone_;
      nextWrite_ = std::chrono::steady_clock::now() + (anyFailed ? options_.retryInterval : options_.writeInterval);
    }
  }
  // Both locks are free by now, so a woken flush() can take them straight away.
  written_.notify_all();
  target().dataWritten();
}

}  // namespace engine
