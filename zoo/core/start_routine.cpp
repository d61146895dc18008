// The zoo controller's start routine: it restores the saved progress from the preference store, in
// this order, and rebuilds what the stored values stand for. docs/saved-progress.md lists every key
// with its writer and reader.
//
// Each step runs guarded: a step that meets a missing scene reference logs it once and stops there,
// and the steps after it still run, so one broken reference does not leave the whole zoo unrestored.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/present/camera.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/tutorial.hpp"
#include "zoo/husbandry/adding.hpp"
#include "zoo/husbandry/crates.hpp"
#include "zoo/husbandry/feeding.hpp"
#include "zoo/husbandry/land.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/shops.hpp"
#include "zoo/visitors/visitors.hpp"

namespace zoo {

namespace {
// There are seven gates; a stored gate count outside 0 .. 7 is damaged.
constexpr int kGates = 7;
}  // namespace

void PlayerController::StartRoutine() {
  // 1. Away earnings: whole hours away x 1000, dropped into the ticket pile one second from now. A clock
  //    behind the last pause gives a negative sum, which drops nothing. Every hour away is paid: the sum
  //    is clamped to the int range and the drop makes a bounded number of objects (money.hpp), so an
  //    absurd clock cannot flood the pile.
  guardedPart("start routine step 1 (away earnings)", [&] {
    const int away = awayHoursAtStart(world());
    if (away < 0)
      world().log().warning("PlayerController: the device's clock is " + std::to_string(-std::int64_t{away}) +
                            " hours behind the last pause; no away earnings");
    totalCoins = awayEarnings(away);
    world().log().info("Cash " + std::to_string(totalCoins));
    runSequence(money::StartCash(*this, 1.0f));
  });

  // 2. Record the main camera's rotation: every camera return aims at it.
  guardedPart("start routine step 2 (camera)", [&] { mainCamRot = Maincamera->transform().rotation(); });

  // 3. Tutorial state and camera-pan flags.
  // 4. Tutorial objects hidden, or the revealed zoo shown.
  guardedPart("start routine steps 3 and 4 (tutorial)", [&] { tutorial::Restore(*this); });

  // 5. Opened gates, visitor capacity, ticket price and the three first-open counters.
  guardedPart("start routine step 5 (gates, capacity, ticket)", [&] {
    const engine::Prefs& prefs = world().prefs();
    GateCount = prefs.getInt("gatecount", 0);
    MaxPeople = prefs.getInt("MaxPeople", 0);
    coins = prefs.getInt("ticketPrice", 0);
    land::RestoreBannerCounts(*this);
  });
  // 5b. The visitor interval the lines' first animals shortened; the spawn chains of step 11 run at it.
  guardedPart("start routine step 5 (visitor interval)", [&] { adding::RestoreInterval(*this); });
  // 5c. The ticket markdown the last run left ungiven, for the next feeding.
  guardedPart("start routine step 5 (ticket markdown)", [&] { feeding::RestoreMarkdown(*this); });

  // 6. The carried money stack shows the balance: one object per 250 coins, at most 125.
  guardedPart("start routine step 6 (carried money)", [&] {
    if (UserProfile::CoinBalance() >= kMoneyObjectValue) money::StackRebuild(*this);
  });

  // 7. Crate capacity and its price.
  guardedPart("start routine step 7 (crate capacity)", [&] { crates::RestoreCapacity(*this); });
  // 8. Shop tables and their prices.
  guardedPart("start routine step 8 (shop tables)", [&] { shops::RestoreTables(*this); });
  // 9. Crate speed and its price.
  guardedPart("start routine step 9 (crate speed)", [&] { crates::RestoreSpeed(*this); });

  // 10. Per line, lion, monster, unicorn, dinosaur: the land level with its stage objects, the counts
  //     and the price of the next base animal, then the animals the counts stand for (on the walk
  //     points of the stage just restored).
  for (const SpeciesLine& line : speciesLines()) {
    guardedPart("start routine step 10 (" + std::string(line.name) + " line)", [&] {
      land::RestoreLevel(*this, line);
      adding::RestoreCounts(*this, line);
      adding::RestoreAnimals(*this, line);
    });
  }

  // 10b. The tutorial's panel for the step the restored world is at (it needs the restored counts).
  guardedPart("start routine step 10 (tutorial panel)", [&] { tutorial::RestorePanel(*this); });

  // 11. One visitor spawn chain per opened gate; a damaged count starts no more chains than there are
  //     gates.
  guardedPart("start routine step 11 (spawn chains)", [&] {
    if (GateCount < 0 || GateCount > kGates)
      world().log().warning("PlayerController: stored gatecount " + std::to_string(GateCount) + " is outside 0 .. " +
                            std::to_string(kGates) + "; starting " + std::to_string(std::clamp(GateCount, 0, kGates)) +
                            " spawn chains");
    const int chains = std::clamp(GateCount, 0, kGates);
    for (int i = 0; i < chains; ++i) visitors::SpwanPeople(*this);
  });
}

}  // namespace zoo
