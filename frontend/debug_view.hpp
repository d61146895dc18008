#pragma once
// The F1 inspector: the world's object tree with each object's active flag, and the selected
// object's transform and components, every reflected field editable (references as text in the
// scene's reference syntax, assets and enumerations from lists).
#include "engine/core/ref.hpp"

namespace engine {
class World;
class Object;
}  // namespace engine

namespace frontend {

class Inspector {
 public:
  bool open = false;
  // Draws the inspector window (call between ImGui::NewFrame() and ImGui::Render()).
  void draw(engine::World& world);
  void select(engine::Object* o);
  engine::Object* selected() const;

 private:
  void tree(engine::Object& o);
  void details(engine::World& world, engine::Object& o);

  const engine::World* world_ = nullptr;
  engine::Ref<engine::Object> selected_;
};

}  // namespace frontend
