// The species-line table checked against itself: every per-line action is written once over a row, so a
// row that names the wrong field, repeats another line's key or names an operation nobody registered
// breaks one line silently. These tests derive what must hold from the table alone.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/crate_shelf.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace {

using zoo::SpeciesLine;
using zoo::speciesLines;

// Walks each row by its position and goes both ways between a kind and its line and tier.
// animalOf(index, t) must give the kind the row holds, and lineOf and tierOf must lead from that
// kind back to the same pair.
TEST(LineTable, KindsAgreeWithTheirLineAndTier) {
  for (std::size_t i = 0; i < speciesLines().size(); ++i) {
    const SpeciesLine& line = speciesLines()[i];
    SCOPED_TRACE(std::string(line.name));
    // A row's index must equal its position in the table, so inserting or moving a row without
    // renumbering the ones after it fails here.
    EXPECT_EQ(line.index, static_cast<int>(i));
    // Tiers are numbered from 1 but stored from 0, so tier 3 is tiers[2].
    for (int t = 1; t <= 3; ++t) {
      zoo::TypeOfAnimals kind = line.tiers[static_cast<std::size_t>(t - 1)].kind;
      EXPECT_EQ(kind, zoo::animalOf(line.index, t));
      EXPECT_EQ(zoo::lineOf(kind), line.index);
      EXPECT_EQ(zoo::tierOf(kind), t);
      // Addresses are compared, not contents: tierRow has to return this very entry of the table,
      // and an equal row belonging to another line would not pass.
      EXPECT_EQ(&zoo::tierRow(kind), &line.tiers[static_cast<std::size_t>(t - 1)]);
    }
  }
}

// Every tag, preference key and name of an operation is the line's own: no two roles, in one line or
// across lines, share one. (Tags, keys and names are separate spaces: the unicorn's merge tag and its
// merges key are both "UnicornMerge".)
TEST(LineTable, TagsKeysAndNamesAreDistinct) {
  // Declared outside the loop over the lines, so a text used by one line is still known when later
  // lines are checked.
  std::map<std::string, std::map<std::string, std::string>> seen;  // space -> text -> where first seen
  // Records a text under its space and reports a second use. emplace leaves an existing entry
  // untouched, so on a clash it->second still names the first owner and the message shows both.
  auto unique = [&](const char* space, std::string_view text, const SpeciesLine& line, const char* role) {
    // An empty text stands for something the line does not have. Several lines may leave the same
    // field empty, so empties must not count as duplicates of each other.
    if (text.empty()) return;
    const std::string where = std::string(line.name) + " " + role;
    auto [it, fresh] = seen[space].emplace(std::string(text), where);
    EXPECT_TRUE(fresh) << "'" << text << "' is both " << it->second << " and " << where;
  };
  for (const SpeciesLine& l : speciesLines()) {
    // Tier count keys go into the same space as the other keys, so a count key that equals, say,
    // some line's land key is caught as well.
    for (const zoo::TierRow& t : l.tiers) unique("key", t.countKey, l, "tier count key");
    unique("tag", l.landTag, l, "land tag");
    unique("tag", l.addTag, l, "add tag");
    unique("tag", l.mergeTag, l, "merge tag");
    unique("tag", l.foodTag, l, "feeding-spot tag");
    unique("key", l.landKey, l, "land key");
    unique("key", l.totalKey, l, "total key");
    unique("key", l.addCoinKey, l, "price key");
    unique("key", l.boughtKey, l, "bought key");
    unique("key", l.mergesKey, l, "merges key");
    unique("key", l.unlockBannerKey, l, "banner key");
    // Pointers to members let one loop read all the name fields. A name field added to SpeciesLine
    // has to be listed here and in the roles of the next test, or neither test looks at it.
    for (auto name : {&SpeciesLine::buyLand, &SpeciesLine::addAnimal, &SpeciesLine::addGray_,
                      &SpeciesLine::mergeAnimal, &SpeciesLine::mergeGray_, &SpeciesLine::foodSequence,
                      &SpeciesLine::boxSequence, &SpeciesLine::startFeedCall, &SpeciesLine::hideHungryCall,
                      &SpeciesLine::settleBoxCall, &SpeciesLine::hideUnlockCall, &SpeciesLine::hideFeedIndicator})
      unique("name", l.*name, l, "operation name");
    // The three shop tags must be recognised as pads and the feeding-spot tag must not, which the
    // next check covers.
    EXPECT_TRUE(zoo::isPadTag(l.landTag) && zoo::isPadTag(l.addTag) && zoo::isPadTag(l.mergeTag)) << l.name;
    EXPECT_FALSE(zoo::isPadTag(l.foodTag)) << l.name;
  }
}

