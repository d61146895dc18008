#pragma once
// Registers every zoo component type with the scene registry, and the resets of their static fields.
#include "engine/scene/registry.hpp"

namespace zoo {

void registerComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::global());

}  // namespace zoo
