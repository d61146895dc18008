// The away-time clock (the moment stored on pause, whole hours at the next start) and the reminder
// service (three daily reminders, the free-power reminder, the test notification, ShuffleList).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/scene/registry.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/headless.hpp"
#include "engine/services/notifications.hpp"
#include "zoo/register.hpp"
#include "zoo/services/game_manager.hpp"
#include "zoo/services/local_notification_controller.hpp"

namespace {

using namespace std::chrono_literals;
using zoo::GameManager;
using zoo::LocalNotificationController;

// The parse result is dereferenced unchecked, so pass only text that parseIso accepts.
std::chrono::system_clock::time_point at(const char* iso) { return engine::parseIso(iso)->time; }

// One data folder for several runs of the game, each a world with the two services in it.
class RemindersTest : public ::testing::Test {
 protected:
  // The services are made once per test and outlive each world, so stored keys, log lines and
  // scheduled notifications carry over from one run to the next. Tests that start several runs
  // rely on this, and clear what would otherwise disturb their counts.
  RemindersTest() {
    engine::registerEngineComponents();
    zoo::registerComponents();
    engine::HeadlessOptions o;
    o.logToFile = false;
    services = std::make_unique<engine::HeadlessServices>(o);
    services->clock.setFixedUtcOffset(2 * 3600);  // the device's zone: UTC+2
  }
  // A run of the game that starts at the given UTC moment.
  void run(const char* isoUtc) {
    // The clock must stand at the start moment before the world takes its first step, because the
    // time away is measured then.
    services->clock.setFixed(at(isoUtc));
    // The assignment destroys the previous world before the two services are added to the new one,
    // so references taken from manager() or reminders() in an earlier run must not be kept.
    world = std::make_unique<engine::World>(services->platform(), 7);
    world->createObject("GameManager")->addComponent<GameManager>();
    auto* n = world->createObject("Notifications")->addComponent<LocalNotificationController>();
    n->GameName = "Zoo";
    n->msgList = {"feed them", "visitors wait", "money piles up"};
    world->stepHeadless();
  }
  GameManager& manager() { return *GameManager::Instance; }
  LocalNotificationController& reminders() { return *LocalNotificationController::Instance; }
  // Keyed by id, so tests can look up a reminder directly; two notifications with the same id
  // would count as one here. Indexing the result with an absent id adds an empty entry, which is
  // why tests check the size or count first.
  std::map<int, engine::ScheduledNotification> scheduled() const {
    std::map<int, engine::ScheduledNotification> out;
    for (const auto& n : services->notifications->scheduled()) out[n.id] = n;
    return out;
  }

