// Tick sections, contact handlers and delayed calls of the zoo controller whose behaviour belongs to
// subsystems not built yet. Each keeps its place in the frame and in the dispatch tables; each moves to
// its subsystem's file when that subsystem arrives.
#include "zoo/core/player_controller.hpp"

namespace zoo {


// Tutorial director.
void PlayerController::TutorialSteps() {}
void PlayerController::PostTutorialReveal() {}

// Shops.
void PlayerController::FirstShopSeating() {}
void PlayerController::PrepareShopPopup(bool) {}
void PlayerController::CoffeeShopMoney() {}
void PlayerController::IceCreamShopMoney() {}

// Crates.
void PlayerController::CrateUpgradeTexts() {}
void PlayerController::CrateEnter(engine::Object&) {}
void PlayerController::PrepareFoodPopup() {}

// Adding animals.
void PlayerController::BaseAnimalPriceTexts() {}
void PlayerController::PrepareAddPopup(const SpeciesLine&) {}
void PlayerController::deactivelionBox() {}
void PlayerController::deactiveMonsterBox() {}
void PlayerController::deactiveUnicornBox() {}
void PlayerController::deactiveDinosourBox() {}

// Feeding and hunger.
void PlayerController::FirstFeedingReminders() {}
void PlayerController::FeedingAndHunger() {}
void PlayerController::TicketFallingIndicator() {}
void PlayerController::FeedingSpotStay(const SpeciesLine&) {}
void PlayerController::lionStartFeed() {}
void PlayerController::monsterStartFeed() {}
void PlayerController::unicornStartFeed() {}
void PlayerController::dinosaurStartFeed() {}
void PlayerController::deActiveHungryLion() {}
void PlayerController::deActiveHungryMonster() {}
void PlayerController::deActiveHungryUnicorn() {}
void PlayerController::deActiveHungryDinosour() {}

// Enclosure land.
void PlayerController::FirstOpenBanners() {}
void PlayerController::PadGlows() {}
void PlayerController::PrepareLandPopup(const SpeciesLine&) {}
void PlayerController::deactiveMonsterUnlock() {}
void PlayerController::deactiveUnicornUnlock() {}
void PlayerController::deactiveDinosourUnlock() {}
void PlayerController::UnicornCoiilder() {}

// Merging.
void PlayerController::PrepareMergePopup(const SpeciesLine&) {}

}  // namespace zoo
