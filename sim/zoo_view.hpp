#pragma once
// What the autopilot looks at: the screen a player sees (which popup or menu is open, which buttons can
// be pressed and where they are) and the zoo he walks in (pads, piles, crates, feeding spots, arrows).
// Nothing here changes the world.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/types.hpp"

namespace engine {
class Button;
class World;
}  // namespace engine

namespace zoo {
class PlayerController;
class UnlockItems;
class CollectMoney;
}  // namespace zoo

namespace zoosim {

using engine::Object;
using engine::Vec2;
using engine::Vec3;

inline Vec2 ground(Vec3 p) { return Vec2(p.x, p.z); }
inline Vec2 groundOf(const Object& o) { return ground(o.transform().position()); }

// ---- the screen -------------------------------------------------------------------------------------

// The buttons under `root` (active or not) whose click calls `method` of some component.
std::vector<engine::Button*> buttonsCalling(const Object& root, std::string_view method);
// The button can be pressed now: active, enabled, interactable, and nothing covers its centre (a gray
// overlay catches the touch instead).
bool pressable(engine::World& world, const engine::Button& b);
// The first pressable button under `root` that calls `method`, or null.
engine::Button* pressableCalling(engine::World& world, const Object& root, std::string_view method);
// The centre of a UI element on the screen, in pixels.
Vec2 screenCentre(const Object& ui);
// The open pad popup (an active child of the popups' parent), or null.
Object* openPopup(const zoo::PlayerController& pc);
// The pressable button of `popup` nearest to the centre of `hand`.
engine::Button* buttonUnderHand(engine::World& world, const Object& popup, const Object& hand);

// ---- the zoo ----------------------------------------------------------------------------------------

// The area of a trigger on the ground (its collider's bounds), or the object's position when it has none.
struct Area {
  Vec2 min{0.0f}, max{0.0f};
  Vec2 centre() const { return (min + max) * 0.5f; }
};
Area areaOf(const Object& o);

// The shown objects with each of the tags, in scene order for each tag (as World::findAllWithTag gives
// them), found in one walk over the scene.
std::vector<std::vector<Object*>> findAllWithTags(const engine::World& world, std::span<const std::string_view> tags);
// The unlock pads that are shown and can still take coins.
std::vector<zoo::UnlockItems*> openUnlockPads(engine::World& world);
// Money objects lying on piles of the pile's kind.
int moneyLyingOn(const zoo::PlayerController& pc, const zoo::CollectMoney& pile);
// Crates standing on the shelf, ready to be picked up, in scene order.
std::vector<Object*> shelfCrates();
// The carried crate stack is full.
bool stackFull(const zoo::PlayerController& pc);

}  // namespace zoosim