  // Declared before the world so that it is destroyed after it: the world is built on the platform
  // these services provide.
  std::unique_ptr<engine::HeadlessServices> services;
  std::unique_ptr<engine::World> world;
};

TEST_F(RemindersTest, TheHoursAwayAreWholeAndTruncatedTowardsZero) {
  struct Case {
    const char* paused;
    const char* started;
    int hours;
  };
  // Truncation differs from rounding down only for negative spans: -2.5 h gives -2, not -3. A
  // positive 49.5 h gives 49 either way.
  const Case cases[] = {
      {"2025-03-04T08:00:00Z", "2025-03-04T11:59:00Z", 3},   // paused 10:00, started 13:59 local
      {"2025-03-04T08:00:00Z", "2025-03-04T08:59:59Z", 0},
      {"2025-03-04T08:00:00Z", "2025-03-06T09:30:00Z", 49},
      {"2025-03-04T08:00:00Z", "2025-03-04T05:30:00Z", -2},  // the clock went back 2 h 30 min
      {"2025-03-04T08:00:00Z", "2025-03-04T07:30:00Z", 0},   // -0.5 h truncates to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paused) + " -> " + c.started);
    // Preferences survive between cases; without this the first run would measure from the moment
    // the previous case stored.
    services->prefs.deleteKey("sysString");
    run(c.paused);
    // Pausing is what stores the moment, so it has to come before the world is replaced by the
    // second run.
    world->setPaused(true);
    world->quit();
    run(c.started);
    EXPECT_EQ(manager().totleDiff, c.hours);
    EXPECT_EQ(manager().awayHours(), c.hours);
    world->quit();
  }
}

// Bit 63 is the sign bit, so the stored number is negative: 638717472000000000 ticks minus 2^63
// gives the expected text. The stored ticks are UTC, while the log line shows local time, two
// hours later.
TEST_F(RemindersTest, PauseStoresTheMomentInThePackedLocalFormAndLogsIt) {
  run("2025-01-06T08:00:00Z");
  world->setPaused(false);
  EXPECT_FALSE(services->prefs.hasKey("sysString")) << "coming back stores nothing";
  world->setPaused(true);
  // Bit 63 set, then the UTC ticks of 2025-01-06 08:00:00 since 0001-01-01: the form earlier saves have.
  EXPECT_EQ(services->prefs.getString("sysString"), "-8584654564854775808");
  EXPECT_EQ(services->log.count("Saving this date to prefs: 2025-01-06 10:00:00"), 1u);
}

TEST_F(RemindersTest, AStartWithoutAStoredMomentOrWithOneThatIsNoDateMeasuresNothing) {
  run("2025-01-06T08:00:00Z");
  EXPECT_EQ(manager().totleDiff, 0);
  EXPECT_EQ(services->log.count(engine::LogLevel::Warning), 0u);
  world->quit();
  // The last text is a valid 64-bit number but still no usable date, so parsing as a number is not
  // enough. "12abc" shows that leading digits do not rescue a text with a tail.
  for (const char* stored : {"yesterday", "12abc", "", "9223372036854775807"}) {
    SCOPED_TRACE(stored);
    services->prefs.setString("sysString", stored);
    services->log.clear();
    run("2025-01-06T08:00:00Z");
    EXPECT_EQ(manager().totleDiff, 0);
    // A text that is empty counts as nothing stored and stays silent; the others warn once each.
    EXPECT_EQ(services->log.count(engine::LogLevel::Warning), std::string(stored).empty() ? 0u : 1u);
    world->quit();
  }
}

// A stored pause the clock could not show (what a clock set to the year 9999 used to leave: 1816) is
// no time away, not the most the away earnings pay.
TEST_F(RemindersTest, AStoredMomentOutsideTheClocksRangeMeasuresNothing) {
  using namespace std::chrono;
  engine::Clock clock;
  // One day lies below the accepted range and one above. Both still fit a system_clock that counts
  // nanoseconds (about 1677 to 2262), so the cast does not wrap and the refusal comes from the
  // range check.
  for (const sys_days day : {sys_days{year{1816} / 3 / 30}, sys_days{year{2250} / 1 / 1}}) {
    services->prefs.setString("sysString",
                              std::to_string(zoo::away::pack(clock, time_point_cast<system_clock::duration>(day))));
    services->log.clear();
    run("2025-01-06T08:00:00Z");
    EXPECT_EQ(manager().totleDiff, 0);
    EXPECT_EQ(services->log.count(engine::LogLevel::Warning), 1u);
    world->quit();
  }
}

TEST_F(RemindersTest, TheMeasureLogsTheStoredMomentTheSpanAndTheHours) {
  run("2025-03-04T08:00:00Z");
  world->setPaused(true);
  world->quit();
  // From 10:00:00 local to 13:59:30 the next day is 1 day 3:59:30, logged as
  // days.hours:minutes:seconds; the whole hours are 24 + 3 = 27.
  run("2025-03-05T11:59:30Z");
  EXPECT_EQ(services->log.count("oldDate: 2025-03-04 10:00:00"), 1u);
  EXPECT_EQ(services->log.count("Difference: 1.03:59:30"), 1u);
  EXPECT_EQ(services->log.count("total 27"), 1u);
}

TEST_F(RemindersTest, TheDailyRemindersAreFirstDueAtTheirTimesOfDayThenEveryDay) {
  struct Case {
    const char* nowUtc;  // local time is two hours later
    std::int64_t afternoonMs, eveningMs;
  };
  // The due times are 13:30 and 20:30 local. At 15:00 the first has passed, so it waits for
  // tomorrow: 22 h 30 min. In the last case 0 is a marker, not an expected delay.
  const Case cases[] = {
      {"2025-03-04T07:00:00Z", (4 * 3600 + 30 * 60) * 1000LL, (11 * 3600 + 30 * 60) * 1000LL},  // 09:00
      {"2025-03-04T13:00:00Z", (22 * 3600 + 30 * 60) * 1000LL, (5 * 3600 + 30 * 60) * 1000LL},  // 15:00
      {"2025-03-04T11:30:00.400Z", 0, 7 * 3600 * 1000LL},                                    // 13:30:00.4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nowUtc);
    run(c.nowUtc);
    reminders().CheckAndSetNotification();
    auto s = scheduled();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].firstDelayMs, 24 * 3600 * 1000LL);
    // At 13:30:00.4 the afternoon time is 0.4 s past, leaving 23:59:59.6, which is cut to whole
    // seconds: 24 h minus 1000 ms. The evening delay of 6:59:59.6 loses its fraction the same way.
    EXPECT_EQ(s[2].firstDelayMs, c.afternoonMs == 0 ? 24 * 3600 * 1000LL - 1000 : c.afternoonMs);
    EXPECT_EQ(s[3].firstDelayMs, c.eveningMs - (c.afternoonMs == 0 ? 1000 : 0));
    for (int id : {1, 2, 3}) {
      EXPECT_EQ(s[id].repeatMs, 24 * 3600 * 1000LL);
      EXPECT_EQ(s[id].title, "Zoo");
      EXPECT_NE(std::find(reminders().msgList.begin(), reminders().msgList.end(), s[id].message),
                reminders().msgList.end());
      EXPECT_EQ(s[id].channel, "default");
      EXPECT_TRUE(s[id].sound && s[id].vibrate && s[id].lights);
      EXPECT_EQ(s[id].colour, (std::array<int, 4>{255, 255, 255, 255}));
    }
    reminders().StopAllNotification();
    EXPECT_TRUE(scheduled().empty());
    world->quit();
  }
}

