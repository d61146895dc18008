#pragma once
// The food crates' own components: the crate shelf with its slots and their refill bars, and the flight
// of a delivered crate to its crate target in an enclosure.
//
// Slot i of the shelf is entry i of its three parallel lists: the crate standing in it (empty while it
// re-grows), the slot's bar object (its first image is the fill the player sees, the CrateBar beside it
// fills that image) and the position a re-grown crate is placed at.
#include "engine/core/component.hpp"
#include "engine/core/sequence.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

class SpawnCreate final : public engine::Component {
  ENGINE_COMPONENT(SpawnCreate)

  // The one shelf, set when it is created.
  static engine::Ref<SpawnCreate> Instance;

  Points crate;
  Points crateBar;
  std::vector<Vec3> createPos;
  Obj ItemPref;
  Obj parent;

  void awake() override;
  void start() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<SpawnCreate>& m);
  static void resetStatics();

  // Starts the re-grow of a slot; its delay is fixed now: the time unit times the crates waiting.
  void spawnCrate(int index);
  // Re-grows a slot after sec seconds (negative counts as 0: the next frame).
  engine::Sequence newCrate(int index, float sec);

  // Whether index names a slot of all three lists.
  bool hasSlot(int index) const;
};

// The refill bar of one slot: fills its own image from 0 in `multiple` seconds while enabled.
class CrateBar final : public engine::Component {
  ENGINE_COMPONENT(CrateBar)

  float count = 0.0f;
  float multiple = 0.0f;

  void start() override;
  void update() override;
  void fields(engine::FieldVisitor& v) override;
};

// Present and disabled on every crate. A delivery enables it with its target and its line's flag; from
// its first frame the crate jumps to the target, leaves the keeper's carried stack and joins its line's
// food list.
class AnimalFeed final : public engine::Component {
  ENGINE_COMPONENT(AnimalFeed)

  Obj animal;
  bool isLion = false;
  bool isMonster = false;
  bool isUnicorn = false;
  bool isDinosour = false;

  // Extra height above the target, for crates beyond the last crate target of a delivery (they stack
  // on the targets from the first one on). Set by the delivery; not scene data.
  float stackLift = 0.0f;

  void start() override;
  void fields(engine::FieldVisitor& v) override;
};

// The jump of a delivered crate to its target.
inline constexpr float kCrateJumpHeight = 5.0f;
inline constexpr int kCrateJumps = 1;
inline constexpr float kCrateJumpSeconds = 1.0f;

}  // namespace zoo
