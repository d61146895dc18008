#include "engine/services/clock.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include <fmt/format.h>

namespace engine {
namespace {

// Splits `tp` into calendar fields (UTC) and the milliseconds within the second. Returns false when
// the instant cannot be represented as a calendar date.
bool utcFields(SysTime tp, std::tm& out, int& millis) {
  using namespace std::chrono;
  const std::int64_t ms = floor<milliseconds>(tp.time_since_epoch()).count();
  std::int64_t secs = ms / 1000;
  std::int64_t rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    secs -= 1;
  }
  millis = static_cast<int>(rest);
  const std::time_t t = static_cast<std::time_t>(secs);
  return gmtime_r(&t, &out) != nullptr;
}

using Duration = SysTime::duration;

// The largest shift that still converts to the clock's duration without overflow.
constexpr std::chrono::seconds kMaxShift =
    std::chrono::duration_cast<std::chrono::seconds>(Duration::max()) - std::chrono::seconds(1);

std::chrono::seconds clampShift(std::chrono::seconds s) { return std::clamp(s, -kMaxShift, kMaxShift); }

// tp + d, saturating at the ends of the representable range instead of overflowing.
SysTime saturatingAdd(SysTime tp, Duration d) {
  using TP = SysTime;
  const Duration since = tp.time_since_epoch();
  if (d > Duration::zero() && since > Duration::max() - d) return TP::max();
  if (d < Duration::zero() && since < Duration::min() - d) return TP::min();
  return tp + d;
}

SysTime shifted(SysTime tp, std::chrono::seconds by) { return saturatingAdd(tp, clampShift(by)); }

// The clock stops at the ends of its range.
SysTime inRange(SysTime tp) {
  return std::clamp(tp, kEarliestClock, kLatestClock - std::chrono::seconds(1));
}

}  // namespace

std::string isoUtc(SysTime tp) {
  std::tm tm{};
  int millis = 0;
  if (!utcFields(tp, tm, millis)) return "0000-00-00T00:00:00.000Z";
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
}

std::string compactUtc(SysTime tp) {
  std::tm tm{};
  int millis = 0;
  if (!utcFields(tp, tm, millis)) return "00000000-000000";
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

std::optional<IsoInstant> parseIso(std::string_view text) {
  // Reads exactly `n` digits at `i`.
  auto digits = [&](std::size_t& i, int n, int& out) {
    out = 0;
    for (int k = 0; k < n; ++k, ++i) {
      if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  auto expect = [&](std::size_t& i, char c) {
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
  };
  std::size_t i = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(i, 4, year) || !expect(i, '-') || !digits(i, 2, month) || !expect(i, '-') || !digits(i, 2, day) ||
      !(expect(i, 'T') || expect(i, 't') || expect(i, ' ')) || !digits(i, 2, hour) || !expect(i, ':') ||
      !digits(i, 2, minute) || !expect(i, ':') || !digits(i, 2, second))
    return std::nullopt;
  int millis = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    int scale = 100, n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      millis += (text[i] - '0') * scale;
      scale /= 10;
      ++i;
      ++n;
    }
    if (n == 0) return std::nullopt;
  }
  int offset = 0;
  if (i < text.size()) {
    if (text[i] == 'Z' || text[i] == 'z') {
      ++i;
    } else if (text[i] == '+' || text[i] == '-') {
      const int sign = text[i] == '-' ? -1 : 1;
      ++i;
      int oh = 0, om = 0;
      if (!digits(i, 2, oh) || !expect(i, ':') || !digits(i, 2, om) || oh > 23 || om > 59) return std::nullopt;
      offset = sign * (oh * 3600 + om * 60);
    }
  }
  if (i != text.size()) return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                           std::chrono::day(static_cast<unsigned>(day))};
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // Checked in milliseconds, which hold every four-digit year, before the cast to the clock's
  // nanoseconds, which do not.
  const auto local = sys_days(ymd) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millis);
  const auto utc = local - seconds(offset);
  if (utc < time_point_cast<milliseconds>(kEarliestClock) || utc >= time_point_cast<milliseconds>(kLatestClock))
    return std::nullopt;
  return IsoInstant{time_point_cast<SysTime::duration>(utc), offset};
}

Clock::time_point Clock::now() const {
  std::lock_guard lock(mutex_);
  if (fixed_) return *fixed_;
  return inRange(shifted(std::chrono::system_clock::now(), offset_));
}

void Clock::advance(std::chrono::seconds by) {
  std::lock_guard lock(mutex_);
  if (fixed_)
    *fixed_ = inRange(shifted(*fixed_, by));
  else
    offset_ = clampShift(offset_ + clampShift(by));
}

void Clock::tick(std::chrono::nanoseconds by) {
  std::lock_guard lock(mutex_);
  if (fixed_) *fixed_ = inRange(saturatingAdd(*fixed_, std::chrono::duration_cast<Duration>(by)));
}

void Clock::setFixed(time_point tp) {
  std::lock_guard lock(mutex_);
  fixed_ = inRange(tp);
}

void Clock::clearFixed() {
  std::lock_guard lock(mutex_);
  fixed_.reset();
}

bool Clock::isFixed() const {
  std::lock_guard lock(mutex_);
  return fixed_.has_value();
}

std::chrono::seconds Clock::offset() const {
  std::lock_guard lock(mutex_);
  return offset_;
}

int Clock::utcOffsetSeconds(time_point tp) const {
  {
    std::lock_guard lock(mutex_);
    if (fixedUtcOffset_) return *fixedUtcOffset_;
  }
  const std::time_t t =
      static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(tp.time_since_epoch()).count());
  // localtime_r need not look at TZ again; tzset() picks up a changed zone and is cheap otherwise.
  tzset();
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  // timegm reads the local calendar fields as if they were UTC; the difference is the zone offset.
  const std::time_t asUtc = timegm(&local);
  if (asUtc == static_cast<std::time_t>(-1)) return 0;
  return static_cast<int>(asUtc - t);
}

void Clock::setFixedUtcOffset(int seconds) {
  std::lock_guard lock(mutex_);
  fixedUtcOffset_ = seconds;
}

void Clock::clearFixedUtcOffset() {
  std::lock_guard lock(mutex_);
  fixedUtcOffset_.reset();
}

}  // namespace engine
