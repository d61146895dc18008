#include "sim/zoo_view.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/ui.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/crate_shelf.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/unlock_items.hpp"

namespace zoosim {

std::vector<engine::Button*> buttonsCalling(const Object& root, std::string_view method) {
  std::vector<engine::Button*> all, out;
  root.getComponentsInChildren<engine::Button>(all, true);
  for (engine::Button* b : all)
    for (const engine::UiBinding& binding : b->onClick)
      if (binding.method == method) {
        out.push_back(b);
        break;
      }
  return out;
}

bool pressable(engine::World& world, const engine::Button& b) {
  if (!b.isActiveAndEnabled() || !b.interactable) return false;
  const Object* hit = world.events().raycastUi(screenCentre(b.gameObject()));
  return hit && (hit == &b.gameObject() || hit->isChildOf(b.gameObject()));
}

engine::Button* pressableCalling(engine::World& world, const Object& root, std::string_view method) {
  for (engine::Button* b : buttonsCalling(root, method))
    if (pressable(world, *b)) return b;
  return nullptr;
}

Vec2 screenCentre(const Object& ui) {
  if (auto* rt = ui.getComponent<engine::RectTransform>()) return rt->screenRect().center();
  return Vec2(ui.transform().position());
}

Object* openPopup(const zoo::PlayerController& pc) {
  // The popups share one parent; the lion's land popup stands for all of them.
  const Object* any = pc.hud().Lion_Upgrade.get();
  if (!any || !any->parent()) return nullptr;
  for (const auto& child : any->parent()->children())
    if (child->activeInHierarchy()) return child.get();
  return nullptr;
}

engine::Button* buttonUnderHand(engine::World& world, const Object& popup, const Object& hand) {
  std::vector<engine::Button*> all;
  popup.getComponentsInChildren<engine::Button>(all);
  const Vec2 at = screenCentre(hand);
  engine::Button* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  for (engine::Button* b : all) {
    if (!pressable(world, *b)) continue;
    const float d = glm::distance(at, screenCentre(b->gameObject()));
    if (d < bestD) bestD = d, best = b;
  }
  return best;
}

Area areaOf(const Object& o) {
  if (auto* c = o.getComponent<engine::Collider>()) {
    engine::geom::Aabb b = c->worldBounds();
    return Area{Vec2(b.min.x, b.min.z), Vec2(b.max.x, b.max.z)};
  }
  const Vec2 p = groundOf(o);
  return Area{p, p};
}

std::vector<std::vector<Object*>> findAllWithTags(const engine::World& world, std::span<const std::string_view> tags) {
  std::vector<std::vector<Object*>> found(tags.size());
  // An object below an inactive one is inactive too: the walk leaves such branches out.
  auto walk = [&](auto& self, Object& o) -> void {
    if (!o.activeInHierarchy()) return;
    if (!o.isDestroyQueued())
      for (std::size_t t = 0; t < tags.size(); ++t)
        if (o.tag == tags[t]) found[t].push_back(&o);
    for (const auto& child : o.children()) self(self, *child);
  };
  for (const auto& root : world.roots()) walk(walk, *root);
  return found;
}

std::vector<zoo::UnlockItems*> openUnlockPads(engine::World& world) {
  std::vector<zoo::UnlockItems*> out;
  for (zoo::UnlockItems* u : world.findObjectsOfType<zoo::UnlockItems>()) {
    auto* c = u->gameObject().getComponent<engine::Collider>();
    if (u->ItemValue > 0 && (!c || c->enabled())) out.push_back(u);
  }
  return out;
}

int moneyLyingOn(const zoo::PlayerController& pc, const zoo::CollectMoney& pile) {
  switch (pile.collactable) {
    case zoo::typeOfCollactable::coffee: return pc.Coffeemoneycount;
    case zoo::typeOfCollactable::Icecream: return pc.IceCreammoneycount;
    case zoo::typeOfCollactable::Money: break;
  }
  return pc.moneycount;
}

namespace {

constexpr std::string_view kCrateTag = "FoodCreate";

// Where an object stands in a walk over the scene: its sibling index on every level from its root down.
std::vector<std::size_t> scenePlace(const Object& o) {
  std::vector<std::size_t> place;
  for (const Object* at = &o; at; at = at->parent()) place.push_back(at->siblingIndex());
  std::reverse(place.begin(), place.end());
  return place;
}

}  // namespace

std::vector<Object*> shelfCrates() {
  // The crates a pick-up takes are those in the shelf's slots (a crate in none is a scene error the
  // pick-up refuses), so the slots are read, not the whole scene walked for the crates' tag. In scene
  // order, as such a walk would find them.
  std::vector<Object*> out;
  const zoo::SpawnCreate* shelf = zoo::SpawnCreate::Instance.get();
  if (!shelf) return out;
  for (const zoo::Obj& slot : shelf->crate)
    if (Object* c = slot.get(); c && c->activeInHierarchy() && !c->isDestroyQueued() && c->tag == kCrateTag)
      out.push_back(c);
  if (out.size() > 1) {
    std::vector<std::pair<std::vector<std::size_t>, Object*>> placed;
    placed.reserve(out.size());
    for (Object* c : out) placed.emplace_back(scenePlace(*c), c);
    std::sort(placed.begin(), placed.end());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = placed[i].second;
  }
  return out;
}

bool stackFull(const zoo::PlayerController& pc) {
  return static_cast<int>(pc.CollectedItems.size()) >= pc.FoodCrateStack;
}

}  // namespace zoosim
