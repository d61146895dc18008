// The document store under the profile file: atomic saves with a backup, refused names, failures that
// keep the old file, the coalescing writer, and a writer killed in the middle of its saves.
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/services/document_store.hpp"
#include "engine/services/log.hpp"
#include "profile_test_support.hpp"

using engine::DocumentStore;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  std::size_t errors() const { return log.count(engine::LogLevel::Error); }
  profiletest::TempDir dir;
  engine::Log log;
};

TEST_F(StoreTest, ASaveReplacesTheDocumentAndKeepsThePreviousOneAsBackup) {
  DocumentStore store(dir.path, log);
  EXPECT_FALSE(store.exists("doc.xml"));
  EXPECT_FALSE(store.read("doc.xml"));
  ASSERT_TRUE(store.save("doc.xml", "one"));
  EXPECT_EQ(store.read("doc.xml"), "one");  // a read waits for the queued save
  EXPECT_TRUE(store.exists("doc.xml"));
  EXPECT_FALSE(store.hasBackup("doc.xml"));
  store.save("doc.xml", "two");
  EXPECT_EQ(store.read("doc.xml"), "two");
  EXPECT_EQ(store.readBackup("doc.xml"), "one");
  ASSERT_TRUE(store.saveNow("doc.xml", "three"));
  EXPECT_EQ(profiletest::readFile(dir.path / "doc.xml"), "three");
  EXPECT_EQ(store.readBackup("doc.xml"), "two");
  struct stat st {};
  ASSERT_EQ(::stat((dir.path / "doc.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "doc.xml.tmp"));
  EXPECT_EQ(errors(), 0u);
}

TEST_F(StoreTest, NamesThatCouldLeaveTheFolderOrHitTheStoresOwnFilesAreRefused) {
  DocumentStore store(dir.path / "data", log);
  const std::string refused[] = {"", ".", "..", "a/b", "../x", "a\\b", "doc.xml.tmp", "doc.xml.bak",
                                 std::string("a\0b", 3)};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DocumentStore::isSafeName(name));
    EXPECT_FALSE(store.save(name, "x"));
    EXPECT_FALSE(store.saveNow(name, "x"));
    EXPECT_FALSE(store.read(name));
    EXPECT_FALSE(store.setAside(name));
  }
  store.flush();
  EXPECT_FALSE(std::filesystem::exists(dir.path / "data"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "x"));
}

TEST_F(StoreTest, AFailedWriteIsLoggedAndKeepsTheOldDocument) {
  DocumentStore store(dir.path, log);
  ASSERT_TRUE(store.saveNow("doc.xml", "good"));
  // The temporary file cannot be created (a folder is in its place): the save fails before the
  // document is touched.
  std::filesystem::create_directory(dir.path / "doc.xml.tmp");
  std::string error;
  EXPECT_FALSE(store.saveNow("doc.xml", "new", &error));
  EXPECT_NE(error.find("doc.xml.tmp"), std::string::npos);
  store.save("doc.xml", "queued");
  store.flush();
  // The queued save stays queued and is tried again; its failure is logged once.
  EXPECT_GE(store.failedWriteCount(), 2u);
  EXPECT_EQ(errors(), 2u);
  EXPECT_EQ(profiletest::readFile(dir.path / "doc.xml"), "good");
}

TEST_F(StoreTest, AFolderThatCannotBeMadeFailsCleanly) {
  profiletest::writeFile(dir.path / "file", "x");
  DocumentStore store(dir.path / "file" / "data", log);
  std::string error;
  EXPECT_FALSE(store.saveNow("doc.xml", "text", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(store.read("doc.xml", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(StoreTest, AFileLargerThanTheLimitIsNotRead) {
  DocumentStore::Options o;
  o.maxBytes = 100;
  DocumentStore store(dir.path, log, o);
  profiletest::writeFile(dir.path / "doc.xml", std::string(101, 'x'));
  std::string error;
  EXPECT_FALSE(store.read("doc.xml", &error));
  EXPECT_NE(error.find("larger"), std::string::npos);
  profiletest::writeFile(dir.path / "doc.xml", std::string(100, 'x'));
  EXPECT_EQ(store.read("doc.xml"), std::string(100, 'x'));
}

// The reader's limit is the writer's: a text the store would refuse to read is never written, and the
// document keeps its last content.
TEST_F(StoreTest, ATextLargerThanTheLimitIsNotWritten) {
  DocumentStore::Options o;
  o.maxBytes = 100;
  DocumentStore store(dir.path, log, o);
  ASSERT_TRUE(store.saveNow("doc.xml", std::string(100, 'a')));
  std::string error;
  EXPECT_FALSE(store.saveNow("doc.xml", std::string(101, 'b'), &error));
  EXPECT_NE(error.find("larger"), std::string::npos) << error;
  EXPECT_FALSE(store.save("doc.xml", std::string(101, 'c')));
  store.flush();
  EXPECT_EQ(store.read("doc.xml"), std::string(100, 'a'));
  EXPECT_EQ(errors(), 2u);
}

TEST_F(StoreTest, SetAsideKeepsTheContentUnderANewNameAndSparesTheBackup) {
  DocumentStore store(dir.path, log);
  store.saveNow("doc.xml", "old");
  store.saveNow("doc.xml", "damaged");
  auto moved = store.setAside("doc.xml");
  ASSERT_TRUE(moved);
  EXPECT_EQ(profiletest::readFile(*moved), "damaged");
  EXPECT_FALSE(store.exists("doc.xml"));
  EXPECT_TRUE(store.hasBackup("doc.xml"));
  store.saveNow("doc.xml", "new");
  EXPECT_EQ(store.readBackup("doc.xml"), "old");
}

// A save that fails (a full disk; here a folder in the way of the temporary file) keeps the newest
// text queued and is tried again, by the writer's own timer and by every flush, until it is written;
// the failure is logged once, and the save that finally succeeds says so.
TEST_F(StoreTest, AFailedSaveIsKeptAndWrittenOnceTheDiskAllowsIt) {
  DocumentStore::Options o;
  o.writeInterval = std::chrono::milliseconds(1);
  o.retryInterval = std::chrono::milliseconds(5);
  DocumentStore store(dir.path, log, o);
  ASSERT_TRUE(store.saveNow("doc.xml", "old"));
  const auto blocker = dir.path / "doc.xml.tmp";
  std::filesystem::create_directory(blocker);
  store.save("doc.xml", "new 1");
  store.flush();  // one attempt, and it fails
  store.save("doc.xml", "new 2");
  store.flush();
  EXPECT_EQ(profiletest::readFile(dir.path / "doc.xml"), "old");
  EXPECT_EQ(errors(), 1u) << "the same failure is logged once";

  // The disk allows it again: the writer gets there without being asked.
  std::filesystem::remove(blocker);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (profiletest::readFile(dir.path / "doc.xml") != "new 2" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(profiletest::readFile(dir.path / "doc.xml"), "new 2");
  store.flush();
  bool told = false;
  for (const auto& l : log.lines()) told = told || l.text.find("doc.xml saved after") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(errors(), 1u);
}

// A flush makes one more attempt however long the writer would rest; a store going away with a text
// it still cannot write says the text is lost instead of waiting for ever.
TEST_F(StoreTest, FlushTriesAgainAtOnceAndTheEndGivesUpAloud) {
  DocumentStore::Options o;
  o.retryInterval = std::chrono::hours(1);
  const auto blocker = dir.path / "doc.xml.tmp";
  {
    DocumentStore store(dir.path, log, o);
    std::filesystem::create_directory(blocker);
    store.save("doc.xml", "text");
    store.flush();
    EXPECT_FALSE(std::filesystem::exists(dir.path / "doc.xml"));
    std::filesystem::remove(blocker);
    store.flush();  // the hour's rest does not hold a flush back
    EXPECT_EQ(profiletest::readFile(dir.path / "doc.xml"), "text");

    std::filesystem::create_directory(blocker);
    store.save("doc.xml", "never written");
  }
  EXPECT_EQ(profiletest::readFile(dir.path / "doc.xml"), "text");
  bool lost = false;
  for (const auto& l : log.lines()) lost = lost || (l.level == engine::LogLevel::Error && l.text.find("lost") != std::string::npos);
  EXPECT_TRUE(lost);
}

// The temporary files of a save that was killed half-way are removed when the store first meets the
// document; a folder of that name is not the store's and stays.
TEST_F(StoreTest, TemporaryFilesLeftByAKilledSaveAreRemovedAtFirstUse) {
  profiletest::writeFile(dir.path / "doc.xml", "kept");
  profiletest::writeFile(dir.path / "doc.xml.tmp", "half a doc");
  profiletest::writeFile(dir.path / "doc.xml.bak.tmp", "half a backup");
  std::filesystem::create_directory(dir.path / "other.xml.tmp");
  DocumentStore store(dir.path, log);
  EXPECT_TRUE(store.exists("doc.xml"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "doc.xml.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "doc.xml.bak.tmp"));
  EXPECT_EQ(store.read("doc.xml"), "kept");
  EXPECT_FALSE(store.saveNow("other.xml", "x"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "other.xml.tmp"));
}

// A document that is a symbolic link is neither read through nor replaced: both are refused with a
// message that says so, and the link and its target stay as they are.
TEST_F(StoreTest, ASymbolicLinkIsNeitherReadNorReplaced) {
  profiletest::TempDir elsewhere;
  const auto target = elsewhere.write("profile.xml", "the real file");
  std::filesystem::create_symlink(target, dir.path / "doc.xml");
  DocumentStore store(dir.path, log);
  EXPECT_TRUE(store.exists("doc.xml"));
  EXPECT_FALSE(store.isRegularFile("doc.xml"));
  std::string error;
  EXPECT_FALSE(store.read("doc.xml", &error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(store.saveNow("doc.xml", "new", &error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  store.save("doc.xml", "queued");
  store.flush();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "doc.xml"));
  EXPECT_EQ(profiletest::readFile(target), "the real file");
}

TEST_F(StoreTest, ABurstOfSavesIsCoalescedAndTheNewestTextWins) {
  DocumentStore store(dir.path, log);
  const auto began = std::chrono::steady_clock::now();
  constexpr int kSaves = 500;
  for (int i = 0; i < kSaves; ++i) store.save("doc.xml", "text " + std::to_string(i));
  const auto elapsed = std::chrono::steady_clock::now() - began;
  store.flush();
  const auto intervals = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  EXPECT_LE(store.writeCount(), static_cast<std::uint64_t>(intervals + 2));
  EXPECT_EQ(store.read("doc.xml"), "text " + std::to_string(kSaves - 1));
}

// A queued producer makes its text on the writer's thread, once for a burst of saves; one that makes
// nothing or too much leaves the file as it was, and a newer text replaces a queued producer.
TEST_F(StoreTest, AProducerMakesTheTextOnTheWriterOncePerWrite) {
  DocumentStore store(dir.path, log, DocumentStore::Options{std::chrono::milliseconds(100), 16, std::chrono::milliseconds(1000)});
  ASSERT_TRUE(store.save("doc.xml", "old"));
  store.flush();

  std::atomic<int> made{0};
  std::atomic<bool> onCaller{false};
  const std::thread::id caller = std::this_thread::get_id();
  for (int i = 0; i < 200; ++i)
    store.saveWith("doc.xml", [&, i]() -> std::optional<std::string> {
      ++made;
      if (std::this_thread::get_id() == caller) onCaller = true;
      return "made " + std::to_string(i);
    });
  store.flush();
  EXPECT_EQ(store.read("doc.xml"), "made 199");
  EXPECT_FALSE(onCaller) << "the text was made on the saving thread";
  EXPECT_LE(made.load(), 3) << "a burst of saves made its text once per write";

  struct Case {
    const char* name;
    std::optional<std::string> made;
    std::size_t errors;  // logged by the store
  };
  const Case cases[] = {{"nothing to write", std::nullopt, 0}, {"a text over the limit", std::string(17, 'x'), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t errorsBefore = errors();
    store.saveWith("doc.xml", [&c] { return c.made; });
    store.flush();
    EXPECT_EQ(store.read("doc.xml"), "made 199");
    EXPECT_EQ(errors() - errorsBefore, c.errors);
  }

  store.saveWith("doc.xml", []() -> std::optional<std::string> { throw std::runtime_error("out of memory"); });
  store.flush();
  EXPECT_EQ(store.read("doc.xml"), "made 199") << "a producer that throws writes nothing";
  EXPECT_GT(errors(), 0u);
  store.saveWith("doc.xml", [] { return std::optional<std::string>("made anew"); });
  store.flush();
  EXPECT_EQ(store.read("doc.xml"), "made anew") << "and the writer goes on";
  store.saveWith("doc.xml", [] { return std::optional<std::string>("made anew"); });
  store.save("doc.xml", "newer");
  store.flush();
  EXPECT_EQ(store.read("doc.xml"), "newer");
  EXPECT_FALSE(store.saveWith("../doc.xml", [] { return std::optional<std::string>("x"); }));
}

TEST_F(StoreTest, DestroyingTheStoreWritesWhatIsQueued) {
  {
    DocumentStore store(dir.path, log);
    store.save("a.xml", "first");
    store.save("b.xml", "second");
  }
  EXPECT_EQ(profiletest::readFile(dir.path / "a.xml"), "first");
  EXPECT_EQ(profiletest::readFile(dir.path / "b.xml"), "second");
}

// A child process saves the profile in a loop and is killed at an arbitrary moment; whatever the moment,
// the profile file is whole and decodes to one of the saved documents.
TEST_F(StoreTest, AWriterKilledInTheMiddleOfASaveLeavesAProfileThatDecodes) {
  // Large documents, so that a kill often lands inside a write.
  std::vector<std::string> documents, files;
  for (int v = 0; v < 2; ++v) {
    std::string xml = "<UserData><CoinValue value=\"" + std::to_string(v) + "\" />";
    for (int i = 0; i < 3000; ++i)
      xml += "<Power id=\"" + std::to_string(i) + "\" value=\"" + std::to_string(v) + "\" Desc=\"d\" PowerValue=\"1\" />";
    xml += "</UserData>";
    documents.push_back(zoo::profiledoc::serialise(*zoo::profiledoc::parse(xml)));
    files.push_back(zoo::DataEncryptor::Encrypt(documents.back()));
  }
  const std::string name = zoo::UserProfile::userDataXMLName;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      engine::Log childLog;
      DocumentStore store(dir.path, childLog);  // synchronous saves only: no thread in the child
      for (std::size_t i = 0;; ++i) store.saveNow(name, files[i % files.size()]);
    }
    // Let the child get going, then kill it wherever it is.
    for (int i = 0; i < 10000 && !std::filesystem::exists(dir.path / name); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    DocumentStore store(dir.path, log);
    auto text = store.read(name);
    ASSERT_TRUE(text);
    auto decoded = zoo::DataEncryptor::TryDecrypt(*text);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(*decoded == documents[0] || *decoded == documents[1]);
    // The next save goes on over whatever the killed writer left behind.
    EXPECT_TRUE(store.saveNow(name, files[0]));
  }
}

}  // namespace
