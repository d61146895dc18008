#pragma once
// The away-time clock: the moment the app goes to the background is stored under "sysString"; the next
// start measures the whole hours since then, which the zoo turns into waiting cash.
//
// "sysString" holds a signed 64-bit integer in decimal: bit 63 set (the local-time flag), bit 62 clear,
// bits 0-61 the moment as UTC in 100-nanosecond ticks since 0001-01-01 00:00:00. Reading it back clears
// the flag bits and adds the local UTC offset of that moment. Saves of earlier builds are in this form.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/services/clock.hpp"

namespace engine {
class Clock;
}

namespace zoo {

// A local date-time as 100-nanosecond ticks since 0001-01-01 00:00:00 (local).
using LocalTicks = std::int64_t;

namespace away {

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kTicksPerHour = 3600 * kTicksPerSecond;

// The local time of a moment on the device's clock.
LocalTicks localTicks(const engine::Clock& clock, engine::SysTime tp);
// The packed "sysString" value of a moment, and back to its local time (nothing for text that is not a
// packed value of the local-time form).
std::int64_t pack(const engine::Clock& clock, engine::SysTime tp);
std::optional<LocalTicks> unpack(const engine::Clock& clock, std::string_view text);
// "2025-01-06 10:00:00" (seconds truncated), and back (nothing for text that is not such a date, or not a
// real one such as the 30th of February).
std::string dateText(LocalTicks t);
std::optional<LocalTicks> parseDateText(std::string_view text);
// A span as "[-][d.]hh:mm:ss[.fffffff]".
std::string spanText(std::int64_t ticks);
// The whole hours of a span, truncated towards zero.
int wholeHours(std::int64_t ticks);

}  // namespace away

class GameManager final : public engine::Component {
  ENGINE_COMPONENT(GameManager)

  // The last one created.
  static engine::Ref<GameManager> Instance;

  LocalTicks currentDate = 0;  // this start
  LocalTicks oldDate = 0;      // declared; the measure keeps the stored time to itself
  int totleDiff = 0;           // whole hours between the stored time and this start

  void awake() override;
  void start() override;
  void onApplicationPause(bool paused) override;
  void fields(engine::FieldVisitor& v) override;
  static void resetStatics();

  // totleDiff, measured now if this start has not measured it yet: the zoo controller reads it in its own
  // start routine, which may run before this component's first frame.
  int awayHours();

 private:
  void measure();
  bool measured_ = false;
};

}  // namespace zoo
