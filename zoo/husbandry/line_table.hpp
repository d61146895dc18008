#pragma once
// The species-line vocabulary: the twelve animal kinds and, per line, the names of every field, key,
// tag, HUD object, operation, delayed call and sequence, with the constants in which the lines differ.
// Every per-line action is written once over a row of this table.
#include <array>
#include <string_view>

#include "engine/core/reflect.hpp"
#include "zoo/core/types.hpp"
#include "zoo/core/zoo_state.hpp"

namespace engine {
class Sequence;
}

namespace zoo {

// A bought animal and a merge raise the ticket price while it is at most this.
inline constexpr int kTicketRiseLimit = 499;

class PlayerController;
class ScreenContainer;
class AnalyticsManager;
class AnimalFeed;

enum class TypeOfAnimals {
  Cat = 0,
  Lioness = 1,
  Lion = 2,
  Popy = 3,
  Bat = 4,
  Orc = 5,
  Donkey = 6,
  Horse = 7,
  Unicorn = 8,
  Little_TRex = 9,
  TRex = 10,
  Stegosaurus = 11,
};

// Tier 1 is the bought base animal, tier 3 the top tier.
constexpr int tierOf(TypeOfAnimals a) { return static_cast<int>(a) % 3 + 1; }
// 0 lion, 1 monster, 2 unicorn, 3 dinosaur.
constexpr int lineOf(TypeOfAnimals a) { return static_cast<int>(a) / 3; }
constexpr TypeOfAnimals animalOf(int line, int tier) { return static_cast<TypeOfAnimals>(line * 3 + tier - 1); }

using Field = Obj ZooState::*;
using PointsField = Points ZooState::*;
using IntField = int ZooState::*;
using BoolField = bool ZooState::*;
using HudObj = Obj ScreenContainer::*;
using HudText = TextRef ScreenContainer::*;
using AnalyticsCall = void (AnalyticsManager::*)(int);
using CrateFlag = bool AnimalFeed::*;

struct TierRow {
  TypeOfAnimals kind;
  IntField count;            // live animals of this kind in the enclosure
  std::string_view countKey;
  Field templ;               // the template of one animal
  HudObj feedIcon;           // shown in the feed indicator while this is the highest tier present
};

struct SpeciesLine {
  int index;
  std::string_view name;  // "lion", "monster", "unicorn", "dinosaur"
  std::array<TierRow, 3> tiers;

  // Scene objects of the enclosure.
  Field place, stageA, stageB, stageC, background;
  bool hasLevel2Collider;  // the unicorn's: hidden for a moment by the second land purchase
  Field extraLevel2;       // that collider object, else null
  Field cave, spawn, box;
  PointsField crateTargets, crateTargetsLevel2, walkPoints, walkPointsLevel2;
  PointsField foodList;
  CrateFlag crateFlag;  // the flag a crate delivered to this line carries (which food list it joins)
  Field landShop, addShop, mergeShop;
  std::string_view landTag, addTag, mergeTag, foodTag;
  // The lion enclosure is open from the start; the others open with an unlock pad and show a banner the
  // first time they are open. Without it the pad, the banner, its counter, key and hider are null/empty.
  bool hasEnclosureUnlock;
  Field unlockPad;  // the enclosure's unlock pad, else null
  // The tutorial walks the player through this line's pads (the lion's): while it is not done, its
  // popups show the tutorial's hands. Its level-2 land purchase also writes P2 into both price texts.
  bool tutorialLine;

  // Counters and flags.
  IntField total, lane, activeLand, addCoin, boughtEver, mergesEver;
  BoolField inFeedingSpot, mergeShows, fed;
  IntField callOnce;
  BoolField coinReduce, hungryAnnounced;
  IntField foodStartCount;
  IntField unlockBannerCount;  // null for the lion line

  // Preference keys.
  std::string_view landKey, totalKey, addCoinKey, boughtKey, mergesKey;
  std::string_view unlockBannerKey;  // empty for the lion line

