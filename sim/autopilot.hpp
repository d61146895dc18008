#pragma once
// The autopilot: plays the zoo as a player would, with a player's fingers only. It looks at the world
// (where things are, what is shown, the texts and counters a player reads on the screen) and acts through
// input alone: the joystick through the engine's made-up fingers, standing still on pads, taps on the
// buttons of popups and menus, and drags of tokens on the merge board.
//
// Call beforeFrame() once before every frame the world plays; it decides and queues that frame's input.
//
// How it plays:
// - Walking: a path search over the ground the keeper can walk on (NavGrid, rebuilt when a barrier
//   appears or vanishes), the stick steered along the path's corners, released on arrival.
// - While the tutorial runs, the tutorial's arrows (and its guide curves) say where to go; the nearest pad,
//   pile, crate shelf or feeding spot under the arrow says what to do there, and in a popup the tutorial's
//   hand says which button to press.
// - Then a greedy plan: feed a line when none is fed (the ticket price falls meanwhile), merge what can be
//   merged (it is free), buy the cheapest useful thing the wallet can pay (unlock pads, shop tables, crate
//   upgrades, and land and animals while a new animal still raises the ticket price; the rest once nothing
//   useful is left), and otherwise collect the money that lies on the piles, feed the lines that have
//   eaten everything, or wait on the ticket pile for more.
// - A new game's coins pay the tutorial's steps up to the money area, before which nothing earns; should
//   a game run short while nothing the zoo can earn pays the next step, it takes the store's free coins
//   (its coin-plus button), unless told not to. The coins taken are counted.
// - A player profile (sim/player.hpp) makes it play less well: a pause before each next thing, rests, buying
//   before merging, spells without feeding. The perfect profile plays as described above.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/present/fingers.hpp"
#include "sim/nav_grid.hpp"
#include "sim/player.hpp"

namespace engine {
class Button;
class World;
}  // namespace engine

namespace zoo {
class PlayerController;
class ScreenContainer;
struct SpeciesLine;
}  // namespace zoo

namespace zoosim {

// Kept between the keeper's capsule and any wall by the autopilot's ground grid.
inline constexpr float kKeeperClearance = 0.25f;

// The stick input (unit length) that sends the keeper along a direction on the ground (x, z): the keeper
// maps the stick through (-h, 0, -v) turned by -20 degrees of yaw (zoo/core/keeper.cpp).
Vec2 stickFor(Vec2 direction);

struct AutopilotOptions {
  AutopilotOptions(bool mayTakeStoreCoins = true) : storeCoins(mayTakeStoreCoins) {}  // NOLINT: a bool reads as the first option
  // May take the store's free coins while nothing the zoo can earn pays the next step.
  bool storeCoins = true;
  // The way it plays (sim/player.hpp), and the seed of that profile's own draws.
  PlayerProfile player;
  std::uint64_t seed = 1;
};

class Autopilot {
 public:
  explicit Autopilot(AutopilotOptions options = {});

  // Looks at the world and queues this frame's fingers. A new world (a restart) starts the autopilot over.
  void beforeFrame(engine::World& world);
  // Lifts every finger it holds, in this frame (the window closes).
  void liftFingers(engine::World& world);

  // What it is doing, in a few words.
  const std::string& doing() const { return doing_; }
  // Coins the store's coin-plus button gave it so far.
  int storeCoins() const { return storeCoins_; }
  const PlayerProfile& player() const { return options_.player; }
  // Buttons tapped, tokens dragged.
  int taps() const { return taps_; }
  int drags() const { return drags_; }
  const NavGrid& grid() const { return grid_; }

  // The fingers it uses, apart from the window's and the runner's.
  static constexpr engine::FingerDriver::Ids kFingerIds{90, 91, 92, 93};
  static constexpr int kDragFinger = 94;

 private:
  // What to buy with a popup's button, so that every press is checked again before it is made.
  enum class Want { Nothing, Land, Add, Merge, FoodCapacity, FoodSpeed, CoffeeTable, IceCreamTable };
  enum class Job { None, Pay, Shop, Collect, Crates, Feed, Coins, Wait };
  struct Task {
    Job job = Job::None;
    engine::ObjectRef target;  // the pad, pile, feeding spot or shop pad
    std::string press;         // Shop: the method of the popup's button to press
    Want want = Want::Nothing;
    const zoo::SpeciesLine* line = nullptr;
    int coins = 0;             // Coins: how many to take
    Vec2 at{0.0f};             // Wait: where to stand
    double until = 0.0;        // Wait: until this game time
    std::string what;          // for doing()
    int stage = 0;
    double since = 0.0;        // game time the stage began
    int attempts = 0;
    int lastValue = 0;
    std::uint64_t startSignature = 0;  // the wallet and the animals when it began
    int startTicket = 0;           // the ticket price when it began
  };
  struct Refusal {
    engine::ObjectRef pad;
    double until = 0.0;
  };
  struct Drag {
    bool active = false;
    engine::ObjectRef from, to;
    int frame = 0;
    Vec2 start{0.0f}, end{0.0f};
  };

