#include "zoo/visitors/unlock_items.hpp"

#include "engine/present/ui.hpp"

namespace zoo {

void UnlockItems::fields(engine::FieldVisitor& v) {
  v("Items", Items);
  v("OldObj", OldObj);
  v.required("ActiveObj", ActiveObj);
  v("Collide", Collide);
  v("ItemValue", ItemValue);
  v("ObjectNumber", ObjectNumber);
  v("peopleNumber", peopleNumber);
  v("people", people);
  v.required("moneytext", moneytext);
  v("moneyValue", moneyValue);
  v("MainValue", MainValue);
  v("Count", Count);
  v("isTutorialDone", isTutorialDone);
  v("timer", timer);
  v("temp", temp);
  v.required("DollerVfx", DollerVfx);
}

}  // namespace zoo
