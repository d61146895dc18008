#pragma once
// Money objects, money piles and the carried money stack: ticket payment (Addcoin), away earnings
// (StartCash), pick-up from a pile, placing on the carried stack (SetAndAddMoney, AddMoney), the
// cash-out flag (tick section 4), and the two steps every purchase runs after deducting its price:
// stack payout (StackPayout) and stack rebuild (StackRebuild).
#include "engine/core/reflect.hpp"

namespace engine {
class Object;
class Sequence;
class World;
}  // namespace engine

namespace zoo {

class CollectMoney;
class PlayerController;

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
// and the pick-up pays them out (it pays the pile's value divided by the objects lying there). A ticket
// at its top drops 2 and a week away 672; more than 250 hours away fills the cap, and the objects then
// carry more than 250 each. It keeps a long absence, or an absurd clock, from making millions of objects
// in one frame.
inline constexpr int kMaxDropsAtOnce = 1000;

// Whole hours away from the game, as the away-time clock (GameManager) measures them for this start;
// 0 without one. Negative when the device's clock is behind the moment the game was last paused.
int awayHoursAtStart(const engine::World& world);

// The away earnings for a number of hours: hours × 1000, computed wide and clamped to the int range.
int awayEarnings(int hours);

namespace money {

void CashOutFlag(PlayerController& pc);  // tick section 4
// The ticket payment, once per paid visitor: drops money objects on every ticket pile once visitors x
// price reaches 250.
void Addcoin(PlayerController& pc);
// The away earnings (totalCoins) drop into the ticket pile after sec seconds.
engine::Sequence StartCash(PlayerController& pc, float sec);
// Stay test 1: one money object from the pile into the wallet and onto the carried stack.
void PileStay(PlayerController& pc, CollectMoney& pile);
// Places a money object on the carried stack (and appends it while the stack has room).
void SetAndAddMoney(PlayerController& pc, engine::Object* money);
// Appends a money object to CollectedMoney without placing it.
void AddMoney(PlayerController& pc, engine::Object* money);
// Stack payout: price div 250 objects (none below 250) fly off the top of the carried stack to the
// target while isCashOut holds; StackPayoutObjects does the same with a count of objects.
void StackPayout(PlayerController& pc, int price, engine::Object* target);
void StackPayoutObjects(PlayerController& pc, int count, engine::Object* target);
// Stack rebuild: an empty carried stack is refilled from the wallet balance, one object per 250 coins,
// at most 125.
void StackRebuild(PlayerController& pc);

// A money object dropped on a pile: laid on its drop point (when there is one), which moves one step
// back along its local z, so the objects on one point pile up in a column.
void placeOnDropPoint(engine::Object& money, engine::Object* point);
// "Addcoin", "StartCash", "SetAndAddMoney", "AddMoney", "StackRebuild".
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace money

}  // namespace zoo
