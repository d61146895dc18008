#include "engine/services/prefs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/log.hpp"
#include "tests/support/sqlite_vfs_shim.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::Prefs;

using zootest::TempDir;

// A second connection to the store's database, to see what is really on disk.
class RawDb {
 public:
  // SQLite normally supplies a handle even when opening fails, which is why the message can be
  // read from it and the destructor closes it in either case. A missing file is created on first
  // use, which the damage tests rely on.
  explicit RawDb(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    // Waits up to two seconds for a lock, so a short write by the store does not fail a test.
    sqlite3_busy_timeout(db_, 2000);
  }
  // Closing fails while a statement is still open, so the readers below finalize theirs on each
  // path.
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs one or more statements separated by semicolons. A failure is recorded in the test but
  // does not stop it.
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
    // SQLite allocates the message, so SQLite must free it; a null pointer is accepted.
    sqlite3_free(err);
  }
  // The first column of the first row, as text; nullopt when there is no row or it is NULL.
  std::optional<std::string> text(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
        sqlite3_column_type(s, 0) != SQLITE_NULL)
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    // The text belongs to the statement, so it has to be copied into the result before this call.
    // After a failed prepare the pointer is null and the call does nothing.
    sqlite3_finalize(s);
    return out;
  }
  // Accepts a column stored as REAL and nothing else. SQLite would convert an integer or a text on
  // request, which would hide a value saved in the wrong type.
  std::optional<double> real(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::optional<double> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
        sqlite3_column_type(s, 0) == SQLITE_FLOAT)
      out = sqlite3_column_double(s, 0);
    sqlite3_finalize(s);
    return out;
  }
  // Gives -1 when the query fails, so a missing table is not taken for an empty one.
  int rows() { return std::stoi(text("SELECT COUNT(*) FROM kv").value_or("-1")); }

 private:
  sqlite3* db_ = nullptr;
};

class ServicePrefsFile : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path db = dir.path / "prefs.db";
  Log log;

  // A database at `file` that holds a = 1.
  void storeA1(const fs::path& file) {
    // The store is closed when this function returns, so the caller can lock or change the file. A
    // failed assertion here leaves the helper, not the calling test.
    Prefs p;
    ASSERT_TRUE(p.open(file, log));
    p.setInt("a", 1);
    ASSERT_TRUE(p.flush());
  }

  // The entries of the data folder whose name starts with `prefix`.
  std::vector<fs::path> entriesStartingWith(const std::string& prefix) const {
    // Searching backwards from position 0 can match at the start alone, which makes it a test for
    // the prefix.
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir.path))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }
};

// Comparing with == would treat 0.0f and -0.0f as equal although their sign bits differ.
bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Failures of checks made where gtest's assertions do not reach (a child process), as text.
struct Checks {
  // One line for each failed check; empty means that all passed.
  std::string failures;
  void expect(bool ok, const std::string& what) {
    if (!ok) failures += what + "\n";
  }
};

// Runs `body` in a child process to which file permissions apply. Root passes every permission check,
// so under root the folder is handed to the user "nobody" and the child becomes that user. Returns the
// body's failures; nullopt when the child could not drop its privileges.
std::optional<std::string> asUserBoundByPermissions(const fs::path& folder, const std::function<std::string()>& body) {
  // The parent and the child share no memory after the fork, so the body returns its failures as
  // text and a pipe carries them back.
  constexpr uid_t kNobody = 65534;
  const bool root = geteuid() == 0;
  if (root) {
    std::error_code ec;
    // The child must own the folder and its contents, because changing permissions is reserved to
    // the owner and to root.
    if (::chown(folder.c_str(), kNobody, kNobody) != 0) return std::nullopt;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      if (::chown(e.path().c_str(), kNobody, kNobody) != 0) return std::nullopt;
  }
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    // Three outcomes have to be told apart: "skip" when the privileges could not be dropped, "ran"
    // with the failures after it, and anything else when the child died. A bare empty report could
    // mean either success or a crash.
    std::string report = "skip";
    // The group must change first: once the user is no longer root, the process has no right to
    // change its group.
    if (!root || (setgid(kNobody) == 0 && setuid(kNobody) == 0)) report = "ran\n" + body();
    if (write(out[1], report.data(), report.size()) < 0) _exit(2);
    // Leaves without running exit handlers or flushing output buffers copied from the parent,
    // which would otherwise act twice.
    _exit(0);
  }
  // The parent must close its own write end, or the read loop would never see the end of the data.
  close(out[1]);
  std::string report;
  char buf[4096];
  // Reads to the end before waiting for the child. In the other order, a report larger than the
  // pipe's buffer would block the child in its write and the parent in its wait.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (report == "skip") return std::nullopt;
  if (report.rfind("ran\n", 0) != 0) return "the child ended without a report (status " + std::to_string(status) + ")";
  // Skips the four characters of the marker "ran\n" and leaves the failures.
  return report.substr(4);
}

// ---- semantics ------------------------------------------------------------------------------------

struct SemanticsCase {
  const char* name;
  // Prepares a fresh store that is not connected to a database.
  std::function<void(Prefs&)> setup;
  // Each pair holds the answer without a default and with one. They differ when the key is absent
  // or holds another type: a stored string gives 0 and 7 from the two integer reads.
  int intNoDefault, intWithDefault;
  float floatNoDefault, floatWithDefault;
  std::string stringNoDefault, stringWithDefault;
  // True for a stored value of whatever type, so hasKey can be true while a typed getter still
  // returns its default.
  bool has;
};

