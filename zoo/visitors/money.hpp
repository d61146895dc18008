#pragma once
// Money objects, money piles and the carried money stack: the values every part of the money flow
// shares, and the away earnings.
//
// The behaviour lives in the zoo controller (visitors/money.cpp): ticket payment (Addcoin), away
// earnings (StartCash), pick-up from a pile (MoneyPileStay), placing on the carried stack
// (SetAndAddMoney, AddMoney), the cash-out flag (tick section 4), and the two steps every purchase
// runs: stack payout (StackPayout) and stack rebuild (StackRebuild).
namespace engine {
class World;
}

namespace zoo {

// What one money object is worth, in coins.
inline constexpr int kMoneyObjectValue = 250;
// The carried money stack: five columns of 25 objects, 0.25 apart.
inline constexpr int kStackColumnHeight = 25;
inline constexpr int kMaxCarriedMoney = 125;
inline constexpr float kStackStep = 0.25f;
// Coins per whole hour away.
inline constexpr int kAwayCoinsPerHour = 1000;

// The most money objects one drop puts on a pile: one ticket payment, or the away earnings at start.
// Coins beyond them are not lost: they are added to the pile's value, so the objects dropped carry them
// and the pick-up pays them out (it pays the pile's value divided by the objects lying there).
inline constexpr int kMaxDropsAtOnce = 500;

// Whole hours away from the game, as the away-time count measured them before this start. That count
// is not part of the game yet, so this reads 0 (as it does before the count has run).
int awayHoursAtStart(const engine::World& world);

// The away earnings for a number of hours: hours × 1000, computed wide and clamped to the int range.
int awayEarnings(int hours);

}  // namespace zoo
