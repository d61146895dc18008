// Feeding and hunger, written once over a line-table row. A visit to a feeding spot hands the whole
// carried stack to the line's crate targets; the line is fed until its food sequences have eaten the
// last crate, and hungry from then on (or from its first reminder, when it was never fed) until the next
// delivery. While no line is fed the ticket price falls; the next feeding adds the fall back once.
#include "zoo/husbandry/feeding.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/sequence.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/crate_shelf.hpp"
#include "zoo/husbandry/line_calls.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace zoo::feeding {

namespace {

bool anyLineFed(const PlayerController& pc) {
  return std::any_of(speciesLines().begin(), speciesLines().end(), [&](const SpeciesLine& l) { return pc.*l.fed; });
}

bool popupOpen(PlayerController& pc) {
  const auto* blocker = pc.hud().Transperent->getComponent<engine::Image>();
  return blocker && blocker->enabled();
}

void writeMarkdownLine(PlayerController& pc) { pc.world().log().debug("coinReduse"); }

// ---- delayed calls and operations ---------------------------------------------------------------

void startFeed(PlayerController& pc, const SpeciesLine& line) { pc.*line.callOnce = 1; }
void hideHungry(PlayerController& pc, const SpeciesLine& line) { (pc.hud().*line.hungryBanner)->setActive(false); }
void hideFeedIndicator(PlayerController& pc, const SpeciesLine& line) {
  (pc.hud().*line.feedIndicator)->setActive(false);
}

// The food sequence. Its list is read live, so crates delivered meanwhile are eaten too, and several
// sequences of one line eat from the same list side by side.
engine::Sequence foodSequence(PlayerController& pc, const SpeciesLine& line, float) {
  co_await engine::wait(line.firstEatingWait);
  Points& food = pc.*line.foodList;
  if (food.empty()) co_return;
  for (;;) {
    const Obj crate = food.front();
    food.erase(food.begin());
    if (crate) pc.world().destroy(crate.get());
    co_await engine::wait(kEatingInterval);
    if (food.empty()) {
      pc.*line.hungryAnnounced = false;
      pc.*line.fed = false;
      pc.*line.coinReduce = true;
      co_return;
    }
  }
}

// ---- delivery -------------------------------------------------------------------------------------

// Crate i goes to target i of the land level's targets. A stack taller than the targets wraps round
// them: crate i goes to target i mod n, one crate height higher per round, so every crate is eaten and
// none is lost.
void deliver(PlayerController& pc, const SpeciesLine& line, engine::Object& spot) {
  const Points& targets = pc.*(pc.*line.lane == 2 ? line.crateTargetsLevel2 : line.crateTargets);
  // Everything the delivery needs is looked up before anything changes.
  engine::Object& marker = *pc.Max;
  if (targets.empty()) throw engine::NullReferenceError(std::string(line.name) + " has no crate targets");
  const std::size_t n = pc.CollectedItems.size();
  std::vector<AnimalFeed*> feeds;
  feeds.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    engine::Object& crate = *pc.CollectedItems[i];
    auto* feed = crate.getComponent<AnimalFeed>();
    if (!feed) throw engine::NullReferenceError("carried crate " + crate.name + " has no AnimalFeed");
    if (i < targets.size() && !targets[i])
      throw engine::NullReferenceError(std::string(line.name) + " crate target " + std::to_string(i) + " is not set");
    feeds.push_back(feed);
  }

  pc.*line.callOnce = 0;
  pc.isCount = true;
  pc.*line.fed = true;
  marker.setActive(false);
  if (auto* sound = spot.getComponent<engine::AudioSource>()) sound->play();

  for (std::size_t i = 0; i < n; ++i) {
    AnimalFeed& feed = *feeds[i];
    feed.setEnabled(true);
    feed.*line.crateFlag = true;
    feed.animal = targets[i % targets.size()];
    feed.stackLift = static_cast<float>(i / targets.size()) * kCrateStackHeight;
    for (const Obj& carried : pc.CollectedItems) {
      Vec3 p = carried->transform().localPosition();
      p.y -= kDeliveryDrop;
      carried->transform().setLocalPosition(p);
    }
  }
}

}  // namespace

bool hasAnimal(const PlayerController& pc, const SpeciesLine& line) {
  return std::any_of(line.tiers.begin(), line.tiers.end(), [&](const TierRow& t) { return pc.*t.count > 0; });
}

void ScheduleFirstReminder(PlayerController& pc, const SpeciesLine& line, float delay) {
  pc.*line.foodStartCount = 1;
  pc.invoke(line.startFeedCall, delay);
}

// ---- tick section 6 -------------------------------------------------------------------------------

// One reminder per line and run of the game; when it fires before any delivery the line turns hungry.
void FirstReminders(PlayerController& pc) {
  for (const SpeciesLine& line : speciesLines()) {
    if (line.firstReminderAfterTutorial && !pc.isTutorialDone) continue;
    if (hasAnimal(pc, line) && !(pc.*line.fed) && pc.*line.foodStartCount == 0)
      ScheduleFirstReminder(pc, line, line.firstReminderDelay);
  }
}

// The markdown not yet given back, written in the tick that also writes the ticket price, so the two
// reach the store together: a restart gives back at the next feeding what the price fell by. (Not
// stored, a fall while the animals were hungry stayed in the price for good.)
namespace {
void storeMarkdown(PlayerController& pc) {
  const int pending =
      engine::math::addClamped(pc.coinAddCount == 0 ? std::max(pc.coinValue, 0) : 0, pc.carriedMarkdown);
  pc.world().prefs().setInt(kMarkdownKey, pending);
}
}  // namespace

