// Paths, resources, clock and the platform service back-ends (analytics, notifications, vibration,
// audio).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/analytics.hpp"
#include "engine/services/audio_out.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/log.hpp"
#include "engine/services/notifications.hpp"
#include "engine/services/paths.hpp"
#include "engine/services/resources.hpp"
#include "engine/services/vibration.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine::Clock;
using engine::Log;
using engine::LogLevel;
using nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

using zootest::TempDir;

// Sets or unsets an environment variable for the scope, then restores it.
class EnvGuard {
 public:
  // Copies the old value into old_ before changing anything, because the pointer from getenv may
  // no longer be valid after setenv or unsetenv. A nullopt value unsets the variable, which is a
  // different state from setting it to "".
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Puts back exactly the earlier state: a variable that did not exist is removed again, not left
  // empty. Guards for the same variable must end in reverse order of creation, which block scope
  // ensures.
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after another guard had changed it.
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass string literals.
  const char* name_;
  // nullopt means the variable was not set before; an empty string means it was set to nothing.
  std::optional<std::string> old_;
};

// Creates the missing parent folders and replaces earlier content. The temporary stream is
// destroyed at the end of the statement, so the bytes are written out before the function returns
// and the code under test can read them.
void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string, so
// a test that cares about the difference must check that the file exists.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The newline that ends the last line adds no empty entry: "a\nb\n" gives two lines. A missing
// file gives an empty vector, not an error.
std::vector<std::string> readLines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Negative values are moments before 1970, which the formatting test uses.
TimePoint fromUnixMs(std::int64_t ms) { return TimePoint(std::chrono::milliseconds(ms)); }

// ---- paths ------------------------------------------------------------------------------------------

TEST(ServicePaths, DefaultDataDirFollowsTheEnvironment) {
  // nullopt leaves the variable unset and "" sets it to an empty value; both must lead to the same
  // fallback, so both are listed.
  struct Case {
    std::optional<std::string> xdg, home;
    fs::path expected;
  };
  const std::vector<Case> cases{
      {"/xdg/data", "/home/u", "/xdg/data/zoo"},
      {"relative/xdg", "/home/u", "/home/u/.local/share/zoo"},  // relative XDG paths are ignored
      {"", "/home/u", "/home/u/.local/share/zoo"},
      {std::nullopt, "/home/u", "/home/u/.local/share/zoo"},
      {std::nullopt, std::nullopt, "./zoo-data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.string());
    // Both guards live for one pass of the loop, so no case sees the variables of the case before
    // it, and the real environment is back after the last one.
    EnvGuard xdg("XDG_DATA_HOME", c.xdg);
    EnvGuard home("HOME", c.home);
    EXPECT_EQ(engine::defaultDataDir(), c.expected);
  }
}

TEST(ServicePaths, EnsureDirCreatesFoldersAndReportsWhatIsInTheWay) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(engine::ensureDir(dir.path / "a" / "b" / "c", &error));
  EXPECT_TRUE(fs::is_directory(dir.path / "a" / "b" / "c"));
  EXPECT_TRUE(engine::ensureDir(dir.path / "a", &error));  // already there

  // A plain file takes the place of the folder, once as the last part of the path and once,
  // further down, as a parent of it.
  writeFile(dir.path / "file", "x");
  EXPECT_FALSE(engine::ensureDir(dir.path / "file", &error));
  EXPECT_NE(error.find("not a directory"), std::string::npos) << error;
  // Without this, the message of the previous failure would still be there and the check below
  // would pass even if the next call wrote nothing.
  error.clear();
  EXPECT_FALSE(engine::ensureDir(dir.path / "file" / "sub", &error));
  EXPECT_FALSE(error.empty());
  // The error pointer is optional: the same failure must be reported by the return value alone.
  EXPECT_FALSE(engine::ensureDir(dir.path / "file" / "sub", nullptr));
  EXPECT_FALSE(engine::ensureDir({}, &error));
}

