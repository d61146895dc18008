#pragma once
// Local notifications: the interface the game schedules reminders through, and the default back-end
// that keeps the schedule as a JSON document in the data folder.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {

class Clock;
class Log;

struct ScheduledNotification {
  int id = 0;
  std::string title;
  std::string message;
  std::int64_t firstDelayMs = 0;
  std::int64_t repeatMs = 0;  // 0 = one-off
  std::string channel;
  std::array<int, 4> colour{};  // r, g, b, a
  bool sound = false;
  bool vibrate = false;
  bool lights = false;
  std::string bigIcon;
  std::string soundName;
  std::string scheduledAt;  // ISO-8601 UTC; filled in by the service when left empty

  bool operator==(const ScheduledNotification&) const = default;
};

class NotificationService {
 public:
  virtual ~NotificationService();
  // Schedules a notification that repeats every repeatMs after firstDelayMs. A notification with
  // the id of a scheduled one replaces it.
  virtual void sendRepeating(const ScheduledNotification& n) = 0;
  // Schedules a one-off notification (repeatMs is ignored and stored as 0).
  virtual void sendOnce(const ScheduledNotification& n) = 0;
  virtual void cancel(int id) = 0;
  // The schedule, ordered by id.
  virtual std::vector<ScheduledNotification> scheduled() const = 0;
};

// Keeps the schedule in memory and in `file`, rewritten atomically (temporary file, then rename)
// after each change. The schedule is loaded on construction; a file that cannot be parsed is moved
// aside to "<name>.corrupt-YYYYMMDD-HHMMSS" with a warning and the schedule starts empty. A failing
// write is logged as an error; the schedule in memory stays as it is and the next change rewrites the
// whole file. `log` and `clock` must outlive the object.
class JsonNotificationStore final : public NotificationService {
 public:
  JsonNotificationStore(std::filesystem::path file, Log& log, const Clock& clock);

  void sendRepeating(const ScheduledNotification& n) override;
  void sendOnce(const ScheduledNotification& n) override;
  void cancel(int id) override;
  std::vector<ScheduledNotification> scheduled() const override;

  const std::filesystem::path& file() const { return file_; }

 private:
  void schedule(ScheduledNotification n);
  void load();
  bool save();

  std::filesystem::path file_;
  Log& log_;
  const Clock& clock_;
  std::map<int, ScheduledNotification> byId_;
};

}  // namespace engine
