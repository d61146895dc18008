/*
 * Works out how many whole hours the player was away. Going to the background stores the current
 * moment as text under "sysString"; the next run reads it back once, at start() or at the first
 * awayHours(), whichever comes first, and keeps the hours in totleDiff. The `away` helpers do the
 * arithmetic in ticks of 100 nanoseconds counted from 0001-01-01. Moments are stored in UTC and
 * turned into local time on reading, so both ends of the span are local ticks. A missing,
 * unreadable or out-of-range stored moment leaves totleDiff as it was.
 */
#include "zoo/services/game_manager.hpp"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/core/world.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"

namespace zoo {

namespace away {

namespace {

// 1970-01-01 is day 719,162 counted from 0001-01-01, and 719,162 days of 864,000,000,000 ticks
// give this number.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 in ticks since 0001-01-01
constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;
constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;        // 9999-12-31 23:59:59.9999999
constexpr std::uint64_t kLocalFlag = 1ull << 63;
constexpr std::uint64_t kUtcFlag = 1ull << 62;
// The low 62 bits hold the ticks and the top two the kind. kMaxTicks is below 2^62, so every date
// up to the year 9999 fits beside the flags.
constexpr std::uint64_t kTicksMask = kUtcFlag - 1;

std::int64_t utcTicks(engine::SysTime tp) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
  return kUnixEpochTicks + since / 100;
}

// The moment of a tick count, for looking up its UTC offset. The system clock's nanoseconds reach about
// 292 years either side of 1970; moments beyond that take the offset of the nearest one it can hold.
engine::SysTime fromUtcTicks(std::int64_t ticks) {
  // The limit is in ticks; dividing by 100 here keeps `since * 100` below from overflowing.
  constexpr std::int64_t kReach = std::numeric_limits<std::int64_t>::max() / 100 - 1;
  const std::int64_t since = std::clamp(ticks - kUnixEpochTicks, -kReach, kReach);
  return engine::SysTime(std::chrono::duration_cast<engine::SysTime::duration>(std::chrono::nanoseconds(since * 100)));
}

}  // namespace

// The offset is the one in force at `tp`, not today's. At two hours ahead of UTC, 7,200 seconds
// are added, so 10:00 UTC becomes 12:00.
LocalTicks localTicks(const engine::Clock& clock, engine::SysTime tp) {
  return utcTicks(tp) + std::int64_t{clock.utcOffsetSeconds(tp)} * kTicksPerSecond;
}

// The top bit makes the stored number negative: 1970-01-01 00:00 UTC packs to
// -8602016068854775808. No offset is stored; unpack() adds it on reading.
std::int64_t pack(const engine::Clock&, engine::SysTime tp) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(utcTicks(tp)) & kTicksMask;
  return static_cast<std::int64_t>(ticks | kLocalFlag);
}

std::optional<LocalTicks> unpack(const engine::Clock& clock, std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be one number: empty text, a leading blank or plus sign, trailing
  // characters and values beyond 64 bits are all refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const std::uint64_t bits = static_cast<std::uint64_t>(value);
  const auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
  if (ticks > kMaxTicks) return std::nullopt;
  // The local form stores UTC; a value of any other kind carries its ticks as they are.
  if ((bits & kLocalFlag) == 0) return ticks;
  // With the top bit set, the second bit must be clear; both together are refused.
  if (bits & kUtcFlag) return std::nullopt;
  return ticks + std::int64_t{clock.utcOffsetSeconds(fromUtcTicks(ticks))} * kTicksPerSecond;
}

// Ticks below zero are shown as 0001-01-01 00:00:00, and fractions of a second are dropped.
std::string dateText(LocalTicks t) {
  if (t < 0) t = 0;
  const std::int64_t days = t / kTicksPerDay;
  const std::int64_t secondsOfDay = (t % kTicksPerDay) / kTicksPerSecond;
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days - kUnixEpochTicks / kTicksPerDay}}};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02" PRId64 ":%02" PRId64 ":%02" PRId64, static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secondsOfDay / 3600,
                secondsOfDay / 60 % 60, secondsOfDay % 60);
  return buf;
}

