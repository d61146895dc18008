#pragma once
// Local reminders through the device's notification service: three daily reminders with a message picked
// at random for each, a one-off reminder that a free power waits in the store, and a test notification.
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace engine {
struct ScheduledNotification;
}

namespace zoo {

class LocalNotificationController final : public engine::Component {
  ENGINE_COMPONENT(LocalNotificationController)

  // The first one created.
  static engine::Ref<LocalNotificationController> Instance;

  std::string GameName;              // title of every notification
  std::vector<std::string> msgList;  // reminder messages

  void awake() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<LocalNotificationController>& m);
  static void resetStatics();

  // The daily reminders 1 (in 24 h), 2 (at 13:30) and 3 (at 20:30), each repeating every 24 h.
  void CheckAndSetNotification();
  // A repeating notification: first after `delay` seconds, then every `timeOut` seconds.
  void SendRepeatingNotification(int id, long delay, long timeOut, const std::string& title, const std::string& msg);
  // Notification 4, four hours from now: a free power waits in the store.
  void SetShopVideoNotification();
  // A one-off test notification after `delaySeconds`.
  void SendSingleNotification(float delaySeconds);
  // Cancels the daily reminders 1, 2 and 3.
  void StopAllNotification();
  // A random permutation of the list.
  std::vector<std::string> ShuffleList(const std::vector<std::string>& inputList);

 private:
  engine::ScheduledNotification common(std::string message, int r, int g, int b, int a) const;
};

}  // namespace zoo