TEST(ServicePaths, AssetsAreFoundBesideTheExecutableOrUpToTwoLevelsAbove) {
  TempDir dir;
  const fs::path exe = dir.path / "root" / "build" / "bin" / "zoo";
  writeFile(exe, "");
  EXPECT_EQ(engine::assetsDirNear(exe), std::nullopt);

  // The folders are made from the farthest to the nearest. The executable is in root/build/bin, so
  // root/assets is two levels up, and each nearer folder made afterwards must win over those
  // already there.
  fs::create_directories(dir.path / "root" / "assets");
  EXPECT_EQ(engine::assetsDirNear(exe), dir.path / "root" / "assets");
  fs::create_directories(dir.path / "root" / "build" / "assets");
  EXPECT_EQ(engine::assetsDirNear(exe), dir.path / "root" / "build" / "assets");
  fs::create_directories(dir.path / "root" / "build" / "bin" / "assets");
  EXPECT_EQ(engine::assetsDirNear(exe), dir.path / "root" / "build" / "bin" / "assets");

  // Three levels up is too far.
  const fs::path deep = dir.path / "root" / "x" / "y" / "z" / "zoo";
  // From root/x/y/z the steps up are y, x and then root, so the existing root/assets is at the
  // third step and must not be found.
  writeFile(deep, "");
  EXPECT_EQ(engine::assetsDirNear(deep), std::nullopt);
  EXPECT_EQ(engine::assetsDirNear({}), std::nullopt);

  // Installed: PREFIX/bin/zoo with PREFIX/share/zoo/assets.
  const fs::path installed = dir.path / "prefix" / "bin" / "zoo";
  writeFile(installed, "");
  EXPECT_EQ(engine::assetsDirNear(installed), std::nullopt);
  // The installed layout is looked up from the parent of the executable's folder: PREFIX/bin goes
  // to PREFIX and then down into share/zoo/assets.
  fs::create_directories(dir.path / "prefix" / "share" / "zoo" / "assets");
  EXPECT_EQ(engine::assetsDirNear(installed), dir.path / "prefix" / "share" / "zoo" / "assets");
}

TEST(ServicePaths, AssetsEnvironmentVariableWins) {
  // The test does not create this folder, so the variable is expected to be taken as it stands,
  // without a check that the path exists.
  EnvGuard env("ZOO_ASSETS", "/somewhere/assets");
  EXPECT_EQ(engine::findAssetsDir(), fs::path("/somewhere/assets"));
}

TEST(ServicePaths, MoveAsideKeepsEveryDamagedFile) {
  TempDir dir;
  const fs::path file = dir.path / "data.json";
  const TimePoint when = fromUnixMs(1700000000000);  // 2023-11-14 22:13:20 UTC
  std::vector<fs::path> moved;
  // The file is written and moved three times at the same fixed instant, so the time alone cannot
  // keep the names apart. The second and third moves need the suffixes -2 and -3, and no earlier
  // copy may be overwritten.
  for (int i = 0; i < 3; ++i) {
    writeFile(file, "copy " + std::to_string(i));
    std::string error;
    auto target = engine::moveAside(file, when, &error);
    ASSERT_TRUE(target) << error;
    moved.push_back(*target);
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(moved[0].filename(), "data.json.corrupt-20231114-221320");
  EXPECT_EQ(moved[1].filename(), "data.json.corrupt-20231114-221320-2");
  EXPECT_EQ(moved[2].filename(), "data.json.corrupt-20231114-221320-3");
  // The content shows which copy went where: the names alone would not reveal that one move had
  // replaced another.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readFile(moved[static_cast<std::size_t>(i)]), "copy " + std::to_string(i));

  std::string error;
  EXPECT_EQ(engine::moveAside(dir.path / "missing", when, &error), std::nullopt);
  EXPECT_FALSE(error.empty());
}

// ---- resources --------------------------------------------------------------------------------------

class ServiceResources : public ::testing::Test {
 protected:
  // The order of these three members matters: they are initialised as declared, assets needs
  // dir.path and res needs assets. The folder itself does not exist until SetUp runs, after res
  // has been built.
  TempDir dir;
  fs::path assets = dir.path / "assets";
  engine::Resources res{assets};

  // The files come in pairs that compete for one name: UserData as .xml and .txt, plain with and
  // without an extension. The last file lies beside the assets folder, so a name that escapes
  // would find real content.
  void SetUp() override {
    writeFile(assets / "DataFiles" / "UserData.xml", "<user/>");
    writeFile(assets / "DataFiles" / "UserData.txt", "text version");
    writeFile(assets / "notes.txt", "notes");
    writeFile(assets / "config.json", "{}");
    writeFile(assets / "plain", "no extension");
    writeFile(assets / "plain.xml", "xml beside plain");
    fs::create_directories(assets / "folder");
    writeFile(dir.path / "secret.txt", "outside the assets");
  }
};

TEST_F(ServiceResources, LoadsByNameWithExtensionFallback) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"DataFiles/UserData", "<user/>"},           // .xml is tried before .txt
      {"DataFiles/UserData.txt", "text version"},  // the name as given comes first
      {"notes", "notes"},
      {"config", "{}"},
      {"plain", "no extension"},
      {"./notes.txt", "notes"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(res.loadText(name), content);
  }
  EXPECT_EQ(res.loadText("DataFiles/Missing"), std::nullopt);
  EXPECT_EQ(res.loadText("folder"), std::nullopt);  // a folder is not a text
  // resolve accepts a folder where loadText does not, so a resolved path is no promise that there
  // is a text to load.
  EXPECT_EQ(res.resolve("folder"), assets / "folder");
  EXPECT_EQ(res.resolve("DataFiles/UserData"), assets / "DataFiles" / "UserData.xml");
  EXPECT_EQ(res.resolve("nothing"), std::nullopt);
  EXPECT_EQ(res.assetsDir(), assets);
}

