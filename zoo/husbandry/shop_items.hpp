#pragma once
// Small pieces of the food area that no flow of the zoo calls: a shop kind, a shop that makes one item
// at its spawn point, an item with its height, and a bin that piles up what is put into it. Scenes may
// use them; the crate shelf and the carried crates do not.
#include <array>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

class PlayerController;

enum class ShopType { FoodCrate = 0 };

class ShopComponent final : public engine::Component {
  ENGINE_COMPONENT(ShopComponent)

  ShopType ShopTypeEnum = ShopType::FoodCrate;
  Obj SpawnPoint;
  Obj ItemPref;
  Obj CurrentItem;
  engine::Ref<PlayerController> playerController;

  // A new instance of ItemPref at the spawn point's world position, unturned, kept as CurrentItem;
  // null (and nothing made) when ItemPref is not set.
  engine::Object* GenerateItem();
  // The item GenerateItem made last (null before the first).
  engine::Object* TakeItem();

  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<ShopComponent>& m);
};

class ItemComponent final : public engine::Component {
  ENGINE_COMPONENT(ItemComponent)

  ShopType ItemType = ShopType::FoodCrate;
  float TotalHeight = 0.0f;

  float GetHalfHeight() const { return TotalHeight * 0.5f; }

  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<ItemComponent>& m);
};

class Dustbin final : public engine::Component {
  ENGINE_COMPONENT(Dustbin)

  Obj SpwanPoint;
  Points BinItems;

  // Drops the item into the bin: under SpwanPoint at a height from -0.5 to 0.5, turned about the
  // vertical by a whole number of degrees from 0 to 359, and listed in BinItems.
  void AddBinItem(engine::Object* item);

  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<Dustbin>& m);
};

}  // namespace zoo

template <>
struct engine::EnumNames<zoo::ShopType> {
  static constexpr std::array<EnumEntry, 1> entries{{{"FoodCrate", 0}}};
};
