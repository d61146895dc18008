/*
 * Walks the zoo's state field by field for a visitor, demanding scene references but letting the
 * lists filled during play stay empty; the type is checked first, then the name.
 */
#include "zoo/core/zoo_state.hpp"

#include <array>
#include <type_traits>

#include "engine/core/reflect.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "engine/physics/physics.hpp"
#include "zoo/core/joystick.hpp"

namespace zoo {

namespace {

template <class T>
struct IsReference : std::false_type {};
template <class T>
struct IsReference<engine::Ref<T>> : std::true_type {};
template <class T>
struct IsReference<std::shared_ptr<T>> : std::true_type {};
// A list counts as a reference exactly when its elements do, so a list of numbers would not be
// required.
template <class T>
struct IsReference<std::vector<T>> : IsReference<T> {};

template <class T>
void visitField(engine::FieldVisitor& v, std::string_view name, T& value) {
  if constexpr (IsReference<T>::value) {
    if (!isRuntimeList(name)) return v.required(name, value);
  }
  v(name, value);
}

}  // namespace

bool isRuntimeList(std::string_view field) {
  // Entries must match the field list letter for letter, DinosourAnimals included; a list renamed
  // only there becomes required.
  static constexpr std::array<std::string_view, 6> kRuntime{"CollectedItems", "CollectedMoney", "Animals",
                                                            "MonsterAnimals", "UnicornAnimals", "DinosourAnimals"};
  for (std::string_view n : kRuntime)
    if (n == field) return true;
  return false;
}

void ZooState::visitFields(engine::FieldVisitor& v) {
#define ZOO_VISIT_STATE_FIELD(type, name, init) visitField(v, #name, name);
  ZOO_STATE_FIELDS(ZOO_VISIT_STATE_FIELD)
#undef ZOO_VISIT_STATE_FIELD
}

}  // namespace zoo