TEST_F(RemindersTest, WithoutMessagesNoReminderIsScheduled) {
  run("2025-03-04T07:00:00Z");
  // Must follow run(), which fills the list. The missing messages are reported once, not once per
  // reminder.
  reminders().msgList.clear();
  reminders().CheckAndSetNotification();
  EXPECT_TRUE(scheduled().empty());
  EXPECT_EQ(services->log.count(engine::LogLevel::Error), 1u);
}

TEST_F(RemindersTest, TheFreePowerReminderIsDueInFourHoursUnlessTheRewardTimeIsNoDate) {
  run("2025-03-04T07:00:00Z");
  reminders().SetShopVideoNotification();
  auto s = scheduled();
  ASSERT_EQ(s.count(4), 1u);
  EXPECT_EQ(s[4].firstDelayMs, 4 * 3600 * 1000LL);
  EXPECT_EQ(s[4].repeatMs, 0);
  EXPECT_EQ(s[4].message, "Free power available in shop screen. Collect it now!");
  EXPECT_EQ(s[4].colour, (std::array<int, 4>{255, 68, 68, 255}));
  // Removes the reminder just scheduled, so the empty checks below prove that a bad date schedules
  // nothing.
  services->notifications->cancel(4);

  // The first text has the right form but names a day that does not exist; the third is a valid
  // date with a tail.
  for (const char* text : {"2025-02-30 10:00:00", "last week", "2025-03-04 10:00:00 extra"}) {
    SCOPED_TRACE(text);
    services->prefs.setString("LastShopRewardRedeemed", text);
    reminders().SetShopVideoNotification();
    EXPECT_TRUE(scheduled().empty());
  }
  services->prefs.setString("LastShopRewardRedeemed", "2025-03-01 18:20:00");
  reminders().SetShopVideoNotification();
  EXPECT_EQ(scheduled().count(4), 1u);
}

TEST_F(RemindersTest, TheTestNotificationIsOneOffAfterItsDelay) {
  run("2025-03-04T07:00:00Z");
  // 90.5 is exact as a float, so the half second must arrive as exactly 500 ms.
  reminders().SendSingleNotification(90.5f);
  auto s = scheduled();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s.begin()->second.firstDelayMs, 90500);
  EXPECT_EQ(s.begin()->second.repeatMs, 0);
  EXPECT_EQ(s.begin()->second.message, "This is Test Notification");
}

TEST_F(RemindersTest, ShuffleListReturnsEveryMessageOnceInEveryOrder) {
  run("2025-03-04T07:00:00Z");
  const std::vector<std::string> in{"a", "b", "c"};
  std::map<std::vector<std::string>, int> orders;
  // With 6 equally likely orders, 600 shuffles give about 100 of each with a standard deviation
  // near 9, so the bound of 50 leaves wide room for chance yet catches a strongly biased shuffle.
  for (int i = 0; i < 600; ++i) {
    std::vector<std::string> out = reminders().ShuffleList(in);
    std::vector<std::string> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, in);
    ++orders[out];
  }
  EXPECT_EQ(orders.size(), 6u);
  for (const auto& [order, n] : orders) EXPECT_GT(n, 50) << "each order about a sixth of the time";
  EXPECT_TRUE(reminders().ShuffleList({}).empty());
}

}  // namespace
