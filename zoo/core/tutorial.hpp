#pragma once
// The tutorial director: tick section 2 (the fourteen steps, re-evaluated in order every frame while
// the tutorial is not done) and tick section 3 (the reveal once it is done), with the camera pans'
// sequences.
#include "engine/core/reflect.hpp"

namespace zoo {

class PlayerController;

namespace tutorial {

void Steps(PlayerController& pc);   // tick section 2
void Reveal(PlayerController& pc);  // tick section 3
// Start routine steps 3 and 4: the tutorial state and pan flags from the store; during the tutorial the
// goals it has not reached are hidden, after it its arrows and panels.
void Restore(PlayerController& pc);
// The pans' delayed and return sequences and the map's.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace tutorial
}  // namespace zoo
