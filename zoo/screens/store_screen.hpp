#pragma once
// The store: four tabs (dresses, dance animations, characters, powers), each a scrolling list of slots
// where slot i is the item with id i. A slot shows "Item in Use" for the selected item, "Use" for an
// owned one and its price otherwise; tapping an owned item selects it, tapping another previews it on
// the preview figure and offers it for its price. Buying takes the coins from the wallet and records the
// item in the profile document; powers are consumables that stay on offer.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace engine {
class Button;
}

namespace zoo {

class StoreScreen final : public engine::Component {
  ENGINE_COMPONENT(StoreScreen)

  static constexpr const char* kItemInUse = "Item in Use";
  static constexpr const char* kUse = "Use";
  static constexpr const char* kLocked = "Locked";

  // ---- set in the scene ------------------------------------------------------------------------
  std::vector<int> DressPriceList;      // price of dress id i at position i - 1
  std::vector<int> AnimationPriceList;
  std::vector<int> CharacterPriceList;
  Obj DressPanel;
  Obj AnimationPanel;
  Obj CharacterPanel;
  Obj PowerPanel;
  engine::Ref<engine::Button> Button_DressTab;
  engine::Ref<engine::Button> Button_AnimationTab;
  engine::Ref<engine::Button> Button_CharacterTab;
  engine::Ref<engine::Button> Button_PowerTab;
  Obj Button_BuyItem;  // its child "Text" shows the price
  std::string Image_TabEnable;   // sprites
  std::string Image_TabDisable;
  Obj CharacterParent;  // child i - 1 is the preview figure of character id i
  Obj NotEnoughCoinPopup;

  // ---- working state ---------------------------------------------------------------------------
  int DressID = 0;
  int AnimationID = 0;
  int CharacterID = 0;
  int PowerID = 0;
  std::string OwenedDressIDs;
  std::string OwenedAnimationIDs;
  std::string OwenedCharacterIDs;
  int coinValueToBuyAnyItem = 0;
  int ItemIDToBuy = 0;  // 1 dress, 2 animation, 3 character, 4 power
  int IDToBuy = 0;
  int LastSelectedDress = 0;
  int LastSelectedChar = 0;
  int NetID = 0;
  std::string OwenedNetIDs;

  void onEnable() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<StoreScreen>& m);

  void OnTabChangeButtonPressed(int tabID);
  void OnDressButtonPressed(int id);
  void OnAnimationButtonPressed(int id);
  void OnCharacterButtonPressed(int id);
  void OnPowerButtonPressed(int id);
  void OnItemBuyButtonPressed();
  void OnOkButtonPressedInNotEnoughCoin();
  void OnCoinPlusButtonPressed();
  void OnCloseButtonPressed();

  void SetDressPanelUI(int id);
  void SetAnimationPanelUI(int id);
  void SetCharacterPanelUI(int id);
  void SetPowerPanelUI(int id);
  void SetMainCharacterInfo(int animID);
  std::string GetPowerName(int id) const;
  std::string GetPowerLockedText(int id) const;

  // One row per item tab (dresses, animations, characters): what its refresh, its slot taps and its
  // purchase differ in.
  struct ItemTab;

 private:
  void setItemPanelUI(const ItemTab& tab, int id);
  void onItemButtonPressed(const ItemTab& tab, int id);
  void offer(int price, int kind, int id);
  engine::Object& slotContainer(const Obj& panel, const char* path) const;
};

}  // namespace zoo
