#pragma once
// Reports the player's progress to the analytics SDK as progression events. Gameplay code calls one
// named operation per kind of event on Instance; the manager builds the event name (a fixed prefix,
// some with a trailing blank, followed by a number or a text) and hands it to the SDK at once.
#include <string>

#include "engine/core/component.hpp"

namespace zoo {

class AnalyticsManager final : public engine::Component {
  ENGINE_COMPONENT(AnalyticsManager)

  static engine::Ref<AnalyticsManager> Instance;

  void awake() override;
  void start() override;
  void onDestroy() override;
  static void methods(engine::MethodTable::Builder<AnalyticsManager>& m);
  static void resetStatics();

  void StartAnalyticsSession();
  void EndAnalyticsSession();
  void SendCollectMoneyEvent(int MoneyCollected);
  void SendTicketPriceEvent(int TicketPrice);
  void SendAnimalEvent(int animal);
  void SendMonsterEvent(int monster);
  void SendUnicornEvent(int unicorn);
  void SendDinosaurEvent(int dinosaur);
  void SendAnimalMergeEvent(int animal);
  void SendMonsterMergeEvent(int monster);
  void SendUnicornMergeEvent(int unicorn);
  void SendDinosaurMergeEvent(int dinosaur);
  void SendUnlockAreaEvent(std::string Area);

 private:
  void complete(const std::string& name);
};

// Sets the application's target frame rate to 60 on an iPhone; does nothing elsewhere.
class FrameRateManager final : public engine::Component {
  ENGINE_COMPONENT(FrameRateManager)
  void awake() override;
};

}  // namespace zoo
