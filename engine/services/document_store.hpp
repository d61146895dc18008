#pragma once
// Text documents saved atomically in the data folder.
//
// A document is one file, named by a plain file name ("UserData.xml"), that is always replaced whole.
// A save never touches the old file until the new content is safely on disk:
//   1. the text goes to "<name>.tmp" beside it, which is flushed to disk (fsync);
//   2. the current file is kept as the backup "<name>.bak" (a hard link, or a flushed copy where the
//      file system has no links), so the file itself never disappears;
//   3. the temporary file is renamed over the document, then the folder is flushed.
// A crash or a full disk at any point leaves either the old or the new content under the name, never a
// half-written or empty file, and the previous content under the backup name.
//
// Writes run off the caller's thread: save() only queues the text, saveWith() only queues the function
// that makes it (called on the writer, once for all the saves that came meanwhile). A background writer
// writes the newest queued text of each document and then rests for the write interval, so a burst of
// saves costs one write per interval and a document is never more than about one interval (plus the
// write itself) behind. flush() waits for the writer; the world calls it on pause and on quit. The writer starts with
// the first queued save, so a store that only reads or writes synchronously runs no thread. On a target
// without threads the frame's pump does the writer's work, with the same rest (see target.hpp).
//
// A queued save that fails (a full disk) is not dropped: its text stays queued, unless a newer one came
// meanwhile, and the writer tries again after the retry interval, and at once on every flush, until it
// is written. The first failure (and each new reason) is logged as an error, the save that finally
// succeeds as a note. A store destroyed while a save still fails logs that its text is lost.
//
// Only regular files are documents. A symbolic link (or anything else) under a document's name exists,
// but is neither read through nor replaced: both are refused with a message that says what is there.
// The temporary files a killed save may leave ("<name>.tmp", "<name>.bak.tmp") are removed when the
// store first meets the name.
//
// Names are checked before they touch the file system: empty names, "." and "..", separators ("/",
// "\"), NUL bytes and the store's own suffixes (".tmp", ".bak") are refused, so a name never leads
// outside the folder nor onto the store's temporary and backup files.
//
// The store knows nothing of what its documents hold. Failures are logged (with the file name and the
// system's reason, never the content) and reported to the caller; they never throw.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "engine/services/target.hpp"

namespace engine {

class Log;

class DocumentStore {
 public:
  // The default size limit of a document.
  static constexpr std::size_t kMaxDocumentBytes = 8u << 20;

  struct Options {
    // The writer's rest after each write; bounds both the write rate and how far a document lags.
    std::chrono::milliseconds writeInterval{100};
    // Larger files are not read (a document is small; a huge file is damage or a foreign file), and
    // larger texts are not written: the store never writes what it would refuse to read.
    std::size_t maxBytes = kMaxDocumentBytes;
    // The writer's rest after a failed write before it tries again (a flush does not wait for it).
    std::chrono::milliseconds retryInterval{1000};
    // Whether the store removes what killed saves left (see above) when it first meets a name. A
    // store that only reads (a tool that shows a document) leaves the folder as it is.
    bool tidy = true;
  };

  // `log` must outlive the store. The folder is created on the first write if it is missing.
  DocumentStore(std::filesystem::path folder, Log& log);
  DocumentStore(std::filesystem::path folder, Log& log, Options options);
  // Writes everything still queued, then stops the writer.
  ~DocumentStore();
  DocumentStore(const DocumentStore&) = delete;
  DocumentStore& operator=(const DocumentStore&) = delete;

  static bool isSafeName(std::string_view name);
  static std::string backupName(std::string_view name) { return std::string(name) + ".bak"; }

  const std::filesystem::path& folder() const { return folder_; }
  std::size_t maxBytes() const { return options_.maxBytes; }
  std::filesystem::path pathOf(std::string_view name) const { return folder_ / std::string(name); }