TEST_F(ServiceResources, RefusesNamesThatCouldLeaveTheAssetsFolder) {
  // A ".." part is refused even where the path would stay inside, as in "DataFiles/..". The last
  // name is built with an explicit length of 10 (5 letters, the zero byte, 4 for ".txt"), since a
  // plain literal would end at the zero byte and become the valid name "notes".
  const std::vector<std::string> refused{
      "",
      "../secret.txt",
      "../secret",
      "DataFiles/../../secret.txt",
      "..",
      "DataFiles/..",
      "/etc/passwd",
      absolute(dir.path / "secret.txt").string(),
      "a\\b",
      "..\\secret.txt",
      std::string("notes\0.txt", 10),
  };
  // Each name is tried on the check itself and on both lookups, so neither lookup can skip the
  // check unnoticed.
  for (const auto& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(engine::Resources::isSafeName(name));
    EXPECT_EQ(res.loadText(name), std::nullopt);
    EXPECT_EQ(res.resolve(name), std::nullopt);
  }
  // Dots inside names are fine.
  writeFile(assets / "a..b.txt", "dots");
  // Only a part that is exactly ".." is refused; this name passes and is then found through the
  // .txt fallback.
  EXPECT_EQ(res.loadText("a..b"), "dots");
  EXPECT_EQ(res.loadText("...txt"), std::nullopt);  // allowed name, no such file
  EXPECT_TRUE(engine::Resources::isSafeName("..."));
}

// ---- clock ------------------------------------------------------------------------------------------

