/*
 * Maps component type names to the TypeInfo records that a scene build looks up. The map starts
 * empty; a type can be found only after it has been added, which registerEngineComponents does for
 * the engine's own types.
 */
#include "engine/scene/registry.hpp"

#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"

namespace engine {

ComponentRegistry& ComponentRegistry::global() {
  static ComponentRegistry registry;
  return registry;
}

// Keeps a pointer and not a copy, so the TypeInfo must outlive the registry. A second type under
// the same name replaces the first.
void ComponentRegistry::add(const TypeInfo& type) { types_[type.name] = &type; }

const TypeInfo* ComponentRegistry::find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

// Comes out sorted by name, because it follows the map's order.
std::vector<const TypeInfo*> ComponentRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, t] : types_) out.push_back(t);
  return out;
}

void registerEngineComponents(ComponentRegistry& r) {
  r.add<BoxCollider>();
  r.add<SphereCollider>();
  r.add<CapsuleCollider>();
  r.add<CharacterController>();
  r.add<Rigidbody>();
  r.add<Camera>();
  r.add<MeshRenderer>();
  r.add<SpriteRenderer>();
  r.add<Animator>();
  r.add<ParticleSystem>();
  r.add<AudioSource>();
  r.add<RectTransform>();
  r.add<Canvas>();
  r.add<Image>();
  r.add<Text>();
  r.add<Button>();
  r.add<InputField>();
  r.add<Toggle>();
  r.add<Outline>();
  r.add<RectMask>();
  r.add<ScrollRect>();
}

}  // namespace engine
