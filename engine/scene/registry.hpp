#pragma once
// Component types by name, for scene files and the runner. Registration is explicit (no static
// initialisers), so nothing depends on link order.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"

namespace engine {

class ComponentRegistry {
 public:
  static ComponentRegistry& global();

  template <class T>
  void add() {
    add(typeInfoOf<T>());
  }
  void add(const TypeInfo& type);
  const TypeInfo* find(std::string_view name) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::map<std::string, const TypeInfo*, std::less<>> types_;
};

// The engine's own components: colliders, bodies, camera, renderers, animator, particles, audio, UI.
void registerEngineComponents(ComponentRegistry& registry = ComponentRegistry::global());

}  // namespace engine