TEST(ServiceClock, FixedTimeAndAdvance) {
  Clock clock;
  EXPECT_FALSE(clock.isFixed());
  const TimePoint t0 = fromUnixMs(1700000000123);
  clock.setFixed(t0);
  EXPECT_TRUE(clock.isFixed());
  EXPECT_EQ(clock.now(), t0);
  EXPECT_EQ(clock.now(), t0);  // a fixed clock does not move by itself
  clock.advance(3600s);
  EXPECT_EQ(clock.now(), t0 + 3600s);
  // Steps may be negative: 3600 s forward and then 7200 s back end 3600 s before the start.
  clock.advance(-7200s);
  EXPECT_EQ(clock.now(), t0 - 3600s);
  EXPECT_EQ(clock.offset(), 0s);  // advancing a fixed clock moves the fixed instant only

  // Saturates instead of overflowing.
  clock.setFixed(TimePoint::max() - 1s);
  // The step is the largest 64-bit count of seconds. Converting it to a finer clock unit would
  // already overflow, so the limit has to be applied before the conversion, not only to the sum.
  clock.advance(std::chrono::seconds(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(clock.now(), TimePoint::max());
}

TEST(ServiceClock, TickMovesOnlyAFixedClock) {
  Clock clock;
  clock.tick(std::chrono::hours(5));  // real time passes by itself: nothing to add
  EXPECT_EQ(clock.offset(), 0s);
  const TimePoint t0 = fromUnixMs(1700000000000);
  clock.setFixed(t0);
  // The step is not a whole number of milliseconds; the comparison is exact, so a tick must not be
  // rounded.
  clock.tick(std::chrono::nanoseconds(16'666'667));
  EXPECT_EQ(clock.now() - t0, std::chrono::nanoseconds(16'666'667));
  clock.setFixed(TimePoint::max() - 1ns);
  clock.tick(1s);
  EXPECT_EQ(clock.now(), TimePoint::max());
}

TEST(ServiceClock, IsoMomentsAreReadWithTheirZone) {
  // The expected instant is always in UTC, while offset holds the zone that was written in the
  // text, in seconds east of UTC.
  struct Case {
    const char* text;
    std::int64_t unixMs;  // -1: refused
    int offset;
  } cases[] = {
      {"2024-01-01T00:00:00Z", 1704067200000, 0},
      {"2024-01-01T00:00:00", 1704067200000, 0},  // no zone: UTC
      {"2024-01-01 00:00:00.25z", 1704067200250, 0},
      {"2024-01-01T02:00:00+02:00", 1704067200000, 7200},
      {"2023-12-31T19:30:00.123456-04:30", 1704067200123, -16200},
      {"2024-02-29T12:00:00Z", 1709208000000, 0},  // a leap day
      {"2023-02-29T12:00:00Z", -1, 0},
      {"2024-13-01T00:00:00Z", -1, 0},
      {"2024-01-01T24:00:00Z", -1, 0},
      {"2024-01-01T00:60:00Z", -1, 0},
      {"2024-01-01T00:00:00+2:00", -1, 0},
      {"2024-01-01T00:00:00.Z", -1, 0},
      {"2024-01-01T00:00:00Z junk", -1, 0},
      {"2024-1-01T00:00:00Z", -1, 0},
      {"now", -1, 0},
      {"", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = engine::parseIso(c.text);
    // The sign of unixMs decides whether the text must be accepted, so this table cannot hold a
    // valid moment before 1970.
    ASSERT_EQ(got.has_value(), c.unixMs >= 0);
    if (!got) continue;
    // The zone is subtracted from the written time: 02:00 at +02:00 is 00:00 UTC, and 19:30 at
    // -04:30 is midnight of the next day. The fraction .123456 is kept to milliseconds, giving
    // 123.
    EXPECT_EQ(got->time, fromUnixMs(c.unixMs));
    EXPECT_EQ(got->utcOffsetSeconds, c.offset);
  }
}

TEST(ServiceClock, RealClockMovesByTheOffset) {
  Clock clock;
  clock.advance(86400s);
  clock.advance(3600s);
  // Steps on a running clock add up in the offset: 86400 + 3600 = 90000 seconds.
  EXPECT_EQ(clock.offset(), 90000s);
  // The real time cannot be known exactly, so the reading is enclosed between two system readings,
  // each shifted by the offset.
  const auto before = std::chrono::system_clock::now();
  const auto now = clock.now();
  const auto after = std::chrono::system_clock::now();
  EXPECT_GE(now, before + 90000s);
  EXPECT_LE(now, after + 90000s);

  // Fixing the clock and releasing it again must leave the 90000 seconds in place.
  clock.setFixed(fromUnixMs(0));
  clock.clearFixed();  // back to real time, offset kept
  const auto before2 = std::chrono::system_clock::now();
  const auto now2 = clock.now();
  EXPECT_GE(now2, before2 + 90000s);
}

TEST(ServiceClock, UtcOffsetFromTheZoneOrFixed) {
  const TimePoint january = fromUnixMs(1704067200000);  // 2024-01-01T00:00:00Z
  const TimePoint july = fromUnixMs(1719792000000);     // 2024-07-01T00:00:00Z
  Clock clock;
  {
    // The same Clock object is asked under several zones, so it has to consult TZ at each call and
    // not keep the zone it was created under.
    EnvGuard tz("TZ", "UTC0");
    EXPECT_EQ(clock.utcOffsetSeconds(july), 0);
  }
  {
    // Central European time: UTC+1 in winter, UTC+2 in summer (POSIX TZ signs are reversed).
    EnvGuard tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The two instants lie on either side of the March change, so one zone must give two offsets:
    // the answer depends on the moment asked about, not on today's date.
    EXPECT_EQ(clock.utcOffsetSeconds(january), 3600);
    EXPECT_EQ(clock.utcOffsetSeconds(july), 7200);
  }
  {
    EnvGuard tz("TZ", "EST5");
    EXPECT_EQ(clock.utcOffsetSeconds(july), -5 * 3600);
    // A fixed offset takes precedence over TZ. 19800 seconds are 5.5 hours, so offsets need not be
    // whole hours; clearing it brings the zone's -18000 back.
    clock.setFixedUtcOffset(19800);
    EXPECT_EQ(clock.utcOffsetSeconds(july), 19800);
    clock.clearFixedUtcOffset();
    EXPECT_EQ(clock.utcOffsetSeconds(july), -5 * 3600);
  }
  // The guards have restored the variable, but the C library keeps its own copy of the zone; this
  // makes it read TZ again for the tests that follow.
  tzset();
}

TEST(ServiceClock, IsoFormatting) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {0, "1970-01-01T00:00:00.000Z"},
      {1700000000123, "2023-11-14T22:13:20.123Z"},
      {951782400999, "2000-02-29T00:00:00.999Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  // The case of -1 ms needs rounding down: it is second -1 plus 999 ms. Rounding towards zero
  // would give second 0 and a negative fraction.
  for (const auto& [ms, text] : cases) EXPECT_EQ(engine::isoUtc(fromUnixMs(ms)), text) << ms;
  // The milliseconds are dropped here. This is the same form of time as in the names given by
  // moveAside.
  EXPECT_EQ(engine::compactUtc(fromUnixMs(1700000000123)), "20231114-221320");
}

// ---- analytics --------------------------------------------------------------------------------------

using engine::JsonLinesAnalytics;
using engine::ProgressionStatus;

// The log and the clock are declared in the fixture and the analytics object in each test body, so
// they outlive it, including the writing done in its destructor.
class ServiceAnalytics : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path file = dir.path / "analytics.jsonl";
  Log log;
  Clock clock;
  void SetUp() override { clock.setFixed(fromUnixMs(1700000000123)); }
};

TEST_F(ServiceAnalytics, EveryCallIsOneJsonLine) {
  JsonLinesAnalytics a(file, log, clock);
  a.initialize();
  a.startSession();
  a.progressionEvent(ProgressionStatus::Start, "Animal_ 3");
  // The clock moves after the object was built, and later events must carry the new second, so the
  // time is read at each call.
  clock.advance(1s);
  a.progressionEvent(ProgressionStatus::Complete, "Animal_ 3", "Lion \"king\" \xC3\xA9");
  a.progressionEvent(ProgressionStatus::Fail, "Animal_ 31");
  a.endSession();
  // Events are queued and written later, so the file may only be read after flush has returned.
  a.flush();

  const auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 6u);
  // A missing status stands for an event that must have neither a "status" nor a "strings" key; an
  // empty list in the file would not do.
  struct Expected {
    std::string event;
    std::optional<std::string> status;
    std::vector<std::string> strings;
    std::string time;
  };
  const std::string t0 = "2023-11-14T22:13:20.123Z";
  const std::string t1 = "2023-11-14T22:13:21.123Z";
  const std::vector<Expected> expected{
      {"initialize", std::nullopt, {}, t0},
      {"session_start", std::nullopt, {}, t0},
      {"progression", "Start", {"Animal_ 3"}, t0},
      {"progression", "Complete", {"Animal_ 3", "Lion \"king\" \xC3\xA9"}, t1},
      {"progression", "Fail", {"Animal_ 31"}, t1},
      {"session_end", std::nullopt, {}, t1},
  };
  const auto events = a.events();
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const json j = json::parse(lines[i]);
    EXPECT_EQ(j.at("event"), expected[i].event);
    EXPECT_EQ(j.at("time"), expected[i].time);
    if (expected[i].status) {
      EXPECT_EQ(j.at("status"), *expected[i].status);
      EXPECT_EQ(j.at("strings").get<std::vector<std::string>>(), expected[i].strings);
    } else {
      EXPECT_FALSE(j.contains("status"));
      EXPECT_FALSE(j.contains("strings"));
    }
    EXPECT_EQ(events[i].event, expected[i].event);
    EXPECT_EQ(events[i].strings, expected[i].strings);
    EXPECT_EQ(events[i].time, expected[i].time);
  }
  // The status plays no part: Start and Complete for the same name count as 2, and "Animal_ 31" is
  // not taken for "Animal_ 3".
  EXPECT_EQ(a.count("Animal_ 3"), 2u);
  EXPECT_EQ(a.count("Animal_ 31"), 1u);
  EXPECT_EQ(a.count("Animal_"), 0u);
  EXPECT_EQ(a.count("Lion \"king\" \xC3\xA9"), 0u);  // only the first string is a name
}

