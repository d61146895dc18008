#include "engine/services/log.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;

using zootest::TempDir;

// Splits on '\n' and drops it, so a line break left inside a message would show up as an extra
// element and fail the size checks. A file that can't be opened gives an empty vector, not an
// error.
std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ServiceLog, KeepsLinesInOrderWithTheirLevels) {
  Log log;
  log.debug("d");
  log.info("i");
  log.warning("w");
  log.error("e");
  log.write(LogLevel::Info, "written");

  const auto lines = log.lines();
  // ASSERT leaves the test on a mismatch, which keeps the indexing below within range.
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::pair<LogLevel, std::string>> expected{{LogLevel::Debug, "d"},
                                                               {LogLevel::Info, "i"},
                                                               {LogLevel::Warning, "w"},
                                                               {LogLevel::Error, "e"},
                                                               {LogLevel::Info, "written"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[i].level, expected[i].first) << i;
    EXPECT_EQ(lines[i].text, expected[i].second) << i;
  }
  EXPECT_EQ(log.count(LogLevel::Info), 2u);
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST(ServiceLog, CountMatchesWholeTextOnly) {
  Log log;
  log.info("Animal_ 3");
  log.warning("Animal_ 3");
  log.info("Animal_ 31");
  log.info("Animal_");
  log.info("animal_ 3");
  EXPECT_EQ(log.count("Animal_ 3"), 2u);  // any level, exact text, case-sensitive
  EXPECT_EQ(log.count("Animal_"), 1u);
  EXPECT_EQ(log.count(""), 0u);
}

TEST(ServiceLog, KeepsOnlyTheNewestLinesAndCanBeCleared) {
  Log log(3);
  for (int i = 0; i < 5; ++i) log.info("line " + std::to_string(i));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front().text, "line 2");
  EXPECT_EQ(lines.back().text, "line 4");
  EXPECT_EQ(log.dropped(), 2u);
  EXPECT_EQ(log.count("line 0"), 0u);

  // Clearing also resets the dropped counter, and the log stays usable afterwards.
  log.clear();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(log.dropped(), 0u);
  log.info("after");
  EXPECT_EQ(log.count("after"), 1u);

  Log tiny(0);  // a zero bound still keeps the newest line
  tiny.info("a");
  tiny.info("b");
  ASSERT_EQ(tiny.lines().size(), 1u);
  EXPECT_EQ(tiny.lines()[0].text, "b");
}

TEST(ServiceLog, ConcurrentWritersLoseNoLine) {
  Log log;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kPerThread; ++i) log.info("t" + std::to_string(t));
    });
  // Joining comes before the reads so that all 8 * 500 = 4000 lines are in; destroying a thread
  // that is still joinable would also terminate the process.
  for (auto& th : threads) th.join();
  EXPECT_EQ(log.lines().size(), static_cast<std::size_t>(kThreads * kPerThread));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(log.count("t" + std::to_string(t)), std::size_t{kPerThread});
}

TEST(ServiceLog, FileGetsOnePlainLinePerWrite) {
  TempDir dir;
  const fs::path file = dir.path / "zoo.log";
  {
    Log log;
    log.info("before the file");
    ASSERT_TRUE(log.openFile(file));
    log.info("hello world");
    log.error("two\nlines\r\nhere");
    // An error flushes the file at once, so it is readable while the log is still open.
    const auto early = readLines(file);
    ASSERT_EQ(early.size(), 2u);

    log.closeFile();
    log.warning("after close");
    EXPECT_EQ(log.count("after close"), 1u);
  }
  {
    Log log;  // a second log appends to the existing file
    ASSERT_TRUE(log.openFile(file));
    log.debug("in memory only");  // the file keeps INFO and above unless asked
    EXPECT_EQ(log.count("in memory only"), 1u);
    log.setFileLevel(LogLevel::Debug);
    log.debug("second run");
  }

  const auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 3u);
  const std::regex shape(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z (DEBUG|INFO|WARNING|ERROR) (.*)$)");
  const std::vector<std::pair<std::string, std::string>> expected{
      {"INFO", "hello world"}, {"ERROR", "two lines  here"}, {"DEBUG", "second run"}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, shape)) << lines[i];
    EXPECT_EQ(m[1].str(), expected[i].first);
    EXPECT_EQ(m[2].str(), expected[i].second);
  }
}

TEST(ServiceLog, FileThatCannotBeOpenedIsReportedInMemory) {
  TempDir dir;
  Log log;
  // The parent folder doesn't exist and isn't created. The failure shows up both as the return
  // value and as one Error line.
  EXPECT_FALSE(log.openFile(dir.path / "missing-folder" / "zoo.log"));
  ASSERT_EQ(log.count(LogLevel::Error), 1u);
  log.info("still works");
  EXPECT_EQ(log.count("still works"), 1u);
}

}  // namespace