  // HUD registry.
  HudObj landPopup, landGray, landGrayMax, landGrayRound, landGrayRound2;
  HudText landPrice, landPriceGray;
  HudObj addPopup, addGray, addRoundGray, addGrayMax;
  HudText addPrice, addPriceGray;
  HudObj mergePopup, mergeGray, mergeRound, mergeRound2, mergeGrayRound, mergeGrayRound2;
  HudObj feedIndicator, hungryBanner;
  HudObj unlockBanner;  // null for the lion line

  // Operations, sequences and delayed calls by name.
  std::string_view buyLand, addAnimal, addGray_, mergeAnimal, mergeGray_;
  std::string_view foodSequence, boxSequence;
  std::string_view startFeedCall, hideHungryCall, settleBoxCall, hideUnlockCall, hideFeedIndicator;

  // Analytics.
  AnalyticsCall animalEvent, mergeEvent;
  std::string_view landArea1, landArea2;

  // Constants in which the lines differ.
  bool feedingNeedsCave;
  bool firstReminderAfterTutorial;  // the lion's: until the tutorial is done it takes that reminder itself
  float firstReminderDelay, firstEatingWait;
  int landPrice1, landPrice2, addGlowThreshold;
  int initialAddCoin;
  int addCoinDoublingLimit;  // the price doubles while the old price is at most this; 0: fixed price
  // A line with a first-animal bonus (the lion's) takes it, with the ticket event, when it has no animal
  // of any tier; the others only shorten the visitor interval, while both interval values exceed 1 s.
  int firstAnimalTicketBonus;
  bool addConfetti;
  bool addHidesGrayAtLevel2;  // the monster's: a purchase at land level 2 hides its add popup's gray button
  float closeUpDelay, closeUpDelayLevel2;
  float boxSettleDelay, boxSettleDelayLevel2;
  float boxResetWait, boxResetWaitLevel2;
  // The lion's gift box waits the reset wait it is given; the others wait their own fixed one.
  bool boxResetTakesArgument;
  std::array<float, 3> boardScale;  // token scale on the merge board per tier
  float returnScale;                // token scale after returning to the enclosure
  // The lion's board: opening it vibrates and disarms the pads before the count test, and the keeper
  // stays active; the other lines test first and deactivate the keeper's object while the board shows.
  bool boardKeepsKeeper;
};

// A per-line operation of the zoo controller's callable table: the field of a row that holds its name,
// and the one action over the row. Each subsystem lists its own and registers them for every line
// (line_calls.hpp), so a new per-line operation is one entry beside its action.
using LineNameField = std::string_view SpeciesLine::*;
struct LineCall {
  LineNameField name;
  void (*action)(PlayerController& pc, const SpeciesLine& line);
};
struct LineSequence {
  LineNameField name;
  engine::Sequence (*action)(PlayerController& pc, const SpeciesLine& line, float sec);
};

// The four lines in the order lion, monster, unicorn, dinosaur.
const std::array<SpeciesLine, 4>& speciesLines();
inline const SpeciesLine& speciesLine(int line) { return speciesLines().at(static_cast<std::size_t>(line)); }
inline const TierRow& tierRow(TypeOfAnimals a) {
  return speciesLine(lineOf(a)).tiers.at(static_cast<std::size_t>(tierOf(a) - 1));
}

}  // namespace zoo

template <>
struct engine::EnumNames<zoo::TypeOfAnimals> {
  static constexpr std::array<EnumEntry, 12> entries{{{"Cat", 0}, {"Lioness", 1}, {"Lion", 2}, {"Popy", 3},
                                                      {"Bat", 4}, {"Orc", 5}, {"Donkey", 6}, {"Horse", 7},
                                                      {"Unicorn", 8}, {"Little_TRex", 9}, {"TRex", 10},
                                                      {"Stegosaurus", 11}}};
};
