/*
 * Keeps the shared HUD registry and switches whole menu screens on and off. The field list is
 * expanded here to hand each reference to the engine under its own name, and the menu operations
 * are registered by name for the buttons.
 */
#include "zoo/core/screen_container.hpp"

#include "engine/core/object.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"

namespace zoo {

engine::Ref<ScreenContainer> ScreenContainer::Instance;

// Clearing Instance lets the next registry claim it, since awake only fills an empty one.
void ScreenContainer::resetStatics() { Instance = nullptr; }

// The first registry created wins; later ones leave Instance alone.
void ScreenContainer::awake() {
  if (!Instance) Instance = this;
}

void ScreenContainer::fields(engine::FieldVisitor& v) {
// The member name doubles as the key: StartScreen becomes v.required("StartScreen", StartScreen),
// so renaming a field also renames its key.
#define ZOO_VISIT_HUD_FIELD(type, name) v.required(#name, name);
  ZOO_HUD_FIELDS(ZOO_VISIT_HUD_FIELD)
#undef ZOO_VISIT_HUD_FIELD
}

void ScreenContainer::methods(engine::MethodTable::Builder<ScreenContainer>& m) {
  m.add("ManageStoreScreen", &ScreenContainer::ManageStoreScreen)
      .add("ManageSettingScreen", &ScreenContainer::ManageSettingScreen)
      .add("OnHomeButtonPressed", &ScreenContainer::OnHomeButtonPressed)
      .add("OnStartButtonPressed", &ScreenContainer::OnStartButtonPressed);
}

void ScreenContainer::ManageStoreScreen(bool shoudEnable) { StoreScreen->setActive(shoudEnable); }

void ScreenContainer::ManageSettingScreen(bool shoudEnable) { SettingScreen->setActive(shoudEnable); }

void ScreenContainer::OnHomeButtonPressed() {
  LevelCompleteScreen->setActive(false);
  LevelFailedScreen->setActive(false);
  StartScreen->setActive(true);
}

void ScreenContainer::OnStartButtonPressed() {
  StartScreen->setActive(false);
  GamePlayScreen->setActive(true);
}

}  // namespace zoo