std::optional<LocalTicks> parseDateText(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  char tail = 0;
  const std::string t(text);
  // The extra %c catches trailing text: a clean date fills exactly six values, one more character
  // makes seven and is refused. The widths are upper limits, so "2024-1-5 3:04:05" is accepted
  // too.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail) != 6) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                        std::chrono::day{static_cast<unsigned>(d)}};
  // ymd.ok() turns away days the month does not have, such as 30 February.
  if (y < 1 || !ymd.ok() || h > 23 || mi > 59 || sec > 59 || h < 0 || mi < 0 || sec < 0) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days{ymd}.time_since_epoch().count() + kUnixEpochTicks / kTicksPerDay;
  return days * kTicksPerDay + (std::int64_t{h} * 3600 + mi * 60 + sec) * kTicksPerSecond;
}

// Writes an optional sign, the days only if there are any, the time, and seven decimals only if
// there is a fraction. For example, 954,000,000,000 ticks are 95,400 seconds and give
// "1.02:30:00".
std::string spanText(std::int64_t ticks) {
  const bool negative = ticks < 0;
  // |INT64_MIN| does not fit; a span that long is far beyond any date anyway.
  const std::uint64_t magnitude = negative ? 0ull - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
  const std::uint64_t perSecond = static_cast<std::uint64_t>(kTicksPerSecond);
  const std::uint64_t seconds = magnitude / perSecond;
  const std::uint64_t fraction = magnitude % perSecond;
  const std::uint64_t days = seconds / 86400;
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%s", negative ? "-" : "");
  if (days > 0) n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%" PRIu64 ".", days);
  n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64,
                     seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  if (fraction > 0) std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%07" PRIu64, fraction);
  return buf;
}

// Part hours are dropped on both sides of zero: 1 h 59 min gives 1, and minus 30 minutes gives 0.
int wholeHours(std::int64_t ticks) {
  const std::int64_t hours = ticks / kTicksPerHour;  // truncates towards zero
  if (hours > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (hours < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(hours);
}

}  // namespace away

engine::Ref<GameManager> GameManager::Instance;

void GameManager::resetStatics() { Instance = nullptr; }

void GameManager::fields(engine::FieldVisitor& v) {
  v("currentDate", currentDate);
  v("oldDate", oldDate);
  v("totleDiff", totleDiff);
}

void GameManager::awake() { Instance = this; }

void GameManager::start() {
  if (!measured_) measure();
}

// Lets another component ask before start() has run. The measurement has to come before a pause,
// which overwrites the stored moment it reads.
int GameManager::awayHours() {
  if (!measured_) measure();
  return totleDiff;
}

// Only going to the background stores the moment, not coming back.
void GameManager::onApplicationPause(bool paused) {
  if (!paused) return;
  const engine::Clock& clock = world().clock();
  const auto now = clock.now();
  world().prefs().setString("sysString", std::to_string(away::pack(clock, now)));
  world().log().info("Saving this date to prefs: " + away::dateText(away::localTicks(clock, now)));
}

void GameManager::measure() {
  // Set before the early returns, so a failed reading also counts as done and is not repeated.
  measured_ = true;
  const engine::Clock& clock = world().clock();
  currentDate = away::localTicks(clock, clock.now());
  const std::string stored = world().prefs().getString("sysString", "");
  if (stored.empty()) return;  // the first start: nothing was stored
  const std::optional<LocalTicks> old = away::unpack(clock, stored);
  if (!old) {
    world().log().warning("GameManager: the stored pause time \"" + stored + "\" is not a date; no time away");
    return;
  }
  // A stored moment the clock could not show (a save from a clock set far off, or edited) would make
  // the span meaningless: no time away, rather than the most the away earnings pay.
  const LocalTicks earliest = away::localTicks(clock, engine::kEarliestClock) - away::kTicksPerHour * 24;
  // The extra day at both ends leaves room for UTC offsets, which shift local ticks by less than a
  // day.
  const LocalTicks latest = away::localTicks(clock, engine::kLatestClock) + away::kTicksPerHour * 24;
  if (*old < earliest || *old > latest) {
    world().log().warning("GameManager: the stored pause time " + away::dateText(*old) +
                          " is outside the clock's range (1970 to 2199); no time away");
    return;
  }
  world().log().info("oldDate: " + away::dateText(*old));
  // Negative when the clock was set back since the pause: three hours back gives -3, and
  // awayHours() hands that on unchanged.
  const std::int64_t span = currentDate - *old;
  world().log().info("Difference: " + away::spanText(span));
  totleDiff = away::wholeHours(span);
  world().log().info("total " + std::to_string(totleDiff));
}

}  // namespace zoo
