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
  v.required("AnimalPlace", AnimalPlace);
  v.required("lionPlace", lionPlace);
  v.required("MonsterPlace", MonsterPlace);
  v.required("UnicornPlace", UnicornPlace);
  v.required("DinosourPlace", DinosourPlace);
  v("fusions", fusions);
  v.required("avilablePoints", avilablePoints);
  v("OccupaidPoints", OccupaidPoints);
  v.required("avilablePointsMax", avilablePointsMax);
  v("OccupaidPointsMax", OccupaidPointsMax);
  v("count", count);
  v.required("PlayerCanvas", PlayerCanvas);
}

}  // namespace zoo
