#pragma once
// The tutorial director: tick section 2 (the fourteen steps, re-evaluated in order every frame while
// the tutorial is not done) and tick section 3 (the reveal once it is done), with the camera pans'
// sequences.
#include <array>

#include "engine/core/reflect.hpp"
#include "zoo/core/zoo_state.hpp"

namespace zoo {

class PlayerController;

namespace tutorial {

// The twelve arrows, in the order the tutorial shows them.
inline constexpr std::array<Obj ZooState::*, 12> kArrows{
    &ZooState::GateTutorial,          &ZooState::LandShopTutorial,   &ZooState::LandTutorial,
    &ZooState::AnimalShopTutorial,    &ZooState::AnimalTutorial,     &ZooState::MoneyShopTutorial,
    &ZooState::FoodShopTutorial,      &ZooState::CollectCtrateTutorial, &ZooState::ThrowCtrateTutorial,
    &ZooState::MergeShopTutorial,     &ZooState::MergeTutorial,      &ZooState::CoffeeShopTutorial};

void Steps(PlayerController& pc);   // tick section 2
void Reveal(PlayerController& pc);  // tick section 3
// Start routine steps 3 and 4: the tutorial state and pan flags from the store; during the tutorial the
// goals it has not reached are hidden, after it its arrows and panels.
void Restore(PlayerController& pc);
// After the animals are restored: during the tutorial, the panel of the step the restored world is at.
void RestorePanel(PlayerController& pc);
// The pans' delayed and return sequences and the map's.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace tutorial
}  // namespace zoo