TEST_F(ServiceAnalytics, EventsFromManyThreadsKeepTheirOrder) {
  constexpr int kThreads = 6;
  constexpr int kPerThread = 300;
  {
    JsonLinesAnalytics a(file, log, clock);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&a, t] {
        for (int i = 0; i < kPerThread; ++i)
          a.progressionEvent(ProgressionStatus::Start, "t" + std::to_string(t), std::to_string(i));
      });
    // All writers must be finished before flush, otherwise events queued later could be missing
    // from the file when it is read.
    for (auto& th : threads) th.join();
    a.flush();
    const auto lines = readLines(file);
    const auto events = a.events();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kPerThread));
    ASSERT_EQ(events.size(), lines.size());
    // Holds the next number expected from each thread; operator[] starts an unknown thread at 0.
    // Threads may interleave freely, but the numbers of one thread must rise without a gap.
    std::map<std::string, int> next;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto strings = json::parse(lines[i]).at("strings").get<std::vector<std::string>>();
      // The order between threads is not fixed, yet the file and memory must agree on it line by
      // line.
      ASSERT_EQ(strings, events[i].strings) << "file and memory differ at " << i;
      EXPECT_EQ(std::stoi(strings[1]), next[strings[0]]++) << "out of order in " << strings[0];
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(a.count("t" + std::to_string(t)), std::size_t{kPerThread});
    // Deliberately not followed by flush: this event can only be relied on in the file once the
    // object is destroyed, which gives 6 * 300 + 1 = 1801 lines.
    a.endSession();
  }  // the destructor writes what is still queued
  EXPECT_EQ(readLines(file).size(), static_cast<std::size_t>(kThreads * kPerThread + 1));
}

