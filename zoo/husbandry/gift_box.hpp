#pragma once
// The gift box that drops beside a bought animal. The purchase shows it and lets it fall, settles it
// and puts it back up (adding.cpp); these three operations are the box's own, for its animation to
// call.
#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

class Box final : public engine::Component {
  ENGINE_COMPONENT(Box)

  ParticlesRef confiti;

  // Plays the confetti.
  void play();
  // Lets the box fall (gravity on, kinematic off), stops its animator and hides it a second later.
  void DeactiveBox();
  // Back up to world height 7 over where it lay, and hidden.
  void deactive();

  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<Box>& m);
};

}  // namespace zoo
