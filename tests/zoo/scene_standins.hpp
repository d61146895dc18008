#pragma once
// Stand-ins for the parts of the zoo a small test scene leaves out. A test scene holds what its tests are
// about; every tick section still finds what it touches, because each required reference of the zoo
// controller and the HUD registry that the scene leaves empty is given an inactive object of its own
// under the root "StandIns" (with the component the reference asks for, and that component's own
// required references filled the same way). Tests about a part of the zoo build that part in their
// scene; the stand-ins only keep the other parts quiet.
#include <set>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/registry.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/visitors/unlock_items.hpp"

namespace zootest {

class StandIns final : public engine::RequiredRefVisitor {
 public:
  explicit StandIns(engine::World& world) : world_(world) {
    root_ = world.findByPath("StandIns");
    if (!root_) {
      root_ = world.createObject("StandIns");
      root_->setActive(false);
    }
  }

  // `pads`: references named "...Unlock" are unlock pads (the zoo controller's; the HUD's are banners).
  void fill(engine::Component& c, bool pads = false) {
    const bool outer = pads_;
    pads_ = pads;
    c.fields(*this);
    pads_ = outer;
  }

  void visit(std::string_view, engine::AssetSlot&) override { takeRequired(); }
  void visit(std::string_view, engine::ArraySlot&) override { takeRequired(); }
  void visit(std::string_view name, engine::ObjectRef& v) override {
    if (!takeRequired() || v) return;
    engine::Object* o = make(name);
    // The unlock pads the tutorial reads are pads: a price to pay, not yet payable.
    if (pads_ && isPadName(name)) {
      auto* pad = o->addComponent<zoo::UnlockItems>();
      pad->ItemValue = 100;
      fill(*pad);
    }
    v = o;
  }
  void visit(std::string_view name, engine::ComponentSlot& v) override {
    if (!takeRequired() || v.get()) return;
    const engine::TypeInfo* type = engine::ComponentRegistry::global().find(v.typeName());
    if (!type) return;
    engine::Component* c = make(name)->addComponent(*type);
    fill(*c);
    v.set(c);
  }

 private:
  static bool isPadName(std::string_view name) {
    static const std::set<std::string, std::less<>> kSigns{"CircusUnlock", "FoodCapacityUnlock", "FoodThrowUnlock"};
    return name.ends_with("Unlock") && !kSigns.count(name);
  }
  engine::Object* make(std::string_view name) { return world_.createChild(*root_, std::string(name)); }

  engine::World& world_;
  engine::Object* root_ = nullptr;
  bool pads_ = false;
};

// Fills the stand-ins of the zoo controller and of the first HUD registry of the scene.
inline void addStandIns(engine::World& world) {
  StandIns s(world);
  if (auto* pc = zoo::PlayerController::Instance.get()) s.fill(*pc, true);
  if (auto* hud = zoo::ScreenContainer::Instance.get()) s.fill(*hud);
}

}  // namespace zootest