TEST(ServicePrefs, GettersDefaultsTypesAndDeletion) {
  // Every case reads key "k" with int default 7, float default 2.5 and string default "dflt".
  const std::vector<SemanticsCase> cases{
      {"absent", [](Prefs&) {}, 0, 7, 0.0f, 2.5f, "", "dflt", false},
      {"int", [](Prefs& p) { p.setInt("k", 5); }, 5, 5, 0.0f, 2.5f, "", "dflt", true},
      {"int zero is a value", [](Prefs& p) { p.setInt("k", 0); }, 0, 0, 0.0f, 2.5f, "", "dflt", true},
      {"float", [](Prefs& p) { p.setFloat("k", 1.5f); }, 0, 7, 1.5f, 1.5f, "", "dflt", true},
      {"string", [](Prefs& p) { p.setString("k", "x"); }, 0, 7, 0.0f, 2.5f, "x", "x", true},
      {"empty string is a value", [](Prefs& p) { p.setString("k", ""); }, 0, 7, 0.0f, 2.5f, "", "", true},
      {"numeric string is not converted", [](Prefs& p) { p.setString("k", "12"); }, 0, 7, 0.0f, 2.5f, "12", "12", true},
      {"int then float",
       [](Prefs& p) {
         // A key holds one value of one type, and the last setter wins. After the float is stored
         // the integer 3 is gone, so getInt with default 7 gives 7.
         p.setInt("k", 3);
         p.setFloat("k", 1.5f);
       },
       0, 7, 1.5f, 1.5f, "", "dflt", true},
      {"float then string",
       [](Prefs& p) {
         p.setFloat("k", 1.5f);
         p.setString("k", "s");
       },
       0, 7, 0.0f, 2.5f, "s", "s", true},
      {"string then int",
       [](Prefs& p) {
         p.setString("k", "s");
         p.setInt("k", -4);
       },
       -4, -4, 0.0f, 2.5f, "", "dflt", true},
      {"int overwritten by int",
       [](Prefs& p) {
         p.setInt("k", 1);
         p.setInt("k", 2);
       },
       2, 2, 0.0f, 2.5f, "", "dflt", true},
      {"keys are case-sensitive", [](Prefs& p) { p.setInt("K", 5); }, 0, 7, 0.0f, 2.5f, "", "dflt", false},
      {"other key only", [](Prefs& p) { p.setInt("k2", 5); }, 0, 7, 0.0f, 2.5f, "", "dflt", false},
      {"deleteKey",
       [](Prefs& p) {
         p.setInt("k", 5);
         p.deleteKey("k");
       },
       0, 7, 0.0f, 2.5f, "", "dflt", false},
      {"deleteAll",
       [](Prefs& p) {
         p.setFloat("k", 5.0f);
         p.deleteAll();
       },
       0, 7, 0.0f, 2.5f, "", "dflt", false},
      {"set after deleteAll",
       [](Prefs& p) {
         // Clearing must not affect what is set afterwards; the 9 has to remain.
         p.deleteAll();
         p.setInt("k", 9);
       },
       9, 9, 0.0f, 2.5f, "", "dflt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs p;
    c.setup(p);
    EXPECT_EQ(p.getInt("k"), c.intNoDefault);
    EXPECT_EQ(p.getInt("k", 7), c.intWithDefault);
    EXPECT_EQ(p.getFloat("k"), c.floatNoDefault);
    EXPECT_EQ(p.getFloat("k", 2.5f), c.floatWithDefault);
    EXPECT_EQ(p.getString("k"), c.stringNoDefault);
    EXPECT_EQ(p.getString("k", "dflt"), c.stringWithDefault);
    EXPECT_EQ(p.hasKey("k"), c.has);
    // A deleted key must also vanish from the map of values rather than remain there as a marker.
    EXPECT_EQ(p.values().count("k"), c.has ? 1u : 0u);
  }
}

TEST(ServicePrefs, MemoryOnlyStoreKeepsValuesAndFlushDoesNothing) {
  Prefs p;
  p.setInt("a", 1);
  EXPECT_FALSE(p.isOpen());
  // Without a database there is nothing to write, so this counts as success. A store whose open
  // has failed answers false instead.
  EXPECT_TRUE(p.flush());
  p.autosave(0.0);
  // Ten seconds after the first call an autosave would be due; with no database it must change
  // nothing.
  p.autosave(10.0);
  EXPECT_EQ(p.getInt("a"), 1);
}

// ---- persistence ----------------------------------------------------------------------------------

TEST_F(ServicePrefsFile, ValuesRoundTripExactly) {
  // The limits of int check that nothing is lost between the column and the getter.
  const std::vector<std::pair<std::string, int>> ints{
      {"zero", 0}, {"minus", -1}, {"min", std::numeric_limits<int>::min()}, {"max", std::numeric_limits<int>::max()}};
  // These values break easily: 1/3 has no exact decimal form, negative zero equals zero in
  // comparisons, and the smallest denormal vanishes if rounded. SQLite turns a NaN bound as a
  // double into NULL, so that row must still come back as a float.
  const std::vector<std::pair<std::string, float>> floats{{"tenth", 0.1f},
                                                          {"negative", -3.75f},
                                                          {"negzero", -0.0f},
                                                          {"third", 1.0f / 3.0f},
                                                          {"denormal", std::numeric_limits<float>::denorm_min()},
                                                          {"largest", std::numeric_limits<float>::max()},
                                                          {"lowest", std::numeric_limits<float>::lowest()},
                                                          {"inf", std::numeric_limits<float>::infinity()},
                                                          {"nan", std::numeric_limits<float>::quiet_NaN()}};
  // The quoted text would break a statement put together from strings. The explicit length of 3
  // keeps the NUL and the b after it. An empty key is as valid as any other.
  const std::vector<std::pair<std::string, std::string>> strings{
      {"empty", ""},
      {"quotes", "say \"hi\" and 'bye'; DROP TABLE kv; --"},
      {"unicode", "Zoo \xC3\xA9l\xC3\xA9phant \xF0\x9F\xA6\x81 \xE5\x8A\xA8\xE7\x89\xA9"},
      {"nul inside", std::string("a\0b", 3)},
      {"long", std::string(100000, 'z')},
      {"", "empty key"},
      {"Key With Spaces", "v"}};
  {
    Prefs p;
    ASSERT_TRUE(p.open(db, log));
    for (const auto& [k, v] : ints) p.setInt(k, v);
    for (const auto& [k, v] : floats) p.setFloat(k, v);
    for (const auto& [k, v] : strings) p.setString(k, v);
    EXPECT_TRUE(p.dirty());
    ASSERT_TRUE(p.flush());
    EXPECT_FALSE(p.dirty());
  }
  Prefs again;
  ASSERT_TRUE(again.open(db, log));
  // Expects 4 + 9 + 7 = 20 entries, so no key may be dropped or merged with another.
  EXPECT_EQ(again.values().size(), ints.size() + floats.size() + strings.size());
  // The default 12345 appears nowhere in the table, so a missing key cannot pass as a stored
  // value.
  for (const auto& [k, v] : ints) EXPECT_EQ(again.getInt(k, 12345), v) << k;
  for (const auto& [k, v] : floats) {
    ASSERT_TRUE(again.hasKey(k));
    const float got = again.getFloat(k, 12345.0f);
    // NaN is unequal even to itself, and its exact bits are not required to survive.
    if (std::isnan(v))
      EXPECT_TRUE(std::isnan(got)) << k;
    else
      EXPECT_TRUE(sameBits(got, v)) << k << ": " << got << " != " << v;
  }
  for (const auto& [k, v] : strings) EXPECT_EQ(again.getString(k, "default"), v) << k;
  // Loading values must not count as changing them, or each start would rewrite the database.
  EXPECT_FALSE(again.dirty());
  EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
}

TEST_F(ServicePrefsFile, DatabaseUsesWalAndStoresFloatsAsReal) {
  {
    Prefs p;
    ASSERT_TRUE(p.open(db, log));
    p.setFloat("f", 0.1f);
    p.setInt("i", 42);
    ASSERT_TRUE(p.flush());
    // Opened while the store is still open, so the row is read through the journal as another
    // program would see it.
    RawDb raw(db);
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
    // The float's own value widened to double, not the decimal 0.1.
    EXPECT_EQ(raw.real("SELECT fvalue FROM kv WHERE key = 'f'"), static_cast<double>(0.1f));
    EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'i'"), "42");
  }
}

TEST_F(ServicePrefsFile, WritesStayInMemoryUntilFlush) {
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  RawDb raw(db);
  // A hundred changes to one key collapse into a single pending value, which makes setting a value
  // in each frame cheap.
  for (int frame = 0; frame < 100; ++frame) p.setInt("score", frame);
  EXPECT_EQ(p.getInt("score"), 99);
  // A result of 0 rather than -1 also shows that opening has already created the table.
  EXPECT_EQ(raw.rows(), 0);
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'score'"), "99");
}

TEST_F(ServicePrefsFile, FlushWritesOnlyChangedKeys) {
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  p.setInt("a", 1);
  p.setInt("b", 2);
  p.setString("c", "same");
  ASSERT_TRUE(p.flush());

  // Someone else edits b and c on disk. The store only rewrites what changed since its last flush,
  // so the edits of keys it did not touch (or set to the value it already had) survive.
  RawDb raw(db);
  raw.exec("UPDATE kv SET ivalue = 99 WHERE key = 'b'");
  raw.exec("UPDATE kv SET svalue = 'edited' WHERE key = 'c'");
  p.setInt("a", 10);
  p.setString("c", "same");
  // Setting "c" to the value it already had does not count as a change, so "a" alone is pending.
  EXPECT_EQ(p.dirtyCount(), 1u);
  ASSERT_TRUE(p.flush());

  EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'a'"), "10");
  EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'b'"), "99");
  EXPECT_EQ(raw.text("SELECT svalue FROM kv WHERE key = 'c'"), "edited");

  // A flush with nothing dirty writes nothing either.
  raw.exec("UPDATE kv SET ivalue = 77 WHERE key = 'a'");
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'a'"), "77");
}

TEST_F(ServicePrefsFile, ZeroAndNegativeZeroAreDifferentWrites) {
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  p.setFloat("f", 0.0f);
  ASSERT_TRUE(p.flush());
  // The two zeros are equal under ==, so deciding by that whether the value changed would lose
  // this write.
  p.setFloat("f", -0.0f);
  EXPECT_TRUE(p.dirty());
  ASSERT_TRUE(p.flush());
  Prefs again;
  ASSERT_TRUE(again.open(db, log));
  EXPECT_TRUE(std::signbit(again.getFloat("f", 1.0f)));
}

TEST_F(ServicePrefsFile, DeletionsPersist) {
  {
    Prefs p;
    ASSERT_TRUE(p.open(db, log));
    p.setInt("keep", 1);
    p.setInt("drop", 2);
    p.setString("later", "x");
    ASSERT_TRUE(p.flush());
    p.deleteKey("drop");
    // Deleting an unknown key must not make the next flush fail.
    p.deleteKey("never-existed");
    ASSERT_TRUE(p.flush());
  }
  {
    Prefs p;
    ASSERT_TRUE(p.open(db, log));
    EXPECT_EQ(p.getInt("keep"), 1);
    EXPECT_FALSE(p.hasKey("drop"));
    EXPECT_TRUE(p.hasKey("later"));
    // The flush has to clear the old rows before it writes the new one. If "fresh" went first it
    // would be wiped, and if the clearing were skipped "keep" and "later" would return.
    p.deleteAll();
    p.setFloat("fresh", 2.5f);
    ASSERT_TRUE(p.flush());
  }
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  ASSERT_EQ(p.values().size(), 1u);
  EXPECT_EQ(p.getFloat("fresh"), 2.5f);
}

TEST_F(ServicePrefsFile, ChangesNotFlushedAreLostLikeAKilledApp) {
  {
    Prefs p;
    ASSERT_TRUE(p.open(db, log));
    p.setInt("saved", 1);
    ASSERT_TRUE(p.flush());
    // Destruction must not save. The next store finds "saved" and not this key.
    p.setInt("unsaved", 2);
  }  // destroyed without flush
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  EXPECT_EQ(p.getInt("saved"), 1);
  EXPECT_FALSE(p.hasKey("unsaved"));
}

TEST_F(ServicePrefsFile, OpeningAnotherDatabaseFlushesTheFirstAndReplacesTheValues) {
  const fs::path other = dir.path / "other.db";
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  p.setInt("first", 1);
  // The first database still has an unsaved change here, so open must write it before it drops the
  // old values.
  ASSERT_TRUE(p.open(other, log));
  EXPECT_FALSE(p.hasKey("first"));
  p.close();

  Prefs check;
  ASSERT_TRUE(check.open(db, log));
  EXPECT_EQ(check.getInt("first"), 1);
}

TEST_F(ServicePrefsFile, CreatesMissingFolders) {
  Prefs p;
  // Neither "a" nor "b" exists yet, so open has to create the whole chain.
  ASSERT_TRUE(p.open(dir.path / "a" / "b" / "prefs.db", log));
  p.setInt("x", 1);
  EXPECT_TRUE(p.flush());
  EXPECT_TRUE(fs::is_regular_file(dir.path / "a" / "b" / "prefs.db"));
}

// ---- damaged databases ------------------------------------------------------------------------------

struct DamageCase {
  const char* name;
  // Puts something unusable at the path before the store opens it.
  std::function<void(const fs::path&)> damage;
  std::optional<std::string> originalBytes;  // what the moved-aside file must contain, if a file
};

TEST_F(ServicePrefsFile, UnreadableDatabaseIsMovedAsideAndTheStoreStartsEmpty) {
  // The bytes follow a fixed formula, so each run sees the same file. They begin 7, 138, 13, which
  // is not the header of an SQLite database.
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
  const std::string text = "this is a text file, not a database\n";
  auto writeFile = [](const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
  const std::vector<DamageCase> cases{
      {"garbage bytes", [&](const fs::path& p) { writeFile(p, garbage); }, garbage},
      {"text file", [&](const fs::path& p) { writeFile(p, text); }, text},
      {"wrong table layout",
       [](const fs::path& p) {
         // This is a valid database with a kv table of other columns, so the trouble appears when
         // the table is used and not when the file is opened.
         RawDb raw(p);
         raw.exec("CREATE TABLE kv(a TEXT, b INTEGER); INSERT INTO kv VALUES('x', 1)");
       },
       std::nullopt},
      {"directory in the way", [](const fs::path& p) { fs::create_directory(p); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir local;
    const fs::path file = local.path / "prefs.db";
    c.damage(file);
    Log caseLog;
    Prefs p;
    // Moving the damaged file away counts as success: the store is open and usable, just empty.
    ASSERT_TRUE(p.open(file, caseLog));
    EXPECT_TRUE(p.values().empty());
    EXPECT_EQ(caseLog.count(LogLevel::Warning), 1u);

    // The name holds a time stamp that the test does not control, so the file is found by its
    // prefix.
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(local.path))
      if (e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    const std::string warning = caseLog.lines().back().text;
    // The warning has to name the new path, or the user could not find the old data.
    EXPECT_NE(warning.find(aside[0].string()), std::string::npos) << warning;
    if (c.originalBytes) {
      std::ifstream in(aside[0], std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.originalBytes);
    }

    // The fresh database works.
    p.setString("new", "value");
    ASSERT_TRUE(p.flush());
    Prefs again;
    ASSERT_TRUE(again.open(file, caseLog));
    EXPECT_EQ(again.getString("new"), "value");
    // Still one warning: the replacement database opens without complaint.
    EXPECT_EQ(caseLog.count(LogLevel::Warning), 1u);
  }
}

TEST_F(ServicePrefsFile, SecondDamagedFileInTheSameSecondGetsACounter) {
  Prefs p;
  for (int round = 0; round < 2; ++round) {
    // Each round damages the same path again, after the previous round has closed the database
    // that replaced it.
    std::ofstream(db, std::ios::binary) << "not a database at all, round " << round;
    ASSERT_TRUE(p.open(db, log));
    p.close();
  }
  auto aside = entriesStartingWith("prefs.db.corrupt-");
  // If the second move had overwritten the first file, there would be one entry here.
  ASSERT_EQ(aside.size(), 2u);
  // Both names exist; they differ either by time stamp or by the counter.
  EXPECT_NE(aside[0], aside[1]);
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

TEST_F(ServicePrefsFile, UnreadableRowsAreSkippedAndTheRestLoads) {
  {
    Prefs p;
    ASSERT_TRUE(p.open(db, log));
    p.setInt("good", 5);
    ASSERT_TRUE(p.flush());
  }
  {
    RawDb raw(db);
    // The columns are key, type, integer, float and string, with type 0 for integer, 1 for float
    // and 2 for string. So 9 is no known type, 4294967296 is 2^32 and does not fit an int, 1e300
    // is far above the float maximum of about 3.4e38, and the last row lacks its text.
    raw.exec("INSERT INTO kv VALUES('unknown type', 9, 1, NULL, NULL)");
    raw.exec("INSERT INTO kv VALUES('too big', 0, 4294967296, NULL, NULL)");
    raw.exec("INSERT INTO kv VALUES('float too big', 1, NULL, 1e300, NULL)");
    raw.exec("INSERT INTO kv VALUES('string is null', 2, NULL, NULL, NULL)");
  }
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  EXPECT_EQ(p.values().size(), 1u);
  EXPECT_EQ(p.getInt("good"), 5);
  // Four bad rows share one warning.
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
  // Single bad rows do not condemn the file, so it stays in place with its good row.
  EXPECT_TRUE(entriesStartingWith("prefs.db.corrupt-").empty());
}

TEST_F(ServicePrefsFile, FolderThatCannotBeCreatedLeavesAStoreWhoseFlushesFail) {
  // A regular file where the folder should be stops root as well.
  std::ofstream(dir.path / "file") << "x";
  Prefs p;
  EXPECT_FALSE(p.open(dir.path / "file" / "prefs.db", log));
  EXPECT_FALSE(p.isOpen());
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  p.setInt("a", 1);
  // Values set after a failed open are at risk, so the flush has to say so, unlike in a store that
  // was never given a file.
  EXPECT_FALSE(p.flush()) << "nothing was written";
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(log.count(LogLevel::Error), 1u) << "said once, at the open";
  EXPECT_EQ(p.getInt("a"), 1);
  EXPECT_TRUE(p.dirty());

  // Once the folder can be made, the next flush writes everything.
  fs::remove(dir.path / "file");
  // The flush itself tries the open again, including the creation of the folder; no second call to
  // open is needed.
  EXPECT_TRUE(p.flush());
  EXPECT_EQ(log.count(LogLevel::Info), 1u);
  Prefs again;
  ASSERT_TRUE(again.open(dir.path / "file" / "prefs.db", log));
  EXPECT_EQ(again.getInt("a"), 1);
}

// ---- a database held by another process -------------------------------------------------------------

// Another connection holds the database in exclusive locking mode: nobody else can even read it until
// that connection closes.
std::unique_ptr<RawDb> lockExclusively(const fs::path& file) {
  auto blocker = std::make_unique<RawDb>(file);
  // The mode takes effect at the next access, so the transaction that follows is what actually
  // takes the lock.
  blocker->exec("PRAGMA locking_mode=EXCLUSIVE");
  blocker->exec("BEGIN EXCLUSIVE");
  blocker->exec("COMMIT");  // the lock stays until the connection closes
  return blocker;
}

TEST_F(ServicePrefsFile, ALockedDatabaseIsWaitedForAtOpen) {
  storeA1(db);
  auto blocker = lockExclusively(db);
  // The lock must be released from another thread, because open blocks this one while it waits.
  // The 300 ms are well within the limit of 3 seconds.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    blocker.reset();
  });
  Prefs p;
  p.setLockWait(3.0);
  const bool opened = p.open(db, log);
  // Joined before the assertion: a failing ASSERT returns at once, and destroying a thread that is
  // still joinable ends the program.
  release.join();
  ASSERT_TRUE(opened);
  EXPECT_EQ(p.getInt("a"), 1) << "the stored progress is read";
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
  p.setInt("a", 2);
  EXPECT_TRUE(p.flush());
}

// A database that stays locked for the whole wait cannot be read: the session runs on defaults in
// memory and never writes them over the progress it could not see.
TEST_F(ServicePrefsFile, ADatabaseLockedForTheWholeWaitIsNeverOverwritten) {
  storeA1(db);
  auto blocker = lockExclusively(db);
  Prefs p;
  // The wait is short because the lock is held through the whole call to open.
  p.setLockWait(0.2);
  EXPECT_FALSE(p.open(db, log));
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_NE(log.lines().back().text.find("locked"), std::string::npos) << log.lines().back().text;
  // The stored 1 could not be read, so the key must look absent and not hold a guessed value.
  EXPECT_FALSE(p.hasKey("a"));
  p.setInt("a", 99);
  EXPECT_FALSE(p.flush());
  blocker.reset();
  // The store never learned what the file holds, so writing now could replace real progress with
  // values that started from defaults.
  EXPECT_FALSE(p.flush()) << "not even once the lock is gone";
  p.autosave(0.0);
  p.autosave(10.0);
  EXPECT_EQ(log.count(LogLevel::Error), 1u) << "said once";
  EXPECT_EQ(p.getInt("a"), 99) << "the game goes on with its values";
  RawDb raw(db);
  // The stored value is still 1, not the 99 kept in memory.
  EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'a'"), "1");
}

// The store's connection leaves checkpoints to a thread of its own: while the store stays open, a
// journal past the mark must still be copied into the database file, and nothing may be lost by it.
TEST_F(ServicePrefsFile, TheJournalIsCopiedIntoTheDatabaseWhileTheStoreIsOpen) {
  // What the database file itself holds, ignoring the journal.
  auto rowsInTheFile = [&] {
    sqlite3* raw = nullptr;
    // Stays -1 while the table has not yet been copied into the file, which the waiting loop
    // treats as not done.
    int rows = -1;
    // With immutable=1 SQLite assumes that the file does not change and takes no locks. A new
    // connection is therefore opened for each look, so that nothing is remembered from the one
    // before.
    const std::string uri = "file:" + db.string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM kv", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        rows = sqlite3_column_int(s, 0);
      sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return rows;
  };
  const std::string big(3 * 4096, 'x');  // a few journal pages a flush
  int last = 0;
  {
    Prefs p;
    ASSERT_TRUE(p.open(db, log));
    // Each flush rewrites a text of at least 3 * 4096 bytes, about three pages. Half of
    // kCheckpointPages flushes thus gives about 1.5 times the mark.
    for (; last < Prefs::kCheckpointPages / 2; ++last) {
      p.setString("big", big + std::to_string(last));
      p.setInt("n", last);
      ASSERT_TRUE(p.flush());
    }
    // The loop leaves the counter one past the last value written, so it is stepped back for the
    // checks after reopening.
    --last;
    // The copying happens on another thread at a time the test cannot know. It polls every 5 ms
    // and gives up after 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool copied = false;
    // Two rows, "big" and "n", are expected in the file itself at this point.
    while (!(copied = rowsInTheFile() == 2) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(copied) << "the journal was never copied while the store was open";
    // Writing must still work after the journal has been copied.
    p.setInt("after", 1);
    ASSERT_TRUE(p.flush());
  }
  Prefs again;
  ASSERT_TRUE(again.open(db, log));
  EXPECT_EQ(again.getInt("n"), last);
  EXPECT_EQ(again.getString("big"), big + std::to_string(last));
  EXPECT_EQ(again.getInt("after"), 1);
  EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
}

// A symbolic link under the database's name is neither followed nor replaced: the session runs in
// memory and its flushes report that nothing was written.
TEST_F(ServicePrefsFile, ASymbolicLinkIsNeitherFollowedNorReplaced) {
  const fs::path real = dir.path / "elsewhere.db";
  storeA1(real);
  fs::create_symlink(real, db);
  log.clear();
  Prefs p;
  EXPECT_FALSE(p.open(db, log));
  EXPECT_EQ(p.getInt("a"), 0) << "not read through the link";
  p.setInt("a", 2);
  EXPECT_FALSE(p.flush());
  p.close();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(db)));
  Prefs again;
  ASSERT_TRUE(again.open(real, log));
  EXPECT_EQ(again.getInt("a"), 1) << "not written through the link";
  bool named = false;
  for (const auto& l : log.lines()) named = named || l.text.find("is a symbolic link") != std::string::npos;
  EXPECT_TRUE(named);
}

// A database from elsewhere may carry schema objects of its own: a trigger that wipes the table at
// every write, a view, one under the name of the store's bookkeeping table. None of their code runs;
// the rows are read and written as always.
TEST_F(ServicePrefsFile, TriggersAndViewsInTheFileRunNothing) {
  storeA1(db);
  {
    RawDb raw(db);
    raw.exec("CREATE TRIGGER wipe AFTER INSERT ON kv BEGIN DELETE FROM kv; END");
    raw.exec("CREATE TRIGGER wipe2 AFTER DELETE ON kv BEGIN DELETE FROM kv; END");
    raw.exec("CREATE VIEW every AS SELECT * FROM kv");
    // The name of the store's own bookkeeping table, taken by something that cannot be written.
    raw.exec("DROP TABLE journal_restarts");
    raw.exec("CREATE VIEW journal_restarts AS SELECT 1 AS id, 0 AS n");
  }
  {
    Prefs p;
    ASSERT_TRUE(p.open(db, log));
    EXPECT_EQ(p.getInt("a"), 1);
    p.setInt("b", 2);
    p.deleteKey("missing");
    ASSERT_TRUE(p.flush());
  }
  Prefs again;
  ASSERT_TRUE(again.open(db, log));
  EXPECT_EQ(again.getInt("a"), 1) << "the trigger did not run";
  EXPECT_EQ(again.getInt("b"), 2);
  EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
}

// The syncs a writer of the journal makes, in WAL mode with synchronous=NORMAL, are those of the
// journal's header when its write starts the journal over after a checkpoint that copied all of it.
// The checkpointer starts it over itself after each such checkpoint, and the open does when it has
// to, so the flushing thread never syncs. Both paces: the game's (the checkpoint a flush asks for is
// done before the next flush) and a fast simulation's (flushes back to back, faster than the
// checkpointer's syncs, so they come between a copy and the checkpointer's write as well).
TEST_F(ServicePrefsFile, TheJournalStaysSmallAndTheFlushingThreadNeverSyncs) {
  constexpr sqlite3_int64 kFrame = 4096 + 24;
  const std::string text(2000, 'v');
  const auto here = std::this_thread::get_id();
  for (const bool backToBack : {false, true}) {
    SCOPED_TRACE(backToBack ? "back to back" : "at the game's pace");
    TempDir folder;
    const fs::path file = folder.path / "prefs.db";
    zootest::SqliteVfsShim shim;
    shim.setSyncsFree(true);
    const int flushes = backToBack ? 3000 : 600;
    {
      Prefs p;
      ASSERT_TRUE(p.open(file, log));
      shim.clearSyncs();  // the open may sync; from here to the close nothing on this thread may
      for (int i = 0; i < flushes; ++i) {
        for (int k = 0; k < 4; ++k) p.setString("key" + std::to_string((i + k) % 40), text + std::to_string(i));
        // An autosave every game second, hundreds of them a second of the machine's time.
        if (backToBack) {
          p.autosave(i);
          continue;
        }
        ASSERT_TRUE(p.flush());
        // A journal still past the mark: the checkpoint this flush asked for is not done yet. The
        // next flush comes once the journal has started over.
        const std::size_t before = shim.restarts().size();
        if (shim.journalEnd() < 32 + Prefs::kCheckpointPages * kFrame) continue;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shim.restarts().size() == before && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_GT(shim.restarts().size(), before) << "the journal did not start over after flush " << i;
      }
      ASSERT_TRUE(p.flush());
      EXPECT_GE(shim.restarts().size(), 10u) << "too few checkpoints to test anything";
      for (const auto& sync : shim.syncs()) EXPECT_NE(sync.thread, here) << "the flushing thread synced " << sync.file;
      for (const auto& thread : shim.restarts()) EXPECT_NE(thread, here) << "a flush started the journal over";
    }
    // A long session on a small disk: the journal stays small (checkpointed often, its file trimmed
    // each time it starts over): at most the mark at which the flush waits for a copy of the whole
    // journal, and what came while a copy ran.
    EXPECT_LE(shim.largest("-wal"), (Prefs::kFallbackPages + Prefs::kCheckpointPages) * kFrame)
        << "the journal grew to " << shim.largest("-wal") << " bytes";
    Prefs again;
    ASSERT_TRUE(again.open(file, log));
    EXPECT_EQ(again.getString("key39"), text + std::to_string(flushes - 1));
  }
  EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
}

// A disk that fills up while the journal holds the room: the flush copies the journal into the
// database and cuts it, and goes on; nothing is lost and the store does not stay stuck.
TEST_F(ServicePrefsFile, AFullDiskIsMadeRoomOnByCopyingTheJournal) {
  zootest::SqliteVfsShim shim;
  const std::string text(300, 'w');  // rows that are rewritten in place: the database does not grow
  auto fill = [&](Prefs& p, int round) {
    for (int k = 0; k < 40; ++k) p.setString("key" + std::to_string(k), text + std::to_string(1000 + round));
  };
  {
    // A database that has been played on a while, so that its rewrites find free pages in it.
    Prefs first;
    ASSERT_TRUE(first.open(db, log));
    for (int i = -50; i <= 0; ++i) {
      fill(first, i);
      ASSERT_TRUE(first.flush());
    }
  }
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  // Room for the database as it is and a journal well under the checkpoint mark.
  shim.setQuota(shim.bytes() + 40 * 4096);
  int failed = 0;
  for (int i = 1; i <= 400; ++i) {
    fill(p, i);
    if (!p.flush()) ++failed;
  }
  EXPECT_GT(shim.refusedWrites(), 0) << "the disk never filled: the test tests nothing";
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(p.dirty());
  p.close();
  shim.setQuota(0);
  Prefs again;
  ASSERT_TRUE(again.open(db, log));
  EXPECT_EQ(again.getString("key39"), text + "1400");
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);  // the disk was full: said once
}

// ---- flush timing and failures ----------------------------------------------------------------------

TEST_F(ServicePrefsFile, AutosaveFlushesAfterTheInterval) {
  // The caller passes the time in seconds to autosave, so the test sets the moments itself and
  // never sleeps.
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  RawDb raw(db);
  EXPECT_EQ(p.autosaveInterval(), 1.0);

  p.autosave(10.0);  // first frame starts the interval
  p.setInt("a", 1);
  // Half a second after the start at 10.0 is less than the interval of 1.0, so nothing is written.
  p.autosave(10.5);
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(raw.rows(), 0);
  // The limit is inclusive: 11.0 - 10.0 is exactly one interval. The next one then counts from
  // 11.0, so 11.9 is too early and 12.0 is due.
  p.autosave(11.0);
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'a'"), "1");

  p.setInt("a", 2);
  p.autosave(11.9);
  EXPECT_TRUE(p.dirty());
  p.autosave(12.0);
  EXPECT_FALSE(p.dirty());

  // An explicit flush restarts the interval at the next frame.
  p.setAutosaveInterval(5.0);
  p.setInt("a", 3);
  ASSERT_TRUE(p.flush());
  // The first frame after the explicit flush starts the new interval of 5 seconds. At 34.9 just
  // 4.9 have passed, and at 35.0 the write is due.
  p.autosave(30.0);
  p.setInt("a", 4);
  p.autosave(34.9);
  EXPECT_TRUE(p.dirty());
  p.autosave(35.0);
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'a'"), "4");

  // Nothing dirty: nothing happens however long it has been.
  raw.exec("UPDATE kv SET ivalue = 0 WHERE key = 'a'");
  p.autosave(100.0);
  EXPECT_EQ(raw.text("SELECT ivalue FROM kv WHERE key = 'a'"), "0");
}

TEST_F(ServicePrefsFile, FailingFlushKeepsTheChangesForTheNextFlush) {
  // Another connection holds the write lock, so the store's transaction cannot start. This fails a
  // flush the same way for root and other users, unlike file permissions.
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  p.setInt("kept", 1);
  ASSERT_TRUE(p.flush());

  RawDb blocker(db);
  blocker.exec("BEGIN EXCLUSIVE");
  p.setInt("kept", 2);
  p.setString("new", "n");
  // The key is deleted and set again while it waits to be written. The later flush must store the
  // final 3 and not carry out the deletion.
  p.deleteKey("kept");
  p.setInt("kept", 3);
  EXPECT_FALSE(p.flush());
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(log.count(LogLevel::Error), 1u);  // a repeated failure is reported once
  // A failed flush must leave the keys marked, or the next one would find nothing to write.
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(p.getInt("kept"), 3);
  EXPECT_EQ(p.getString("new"), "n");

  blocker.exec("COMMIT");
  EXPECT_TRUE(p.flush());
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(log.count(LogLevel::Info), 1u);  // recovery is noted

  Prefs again;
  ASSERT_TRUE(again.open(db, log));
  EXPECT_EQ(again.getInt("kept"), 3);
  EXPECT_EQ(again.getString("new"), "n");
}

TEST_F(ServicePrefsFile, FailingAutosaveRetriesAfterTheNextInterval) {
  Prefs p;
  ASSERT_TRUE(p.open(db, log));
  // Starts the interval at 0.0, which makes the call at 1.0 the first attempt.
  p.autosave(0.0);
  RawDb blocker(db);
  blocker.exec("BEGIN EXCLUSIVE");
  p.setInt("a", 1);
  p.autosave(1.0);  // fails
  EXPECT_TRUE(p.dirty());
  blocker.exec("COMMIT");
  // The failed attempt restarted the interval at 1.0, so the next try is due at 2.0. Without this
  // pause a locked database would be tried again in each frame.
  p.autosave(1.5);  // too early for the retry
  EXPECT_TRUE(p.dirty());
  p.autosave(2.0);
  EXPECT_FALSE(p.dirty());
}

// A store that cannot write reads what is stored, runs on it in memory, reports every flush as failed
// (saying so once, at the open), damages nothing, and writes everything once it can.
TEST_F(ServicePrefsFile, AStoreThatCannotWriteReadsWhatIsStoredAndSavesOnceItCan) {
  struct Case {
    const char* name;
    bool stored;  // a database with a = 1 is there
    // Both run inside the child, which owns the folder and may therefore change its permissions.
    std::function<void(const fs::path& folder, const fs::path& file)> lock, unlock;
  };
  const Case cases[] = {
      {"read-only database file", true, [](const fs::path&, const fs::path& f) { fs::permissions(f, fs::perms::owner_read); },
       [](const fs::path&, const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write); }},
      {"read-only data folder (no room for the journal's shared-memory file)", true,
       [](const fs::path& d, const fs::path&) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
       [](const fs::path& d, const fs::path&) { fs::permissions(d, fs::perms::owner_all); }},
      {"read-only data folder without a database", false,
       [](const fs::path& d, const fs::path&) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
       [](const fs::path& d, const fs::path&) { fs::permissions(d, fs::perms::owner_all); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir local;
    // The restricted folder sits one level below the temporary one. Handing over the outer folder
    // gives the child both.
    const fs::path folder = local.path / "data";
    const fs::path file = folder / "prefs.db";
    fs::create_directory(folder);
    // Must run before the handover, so that the database file changes owner together with the
    // folder.
    if (c.stored) storeA1(file);
    // The child works on a copy of all captured variables. Just the returned text and the files on
    // disk reach the parent.
    auto result = asUserBoundByPermissions(local.path, [&] {
      Checks check;
      c.lock(folder, file);
      Log childLog;
      Prefs p;
      // With no database to read, open reports false even though the folder exists.
      check.expect(p.open(file, childLog) == c.stored, "open reports whether stored values were read");
      // The default -1 separates "nothing stored" from a stored value.
      check.expect(p.getInt("a", -1) == (c.stored ? 1 : -1), "the stored value is read");
      check.expect(childLog.count(LogLevel::Error) == 1, "one error at the open");
      p.setInt("a", 2);
      check.expect(!p.flush(), "a flush that cannot write fails");
      p.autosave(0.0);
      // Five seconds after the first call an autosave is due. It must fail without adding a second
      // error.
      p.autosave(5.0);
      check.expect(!p.flush(), "and the next one too");
      check.expect(childLog.count(LogLevel::Error) == 1, "said once");
      check.expect(p.getInt("a") == 2 && p.dirty(), "the change is kept in memory");
      c.unlock(folder, file);
      check.expect(p.flush(), "the first flush once it can write succeeds");
      check.expect(childLog.count(LogLevel::Info) == 1, "and says so");
      check.expect(!p.dirty(), "everything is written");
      return check.failures;
    });
    // An empty optional means that the child could not become a bound user, in which case the test
    // has shown nothing and is skipped.
    if (!result) GTEST_SKIP() << "cannot run as a user bound by file permissions";
    EXPECT_EQ(*result, "");
    // Opened in the parent after the child has ended, so the 2 can come from nowhere but the disk.
    Prefs again;
    ASSERT_TRUE(again.open(file, log));
    EXPECT_EQ(again.getInt("a"), 2);
    // A file that could not be written is not a damaged one, and moving it aside would hide good
    // data.
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << "nothing is moved aside";
  }
}

}  // namespace
