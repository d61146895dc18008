#pragma once
// The merge board and its tokens. This header holds their fields in declared order; the board's
// gathering, dragging and merging live with the merging subsystem.
#include <string>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace zoo {

// A merge token: present on every animal object, disabled while the animal walks in its enclosure.
class Fusion final : public engine::Component {
  ENGINE_COMPONENT(Fusion)

  TypeOfAnimals Animals = TypeOfAnimals::Cat;
  Obj animal;                 // template of the next tier's animal
  int layerMask = -1;         // surfaces the drag ray may hit
  float distance = 0.0f;      // depth given with the pointer position when the drag ray is built
  Vec3 pos{0.0f};             // its height is the height a dragged token is held at
  bool isTrigger = false;     // at rest and may merge on contact
  engine::Ref<Fusion> fusion; // the other token met on the last contact
  Obj newAnimal;              // the token created by the last merge
  Obj Arrow;                  // tutorial arrow above the token
  std::string tapArrow;       // tutorial arrow sprite
  Obj FirstParticle;
  Obj SecondParticle;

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
  void fields(engine::FieldVisitor& v) override;
  static void resetStatics();
};

}  // namespace zoo
