/*
 * Gathers the live components that also implement PlayerSwitches; the returned pointers are
 * borrowed, so do not keep them.
 */
#include "engine/present/switches.hpp"

#include "engine/core/world.hpp"

namespace engine {

std::vector<PlayerSwitches*> playerSwitches(World& world) {
  std::vector<PlayerSwitches*> out;
  for (Component* c : world.liveComponents())
    if (auto* s = dynamic_cast<PlayerSwitches*>(c); s && c->isActiveAndEnabled() && !c->gameObject().isDestroyQueued())
      out.push_back(s);
  return out;
}

}  // namespace engine