namespace {

// A process killed without warning (SIGKILL: no destructor, no flush) has every line it logged before
// in the file: a line is in the file once write() returns.
TEST(ServiceLog, AKilledProcessLosesNoLineOfItsLogFile) {
  TempDir dir;
  const fs::path file = dir.path / "zoo.log";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log log;
    log.openFile(file);
    log.setFileLevel(LogLevel::Debug);
    log.info("first");
    log.warning("second");
    log.debug("third");
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("INFO first"), std::string::npos);
  EXPECT_NE(lines[2].find("DEBUG third"), std::string::npos);
}

// Lines of a level and above also go to a stream (zoo play: the errors to standard error), one plain
// line each, without the time.
TEST(ServiceLog, LinesFromALevelUpAreMirroredToAStream) {
  TempDir dir;
  const fs::path file = dir.path / "mirror.txt";
  std::FILE* stream = std::fopen(file.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  {
    Log log;
    log.mirrorTo(stream, LogLevel::Error, "zoo play: ");
    log.info("fine");
    log.error("broken\nin two");
    log.warning("careful");
    // A null stream turns mirroring off, so the following error stays out of the file.
    log.mirrorTo(nullptr, LogLevel::Error);
    log.error("not mirrored");
  }
  // Closing flushes the stdio buffer before the file is read back, and comes after the `Log` that
  // held the stream is gone.
  std::fclose(stream);
  EXPECT_EQ(readLines(file), (std::vector<std::string>{"zoo play: ERROR broken in two"}));
}

// A game left running for long keeps its log to two files of the limit: at the limit the file moves to
// "zoo.log.1" (replacing the one before) and starts anew, with every line whole.
TEST(ServiceLog, TheFileIsRotatedAtItsLimit) {
  TempDir dir;
  const fs::path file = dir.path / "zoo.log";
  std::ofstream(dir.path / "zoo.log.1") << "an older file\n";
  Log log;
  log.setFileLimit(4096);
  ASSERT_TRUE(log.openFile(file));
  for (int i = 0; i < 500; ++i) log.info("line " + std::to_string(i) + " of a long session");
  EXPECT_LE(fs::file_size(file), 4096u);
  EXPECT_LE(fs::file_size(dir.path / "zoo.log.1"), 4096u);
  EXPECT_FALSE(fs::exists(dir.path / "zoo.log.2"));
  auto last = readLines(file), before = readLines(dir.path / "zoo.log.1");
  ASSERT_FALSE(last.empty());
  ASSERT_FALSE(before.empty());
  EXPECT_NE(last.back().find("INFO line 499 of a long session"), std::string::npos);
  // The two files hold the newest lines in order, each line whole.
  const std::regex shape(R"(^\S+ INFO line (\d+) of a long session$)");
  int expect = -1;
  for (const auto* lines : {&before, &last}) {
    for (const std::string& l : *lines) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(l, m, shape)) << l;
      int n = std::stoi(m[1].str());
      if (expect >= 0) {
        EXPECT_EQ(n, expect);
      }
      expect = n + 1;
    }
  }
  EXPECT_EQ(log.lines().size(), 500u);  // memory keeps them all
}

// A symbolic link in the log's place is not followed (the log would be written wherever it points),
// and a write cut short (the disk full, here the file size limit) leaves no half line behind.
TEST(ServiceLog, NoLinkIsFollowedAndNoLineIsCut) {
  TempDir dir;
  const fs::path target = dir.path / "elsewhere.txt";
  std::ofstream(target) << "untouched\n";
  fs::create_symlink(target, dir.path / "zoo.log");
  {
    Log log;
    EXPECT_FALSE(log.openFile(dir.path / "zoo.log"));
    ASSERT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_NE(log.lines()[0].text.find("symbolic link"), std::string::npos) << log.lines()[0].text;
    log.info("not written through the link");
  }
  EXPECT_EQ(readLines(target), (std::vector<std::string>{"untouched"}));

  const fs::path file = dir.path / "full.log";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      300, 300
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Log log;
    log.openFile(file);
    for (int i = 0; i < 20; ++i) log.info("a line of about forty characters, number " + std::to_string(i));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  const auto lines = readLines(file);
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(fs::file_size(file), 300u);
  std::ifstream in(file, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.back(), '\n') << "the file ends in the middle of a line";
  for (const std::string& l : lines) EXPECT_NE(l.find("number "), std::string::npos) << l;
}

}  // namespace