TEST_F(ServiceAnalytics, WriteErrorsAreLoggedOnceAndEventsStayInMemory) {
  // A folder cannot be opened for writing by any user, so the failure does not depend on the
  // permissions of whoever runs the test.
  fs::create_directories(file);  // a folder where the file should be
  JsonLinesAnalytics a(file, log, clock);
  for (int i = 0; i < 3; ++i) {
    a.progressionEvent(ProgressionStatus::Start, "x");
    a.flush();  // returns although nothing could be written
  }
  EXPECT_EQ(a.events().size(), 3u);
  // Three failed writes give one error line, so a lasting fault does not fill the log.
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
}

TEST_F(ServiceAnalytics, AppendsToAnExistingFile) {
  writeFile(file, "{\"earlier\":true}\n");
  {
    // The inner scope ends the object, and with it the writing, before the file is read.
    JsonLinesAnalytics a(file, log, clock);
    a.startSession();
  }
  const auto lines = readLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{\"earlier\":true}");
  EXPECT_EQ(json::parse(lines[1]).at("event"), "session_start");
}

// ---- notifications ----------------------------------------------------------------------------------

using engine::JsonNotificationStore;
using engine::ScheduledNotification;

// Fills the text, number, colour and flag fields so that a save and reload has something to lose
// in each. scheduledAt is left alone, which lets the store set it. The quotes and the four-byte
// character in the message test the JSON escaping and UTF-8.
ScheduledNotification reminder(int id, std::string title, std::int64_t repeatMs = 0) {
  ScheduledNotification n;
  n.id = id;
  n.title = std::move(title);
  n.message = "Your animals are \"hungry\" \xF0\x9F\xA6\x81";
  n.firstDelayMs = 3600000;
  n.repeatMs = repeatMs;
  n.channel = "reminders";
  n.colour = {255, 128, 0, 255};
  n.sound = true;
  n.vibrate = false;
  n.lights = true;
  n.bigIcon = "icon_big";
  n.soundName = "chime";
  return n;
}

