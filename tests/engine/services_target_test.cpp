// The background writers on a target without threads (the browser's): nothing is written until the
// frame's pump or a flush, the writers keep their rests, every write tells the target, and the
// preference store keeps a rollback journal. The desktop's threads are what every other test runs.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/services/analytics.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/document_store.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "engine/services/target.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pumped target in force for the test, counting what the writers report.
class PumpedTargetTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::setTarget(target_); }
  void TearDown() override { engine::resetTarget(); }

  int written_ = 0;
  engine::PumpedTarget target_{[this] { ++written_; }};
  zootest::TempDir dir_;
  engine::Log log_;
  engine::Clock clock_;
};

TEST_F(PumpedTargetTest, AnalyticsWritesOnThePumpAndOnFlush) {
  const fs::path file = dir_.path / "analytics.jsonl";
  {
    engine::JsonLinesAnalytics analytics(file, log_, clock_);
    analytics.startSession();
    EXPECT_FALSE(fs::exists(file)) << "a queued event waits for the frame";
    engine::pumpBackground();
    EXPECT_NE(slurp(file).find("session_start"), std::string::npos);
    EXPECT_EQ(written_, 1);
    engine::pumpBackground();  // nothing queued: nothing written, nothing reported
    EXPECT_EQ(written_, 1);

    analytics.progressionEvent(engine::ProgressionStatus::Start, "Level1");
    analytics.flush();
    EXPECT_NE(slurp(file).find("Level1"), std::string::npos);
    analytics.endSession();
  }
  // The last event is written when the writer goes, and its pump is gone with it.
  EXPECT_NE(slurp(file).find("session_end"), std::string::npos);
  const int before = written_;
  engine::pumpBackground();
  EXPECT_EQ(written_, before);
}

TEST_F(PumpedTargetTest, DocumentsKeepTheWritersRestAndFlushAtOnce) {
  engine::DocumentStore::Options options;
  options.writeInterval = 200ms;
  {
    engine::DocumentStore store(dir_.path, log_, options);
    ASSERT_TRUE(store.save("a.txt", "one"));
    EXPECT_FALSE(fs::exists(dir_.path / "a.txt"));
    engine::pumpBackground();
    EXPECT_EQ(slurp(dir_.path / "a.txt"), "one");
    EXPECT_EQ(written_, 1);

    // Within the rest a pump writes nothing; a flush writes at once; reads see the queued text.
    ASSERT_TRUE(store.save("a.txt", "two"));
    engine::pumpBackground();
    EXPECT_EQ(slurp(dir_.path / "a.txt"), "one");
    EXPECT_EQ(store.read("a.txt"), "two");
    ASSERT_TRUE(store.save("a.txt", "three"));
    std::this_thread::sleep_for(250ms);
    engine::pumpBackground();
    EXPECT_EQ(slurp(dir_.path / "a.txt"), "three");

    ASSERT_TRUE(store.saveWith("b.txt", [] { return std::optional<std::string>("made"); }));
  }
  // What is still queued is written when the store goes.
  EXPECT_EQ(slurp(dir_.path / "b.txt"), "made");
}

TEST_F(PumpedTargetTest, PreferencesKeepARollbackJournal) {
  const fs::path file = dir_.path / "prefs.sqlite";
  {
    engine::Prefs prefs;
    ASSERT_TRUE(prefs.open(file, log_));
    prefs.setInt("coins", 12);
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(written_, 1);
    EXPECT_FALSE(fs::exists(fs::path(file.string() + "-wal")));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "delete");
  sqlite3_finalize(mode);
  sqlite3_close(db);

  engine::Prefs again;
  ASSERT_TRUE(again.open(file, log_));
  EXPECT_EQ(again.getInt("coins", 0), 12);
}

TEST(TargetTest, TheDesktopIsTheDefaultAndPumpsNothing) {
  engine::resetTarget();
  EXPECT_TRUE(engine::target().threads());
  EXPECT_EQ(engine::target().sqliteJournalMode(), "WAL");
  int pumped = 0;
  {
    engine::PumpRegistration one([&] { ++pumped; });
    engine::PumpRegistration two = std::move(one);  // moved, still registered once
    engine::pumpBackground();
    EXPECT_EQ(pumped, 1);
  }
  engine::pumpBackground();
  EXPECT_EQ(pumped, 1) << "a registration unregisters when it goes";
}

}  // namespace
