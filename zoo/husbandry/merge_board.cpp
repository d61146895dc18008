#include "zoo/husbandry/merge_board.hpp"

namespace zoo {

engine::Ref<AnimalFusion> AnimalFusion::Instance;

void AnimalFusion::resetStatics() { Instance = nullptr; }

void AnimalFusion::awake() { Instance = this; }

void Fusion::fields(engine::FieldVisitor& v) {
  v("Animals", Animals);
  v("animal", animal);
  v("layerMask", layerMask);
  v("distance", distance);
  v("pos", pos);
  v("isTrigger", isTrigger);
  v("fusion", fusion);
  v("newAnimal", newAnimal);
  v("Arrow", Arrow);
  v("tapArrow", tapArrow);
  v("FirstParticle", FirstParticle);
  v("SecondParticle", SecondParticle);
}

void AnimalFusion::fields(engine::FieldVisitor& v) {
  v("AnimalPlace", AnimalPlace);
  v("lionPlace", lionPlace);
  v("MonsterPlace", MonsterPlace);
  v("UnicornPlace", UnicornPlace);
  v("DinosourPlace", DinosourPlace);
  v("fusions", fusions);
  v("avilablePoints", avilablePoints);
  v("OccupaidPoints", OccupaidPoints);
  v("avilablePointsMax", avilablePointsMax);
  v("OccupaidPointsMax", OccupaidPointsMax);
  v("count", count);
  v("PlayerCanvas", PlayerCanvas);
}

}  // namespace zoo