  void attach(engine::World& world);
  void decide();
  double now() const;

  // Screens a player must get past before playing, and the store while the autopilot takes coins.
  bool menus(zoo::ScreenContainer& hud);
  bool board(zoo::PlayerController& pc);
  bool popup(zoo::PlayerController& pc);
  bool wanted(zoo::PlayerController& pc, Want want, const zoo::SpeciesLine* line) const;

  // Planning.
  Task choose(zoo::PlayerController& pc);
  std::optional<Task> tutorialTask(zoo::PlayerController& pc);
  std::optional<Task> taskAt(zoo::PlayerController& pc, Vec2 point, const std::string& why);
  Task greedyTask(zoo::PlayerController& pc);
  std::optional<Task> moneyFor(zoo::PlayerController& pc, int price, bool partialOk);
  std::optional<Task> payTask(zoo::PlayerController& pc, engine::Object& pad, const std::string& why);
  std::optional<Task> shopTask(zoo::PlayerController& pc, engine::Object& pad, const std::string& why);
  std::optional<Task> feedTask(zoo::PlayerController& pc, const zoo::SpeciesLine* prefer, const std::string& why);
  bool incomeInSight(zoo::PlayerController& pc) const;
  // The profile's pauses: resting or thinking before the next thing; a spell without feeding.
  bool pausing();
  bool forgetsFeeding();
  // The ticket pile (where to wait for money), or the keeper when there is none.
  engine::Object* firstPile(zoo::PlayerController& pc) const;
  const zoo::SpeciesLine* hungriestLine(zoo::PlayerController& pc) const;

  // Running the task; true while it goes on.
  bool run(zoo::PlayerController& pc, Task& t);
  // Walks towards a point (or the free ground nearest it within `reach`); true once within `tolerance`.
  bool walk(zoo::PlayerController& pc, Vec2 goal, float reach, float tolerance);
  void stand();
  void tap(engine::Button& b);
  void startDrag(engine::Object& from, engine::Object& to);
  void stepDrag();
  Vec2 keeperAt(const zoo::PlayerController& pc) const;
  std::uint64_t signature(const zoo::PlayerController& pc) const;
  // Builds the walkable ground again when its walls have changed.
  void keepGrid(zoo::PlayerController& pc);
  // Paid unlock pads whose barrier (Collide) has gone.
  int openedBarriers() const;
  bool isRefused(const engine::Object* pad);
  // A point on free ground just off a pad.
  Vec2 offPad(zoo::PlayerController& pc, const engine::Object& pad) const;

  AutopilotOptions options_;
  Draws draws_;
  double thinkUntil_ = 0.0;
  double nextRest_ = -1.0, restUntil_ = -1.0;
  double nextForget_ = -1.0, forgetUntil_ = -1.0;
  engine::World* world_ = nullptr;
  engine::FingerDriver fingers_{kFingerIds};
  NavGrid grid_;
  double gapSince_ = -1.0;  // since when a wall of the grid has been away
  double landFenceUntil_ = -1.0;  // standing still until a new land's fence stands
  int openedAtBuild_ = 0;   // barriers of paid unlock pads gone when the grid was built
  std::int64_t frame_ = 0;
  std::string doing_ = "starting";
  Task task_;
  int uiWait_ = 0;         // frames to let the screen answer a tap
  int storeWanted_ = 0;    // coins still to take from the store
  int storeCoins_ = 0;
  int taps_ = 0, drags_ = 0;
  bool popupSeen_ = false, popupDone_ = false;
  bool pressed_ = false;            // a button of the open popup was pressed
  std::uint64_t pressSignature_ = 0;  // the wallet and the animals before that press
  int boardIdle_ = 0;
  Drag drag_;
  std::vector<Refusal> refused_;
  // The ticket price at which an animal bought or merged no longer raised it.
  int ticketTop_ = std::numeric_limits<int>::max();

  // The walk in progress.
  std::vector<Vec2> path_;
  std::size_t pathIndex_ = 0;
  Vec2 pathGoal_{1e9f};
  int pathBuild_ = -1;
  bool walkFailed_ = false;
  Vec2 lastPos_{0.0f};
  Vec2 noWayGoal_{1e9f};
  std::int64_t noWayUntil_ = 0;
  int stillFrames_ = 0, replans_ = 0;
};

}  // namespace zoosim
