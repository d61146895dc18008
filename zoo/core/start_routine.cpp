// The zoo controller's start routine: it restores the saved progress.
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
#include "zoo/husbandry/land.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/shops.hpp"
#include "zoo/visitors/visitors.hpp"

namespace zoo {

void PlayerController::StartRoutine() {
  // 1. Away earnings: whole hours away x 1000, dropped into the ticket pile one second from now. A clock
  //    behind the last pause gives a negative sum, which drops nothing; more than a week counts as one.
  int away = awayHoursAtStart(world());
  if (away < 0)
    world().log().warning("PlayerController: the device's clock is " + std::to_string(-std::int64_t{away}) +
                          " hours behind the last pause; no away earnings");
  if (away > kMaxAwayHours) {
    world().log().warning("PlayerController: away for " + std::to_string(away) + " hours; away earnings count " +
                          std::to_string(kMaxAwayHours));
    away = kMaxAwayHours;
  }
  totalCoins = awayEarnings(away);
  world().log().info("Cash " + std::to_string(totalCoins));
  runSequence(money::StartCash(*this, 1.0f));

  // 2. Record the main camera's rotation: every camera return aims at it.
  mainCamRot = Maincamera->transform().rotation();

  // 3. Tutorial state and camera-pan flags.
  // 4. Tutorial objects hidden, or the revealed zoo shown.
  guardedPart("start routine steps 3 and 4 (tutorial)", [&] { tutorial::Restore(*this); });

  // 5. Opened gates, visitor capacity and ticket price.
  engine::Prefs& prefs = world().prefs();
  GateCount = prefs.getInt("gatecount", 0);
  MaxPeople = prefs.getInt("MaxPeople", 0);
  coins = prefs.getInt("ticketPrice", 0);
  //    The three first-open counters.
  land::RestoreBannerCounts(*this);

  // 6. The carried money stack shows the balance.
  if (UserProfile::CoinBalance() >= kMoneyObjectValue) money::StackRebuild(*this);

  // 7. Crate capacity and its price.
  guardedPart("start routine step 7 (crate capacity)", [&] { crates::RestoreCapacity(*this); });
  // 8. Shop tables and their prices.
  guardedPart("start routine step 8 (shop tables)", [&] { shops::RestoreTables(*this); });
  // 9. Crate speed and its price.
  guardedPart("start routine step 9 (crate speed)", [&] { crates::RestoreSpeed(*this); });
  // 10. Per line: the land level with its stage objects, the price of the next base animal, then the
  //     animals.                                                       [saved progress: animals]
  for (const SpeciesLine& line : speciesLines()) {
    land::RestoreLevel(*this, line);
    adding::RestorePrice(*this, line);
  }

  // 11. One visitor spawn chain per opened gate. There are seven gates; a stored count outside 0 .. 7
  //     is damaged and starts no more chains than there are gates.
  if (GateCount < 0 || GateCount > 7)
    world().log().warning("PlayerController: stored gatecount " + std::to_string(GateCount) +
                          " is outside 0 .. 7; starting " + std::to_string(std::clamp(GateCount, 0, 7)) +
                          " spawn chains");
  const int chains = std::clamp(GateCount, 0, 7);
  for (int i = 0; i < chains; ++i) visitors::SpwanPeople(*this);
}

}  // namespace zoo
