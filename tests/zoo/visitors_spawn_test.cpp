// Visitor spawning: spawn chains at start and on their interval, the full zoo, the entrance x draw, the
// capacity banner and the visitor texts and keys.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "visitors_support.hpp"
#include "zoo/core/screen_container.hpp"

namespace {

using zootest::VisitorsFixture;

// The fixture's begin starts play from the stored keys, so a test that needs certain counters
// writes its keys first; one that sets pc fields directly does so after begin.
class VisitorSpawnTest : public VisitorsFixture {
 protected:
  std::string peopleText() { return obj("HUD/People").getComponent<engine::Text>()->text; }
  // Shown and hidden are not opposites: each needs both objects to agree, so a banner with just
  // one of them active fails either check.
  bool bannerShown() { return obj("HUD/maxPeople").activeSelf() && obj("HUD/peoplecapacityFull").activeSelf(); }
  bool bannerHidden() { return !obj("HUD/maxPeople").activeSelf() && !obj("HUD/peoplecapacityFull").activeSelf(); }
};

TEST_F(VisitorSpawnTest, TheStartRoutineStartsOneChainPerOpenedGate) {
  struct Case {
    int gatecount;
    int maxPeople;
    std::size_t visitorsAtStart;
  };
  // A damaged count above the seven gates starts seven chains; a capacity of 0 ends every chain at once.
  for (Case c : {Case{0, 10, 0}, Case{3, 10, 3}, Case{3, 0, 0}, Case{12, 10, 7}}) {
    SCOPED_TRACE("gatecount " + std::to_string(c.gatecount) + ", MaxPeople " + std::to_string(c.maxPeople));
    // The reload gives each case a fresh scene, and the keys must be in place before begin for the
    // counters to take them.
    reload();
    services->prefs.setInt("gatecount", c.gatecount);
    services->prefs.setInt("MaxPeople", c.maxPeople);
    begin();
    // The damaged count is kept as it is: 12 stays 12 in GateCount, and just the number of chains
    // stops at seven.
    EXPECT_EQ(pc->GateCount, c.gatecount);
    EXPECT_EQ(pc->MaxPeople, c.maxPeople);
    EXPECT_EQ(visitors().size(), c.visitorsAtStart);
    EXPECT_EQ(pc->isInvoking("SpwanPeople"), c.visitorsAtStart > 0);
    // Every chain re-arms with the same interval (TimerPeople 5 s in the scene).
    steps(245);  // 4.9 s
    EXPECT_EQ(visitors().size(), c.visitorsAtStart);
    steps(10);  // 5.1 s
    // Each chain has fired once more, so 3 visitors become 6 and 7 become 14. That 14 exceeds the
    // capacity of 10 because the limit is held against PeopleCount, which spawning leaves alone.
    EXPECT_EQ(visitors().size(), 2 * c.visitorsAtStart);
  }
}

// A chain that finds the zoo full waits, and goes on at the first free place with its own interval.
TEST_F(VisitorSpawnTest, AFullZooHoldsAChainUntilAPlaceFrees) {
  services->prefs.setInt("gatecount", 1);
  services->prefs.setInt("MaxPeople", 1);
  begin();
  ASSERT_EQ(visitors().size(), 1u);
  ASSERT_TRUE(pc->isInvoking("SpwanPeople"));
  pc->PeopleCount = 1;  // the one place is taken when the chain fires
  steps(260);
  EXPECT_EQ(visitors().size(), 1u);
  EXPECT_FALSE(pc->isInvoking("SpwanPeople"));
  EXPECT_EQ(pc->waitingChains, 1);
  steps(500);  // still full: the chain waits and spawns nothing
  EXPECT_EQ(visitors().size(), 1u);
  EXPECT_EQ(pc->waitingChains, 1);
  // The place frees: the next frame spawns and re-arms the chain.
  pc->PeopleCount = 0;
  steps(1);
  EXPECT_EQ(visitors().size(), 2u);
  EXPECT_TRUE(pc->isInvoking("SpwanPeople"));
  EXPECT_EQ(pc->waitingChains, 0);
  // One chain, at its interval (5 s in the scene), as before the zoo was full.
  steps(245);
  EXPECT_EQ(visitors().size(), 2u);
  steps(10);
  EXPECT_EQ(visitors().size(), 3u);
}

// Waiting chains go on one for one: three gates' chains that found the zoo full spawn three visitors
// when places free, and a running chain is never doubled.
TEST_F(VisitorSpawnTest, WaitingChainsResumeOnceEachAndARunningChainIsNotDoubled) {
  services->prefs.setInt("gatecount", 3);
  services->prefs.setInt("MaxPeople", 0);  // every chain finds the zoo full at its first step
  begin();
  EXPECT_TRUE(visitors().empty());
  EXPECT_EQ(pc->waitingChains, 3);
  EXPECT_FALSE(pc->isInvoking("SpwanPeople"));
  pc->MaxPeople = 10;  // a pad raises the capacity
  steps(1);
  EXPECT_EQ(visitors().size(), 3u);
  EXPECT_EQ(pc->waitingChains, 0);
  // Free places every frame, and still one visitor per chain and interval.
  steps(245);
  EXPECT_EQ(visitors().size(), 3u);
  steps(10);
  EXPECT_EQ(visitors().size(), 6u);
  // A gate completed now adds its one chain.
  zoo::visitors::SpwanPeople(*pc);
  EXPECT_EQ(visitors().size(), 7u);
  steps(255);
  EXPECT_EQ(visitors().size(), 11u);
}

TEST_F(VisitorSpawnTest, AVisitorAppearsUnderTheEntranceAtAWholeXFromMinus49To28) {
  begin();
  pc->MaxPeople = 1000;
  const engine::Vec3 entrance = obj("Entrance").transform().position();
  std::set<int> xs;
  // The range holds 78 whole values. If they are equally likely, 600 draws miss a given end about
  // once in 2300 runs, so both ends can be asserted exactly.
  for (int i = 0; i < 600; ++i) zoo::visitors::SpwanPeople(*pc);
  ASSERT_EQ(visitors().size(), 600u);
  for (zoo::BotPlayer* v : visitors()) {
    const engine::Vec3 p = v->transform().position();
    EXPECT_EQ(v->gameObject().parent(), &obj("Entrance"));
    EXPECT_EQ(p.x, std::round(p.x));
    EXPECT_EQ(p.y, entrance.y);
    EXPECT_EQ(p.z, entrance.z);
    xs.insert(static_cast<int>(p.x));
  }
  EXPECT_EQ(*xs.begin(), -49);
  EXPECT_EQ(*xs.rbegin(), 28);
  // The 600 visitors have not paid, so the first number stays 0.
  EXPECT_EQ(peopleText(), "0 / 1000");
}

TEST_F(VisitorSpawnTest, ASpawnWithoutTemplatesSaysSoAndEndsTheChain) {
  begin();
  // With room for five the full-zoo check cannot end the chain first, so the call gets as far as
  // the empty template list.
  pc->MaxPeople = 5;
  pc->npc.clear();
  pc->call("SpwanPeople");  // as the delayed call runs it: guarded, so the error is logged
  EXPECT_TRUE(visitors().empty());
  EXPECT_FALSE(pc->isInvoking("SpwanPeople"));
  EXPECT_EQ(errors(), 1u);
}

TEST_F(VisitorSpawnTest, TheCapacityBannerShowsWhenFullAndHidesWithSixPlacesFree) {
  begin();
  pc->isTutorialDone = true;
  pc->MaxPeople = 20;
  struct Step {
    int people;
    bool shown;
  };
  // The order matters, as each step starts from the state the last one left: 19 is hidden on the
  // way up, 16 and 15 stay shown after 20, and 19 stays hidden after 14.
  for (Step s : {Step{19, false}, Step{20, true}, Step{16, true}, Step{15, true}, Step{14, false}, Step{19, false},
                 Step{25, true}}) {
    pc->PeopleCount = s.people;
    steps(1);
    // maxPeople is the banner's flag; MaxPeople, with a capital, is the capacity.
    EXPECT_EQ(pc->maxPeople, s.shown) << s.people << " paid visitors";
    EXPECT_TRUE(s.shown ? bannerShown() : bannerHidden()) << s.people << " paid visitors";
  }
}

// The zoo is full at 20 of 20 throughout, so each check depends on one condition alone: first the
// tutorial flag, then the popup image.
TEST_F(VisitorSpawnTest, TheBannerWaitsForTheTutorialAndForClosedPopups) {
  begin();
  pc->MaxPeople = 20;
  pc->PeopleCount = 20;
  steps(2);
  EXPECT_TRUE(bannerHidden()) << "the tutorial is not done";
  pc->isTutorialDone = true;
  obj("HUD/Transperent").getComponent<engine::Image>()->setEnabled(true);
  steps(2);
  EXPECT_TRUE(bannerHidden()) << "a popup is open";
  obj("HUD/Transperent").getComponent<engine::Image>()->setEnabled(false);
  steps(1);
  EXPECT_TRUE(bannerShown());
}

TEST_F(VisitorSpawnTest, TheTicketAndVisitorTextsAndTheirKeysFollowTheCounters) {
  services->prefs.setInt("ticketPrice", 40);
  services->prefs.setInt("MaxPeople", 8);
  begin();
  EXPECT_EQ(pc->coins, 40);
  EXPECT_EQ(obj("HUD/Ticket").getComponent<engine::Text>()->text, "40");
  EXPECT_EQ(peopleText(), "0 / 8");
  pc->coins = 600;
  pc->MaxPeople = 20;
  pc->PeopleCount = 3;
  // One frame carries the changed counters into both the texts and the stored keys.
  steps(1);
  EXPECT_EQ(obj("HUD/Ticket").getComponent<engine::Text>()->text, "600");
  EXPECT_EQ(peopleText(), "3 / 20");
  EXPECT_EQ(services->prefs.getInt("ticketPrice"), 600);
  EXPECT_EQ(services->prefs.getInt("MaxPeople"), 20);
}

TEST_F(VisitorSpawnTest, TimeingCountsTheVisitorAndPaysItsTicket) {
  begin();
  pc->coins = 300;
  zoo::visitors::timeing(*pc);
  EXPECT_EQ(pc->PeopleCount, 1);
  // The ticket of 300 arrives as a single object on the pile, and MoneyCollection is still 0 after
  // the call.
  EXPECT_EQ(pile->money.size(), 1u);
  EXPECT_EQ(pc->MoneyCollection, 0);
}

}  // namespace