// Looks up each name a row holds in the method table of PlayerController, and checks that the
// method found is of the sort the role needs: one that starts a sequence, or a plain call.
TEST(LineTable, EveryNameItHoldsIsOnTheControllersCallableTable) {
  const engine::MethodTable& table = engine::typeInfoOf<zoo::PlayerController>().methods;
  struct Role {
    zoo::LineNameField name;
    bool sequence;
  };
  // Only foodSequence and boxSequence are expected to start a sequence. A role with the wrong flag
  // here would fail for each line that fills that name.
  const Role roles[] = {{&SpeciesLine::buyLand, false},       {&SpeciesLine::addAnimal, false},
                        {&SpeciesLine::addGray_, false},      {&SpeciesLine::mergeAnimal, false},
                        {&SpeciesLine::mergeGray_, false},    {&SpeciesLine::foodSequence, true},
                        {&SpeciesLine::boxSequence, true},    {&SpeciesLine::startFeedCall, false},
                        {&SpeciesLine::hideHungryCall, false}, {&SpeciesLine::settleBoxCall, false},
                        {&SpeciesLine::hideUnlockCall, false}, {&SpeciesLine::hideFeedIndicator, false}};
  for (const SpeciesLine& l : speciesLines())
    for (const Role& r : roles) {
      std::string_view name = l.*r.name;
      // A line may leave a name empty, and this test accepts that for any role. For
      // hideUnlockCall, the next test ties emptiness to hasEnclosureUnlock.
      if (name.empty()) continue;
      const engine::MethodInfo* m = table.find(name);
      // ASSERT, because m is dereferenced on the next line. It ends the whole test, so rows after
      // a missing name are not looked at in that run.
      ASSERT_NE(m, nullptr) << l.name << ": " << name;
      EXPECT_EQ(m->startsSequence, r.sequence) << name;
    }
}

