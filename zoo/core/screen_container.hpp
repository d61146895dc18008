#pragma once
// The HUD registry: references to every HUD object the zoo logic shows, hides, writes numbers into,
// pulses or plays, and the four menu operations. The first registry created becomes Instance.
#include "engine/core/component.hpp"
#include "zoo/core/screen_container_fields.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

class ScreenContainer final : public engine::Component {
  ENGINE_COMPONENT(ScreenContainer)

  static engine::Ref<ScreenContainer> Instance;

#define ZOO_DECLARE_HUD_FIELD(type, name) type name{};
  ZOO_HUD_FIELDS(ZOO_DECLARE_HUD_FIELD)
#undef ZOO_DECLARE_HUD_FIELD

  void awake() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<ScreenContainer>& m);

  // Menu operations bound to buttons.
  void ManageStoreScreen(bool shoudEnable);
  void ManageSettingScreen(bool shoudEnable);
  void OnHomeButtonPressed();
  void OnStartButtonPressed();

  static void resetStatics();
};

}  // namespace zoo
