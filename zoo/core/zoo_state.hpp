#pragma once
// The zoo's state: every field of the zoo controller, declared once from the field list. The
// controller (player_controller.hpp) is this state plus the frame, the contacts and the callable table;
// each subsystem is a file of functions over the controller (see the section list there).
#include <string_view>

#include "zoo/core/types.hpp"
#include "zoo/core/zoo_state_fields.hpp"

namespace engine {
class FieldVisitor;
}

namespace zoo {

class PlayerJoystick;

struct ZooState {
#define ZOO_DECLARE_STATE_FIELD(type, name, init) type name{init};
  ZOO_STATE_FIELDS(ZOO_DECLARE_STATE_FIELD)
#undef ZOO_DECLARE_STATE_FIELD

  // Visits every field by its name. Every reference is required of the scene except the lists the
  // controller fills while the game runs (isRuntimeList).
  void visitFields(engine::FieldVisitor& v);
};

// The carried stacks and the food lists: built while the game runs, empty in the scene.
bool isRuntimeList(std::string_view field);

}  // namespace zoo