// A row's references point at fields of the zoo state and of the HUD registry. They are null exactly
// where the row says the line lacks the thing, and no two roles of any lines point at the same field.
TEST(LineTable, ReferencesAreNullOnlyWhereTheLineLacksTheThingAndNeverShared) {
  // One object of each class is enough: every member pointer is applied to the same objects, so
  // two roles naming the same field give the same address.
  zoo::ZooState state;
  zoo::ScreenContainer hud;
  zoo::AnimalFeed crate;
  // Plain addresses let fields of different types and different owners be compared in one set,
  // which the member pointers themselves do not allow.
  std::set<const void*> seen;
  auto field = [&](const void* address, const SpeciesLine& l, const char* role) {
    EXPECT_TRUE(seen.insert(address).second) << l.name << " " << role << " shares a field with another role";
  };
  // With present false the reference must be null. The test for f keeps a null member pointer from
  // being applied, and a reference that is set unexpectedly is still entered, so its sharing is
  // reported too.
  auto obj = [&](zoo::Field f, const SpeciesLine& l, const char* role, bool present = true) {
    EXPECT_EQ(f != nullptr, present) << l.name << " " << role;
    if (f) field(&(state.*f), l, role);
  };
  auto hudObj = [&](zoo::HudObj f, const SpeciesLine& l, const char* role, bool present = true) {
    EXPECT_EQ(f != nullptr, present) << l.name << " " << role;
    if (f) field(&(hud.*f), l, role);
  };
  for (const SpeciesLine& l : speciesLines()) {
    for (const zoo::TierRow& t : l.tiers) {
      // Here null would be applied to the state on the next line, so the test has to stop instead
      // of carrying on after a failed check.
      ASSERT_NE(t.count, nullptr);
      field(&(state.*t.count), l, "tier count");
      obj(t.templ, l, "tier template");
      hudObj(t.feedIcon, l, "feed icon");
    }
    for (zoo::Field f : {l.place, l.stageA, l.stageB, l.stageC, l.background, l.cave, l.spawn, l.box, l.landShop,
                         l.addShop, l.mergeShop})
      obj(f, l, "scene object");
    // The optional references take their expectation from the row's own flags: a line without the
    // level-2 collider must leave the field null, and a line with it must fill it.
    obj(l.extraLevel2, l, "level-2 collider", l.hasLevel2Collider);
    obj(l.unlockPad, l, "enclosure unlock pad", l.hasEnclosureUnlock);
    for (zoo::PointsField f :
         {l.crateTargets, l.crateTargetsLevel2, l.walkPoints, l.walkPointsLevel2, l.foodList}) {
      ASSERT_NE(f, nullptr) << l.name;
      field(&(state.*f), l, "points");
    }
    for (zoo::IntField f : {l.total, l.lane, l.activeLand, l.addCoin, l.boughtEver, l.mergesEver, l.callOnce,
                            l.foodStartCount}) {
      ASSERT_NE(f, nullptr) << l.name;
      field(&(state.*f), l, "counter");
    }
    for (zoo::BoolField f : {l.inFeedingSpot, l.mergeShows, l.fed, l.coinReduce, l.hungryAnnounced}) {
      ASSERT_NE(f, nullptr) << l.name;
      field(&(state.*f), l, "flag");
    }
    // The crate flag is a member of AnimalFeed, not of the zoo state, which is why a crate object
    // is needed to turn it into an address.
    ASSERT_NE(l.crateFlag, nullptr) << l.name;
    field(&(crate.*l.crateFlag), l, "crate flag");
    // Counter, key, call, pad and banner of the enclosure unlock stand or fall together with
    // hasEnclosureUnlock. Filling only some of them in a row fails one of these checks.
    EXPECT_EQ(l.unlockBannerCount != nullptr, l.hasEnclosureUnlock) << l.name;
    if (l.unlockBannerCount) field(&(state.*l.unlockBannerCount), l, "banner counter");
    EXPECT_EQ(!l.unlockBannerKey.empty(), l.hasEnclosureUnlock) << l.name;
    EXPECT_EQ(!l.hideUnlockCall.empty(), l.hasEnclosureUnlock) << l.name;

    for (zoo::HudObj f : {l.landPopup, l.landGray, l.landGrayMax, l.landGrayRound, l.landGrayRound2, l.addPopup,
                          l.addGray, l.addRoundGray, l.addGrayMax, l.mergePopup, l.mergeGray, l.mergeRound,
                          l.mergeRound2, l.mergeGrayRound, l.mergeGrayRound2, l.feedIndicator, l.hungryBanner})
      hudObj(f, l, "HUD object");
    hudObj(l.unlockBanner, l, "first-open banner", l.hasEnclosureUnlock);
    for (zoo::HudText f : {l.landPrice, l.landPriceGray, l.addPrice, l.addPriceGray}) {
      ASSERT_NE(f, nullptr) << l.name;
      field(&(hud.*f), l, "HUD text");
    }
    // The events are only checked for presence. They do not pass through field, so this test
    // allows lines to share them.
    EXPECT_NE(l.animalEvent, nullptr);
    EXPECT_NE(l.mergeEvent, nullptr);
  }
}

}  // namespace
