#pragma once
// Copying the reflected fields of one component to another of the same type. References into the
// cloned tree are redirected to the clones, as instantiating a template requires.
#include <utility>
#include <vector>

namespace engine {

class Object;
class Component;

struct CloneRemap {
  const std::vector<std::pair<const Object*, Object*>>& objects;
  const std::vector<std::pair<const Component*, Component*>>& components;

  Object* map(Object* o) const;
  Component* map(Component* c) const;
};

void copyFields(Component& src, Component& dst, const CloneRemap& remap);

}  // namespace engine
