/*
 * Builds device notifications and hands them to the world's notification service. The daily path
 * checks the message list, shuffles it once per reminder and goes through
 * SendRepeatingNotification, while the store and test paths fill in a one-off themselves. All of
 * them start from common(), which leaves the id and the timing to its caller. Scheduling and
 * cancelling are tied together by the fixed ids alone.
 */
#include "zoo/services/local_notification_controller.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "engine/core/world.hpp"
#include "engine/math/random.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/log.hpp"
#include "engine/services/notifications.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/services/game_manager.hpp"

namespace zoo {

namespace {

constexpr std::int64_t kDaySeconds = 24 * 3600;

// Seconds from now to today's hh:mm:00 local time, or to tomorrow's when that moment has passed.
std::int64_t secondsUntilToday(const engine::Clock& clock, int hour, int minute) {
  const LocalTicks now = away::localTicks(clock, clock.now());
  const std::int64_t ticksPerDay = kDaySeconds * away::kTicksPerSecond;
  // Ticks count from a local midnight, so taking off the remainder of a day gives today's 00:00.
  // At 13:00 a target of 13:30 is 1800 s away; at 14:00 it has passed, and adding a day gives
  // 84600 s.
  const LocalTicks target = now - now % ticksPerDay + (std::int64_t{hour} * 3600 + std::int64_t{minute} * 60) * away::kTicksPerSecond;
  std::int64_t delay = (target - now) / away::kTicksPerSecond;  // whole seconds, the fraction dropped
  // Compares ticks, not the delay: a target missed by half a second truncates to a delay of 0, yet
  // has to move to tomorrow. A target equal to now stays at 0.
  if (target < now) delay = (target + ticksPerDay - now) / away::kTicksPerSecond;
  return delay;
}

}  // namespace

engine::Ref<LocalNotificationController> LocalNotificationController::Instance;

void LocalNotificationController::resetStatics() { Instance = nullptr; }

void LocalNotificationController::awake() {
  // A later component leaves the first in place; resetStatics() makes room for a new one.
  if (!Instance) Instance = this;
}

void LocalNotificationController::fields(engine::FieldVisitor& v) {
  v("GameName", GameName);
  v("msgList", msgList);
}

void LocalNotificationController::methods(engine::MethodTable::Builder<LocalNotificationController>& m) {
  using L = LocalNotificationController;
  m.add("CheckAndSetNotification", &L::CheckAndSetNotification)
      .add("SetShopVideoNotification", &L::SetShopVideoNotification)
      .add("SendSingleNotification", &L::SendSingleNotification)
      .add("StopAllNotification", &L::StopAllNotification);
}

// Leaves id, firstDelayMs and, for a repeating notification, repeatMs to be set by the caller.
engine::ScheduledNotification LocalNotificationController::common(std::string message, int r, int g, int b,
                                                                  int a) const {
  engine::ScheduledNotification n;
  n.title = GameName;
  n.message = std::move(message);
  n.colour = {r, g, b, a};
  n.sound = true;
  n.vibrate = true;
  n.lights = true;
  n.bigIcon = "";
  n.soundName = "";
  n.channel = "default";
  return n;
}

void LocalNotificationController::CheckAndSetNotification() {
  // Each reminder takes the first message of a fresh shuffle: one picked at random, anew for each.
  if (msgList.empty()) {
    // Without this return, front() below would be called on an empty list, which is undefined.
    world().log().error("LocalNotificationController: msgList holds no message; no reminder is scheduled");
    return;
  }
  const engine::Clock& clock = world().clock();
  SendRepeatingNotification(1, static_cast<long>(kDaySeconds), static_cast<long>(kDaySeconds), GameName,
                            ShuffleList(msgList).front());
  // The delay is worked out once, from the local time of this call; after that the reminder simply
  // repeats every 86400 s.
  SendRepeatingNotification(2, static_cast<long>(secondsUntilToday(clock, 13, 30)), static_cast<long>(kDaySeconds),
                            GameName, ShuffleList(msgList).front());
  SendRepeatingNotification(3, static_cast<long>(secondsUntilToday(clock, 20, 30)), static_cast<long>(kDaySeconds),
                            GameName, ShuffleList(msgList).front());
}

void LocalNotificationController::SendRepeatingNotification(int id, long delay, long timeOut, const std::string& title,
                                                            const std::string& msg) {
  engine::ScheduledNotification n = common(msg, 255, 255, 255, 255);
  n.id = id;
  n.title = title;
  // Widened before multiplying, because long has 32 bits on some platforms and would overflow
  // above 2147483 s.
  n.firstDelayMs = std::int64_t{delay} * 1000;
  n.repeatMs = std::int64_t{timeOut} * 1000;
  world().notifications().sendRepeating(n);
}

void LocalNotificationController::SetShopVideoNotification() {
  // When the store's free reward was last taken; a text that is not a date stops here.
  const engine::Clock& clock = world().clock();
  const std::string now = away::dateText(away::localTicks(clock, clock.now()));
  // With no stored text the present date stands in, so the check below passes. The stored date
  // only decides whether to schedule; the delay is counted from this call.
  const std::string redeemed = world().prefs().getString("LastShopRewardRedeemed", now);
  if (!away::parseDateText(redeemed)) {
    world().log().warning("LocalNotificationController: LastShopRewardRedeemed \"" + redeemed +
                          "\" is not a date; the free-power reminder is not scheduled");
    return;
  }
  engine::ScheduledNotification n = common("Free power available in shop screen. Collect it now!", 255, 68, 68, 255);
  n.id = 4;
  n.firstDelayMs = 4 * 3600 * std::int64_t{1000};
  world().notifications().sendOnce(n);
}

void LocalNotificationController::SendSingleNotification(float delaySeconds) {
  engine::ScheduledNotification n = common("This is Test Notification", 255, 255, 255, 255);
  n.id = 0;  // the time-span form of the plug-in takes no id
  // A delay that is not a number of seconds, or is negative, is due at once; one beyond a century is
  // held to a century (the conversion of a larger one would be undefined).
  double ms = static_cast<double>(delaySeconds) * 1000.0;
  // Written as a negation because every comparison with NaN is false: ms <= 0.0 would let NaN
  // through to the integer conversion.
  if (!(ms > 0.0)) ms = 0.0;
  constexpr double kCenturyMs = 100.0 * 365.25 * 24 * 3600 * 1000;
  n.firstDelayMs = static_cast<std::int64_t>(std::min(ms, kCenturyMs));
  world().notifications().sendOnce(n);
}

// The ids must match those in CheckAndSetNotification. The store reminder (4) and the test
// notification (0) are not touched.
void LocalNotificationController::StopAllNotification() {
  for (int id : {1, 2, 3}) world().notifications().cancel(id);
}

// Draws without replacement from a copy, so the caller's list keeps its order and duplicates
// survive as often as they occur. For {a, b, c} the draws 1, 1, 0 give {b, c, a}. An empty list
// comes back empty without a draw.
std::vector<std::string> LocalNotificationController::ShuffleList(const std::vector<std::string>& inputList) {
  std::vector<std::string> copy = inputList;
  std::vector<std::string> result;
  result.reserve(copy.size());
  while (!copy.empty()) {
    // The upper bound is included, hence size - 1.
    const int i = world().random().rangeClosed(0, static_cast<int>(copy.size()) - 1);
    result.push_back(copy[static_cast<std::size_t>(i)]);
    copy.erase(copy.begin() + i);
  }
  return result;
}

}  // namespace zoo
