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
// The pans' delayed and return sequences and the map's.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace tutorial
}  // namespace zoo
