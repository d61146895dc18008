/*
 * Turns gameplay calls into progression events and brackets them with a session. The Send methods
 * build a name and pass it through complete, which fetches the SDK from the world at each call.
 * The session opens from start by way of a delayed call and is closed by onDestroy. A second,
 * unrelated component sets the frame rate for one platform.
 */
#include "zoo/services/analytics_manager.hpp"

#include "engine/core/world.hpp"
#include "engine/services/analytics.hpp"

namespace zoo {

engine::Ref<AnalyticsManager> AnalyticsManager::Instance;

// Needed because awake leaves an Instance that is already set alone; clearing it lets the next
// manager register.
void AnalyticsManager::resetStatics() { Instance = nullptr; }

// StartAnalyticsSession has to stay listed under exactly this name, since start schedules it by
// string.
void AnalyticsManager::methods(engine::MethodTable::Builder<AnalyticsManager>& m) {
  m.add("StartAnalyticsSession", &AnalyticsManager::StartAnalyticsSession)
      .add("EndAnalyticsSession", &AnalyticsManager::EndAnalyticsSession)
      .add("SendCollectMoneyEvent", &AnalyticsManager::SendCollectMoneyEvent)
      .add("SendTicketPriceEvent", &AnalyticsManager::SendTicketPriceEvent)
      .add("SendAnimalEvent", &AnalyticsManager::SendAnimalEvent)
      .add("SendMonsterEvent", &AnalyticsManager::SendMonsterEvent)
      .add("SendUnicornEvent", &AnalyticsManager::SendUnicornEvent)
      .add("SendDinosaurEvent", &AnalyticsManager::SendDinosaurEvent)
      .add("SendAnimalMergeEvent", &AnalyticsManager::SendAnimalMergeEvent)
      .add("SendMonsterMergeEvent", &AnalyticsManager::SendMonsterMergeEvent)
      .add("SendUnicornMergeEvent", &AnalyticsManager::SendUnicornMergeEvent)
      .add("SendDinosaurMergeEvent", &AnalyticsManager::SendDinosaurMergeEvent)
      .add("SendUnlockAreaEvent", &AnalyticsManager::SendUnlockAreaEvent);
}

void AnalyticsManager::awake() {
  if (!Instance) Instance = this;
}

// The manager's first frame: initialise the SDK, then open the session half a second later.
void AnalyticsManager::start() {
  world().analytics().initialize();
  invoke("StartAnalyticsSession", 0.5f);
}

void AnalyticsManager::onDestroy() { EndAnalyticsSession(); }

void AnalyticsManager::StartAnalyticsSession() {
  // The app version goes first and the step name second; the closing event uses the same order.
  world().analytics().progressionEvent(engine::ProgressionStatus::Start, world().platform().appVersion, "Session_Start");
  world().analytics().startSession();
}

void AnalyticsManager::EndAnalyticsSession() {
  // Sent before endSession, so that the event still falls inside the session it closes.
  world().analytics().progressionEvent(engine::ProgressionStatus::Complete, world().platform().appVersion,
                                       "Session_End");
  world().analytics().endSession();
}

// These events report something that has already happened, so they go out as Complete with no
// matching Start.
void AnalyticsManager::complete(const std::string& name) {
  world().analytics().progressionEvent(engine::ProgressionStatus::Complete, name);
}

void AnalyticsManager::SendCollectMoneyEvent(int MoneyCollected) { complete("Money_" + std::to_string(MoneyCollected)); }
void AnalyticsManager::SendTicketPriceEvent(int TicketPrice) { complete("Ticket_" + std::to_string(TicketPrice)); }
// The blank is part of the name sent: animal 7 gives "Animal_ 7", while 250 coins give
// "Money_250". Changing it would make the SDK see a different event.
void AnalyticsManager::SendAnimalEvent(int animal) { complete("Animal_ " + std::to_string(animal)); }
void AnalyticsManager::SendMonsterEvent(int monster) { complete("Monster_ " + std::to_string(monster)); }
void AnalyticsManager::SendUnicornEvent(int unicorn) { complete("Unicorn_ " + std::to_string(unicorn)); }
void AnalyticsManager::SendDinosaurEvent(int dinosaur) { complete("Dinosaur_ " + std::to_string(dinosaur)); }
void AnalyticsManager::SendAnimalMergeEvent(int animal) { complete("Animal_Merge_ " + std::to_string(animal)); }
void AnalyticsManager::SendMonsterMergeEvent(int monster) { complete("Monster_Merge_ " + std::to_string(monster)); }
void AnalyticsManager::SendUnicornMergeEvent(int unicorn) { complete("Unicorn_Merge_ " + std::to_string(unicorn)); }
void AnalyticsManager::SendDinosaurMergeEvent(int dinosaur) {
  complete("Dinosaur_Merge_ " + std::to_string(dinosaur));
}
void AnalyticsManager::SendUnlockAreaEvent(std::string Area) { complete("Unlock_Area_ " + Area); }

void FrameRateManager::awake() {
  // The match is exact and case-sensitive.
  if (world().platform().platformName == "IPhonePlayer") world().targetFrameRate = 60;
}

}  // namespace zoo