class ServiceNotifications : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path file = dir.path / "notifications.json";
  Log log;
  Clock clock;
  void SetUp() override { clock.setFixed(fromUnixMs(1700000000123)); }
};

TEST_F(ServiceNotifications, ScheduleReplaceCancelAndReload) {
  std::vector<ScheduledNotification> expected;
  {
    JsonNotificationStore store(file, log, clock);
    EXPECT_TRUE(store.scheduled().empty());
    store.sendRepeating(reminder(7, "seven", 86400000));
    // The interval of 5000 is passed on purpose: sendOnce must store 0 whatever the notification
    // says.
    store.sendOnce(reminder(2, "two", 5000));  // a one-off never repeats
    store.sendOnce(reminder(9, "nine"));
    // The minute between the two sends of id 7 makes the replacement visible in scheduledAt:
    // 22:13:20 becomes 22:14:20.
    clock.advance(60s);
    store.sendOnce(reminder(7, "seven again"));  // same id: replaces
    store.cancel(9);
    store.cancel(12345);  // unknown id: nothing happens

    expected = store.scheduled();
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[0].id, 2);
    EXPECT_EQ(expected[0].repeatMs, 0);
    EXPECT_EQ(expected[0].scheduledAt, "2023-11-14T22:13:20.123Z");
    EXPECT_EQ(expected[1].id, 7);
    EXPECT_EQ(expected[1].title, "seven again");
    // The new entry replaces the whole old one, so the daily interval of the first id 7 must be
    // gone too.
    EXPECT_EQ(expected[1].repeatMs, 0);
    EXPECT_EQ(expected[1].scheduledAt, "2023-11-14T22:14:20.123Z");
  }
  JsonNotificationStore reloaded(file, log, clock);
  // Compares whole entries after a reload, so loading must keep the stored scheduledAt and not set
  // it to the current time.
  EXPECT_EQ(reloaded.scheduled(), expected);
  EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
  // Written atomically: no temporary file is left behind.
  EXPECT_FALSE(fs::exists(dir.path / "notifications.json.tmp"));
}

TEST_F(ServiceNotifications, GivenTimeIsKeptAndBadTimingIsCorrected) {
  JsonNotificationStore store(file, log, clock);
  ScheduledNotification n = reminder(1, "given");
  n.scheduledAt = "2020-01-01T00:00:00.000Z";
  store.sendOnce(n);
  store.sendRepeating(reminder(2, "no interval", 0));
  ScheduledNotification late = reminder(3, "negative delay");
  // A negative delay is raised to 0 and an interval of 0 leaves a one-off. Both entries stay in
  // the schedule with one warning each, hence 2.
  late.firstDelayMs = -5;
  store.sendOnce(late);

  const auto s = store.scheduled();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].scheduledAt, "2020-01-01T00:00:00.000Z");
  EXPECT_EQ(s[1].repeatMs, 0);
  EXPECT_EQ(s[2].firstDelayMs, 0);
  EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

TEST_F(ServiceNotifications, UnreadableFileIsMovedAsideAndTheScheduleStartsEmpty) {
  const std::vector<std::pair<const char*, std::string>> cases{
      {"not json", "{{{ definitely not json"},
      {"not an object", "[1, 2, 3]"},
      {"no list", "{\"version\": 1}"},
      {"entry without id", "{\"notifications\": [{\"title\": \"x\"}]}"},
      {"id of the wrong type", "{\"notifications\": [{\"id\": \"7\"}]}"},
      {"id out of range", "{\"notifications\": [{\"id\": 4294967296}]}"},
      {"colour too short", "{\"notifications\": [{\"id\": 1, \"colour\": [1, 2, 3]}]}"},
      {"flag of the wrong type", "{\"notifications\": [{\"id\": 1, \"sound\": 1}]}"},
      {"empty file", ""},
  };
  // One bad entry or field rejects the whole file, and an empty file counts as damaged too, unlike
  // a missing one. The id 4294967296 is 2^32: cut to 32 bits it would silently become 0.
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    // The clock is fixed, so each case would give the damaged file the same name; a folder of its
    // own keeps the name free of a suffix. The separate log does the same for the count of
    // warnings.
    TempDir local;
    const fs::path f = local.path / "notifications.json";
    writeFile(f, content);
    Log caseLog;
    JsonNotificationStore store(f, caseLog, clock);
    EXPECT_TRUE(store.scheduled().empty());
    EXPECT_EQ(caseLog.count(LogLevel::Warning), 1u);
    const fs::path aside = local.path / "notifications.json.corrupt-20231114-221320";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(readFile(aside), content);

    store.sendOnce(reminder(1, "fresh"));
    JsonNotificationStore reloaded(f, caseLog, clock);
    ASSERT_EQ(reloaded.scheduled().size(), 1u);
    // Still the one warning from the first load: the file saved after the move must load without
    // another.
    EXPECT_EQ(caseLog.count(LogLevel::Warning), 1u);
  }
}

