#pragma once
// The merge board and its tokens. Every animal carries a merge token, disabled while it walks in its
// enclosure. Opening the board (merging.cpp) shows FusionArea; on its first frame the board gathers
// every animal of the line onto its places; a token dragged onto a resting one of the same kind makes
// one of the next tier; closing the board puts every token it ever gathered back into its enclosure.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace engine {
class SpriteRenderer;
}

namespace zoo {

class PlayerController;

// A merge token: present on every animal object, disabled while the animal walks in its enclosure.
class Fusion final : public engine::Component {
  ENGINE_COMPONENT(Fusion)

  TypeOfAnimals Animals = TypeOfAnimals::Cat;
  Obj animal;                  // template of the next tier's animal
  int layerMask = -1;          // surfaces the drag ray may hit
  float distance = 0.0f;       // depth given with the pointer position when the drag ray is built
  Vec3 pos{0.0f};              // its height is the height a dragged token is held at
  bool isTrigger = false;      // at rest and may merge on contact
  engine::Ref<Fusion> fusion;  // the other token met on the last contact
  Obj newAnimal;               // the token created by the last merge
  Obj Arrow;                   // tutorial arrow above the token
  std::string tapArrow;        // tutorial arrow sprite
  Obj FirstParticle;
  Obj SecondParticle;

  // Where a dragged token may go on the board.
  static constexpr float kMinX = -372.0f, kMaxX = -354.0f, kMinZ = -18.0f, kMaxZ = 18.0f;
  static constexpr float kDragRayLength = 200.0f;

  void start() override;
  void update() override;
  void onMouseDown() override;
  void onMouseDrag() override;
  void onMouseUp() override;
  void onTriggerEnter(engine::Collider& other) override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<Fusion>& m);

  // Hides the top-tier banner.
  void deActivePopUp();
  // After sec seconds the ticket icon's animator stops.
  engine::Sequence ticketObject(float sec);

 private:
  void merge(PlayerController& pc, Fusion& other);
  void followTutorialArrow(PlayerController& pc);

  bool usedUp_ = false;  // consumed by a merge; gone at the end of the frame
};

// A pointer follower an animal object may carry: while it is dragged it stays under the pointer (the
// screen point at depth `distance` from the camera that is on) at the height of `pos`. No flow of the zoo
// uses it, and contacts (it looks for the tag "Cat") have no effect.
class Cat final : public engine::Component {
  ENGINE_COMPONENT(Cat)

  float distance = 0.0f;
  Vec3 pos{0.0f};

  void onMouseDrag() override;
  void fields(engine::FieldVisitor& v) override;
};

// The merge board on the scene object FusionArea.
class AnimalFusion final : public engine::Component {
  ENGINE_COMPONENT(AnimalFusion)

  static engine::Ref<AnimalFusion> Instance;

  Obj AnimalPlace;
  Obj lionPlace;
  Obj MonsterPlace;
  Obj UnicornPlace;
  Obj DinosourPlace;
  std::vector<engine::Ref<Fusion>> fusions;
  Points avilablePoints;
  Points OccupaidPoints;
  Points avilablePointsMax;
  Points OccupaidPointsMax;
  int count = 0;  // 0 until the board has gathered its tokens after opening, 1 afterwards
  Obj PlayerCanvas;

  void awake() override;
  void onEnable() override;
  void update() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<AnimalFusion>& m);
  static void resetStatics();

  // The close button: the board closes and every token in `fusions` goes back to its enclosure.
  void callFunction();
  // Has no effect.
  void CloseButtonMerge() {}

  // A free place of the tier's list (tiers 1 and 2 share the regular places, tier 3 has the top
  // places), moved to the matching taken list; null when none is free.
  Obj takePlace(int tier);
  // The tutorial's arrow: the sprite renderer under the first token of `fusions`, or null.
  engine::SpriteRenderer* firstTokenArrow() const;

 private:
  void gather(PlayerController& pc);
  Obj returnParent(const SpeciesLine& line) const;
};

}  // namespace zoo
