#pragma once
// Feeding and hunger of the four lines: delivery of the carried crates in a feeding spot, the food
// sequences that eat them, hunger with its banner and indicators, the ticket markdown and its add-back
// (tick sections 6, 11 and 12).
#include "engine/core/reflect.hpp"

namespace engine {
class Object;
class Sequence;
}  // namespace engine

namespace zoo {

class PlayerController;
struct SpeciesLine;

namespace feeding {

// After its first eating wait a line eats one crate this often; a markdown lowers the ticket price by 1
// this often while no line is fed, never below kLowestMarkedDownPrice.
inline constexpr float kEatingInterval = 10.0f;
inline constexpr float kMarkdownInterval = 5.0f;
inline constexpr int kLowestMarkedDownPrice = 25;
// A visit delivers once the keeper has been in the spot longer than this.
inline constexpr float kDeliveryDelay = 0.1f;
// Each delivered crate lowers every carried crate by this (local height) before the flights start.
inline constexpr float kDeliveryDrop = 0.65f;
// Crates beyond the last crate target of a delivery stack this much higher per round of targets.
inline constexpr float kCrateStackHeight = 0.45f;
// The hungry banner shows this long.
inline constexpr float kBannerSeconds = 2.0f;

// The markdown a run left ungiven is stored under this key every tick and given back at the first
// feeding of the next run; a stored value outside 0 .. kMostMarkdown cannot come from a fall (the price
// never rises far above kTicketRiseLimit) and is dropped with a warning.
inline constexpr const char* kMarkdownKey = "ticketMarkdown";
inline constexpr int kMostMarkdown = 1000;
// Start routine step 5: the markdown the last run left, kept apart until the next feeding.
void RestoreMarkdown(PlayerController& pc);

void FirstReminders(PlayerController& pc);          // tick section 6
void FedAndHungry(PlayerController& pc);            // tick section 11
void TicketFallingIndicator(PlayerController& pc);  // tick section 12
// Stay test 2: deliver the carried crates in the line's feeding spot `spot`.
void SpotStay(PlayerController& pc, const SpeciesLine& line, engine::Object& spot);
void SpotExit(PlayerController& pc, const SpeciesLine& line);  // exit test 2: the visit ends

// A line's first reminder: its counter is set to 1 and its first-reminder call fires after `delay`
// seconds. Tick section 6 uses the line's own delay; the tutorial's crate step takes the lion's with 1 s.
void ScheduleFirstReminder(PlayerController& pc, const SpeciesLine& line, float delay);
// Whether the line has an animal of any tier.
bool hasAnimal(const PlayerController& pc, const SpeciesLine& line);

// The markdown sequence (its argument is not used).
engine::Sequence ReduceCoins(PlayerController& pc, float sec);

// Per line: the first reminder, the banner hider, the feed-indicator hider and the food sequence;
// shared: the markdown sequence ReduceCoins.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace feeding
}  // namespace zoo
