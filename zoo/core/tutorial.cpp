// The tutorial director. Its steps arrive with the tutorial; the sections keep their places in the frame.
#include "zoo/core/tutorial.hpp"

#include "zoo/core/player_controller.hpp"

namespace zoo::tutorial {

void Steps(PlayerController&) {}
void Reveal(PlayerController&) {}
void registerCalls(engine::MethodTable::Builder<PlayerController>&) {}

}  // namespace zoo::tutorial
