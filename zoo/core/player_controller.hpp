#pragma once
// The zoo controller: one component on the keeper (the object tagged "Player"). It owns almost all of
// the zoo's state, runs the fourteen tick sections of every frame in their fixed order, dispatches the
// keeper's trigger contacts, and carries the delayed calls and timed sequences of the zoo.
//
// Its implementation is split by subsystem: the frame, contacts, popups and HUD pulses here in core/,
// movement in core/keeper.cpp, and each later subsystem in its own file defining its own members.
#include "engine/core/component.hpp"
#include "engine/core/sequence.hpp"
#include "zoo/core/player_controller_fields.hpp"
#include "zoo/core/types.hpp"

namespace engine {
class Collider;
}

namespace zoo {

class PlayerJoystick;
class CollectMoney;
class UnlockItems;
struct SpeciesLine;

// The fifteen pad tags: entering one arms the pad popups (triggerOff), leaving it disarms them.
bool isPadTag(std::string_view tag);
// The land, add and merge pad tags of the species lines.
bool isSpeciesPadTag(std::string_view tag);
// The feeding-spot tags of the species lines.
bool isFeedingSpotTag(std::string_view tag);

class PlayerController final : public engine::Component {
  ENGINE_COMPONENT(PlayerController)

  static engine::Ref<PlayerController> Instance;

#define ZOO_DECLARE_PLAYER_FIELD(type, name, init) type name{init};
  ZOO_PLAYER_FIELDS(ZOO_DECLARE_PLAYER_FIELD)
#undef ZOO_DECLARE_PLAYER_FIELD

  // ---- engine hooks ----------------------------------------------------------------------------
  void awake() override;
  void start() override;
  void update() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerStay(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<PlayerController>& m);
  static void resetStatics();

  // ---- the start routine (restores the saved progress) --------------------------------------------
  void StartRoutine();

  // ---- the fourteen tick sections, in their order ------------------------------------------------
  void TouchSection();              // 1  keeper movement
  void TutorialSteps();             // 2  while the tutorial is not done
  void PostTutorialReveal();        // 3  once it is done
  void CashOutSection();            // 4  cash-out flag of the carried money stack
  void FirstShopSeating();          // 5  first seating of the open shops
  void FirstFeedingReminders();     // 6
  void CountersAndTexts();          // 7  shop prices, capacity banner, ticket and visitor texts
  void CrateUpgradeTexts();         // 8
  void CameraZoomSection();         // 9
  void BaseAnimalPriceTexts();      // 10
  void FeedingAndHunger();          // 11
  void TicketFallingIndicator();    // 12
  void FirstOpenBanners();          // 13
  void PadGlows();                  // 14

  // ---- pad popups ------------------------------------------------------------------------------
  // Whether the keeper is idle on an armed pad: joystick input below 1e-10 squared and triggerOff.
  bool idleOnPad() const;
  // Opens a popup: shows it, enables the input blocker, holds the keeper, hides the keeper canvas.
  void openPopup(Obj popup);
  void closeButton();
  void closeButtonAddAnimal();

  // ---- camera moves (the release calls below and the tutorial's pans use them) ---------------------
  // One linear, normalised step of the main camera's rotation towards a target.
  void camTurnStep(Quat target, float factor);
  // One step back towards the start rotation mainCamRot.
  void camTurnBack(float factor);
  // Moves the orthographic size towards a value by at most maxDelta.
  void camZoomStep(float target, float maxDelta);
  void setCameraFollow(bool on);
  void setPinchZoom(bool on);

  // ---- see-through gate --------------------------------------------------------------------------
  void seeThroughGate(engine::Object& gateEntry, bool on);

  // ---- HUD pulses: the caller enables the icon's animator, the stop ends the pulse ----------------
  engine::Sequence coinObject(float sec);
  engine::Sequence peopleObject(float sec);
  engine::Sequence ticketObject(float sec);
  void pulse(Obj icon, engine::Sequence (PlayerController::*stop)(float), float sec);

  // ---- visitors and money (visitors/visitors.cpp, visitors/money.cpp) -----------------------------
  // A visitor's ticket stop has ended: it is counted and pays (Addcoin).
  void timeing();
  // The ticket payment: drops money objects on every ticket pile once visitors x price reaches 250.
  void Addcoin();
  // The away earnings (totalCoins) drop into the ticket pile after sec seconds.
  engine::Sequence StartCash(float sec);
  // Places a money object on the carried money stack (and appends it while the stack has room).
  void SetAndAddMoney(engine::Object* money);
  // Appends a money object to CollectedMoney without placing it.
  void AddMoney(engine::Object* money);
  // Stack payout, run by every purchase after it has deducted its price: price div 250 objects (none
  // below 250) fly off the top of the carried stack to the target while isCashOut holds.
  void StackPayout(int price, engine::Object* target);
  // The same with a count of objects.
  void StackPayoutObjects(int count, engine::Object* target);
  // Stack rebuild, run after every purchase (and at start): an empty carried stack is refilled from
  // the wallet balance, one object per 250 coins, at most 125.
  void StackRebuild();

  // ---- delayed calls (their behaviour belongs to the subsystem named) ----------------------------
  void SpwanPeople();                    // visitors
  void lionStartFeed();                  // feeding
  void monsterStartFeed();
  void unicornStartFeed();
  void dinosaurStartFeed();
  void deActiveHungryLion();
  void deActiveHungryMonster();
  void deActiveHungryUnicorn();
  void deActiveHungryDinosour();
  void deactiveMonsterUnlock();          // land
  void deactiveUnicornUnlock();
  void deactiveDinosourUnlock();
  void deactivelionBox();                // adding animals
  void deactiveMonsterBox();
  void deactiveUnicornBox();
  void deactiveDinosourBox();
  void UnicornCoiilder();
  void cameraSize();                     // camera
  void pitchOut();
  void CoffeeShopMoney();                // shops
  void IceCreamShopMoney();

 private:
  void dispatchEnter(engine::Object& other, engine::Collider& collider);
  void dispatchStay(engine::Object& other, engine::Collider& collider);
  void dispatchExit(engine::Object& other, engine::Collider& collider);
  void recentreJoystick();

  // Contact handlers; each belongs to the subsystem named.
  void CrateEnter(engine::Object& crate);                // crates: pick up when the stack has room
  void MoneyPileStay(CollectMoney& pile);                // money: one object per stay report
  void FeedingSpotStay(const SpeciesLine& line);         // feeding: deliver carried crates
  void GateCompleted(UnlockItems& pad);                  // visitors: a paid gate pad starts a chain

  // Money: n repetitions of the ticket pile's drop step (a ticket payment or the away earnings).
  void dropOnTicketPile(CollectMoney& pile, int n, bool logEachDrop);
  // One money object onto the next drop point of the ticket pile.
  void dropOneOnTicketPile(CollectMoney& pile);
  // Visitors: the People text, paid visitors " / " capacity.
  void showPeopleCount();

  // Pad popups: the pad's own preparation (prices, overlays, tutorial hands), then the opening.
  void LandPadStay(const SpeciesLine& line);
  void AddPadStay(const SpeciesLine& line);
  void MergePadStay(const SpeciesLine& line);
  void FoodPadStay();
  void ShopPadStay(bool coffee);
  void PrepareLandPopup(const SpeciesLine& line);        // land
  void PrepareAddPopup(const SpeciesLine& line);         // adding animals
  void PrepareMergePopup(const SpeciesLine& line);       // merging
  void PrepareFoodPopup();                               // crates
  void PrepareShopPopup(bool coffee);                    // shops
};

}  // namespace zoo
