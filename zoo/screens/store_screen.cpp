/*
 * Fills the shop's panels and carries out its purchases, working from the user profile and from
 * fields that mirror it between refreshes. Dresses, animations and characters share one refresh,
 * one tap handler and one purchase path, steered by a constant row of member pointers; powers have
 * their own refresh, because their slots depend on unlock status instead of ownership. A refresh
 * that lands on a buyable slot calls offer, which leaves price, kind and id in three fields, and
 * the buy handler works from those fields alone. A change to the profile shows in the slots only
 * after the next refresh.
 */
#include "zoo/screens/store_screen.hpp"

#include <cstdint>
#include <stdexcept>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "zoo/profile/profile_document.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/screens/figures.hpp"
#include "zoo/screens/sounds.hpp"

namespace zoo {

// The row holds pointers to members, not to objects, so one constant row serves whichever screen
// and profile are current at the call; this->*tab.prices, for instance, picks the price list of
// the screen being refreshed.
struct StoreScreen::ItemTab {
  Obj StoreScreen::*panel;
  const char* container;  // the slots' parent inside the panel
  std::vector<int> StoreScreen::*prices;
  int StoreScreen::*selected;
  std::string StoreScreen::*owned;
  std::string (UserProfile::*ownedList)() const;
  // Called both for a tap on an owned item and for a fresh purchase.
  void (UserProfile::*selectAndOwn)(int);
  int kind;                        // ItemIDToBuy
  int StoreScreen::*lastSelected;  // what the preview figure shows of this tab, if anything
  bool previewsDance;              // a dance plays its own animation on the figure
};

namespace {

using S = StoreScreen;

// The kind numbers 1, 2 and 3 in these rows have to agree with the chain in OnItemBuyButtonPressed
// that maps ItemIDToBuy back to a row.
const S::ItemTab kDresses{&S::DressPanel, "ScrollPanel_Dress/MainContent", &S::DressPriceList, &S::DressID,
                          &S::OwenedDressIDs, &UserProfile::GetOwenedDressIDs, &UserProfile::UpdateDressID, 1,
                          &S::LastSelectedDress, false};
// There is no last-selected field here: a dance changes how the figure moves, not which figure or
// dress is shown, so the id goes straight to the animator.
const S::ItemTab kAnimations{&S::AnimationPanel, "ScrollPanel_Animation/MainContent", &S::AnimationPriceList,
                             &S::AnimationID, &S::OwenedAnimationIDs, &UserProfile::GetOwenedAnimationIDs,
                             &UserProfile::UpdateAnimationID, 2, nullptr, true};
// The cast spells out the (int) signature, so that form of UpdateCharacterID is taken even where
// the name is overloaded.
const S::ItemTab kCharacters{&S::CharacterPanel, "ScrollPanel_Character/MainContent", &S::CharacterPriceList,
                             &S::CharacterID, &S::OwenedCharacterIDs, &UserProfile::GetOwenedCharacterIDs,
                             static_cast<void (UserProfile::*)(int)>(&UserProfile::UpdateCharacterID), 3,
                             &S::LastSelectedChar, false};
constexpr const char* kPowerContainer = "ScrollPanel_Power/MainContent";
constexpr int kPowerKind = 4;

// Throws instead of returning null, so callers can chain on the result, and a slot built without
// an expected child is reported by slot name and path.
engine::Object& part(engine::Object& slot, const char* path) {
  engine::Object* o = slot.find(path);
  if (!o) throw std::runtime_error("store slot '" + slot.name + "' has no " + path);
  return *o;
}

engine::Text& textOf(engine::Object& slot, const char* path) {
  engine::Object& o = part(slot, path);
  auto* t = o.getComponent<engine::Text>();
  if (!t) throw std::runtime_error("store: '" + slot.name + "/" + path + "' has no text");
  return *t;
}

void show(engine::Object& slot, const char* path, bool shown) { part(slot, path).setActive(shown); }

// Needs UserProfile::Instance to be set before the store is enabled, since onEnable already reads
// through it.
UserProfile& profile() { return *UserProfile::Instance; }

}  // namespace

void StoreScreen::fields(engine::FieldVisitor& v) {
  v.required("DressPriceList", DressPriceList);
  v.required("AnimationPriceList", AnimationPriceList);
  v.required("CharacterPriceList", CharacterPriceList);
  v.required("DressPanel", DressPanel);
  v.required("AnimationPanel", AnimationPanel);
  v.required("CharacterPanel", CharacterPanel);
  v.required("PowerPanel", PowerPanel);
  v.required("Button_DressTab", Button_DressTab);
  v.required("Button_AnimationTab", Button_AnimationTab);
  v.required("Button_CharacterTab", Button_CharacterTab);
  v.required("Button_PowerTab", Button_PowerTab);
  v.required("Button_BuyItem", Button_BuyItem);
  v("Image_TabEnable", Image_TabEnable);
  v("Image_TabDisable", Image_TabDisable);
  v.required("CharacterParent", CharacterParent);
  v.required("NotEnoughCoinPopup", NotEnoughCoinPopup);
  v("DressID", DressID);
  v("AnimationID", AnimationID);
  v("CharacterID", CharacterID);
  v("PowerID", PowerID);
  v("OwenedDressIDs", OwenedDressIDs);
  v("OwenedAnimationIDs", OwenedAnimationIDs);
  v("OwenedCharacterIDs", OwenedCharacterIDs);
  v("coinValueToBuyAnyItem", coinValueToBuyAnyItem);
  v("ItemIDToBuy", ItemIDToBuy);
  v("IDToBuy", IDToBuy);
  v("LastSelectedDress", LastSelectedDress);
  v("LastSelectedChar", LastSelectedChar);
  v("NetID", NetID);
  v("OwenedNetIDs", OwenedNetIDs);
}

void StoreScreen::methods(engine::MethodTable::Builder<StoreScreen>& m) {
  m.add("OnTabChangeButtonPressed", &StoreScreen::OnTabChangeButtonPressed)
      .add("OnDressButtonPressed", &StoreScreen::OnDressButtonPressed)
      .add("OnAnimationButtonPressed", &StoreScreen::OnAnimationButtonPressed)
      .add("OnCharacterButtonPressed", &StoreScreen::OnCharacterButtonPressed)
      .add("OnPowerButtonPressed", &StoreScreen::OnPowerButtonPressed)
      .add("OnItemBuyButtonPressed", &StoreScreen::OnItemBuyButtonPressed)
      .add("OnOkButtonPressedInNotEnoughCoin", &StoreScreen::OnOkButtonPressedInNotEnoughCoin)
      .add("OnCoinPlusButtonPressed", &StoreScreen::OnCoinPlusButtonPressed)
      .add("OnCloseButtonPressed", &StoreScreen::OnCloseButtonPressed)
      .add("SetDressPanelUI", &StoreScreen::SetDressPanelUI)
      .add("SetAnimationPanelUI", &StoreScreen::SetAnimationPanelUI)
      .add("SetCharacterPanelUI", &StoreScreen::SetCharacterPanelUI)
      .add("SetPowerPanelUI", &StoreScreen::SetPowerPanelUI)
      .add("SetMainCharacterInfo", &StoreScreen::SetMainCharacterInfo);
}

// The store starts from the profile every time it opens.
void StoreScreen::onEnable() {
  NotEnoughCoinPopup->setActive(false);
  const UserProfile& p = profile();
  // The preview fields start out equal to the profile's choice; they drift from it once the player
  // taps something not yet owned.
  DressID = LastSelectedDress = p.DressID;
  OwenedDressIDs = p.GetOwenedDressIDs();
  AnimationID = p.AnimationID;
  OwenedAnimationIDs = p.GetOwenedAnimationIDs();
  CharacterID = LastSelectedChar = p.CharacterID;
  OwenedCharacterIDs = p.GetOwenedCharacterIDs();
  // Powers have no selected item to restore, so the first slot is the one framed.
  PowerID = 1;
  Button_BuyItem->setActive(false);
  // Has to come after the two LastSelected assignments, which decide the figure and its dress.
  SetMainCharacterInfo(-1);
  // Opens the dress tab by the same route as a tap, button sound included.
  OnTabChangeButtonPressed(1);
}

void StoreScreen::OnTabChangeButtonPressed(int tabID) {
  screens::buttonSound();
  // Ordered by tab id: tab n sits at index n - 1, which the switch below relies on.
  engine::Button* tabs[] = {Button_DressTab.operator->(), Button_AnimationTab.operator->(),
                            Button_CharacterTab.operator->(), Button_PowerTab.operator->()};
  auto look = [&](engine::Button* b, const std::string& sprite) {
    auto* img = b->gameObject().getComponent<engine::Image>();
    if (!img) throw std::runtime_error("store: the tab button '" + b->gameObject().name + "' has no image");
    img->sprite = sprite;
  };
  for (engine::Button* b : tabs) look(b, Image_TabDisable);
  for (const Obj* panel : {&DressPanel, &AnimationPanel, &CharacterPanel, &PowerPanel}) (*panel)->setActive(false);
  // Withdraws an offer made on the previous tab; the refresh below may put up a new one.
  Button_BuyItem->setActive(false);
  switch (tabID) {
    case 1:
      look(tabs[0], Image_TabEnable);
      // The selected item is passed as the one to frame. Its slot counts as in use and so is not
      // buyable, which is why opening this tab frames a slot without showing the buy button.
      SetDressPanelUI(DressID);
      DressPanel->setActive(true);
      break;
    case 2:
      look(tabs[1], Image_TabEnable);
      SetAnimationPanelUI(AnimationID);
      // Starts the selected dance on the preview figure. The other tabs do not touch the figure,
      // so it keeps the look and the dance it had.
      SetMainCharacterInfo(AnimationID);
      AnimationPanel->setActive(true);
      break;
    case 3:
      look(tabs[2], Image_TabEnable);
      SetCharacterPanelUI(CharacterID);
      CharacterPanel->setActive(true);
      break;
    case 4:
      look(tabs[3], Image_TabEnable);
      // Unlike the item tabs, this can show the buy button at once: if the remembered power is
      // unlocked, it is offered as soon as the tab opens.
      SetPowerPanelUI(PowerID);
      PowerPanel->setActive(true);
      break;
    default: break;  // every panel stays hidden
  }
}

engine::Object& StoreScreen::slotContainer(const Obj& panel, const char* path) const {
  engine::Object* c = panel->find(path);
  if (!c) throw std::runtime_error("store: '" + panel->name + "' has no " + path);
  return *c;
}

// Shows the buy button and records what it will buy. Hiding the button is what withdraws an offer;
// the three fields keep their old values until the next call.
void StoreScreen::offer(int price, int kind, int id) {
  Button_BuyItem->setActive(true);
  coinValueToBuyAnyItem = price;
  ItemIDToBuy = kind;
  IDToBuy = id;
  engine::Object* caption = Button_BuyItem->find("Text");
  auto* t = caption ? caption->getComponent<engine::Text>() : nullptr;
  if (!t) throw std::runtime_error("store: the buy button has no child Text");
  t->text = std::to_string(price);
}

// Redraws each slot of one tab; id is the slot to frame and, if it is for sale, to offer. With
// prices 100, 200, 300, item 1 selected, items 1 and 2 owned and id 3, slot 1 reads "Item in Use",
// slot 2 reads "Use", and slot 3 shows 300 and is offered at 300. An id that matches no slot
// leaves no border and no offer.
void StoreScreen::setItemPanelUI(const ItemTab& tab, int id) {
  std::string& owned = this->*tab.owned;
  // Ownership is read afresh from the profile, so a purchase recorded just before the call already
  // counts. The tap handler later checks against this copy.
  owned = (profile().*tab.ownedList)();
  Button_BuyItem->setActive(false);
  engine::Object& slots = slotContainer(this->*tab.panel, tab.container);
  const std::vector<int>& prices = this->*tab.prices;
  const int count = static_cast<int>(slots.childCount());
  for (int i = 1; i <= count; ++i) {
    engine::Object& slot = *slots.child(static_cast<std::size_t>(i - 1));
    show(slot, "CoinPanel", false);
    show(slot, "Text_Usable", false);
    show(slot, "Image_Border", false);
    bool buyable = false;
    // Tested before ownership, because the selected item is normally in the owned list too and
    // would otherwise read "Use".
    if (i == this->*tab.selected) {
      show(slot, "Text_Usable", true);
      textOf(slot, "Text_Usable").text = kItemInUse;
    } else if (profiledoc::listHas(owned, i)) {
      show(slot, "Text_Usable", true);
      textOf(slot, "Text_Usable").text = kUse;
    } else if (static_cast<std::size_t>(i) <= prices.size()) {
      show(slot, "CoinPanel", true);
      textOf(slot, "CoinPanel/Text_CoinCount").text = std::to_string(prices[static_cast<std::size_t>(i - 1)]);
      buyable = true;
    } else {
      // More slots than prices: that item cannot be sold.
      world().log().warning("store: no price for item " + std::to_string(i) + " of " + tab.container);
    }
    // The border follows the id in each case, while the offer needs a price; buyable also
    // guarantees that the index into prices is in range.
    if (i == id) {
      if (buyable) offer(prices[static_cast<std::size_t>(i - 1)], tab.kind, id);
      show(slot, "Image_Border", true);
    }
  }
}

void StoreScreen::SetDressPanelUI(int id) { setItemPanelUI(kDresses, id); }
void StoreScreen::SetAnimationPanelUI(int id) { setItemPanelUI(kAnimations, id); }
void StoreScreen::SetCharacterPanelUI(int id) { setItemPanelUI(kCharacters, id); }

// Redraws the power slots. Price and lock state come from the profile, not from a scene list, and
// there is no owned state: an unlocked power shows its price however many the player has. A locked
// one shows the lock and its text, and its button stays uninteractable.
void StoreScreen::SetPowerPanelUI(int id) {
  Button_BuyItem->setActive(false);
  UserProfile& p = profile();
  engine::Object& slots = slotContainer(PowerPanel, kPowerContainer);
  const int count = static_cast<int>(slots.childCount());
  for (int i = 1; i <= count; ++i) {
    engine::Object& slot = *slots.child(static_cast<std::size_t>(i - 1));
    for (const char* partName : {"CoinPanel", "Text_Usable", "Image_Border", "Image_Locked"}) show(slot, partName, false);
    auto* tap = slot.getComponent<engine::Button>();
    if (!tap) throw std::runtime_error("store: the power slot '" + slot.name + "' has no button");
    tap->interactable = false;
    textOf(slot, "Text_PowerDesc").text = GetPowerName(i);
    bool buyable = false;
    if (p.GetPowerUnlockStatus(i)) {
      tap->interactable = true;
      show(slot, "CoinPanel", true);
      textOf(slot, "CoinPanel/Text_CoinCount").text = std::to_string(p.GetPowerCoinValue(i));
      buyable = true;
    } else {
      show(slot, "Image_Locked", true);
      show(slot, "Text_Usable", true);
      textOf(slot, "Text_Usable").text = GetPowerLockedText(i);
    }
    // A locked power can be framed, for instance when it is the first slot on opening, but it is
    // not offered.
    if (i == id) {
      if (buyable) offer(p.GetPowerCoinValue(id), kPowerKind, id);
      show(slot, "Image_Border", true);
    }
  }
}

// Shows the chosen character wearing the chosen dress, dancing animID (-1: standing still).
void StoreScreen::SetMainCharacterInfo(int animID) {
  const UserProfile& p = profile();
  engine::Object& parent = *CharacterParent;
  // Visits each figure so that the one shown before is hidden. If LastSelectedChar matches no
  // child, the whole preview stays empty.
  for (std::size_t k = 0; k < parent.childCount(); ++k) {
    engine::Object& figure = *parent.child(k);
    figure.setActive(false);
    // Child positions start at 0 and ids at 1, so character 3 is child 2. Widening to a signed
    // 64-bit value keeps the comparison from mixing signed and unsigned operands.
    if (static_cast<std::int64_t>(k) + 1 != LastSelectedChar) continue;
    figure.setActive(true);
    bool known = false;
    // The dress is looked up only for a character with an entry in the texture list. Without an
    // entry, or without a texture for this dress, the figure keeps the look it has.
    for (const CharacterTextures& c : p.CharacterTexturesList) known = known || c.CharacterID == LastSelectedChar;
    if (known)
      if (const std::string* t = figures::dressTexture(p, LastSelectedChar, LastSelectedDress, true))
        figures::putDress(figure, *t);
    auto* animator = figure.getComponent<engine::Animator>();
    if (!animator) throw std::runtime_error("store: the preview figure '" + figure.name + "' has no animator");
    // -1 becomes index 0, the standing pose; any other id is passed on unchanged, so dance 4 sets
    // 4.
    animator->setInteger("AnimatorIndex", animID == -1 ? 0 : animID);
  }
}

// An owned item becomes the selection and is saved before the refresh, so its slot is redrawn as
// in use and nothing is offered. For an item not owned, the selection and the profile stay as they
// are: the refresh offers it, and only the preview fields move to it.
void StoreScreen::onItemButtonPressed(const ItemTab& tab, int id) {
  screens::buttonSound();
  if (profiledoc::listHas(this->*tab.owned, id)) {
    this->*tab.selected = id;
    (profile().*tab.selectAndOwn)(id);
  }
  setItemPanelUI(tab, id);
  if (tab.lastSelected) this->*tab.lastSelected = id;
  // A tap on a dress or a character passes -1, which ends any dance being previewed.
  SetMainCharacterInfo(tab.previewsDance ? id : -1);
}

void StoreScreen::OnDressButtonPressed(int id) { onItemButtonPressed(kDresses, id); }
void StoreScreen::OnAnimationButtonPressed(int id) { onItemButtonPressed(kAnimations, id); }
void StoreScreen::OnCharacterButtonPressed(int id) { onItemButtonPressed(kCharacters, id); }

void StoreScreen::OnPowerButtonPressed(int id) {
  screens::buttonSound();
  // Remembered so that coming back to the power tab frames the same slot.
  PowerID = id;
  SetPowerPanelUI(id);
  SetMainCharacterInfo(-1);
}

void StoreScreen::OnItemBuyButtonPressed() {
  screens::buttonSound();
  // A balance equal to the price is enough: 500 coins buy an item for 500. On a shortfall nothing
  // has been changed yet and the offer stays up behind the popup.
  if (UserProfile::CoinBalance() < coinValueToBuyAnyItem) {
    NotEnoughCoinPopup->setActive(true);
    return;
  }
  UserProfile::DeductCoins(coinValueToBuyAnyItem);
  UserProfile& p = profile();
  // Turns the kind left by offer back into its row; powers have none and take the branch further
  // down.
  const ItemTab* tab = ItemIDToBuy == 1 ? &kDresses : ItemIDToBuy == 2 ? &kAnimations : ItemIDToBuy == 3 ? &kCharacters : nullptr;
  if (tab) {
    // Bought is owned and selected at once.
    this->*tab->selected = IDToBuy;
    if (tab->lastSelected) this->*tab->lastSelected = IDToBuy;
    (p.*tab->selectAndOwn)(IDToBuy);
    // Has to follow the profile update, since it rereads the owned list from there. The item is
    // now the selected one, so this also takes the buy button away.
    setItemPanelUI(*tab, IDToBuy);
    SetMainCharacterInfo(tab->previewsDance ? IDToBuy : -1);
  } else if (ItemIDToBuy == kPowerKind) {
    // The sum is formed in 64 bits, so a count already at the largest int does not overflow before
    // it is clamped.
    p.SetPowerCount(IDToBuy, profiledoc::clampToInt(std::int64_t{p.GetPowerCount(IDToBuy)} + 1));
    SetPowerPanelUI(IDToBuy);
  }
}

void StoreScreen::OnOkButtonPressedInNotEnoughCoin() {
  screens::buttonSound();
  NotEnoughCoinPopup->setActive(false);
}

void StoreScreen::OnCoinPlusButtonPressed() { UserProfile::AddCoins(1000); }

void StoreScreen::OnCloseButtonPressed() {
  screens::buttonSound();
  gameObject().setActive(false);
}

// Returns the power's description text, or an empty string when the profile has no details for the
// id.
std::string StoreScreen::GetPowerName(int id) const {
  const PowerData* p = profile().GetPowerDetails(id);
  return p ? p->_powerDesc : std::string();
}

// The text is the same for each id.
std::string StoreScreen::GetPowerLockedText(int /*id*/) const { return kLocked; }

}  // namespace zoo