  // Whether anything is on disk under the document's name, or a regular file under its backup's (after
  // the queued writes are done).
  bool exists(std::string_view name);
  bool hasBackup(std::string_view name);
  // Whether the document is a regular file: false for a missing one, a link, a folder.
  bool isRegularFile(std::string_view name);

  // The whole text of the document, or of its backup, after the queued writes are done. nullopt with
  // the reason in `*error` when the name is refused, the file is missing, too large or unreadable.
  std::optional<std::string> read(std::string_view name, std::string* error = nullptr);
  std::optional<std::string> readBackup(std::string_view name, std::string* error = nullptr);

  // Queues `text` as the next content of the document and returns at once. A refused name or a text
  // larger than maxBytes() is logged and nothing is queued (returns false).
  bool save(std::string_view name, std::string text);
  // Makes the next content of a document: called on the writer's thread when it writes the document.
  // nullopt writes nothing (the producer says why, if it matters); the file keeps its content.
  using Producer = std::function<std::optional<std::string>()>;
  // Queues `produce` in place of a text, so that what the text costs to make is paid off the caller's
  // thread and only by the write that takes it; a newer save or saveWith of the name replaces it. A
  // text it makes larger than maxBytes() is logged and not written. False for a refused name.
  bool saveWith(std::string_view name, Producer produce);
  // Writes `text` at once on the calling thread; a text still queued for the same name is dropped, as
  // this one is newer. True when the document holds `text` afterwards.
  bool saveNow(std::string_view name, std::string_view text, std::string* error = nullptr);
  // Moves the document (or, with `backup`, its backup) aside to "<file>.corrupt-YYYYMMDD-HHMMSS" (kept,
  // not deleted), so that the next save does not turn a damaged document into the backup, nor replace a
  // damaged backup that may still be worth a look.
  std::optional<std::filesystem::path> setAside(std::string_view name, bool backup = false,
                                                std::string* error = nullptr);

  // Blocks until every save queued before the call has been written, or tried once more and failed.
  void flush();

  // Writes finished (successful or not) since construction, and the failed ones among them.
  std::uint64_t writeCount() const;
  std::uint64_t failedWriteCount() const;
  // Documents whose last write failed and that wait for the next try.
  std::size_t failingCount() const;

 private:
  std::optional<std::string> readFile(const std::filesystem::path& file, std::string* error) const;
  std::string sizeRefusal(std::size_t bytes) const;
  bool writeAtomic(const std::string& name, std::string_view text, std::string* error);
  // Removes what a killed save of `name` left behind, the first time the name is met. fileMutex_ held.
  void tidyLocked(const std::string& name);
  void startWriterLocked();
  void writerLoop();
  // One pass of the writer over what is queued, on the calling thread.
  void writePass();
  // What the writer thread would do now, for a target without threads (see target.hpp).
  void pumpPass();

  std::filesystem::path folder_;
  Log& log_;
  Options options_;

  std::mutex fileMutex_;  // one file operation at a time; always taken before mutex_
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // writer: a save was queued, a flush or stop was asked for
  std::condition_variable written_;  // flush(): the writer finished a batch
  struct Queued {
    std::string text;
    Producer produce;  // when set, makes the text
  };
  std::map<std::string, Queued, std::less<>> pending_;
  bool inFlight_ = false;
  std::uint64_t batchesDone_ = 0;    // writer passes finished
  std::uint64_t wantedBatches_ = 0;  // the pass a waiting flush needs done: until then the writer skips its rest
  struct Failing {
    std::uint64_t attempts = 0;
    std::string reason;
  };
  std::map<std::string, Failing, std::less<>> failing_;  // guarded by mutex_
  std::set<std::string, std::less<>> tidied_;            // guarded by fileMutex_
  bool stop_ = false;
  std::chrono::steady_clock::time_point nextWrite_{};
  std::uint64_t writes_ = 0;
  std::uint64_t failures_ = 0;
  bool pumped_;  // a target without threads: no writer thread, a pump instead
  PumpRegistration pump_;
  std::thread writer_;
};

}  // namespace engine