TEST_F(ServiceNotifications, MissingFieldsTakeDefaults) {
  writeFile(file, "{\"version\": 1, \"notifications\": [{\"id\": 4, \"title\": \"t\"}]}");
  JsonNotificationStore store(file, log, clock);
  ASSERT_EQ(store.scheduled().size(), 1u);
  ScheduledNotification expected;
  expected.id = 4;
  expected.title = "t";
  // scheduledAt stays at its default as well: the store fills it in when a notification is sent,
  // not when it is loaded.
  EXPECT_EQ(store.scheduled()[0], expected);
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

TEST_F(ServiceNotifications, FailedWriteIsLoggedAndTheScheduleKept) {
  // A plain file stands where the folder is needed, so the folder cannot be created.
  writeFile(dir.path / "blocker", "a file where the folder should be");
  JsonNotificationStore store(dir.path / "blocker" / "notifications.json", log, clock);
  store.sendOnce(reminder(1, "kept"));
  EXPECT_EQ(store.scheduled().size(), 1u);
  // The single error comes from the save; opening the store on a path that cannot exist must not
  // add one.
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
}

// ---- vibration and audio recorders ------------------------------------------------------------------

TEST(ServiceRecorders, VibrationCallsAreRecordedInOrder) {
  engine::RecordingVibration v;
  // The calls go through the interface, as a user of the device makes them, and the record is read
  // from the concrete class.
  engine::VibrationDevice& device = v;
  device.pulse(40);
  device.pattern({0, 100, 50, 100}, 1);
  device.defaultVibration();
  device.pattern({10, 20}, -1);
  device.cancel();
  // Values a call does not have stay at 0, an empty pattern and -1, so a pulse compares equal to
  // {"pulse", 40, {}, -1}.
  const std::vector<engine::VibrationCall> expected{{"pulse", 40, {}, -1},
                                                    {"pattern", 0, {0, 100, 50, 100}, 1},
                                                    {"default", 0, {}, -1},
                                                    {"pattern", 0, {10, 20}, -1},
                                                    {"cancel", 0, {}, -1}};
  EXPECT_EQ(v.calls(), expected);
  v.clear();
  EXPECT_TRUE(v.calls().empty());
}

TEST(ServiceRecorders, AudioPlaysAndStopsAreRecordedInOrder) {
  engine::RecordingAudio a;
  engine::AudioOutput& out = a;
  // The fractions used here are exact in binary, so comparing events with == is reliable.
  const engine::AudioPlayEvent music{1, "Music/Theme", 0.5f, false, true, 0.0};
  const engine::AudioPlayEvent coin{2, "Sfx/Coin", 1.0f, true, false, 1.25};
  out.play(music);
  out.play(coin);
  out.stop(1);
  ASSERT_EQ(a.events().size(), 3u);
  EXPECT_EQ(a.events()[0].kind, "play");
  EXPECT_EQ(a.events()[0].event, music);
  EXPECT_EQ(a.events()[1].event, coin);
  EXPECT_EQ(a.events()[2].kind, "stop");
  // A stop is given only the source id, so that is the only part of its event checked.
  EXPECT_EQ(a.events()[2].event.sourceId, 1);
  a.clear();
  EXPECT_TRUE(a.events().empty());
}

}  // namespace