void RestoreMarkdown(PlayerController& pc) {
  const int stored = pc.world().prefs().getInt(kMarkdownKey, 0);
  if (stored < 0 || stored > kMostMarkdown) {
    pc.world().log().warning("PlayerController: stored " + std::string(kMarkdownKey) + " " + std::to_string(stored) +
                             " is outside 0 .. " + std::to_string(kMostMarkdown) + "; no markdown is given back");
    return;
  }
  pc.carriedMarkdown = stored;
}

// ---- tick section 11 ------------------------------------------------------------------------------

void FedAndHungry(PlayerController& pc) {
  ScreenContainer& hud = pc.hud();
  for (const SpeciesLine& line : speciesLines()) {
    // Fed: the markdown comes back once, and a delivery (which set the counter to 0) starts one more
    // food sequence.
    if (pc.*line.fed && pc.*line.total >= 1) {
      (hud.*line.feedIndicator)->setActive(false);
      if (pc.coinAddCount == 0) {
        pc.coinAddCount = 1;
        pc.coins = engine::math::addClamped(pc.coins, pc.coinValue);
      }
      if (pc.carriedMarkdown > 0) {
        pc.coins = engine::math::addClamped(pc.coins, pc.carriedMarkdown);
        pc.carriedMarkdown = 0;
      }
      if (pc.*line.callOnce == 0) {
        pc.runSequence(foodSequence(pc, line, 0.0f));
        pc.*line.callOnce = 1;
      }
    }
    // Hungry.
    if (pc.*line.callOnce >= 1 && !(pc.*line.fed)) {
      hud.ticketDecrease->setActive(true);
      if (!(pc.*line.hungryAnnounced)) {
        pc.*line.coinReduce = true;
        pc.*line.hungryAnnounced = true;
        if (!popupOpen(pc)) {
          (hud.*line.hungryBanner)->setActive(true);
          pc.invoke(line.hideHungryCall, kBannerSeconds);
        }
      }
      engine::Object& indicator = *(hud.*line.feedIndicator);
      indicator.setActive(true);
      const TierRow* shown = nullptr;
      for (const TierRow& t : line.tiers)
        if (pc.*t.count > 0) shown = &t;  // the highest tier present
      for (const TierRow& t : line.tiers) (hud.*t.feedIcon)->setActive(&t == shown);
      if (pc.*line.coinReduce) {
        if (line.index == 0) writeMarkdownLine(pc);
        pc.coinValue = 0;
        pc.*line.coinReduce = false;
        pc.runSequence(ReduceCoins(pc, 0.0f));
      }
    }
  }
  storeMarkdown(pc);
}

// ---- tick section 12 ------------------------------------------------------------------------------

// The ticket-falling indicator is hidden when every populated line is fed, but only for these sets of
// populated lines (bit i: line i); for any other set it stays as it is.
void TicketFallingIndicator(PlayerController& pc) {
  static constexpr std::array<unsigned, 7> kHidingSets{0b0001, 0b0011, 0b0111, 0b1111, 0b0010, 0b0100, 0b1000};
  unsigned populated = 0;
  unsigned fed = 0;
  for (const SpeciesLine& line : speciesLines()) {
    const unsigned bit = 1u << line.index;
    if (pc.*line.total >= 1) populated |= bit;
    if (pc.*line.fed) fed |= bit;
  }
  const bool listed = std::find(kHidingSets.begin(), kHidingSets.end(), populated) != kHidingSets.end();
  if (listed && (fed & populated) == populated) pc.hud().ticketDecrease->setActive(false);
}

// ---- the markdown ---------------------------------------------------------------------------------

// Each hunger onset that found its markdown flag set runs one of these; each lowers the price on its own
// while no line is fed, and ends at the first step that finds a line fed.
engine::Sequence ReduceCoins(PlayerController& pc, float) {
  co_await engine::wait(kMarkdownInterval);
  for (;;) {
    if (anyLineFed(pc)) co_return;
    if (pc.coins > kLowestMarkedDownPrice) {
      writeMarkdownLine(pc);
      pc.coins -= 1;
      pc.coinValue = engine::math::addClamped(pc.coinValue, 1);
      pc.coinAddCount = 0;
    }
    co_await engine::wait(kMarkdownInterval);
  }
}

// ---- feeding spots --------------------------------------------------------------------------------

// Every report while the keeper stands in the spot with crates, for a line with animals (and its cave
// open, where the line needs one); after 0.1 s of such reports the visit delivers, once.
void SpotStay(PlayerController& pc, const SpeciesLine& line, engine::Object& spot) {
  if (pc.CollectedItems.empty() || !hasAnimal(pc, line)) return;
  if (line.feedingNeedsCave && !(pc.*line.cave)->activeInHierarchy()) return;
  pc.*line.inFeedingSpot = true;
  pc.timer += pc.world().deltaTime();
  if (pc.timer > kDeliveryDelay && !pc.isCount) deliver(pc, line, spot);
}

// Leaving any feeding spot ends the visit: the next stay may deliver again.
void SpotExit(PlayerController& pc, const SpeciesLine& line) {
  pc.timer = 0.0f;
  pc.*line.inFeedingSpot = false;
  pc.isCount = false;
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  static constexpr LineCall kCalls[] = {
      {&SpeciesLine::startFeedCall, &startFeed},
      {&SpeciesLine::hideHungryCall, &hideHungry},
      {&SpeciesLine::hideFeedIndicator, &hideFeedIndicator},
  };
  static constexpr LineSequence kSequences[] = {
      {&SpeciesLine::foodSequence, &foodSequence},
  };
  addLineCalls(m, kCalls);
  addLineSequences(m, kSequences);
  m.add("ReduceCoins", [](PlayerController& pc, float sec) { return ReduceCoins(pc, sec); });
}

}  // namespace zoo::feeding
