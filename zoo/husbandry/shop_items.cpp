/*
 * Makes an item at a spawn point, hands back the newest one, and piles items into a bin with a
 * random height and turn. The shop and the bin share no state, so an item reaches the bin only
 * when a caller passes it in.
 */
#include "zoo/husbandry/shop_items.hpp"

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/services/log.hpp"
#include "zoo/core/player_controller.hpp"

namespace zoo {

engine::Object* ShopComponent::GenerateItem() {
  if (!ItemPref) return nullptr;
  const Vec3 at = SpawnPoint->transform().position();
  // The quaternion takes w first, so these values mean no rotation. No call here destroys the item
  // made before; CurrentItem just moves on to the new one.
  CurrentItem = world().instantiate(*ItemPref, at, Quat(1.0f, 0.0f, 0.0f, 0.0f));
  return CurrentItem.get();
}

// CurrentItem is not cleared, so two calls in a row return the same item.
engine::Object* ShopComponent::TakeItem() { return CurrentItem.get(); }

void ShopComponent::fields(engine::FieldVisitor& v) {
  v("ShopTypeEnum", ShopTypeEnum);
  v.required("SpawnPoint", SpawnPoint);
  v("ItemPref", ItemPref);
  v("CurrentItem", CurrentItem);
  v("playerController", playerController);
}

void ShopComponent::methods(engine::MethodTable::Builder<ShopComponent>& m) {
  m.add("GenerateItem", &ShopComponent::GenerateItem).add("TakeItem", &ShopComponent::TakeItem);
}

void ItemComponent::fields(engine::FieldVisitor& v) {
  v("ItemType", ItemType);
  v("TotalHeight", TotalHeight);
}

void ItemComponent::methods(engine::MethodTable::Builder<ItemComponent>& m) {
  m.add("GetHalfHeight", &ItemComponent::GetHalfHeight);
}

void Dustbin::AddBinItem(engine::Object* item) {
  if (!item) {
    world().log().error("Dustbin: AddBinItem got no item");
    return;
  }
  item->setParent(&*SpwanPoint, true);
  // The parent is set first because this position and the rotation below are local, measured from
  // SpwanPoint.
  item->transform().setLocalPosition(Vec3(0.0f, world().random().range(-0.5f, 0.5f), 0.0f));
  const int degrees = world().random().rangeClosed(0, 359);
  item->transform().setLocalRotation(engine::math::euler(0.0f, static_cast<float>(degrees), 0.0f));
  BinItems.push_back(item);
}

void Dustbin::fields(engine::FieldVisitor& v) {
  v.required("SpwanPoint", SpwanPoint);
  v("BinItems", BinItems);
}

void Dustbin::methods(engine::MethodTable::Builder<Dustbin>& m) { m.add("AddBinItem", &Dustbin::AddBinItem); }

}  // namespace zoo
