// The store on the zoo scene: its first view, previews and purchases of dresses, dances and characters,
// the not-enough-coins popup, powers (bought, locked), the coin-plus button and its milestones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/present/animator.hpp"
#include "engine/services/analytics.hpp"
#include "engine/services/prefs.hpp"
#include "screens_support.hpp"
#include "zoo/profile/profile_document.hpp"

namespace screenstest {
namespace {

using zoo::UserProfile;

// Opens the store on the zoo scene, taps slots, tabs and the buy button, and compares what the
// slots and the preview figure show with what the profile and the coin balance hold. Tests set
// coins, owned ids and unlock keys before open(), so the screen builds its first view from them.
// The helpers turn scene state into short strings, which lets one comparison cover text, price and
// highlight together. A tap on something not owned changes the preview alone; buying it, or
// tapping something owned, changes the profile.
class Store : public ScreensFixture {
 protected:
  // Opens the store (as the start and settings screens do); prefs first, since the power slots read
  // their unlock keys when the tab is shown.
  void open() {
    obj(menu("StoreScreen")).setActive(true);
    // Opening the store plays a click for its first tab, so the records are cleared afterwards and
    // the tests count their own clicks.
    clearSounds();
  }
  zoo::StoreScreen& store() { return *obj(menu("StoreScreen")).getComponent<zoo::StoreScreen>(); }
  // Slots are numbered from 1. Slot 4 of the dresses, for example, is
  // HUD/Menus/StoreScreen/DressPanel/ScrollPanel_Dress/MainContent/Slot4.
  std::string slot(const std::string& panel, const std::string& scroll, int i) {
    return menu("StoreScreen/" + panel + "/" + scroll + "/MainContent/Slot" + std::to_string(i));
  }
  std::string dress(int i) { return slot("DressPanel", "ScrollPanel_Dress", i); }
  std::string power(int i) { return slot("PowerPanel", "ScrollPanel_Power", i); }
  // What a slot shows: "in use", "use", a price, "locked"; and whether it is highlighted.
  std::string look(const std::string& s) {
    // Each part is added only when it is active in the hierarchy, so a slot on a hidden tab gives
    // an empty string. A highlighted dress with a price reads "$750 [x]".
    std::string out;
    if (shown(s + "/Text_Usable")) out = text(s + "/Text_Usable").text;
    // The "+" appears only if a usable text and a price show together, so a slot wrongly showing
    // both cannot match either expected string.
    if (shown(s + "/CoinPanel")) out += (out.empty() ? "" : "+") + ("$" + text(s + "/CoinPanel/Text_CoinCount").text);
    if (shown(s + "/Image_Border")) out += " [x]";
    return out;
  }
  bool buyOffered() { return shown(menu("StoreScreen/Button_BuyItem")); }
  std::string buyPrice() { return text(menu("StoreScreen/Button_BuyItem/Text")).text; }
  void own(const char* element, const char* attribute, const std::string& ids) {
    // Writes the comma-separated ids straight into the profile's document, with no purchase and no
    // coins spent. Call it before open(), so that the first view already takes them into account.
    profile().xdoc_userData->document_element().child(element).attribute(attribute).set_value(ids.c_str());
  }
  // The preview figure shown, with its dress and dance.
  std::string preview() {
    engine::Object& parent = obj(menu("StoreScreen/PreviewPanel/CharacterParent"));
    std::string out;
    // Walks every child rather than stopping at the first active one: two figures shown at once
    // would join into one longer string and fail the comparison.
    for (std::size_t k = 0; k < parent.childCount(); ++k) {
      engine::Object& f = *parent.child(k);
      if (!f.activeSelf()) continue;
      out += f.name + " in " + dressOf(f.path()) + " dancing " +
             std::to_string(f.getComponent<engine::Animator>()->getInteger("AnimatorIndex"));
    }
    return out;
  }
};

TEST_F(Store, TheFirstViewShowsTheDressesWithTheSelectedInUseTheOwnedUsableAndTheRestPriced) {
  // Gives one dress for each state: 1 is owned and selected, 4 is owned but not selected, and the
  // others still carry a price.
  own("PlayerDressID", "OwenedDresses", "1,4");
  open();
  EXPECT_TRUE(shown(menu("StoreScreen/DressPanel")));
  for (const char* other : {"AnimationPanel", "CharacterPanel", "PowerPanel"}) EXPECT_FALSE(shown(menu("StoreScreen/") + other));
  EXPECT_EQ(look(dress(1)), "Item in Use [x]");
  EXPECT_EQ(look(dress(2)), "$300");
  EXPECT_EQ(look(dress(3)), "$500");
  EXPECT_EQ(look(dress(4)), "Use");
  EXPECT_EQ(look(dress(12)), "$3000");
  // The highlighted dress is already in use, so there is nothing to buy yet.
  EXPECT_FALSE(buyOffered());
  EXPECT_EQ(obj(menu("StoreScreen/Button_DressTab")).getComponent<engine::Image>()->sprite, "tab_on");
  EXPECT_EQ(obj(menu("StoreScreen/Button_PowerTab")).getComponent<engine::Image>()->sprite, "tab_off");
  EXPECT_EQ(preview(), "Character1 in " + dressTexture(1, 1) + " dancing 0");
}

TEST_F(Store, WithDressesOneAndTwelveOwnedDressTwoIsForSale) {
  own("PlayerDressID", "OwenedDresses", "1,12");
  open();
  EXPECT_EQ(look(dress(2)), "$300") << "12 holds the digit 2, but 2 is not owned";
  EXPECT_EQ(look(dress(12)), "Use");
}

TEST_F(Store, AnUnaffordableDressIsPreviewedAndItsPurchaseShowsThePopupAndChangesNothing) {
  // 200 coins are less than the price of 750, so the purchase below must be refused.
  UserProfile::SetDirectCoins(200);
  open();
  click(dress(5));
  EXPECT_EQ(look(dress(5)), "$750 [x]");
  EXPECT_TRUE(buyOffered());
  EXPECT_EQ(buyPrice(), "750");
  EXPECT_EQ(preview(), "Character1 in " + dressTexture(1, 5) + " dancing 0");
  EXPECT_EQ(dressOf("Keeper/KeeperModel"), "") << "a preview does not dress the keeper";
  click(menu("StoreScreen/Button_BuyItem"));
  EXPECT_TRUE(shown(menu("StoreScreen/NotEnoughCoinPopup")));
  click(menu("StoreScreen/NotEnoughCoinPopup/OkButton"));
  EXPECT_FALSE(shown(menu("StoreScreen/NotEnoughCoinPopup")));
  EXPECT_EQ(UserProfile::CoinBalance(), 200);
  EXPECT_EQ(profile().GetOwenedDressIDs(), "1");
  EXPECT_EQ(profile().DressID, 1);
  // The dress slot, the buy button and the popup's OK button each click once.
  EXPECT_EQ(buttonSounds(), 3);
}

TEST_F(Store, BuyingDressThreeAtFiveHundredWithEightHundredSelectsItAndDressesTheKeeper) {
  // 800 - 500 leaves 300, enough to show that the price is taken exactly once.
  UserProfile::SetDirectCoins(800);
  open();
  click(dress(3));
  // Stops here if another item is on offer, since the balance and ownership checks below depend on
  // this price.
  ASSERT_EQ(buyPrice(), "500");
  click(menu("StoreScreen/Button_BuyItem"));
  EXPECT_EQ(UserProfile::CoinBalance(), 300);
  EXPECT_EQ(look(dress(3)), "Item in Use [x]");
  EXPECT_EQ(look(dress(1)), "Use");
  EXPECT_FALSE(buyOffered());
  EXPECT_EQ(profile().GetOwenedDressIDs(), "1,3");
  EXPECT_EQ(profile().DressID, 3);
  // Buying selects the dress at once, and it is the selection, not the preview, that reaches the
  // keeper in the zoo.
  EXPECT_EQ(dressOf("Keeper/KeeperModel"), dressTexture(1, 3));
  // The coin counter counts down to the new balance.
  seconds(1.2);
  // The balance itself dropped at the moment of purchase; the text needs about a second of frames
  // to catch up, hence the wait before this check.
  EXPECT_EQ(text(menu("StoreScreen/Coins/Text_Coins")).text, "300");
  // Back to dress 1: owned, so a tap selects it at once.
  click(dress(1));
  EXPECT_EQ(profile().DressID, 1);
  EXPECT_EQ(dressOf("Keeper/KeeperModel"), dressTexture(1, 1));
  EXPECT_EQ(look(dress(3)), "Use");
}

TEST_F(Store, DancesAndCharactersArePreviewedOnTheFigureAndOwnedOnesSelected) {
  // Covers both purchases below: 5000 - 400 for dance 4 leaves 4600, and 4600 - 1000 for character
  // 2 leaves 3600.
  UserProfile::SetDirectCoins(5000);
  own("PlayerCharacterID", "OwenedCharacters", "1,3");
  open();
  click(menu("StoreScreen/Button_AnimationTab"));
  EXPECT_EQ(preview(), "Character1 in " + dressTexture(1, 1) + " dancing 1") << "the selected dance";
  click(slot("AnimationPanel", "ScrollPanel_Animation", 4));
  EXPECT_EQ(preview(), "Character1 in " + dressTexture(1, 1) + " dancing 4");
  click(menu("StoreScreen/Button_BuyItem"));
  EXPECT_EQ(profile().AnimationID, 4);
  EXPECT_EQ(profile().GetOwenedAnimationIDs(), "1,4");
  EXPECT_EQ(UserProfile::CoinBalance(), 4600);

  click(menu("StoreScreen/Button_CharacterTab"));
  EXPECT_EQ(preview(), "Character1 in " + dressTexture(1, 1) + " dancing 4") << "the tab leaves the figure as it is";
  click(slot("CharacterPanel", "ScrollPanel_Character", 3));  // owned: selected
  EXPECT_EQ(profile().CharacterID, 3);
  // A newly shown figure starts at dance 0, although dance 4 is selected, and wears dress 1 from
  // its own texture list.
  EXPECT_EQ(preview(), "Character3 in " + dressTexture(3, 1) + " dancing 0");
  click(slot("CharacterPanel", "ScrollPanel_Character", 2));  // not owned: previewed only
  // The profile stays on 3 while the figure shows 2, so leaving now would keep character 3.
  EXPECT_EQ(profile().CharacterID, 3);
  EXPECT_EQ(preview(), "Character2 in " + dressTexture(2, 1) + " dancing 0");
  EXPECT_EQ(buyPrice(), "1000");
  click(menu("StoreScreen/Button_BuyItem"));
  EXPECT_EQ(profile().CharacterID, 2);
  // New ids are added at the end, so the list keeps the order of purchase and is not sorted.
  EXPECT_EQ(profile().GetOwenedCharacterIDs(), "1,3,2");
  EXPECT_EQ(UserProfile::CoinBalance(), 3600);
}

TEST_F(Store, APowerBoughtCountsUpAndStaysOnOfferAndALockedOneCannotBeChosen) {
  // Has to be stored before the power tab is shown, because the slots read their keys then. Powers
  // 2 to 4 get no key and stay locked.
  services->prefs.setInt("Power_1_Unlocked", 1);
  // Pays for two powers at 500 each, leaving 700 and then 200.
  UserProfile::SetDirectCoins(1200);
  open();
  click(menu("StoreScreen/Button_PowerTab"));
  EXPECT_EQ(text(power(1) + "/Text_PowerDesc").text, "Magnet");
  // The tab opens with power 1 already highlighted, which is why the buy button is on offer
  // without a tap on the slot.
  EXPECT_EQ(look(power(1)), "$500 [x]");
  EXPECT_TRUE(buyOffered());
  EXPECT_EQ(text(power(1) + "/Text_Count").text, "0");
  for (int i = 2; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(look(power(i)), "Locked");
    EXPECT_TRUE(shown(power(i) + "/Image_Locked"));
    // click() would fail on such a slot, so the test calls the screen's method directly to choose
    // a locked power.
    EXPECT_FALSE(obj(power(i)).getComponent<engine::Button>()->interactable);
  }
  click(menu("StoreScreen/Button_BuyItem"));
  EXPECT_EQ(profile().GetPowerCount(1), 1);
  EXPECT_EQ(text(power(1) + "/Text_Count").text, "1");
  EXPECT_TRUE(buyOffered()) << "a power stays on offer";
  EXPECT_EQ(UserProfile::CoinBalance(), 700);
  click(menu("StoreScreen/Button_BuyItem"));
  EXPECT_EQ(profile().GetPowerCount(1), 2);
  EXPECT_EQ(UserProfile::CoinBalance(), 200);
  // The locked one shows no buy button even when chosen from a script.
  store().OnPowerButtonPressed(3);
  // The highlight moves to the locked slot even though it cannot be bought.
  EXPECT_EQ(look(power(3)), "Locked [x]");
  EXPECT_FALSE(buyOffered());
}

TEST_F(Store, TheCoinPlusButtonAddsAThousandCountingTowardsTheMilestonesWithoutASound) {
  open();
  // The starting balance is read rather than assumed, and the checks below are relative to it.
  const int before = UserProfile::CoinBalance();
  click(menu("StoreScreen/CoinPlusButton"));
  EXPECT_EQ(UserProfile::CoinBalance(), before + 1000);
  EXPECT_EQ(services->prefs.getInt("Collection_LifeTime_Money", 0), 1000);
  std::vector<std::string> money;
  for (const auto& e : services->analytics->events())
    if (!e.strings.empty() && e.strings[0].rfind("Money_", 0) == 0) money.push_back(e.strings[0]);
  // Keeps the events whose first string begins with "Money_". Exactly one must remain, so reaching
  // 1000 reports that milestone once and no other.
  EXPECT_EQ(money, std::vector<std::string>{"Money_1000"});
  EXPECT_EQ(buttonSounds(), 0);
  // A single frame is enough here, whereas the text after a purchase counts down over many.
  frames(1);
  EXPECT_EQ(text(menu("StoreScreen/Coins/Text_Coins")).text, std::to_string(before + 1000)) << "at once";
}

TEST_F(Store, ReopeningStartsFromTheProfileAndForgetsThePreview) {
  open();
  // Leaves two traces to forget, a previewed dress that was not bought and a tab other than the
  // first.
  click(dress(7));
  click(menu("StoreScreen/Button_PowerTab"));
  click(menu("StoreScreen/CloseButton"));
  EXPECT_FALSE(shown(menu("StoreScreen")));
  open();
  EXPECT_TRUE(shown(menu("StoreScreen/DressPanel")));
  EXPECT_EQ(store().LastSelectedDress, 1);
  EXPECT_EQ(store().PowerID, 1);
  EXPECT_EQ(preview(), "Character1 in " + dressTexture(1, 1) + " dancing 0");
}

}  // namespace
}  // namespace screenstest
