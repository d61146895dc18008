// Feeding and hunger: the delivery of the carried stack in a feeding spot, the crate flights, the food
// sequences, the first reminders, hunger with its banner and indicators, the ticket markdown with its
// add-back, and the ticket-falling indicator. Per-line behaviour runs through the same table for
// several lines.
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/present/ui.hpp"
#include "food_support.hpp"

namespace {

using engine::Vec3;
using zoo::SpeciesLine;
using zoo::speciesLine;

// The case tables keep the addresses of these results, so speciesLine must return a reference to
// an entry that outlives the call, not a temporary.
const SpeciesLine& lion() { return speciesLine(0); }
const SpeciesLine& monster() { return speciesLine(1); }
const SpeciesLine& unicorn() { return speciesLine(2); }
const SpeciesLine& dinosaur() { return speciesLine(3); }

class FoodFeedingTest : public zootest::FoodFixture {
 protected:
  // Tests that loop over whole scenes repeat this same pair, FoodFixture::SetUp() and then
  // begin(), after resetting world and services. SetUp also fetches pc again, because the raw
  // pointer from the previous world no longer points at a live controller.
  void SetUp() override {
    FoodFixture::SetUp();
    begin();
  }
  // Reads the object's own active flag only, so an inactive parent does not make it false.
  bool shown(zoo::Obj zoo::ScreenContainer::*o) { return (hud().*o)->activeSelf(); }
  const zoo::Points& targets(const SpeciesLine& line, bool level2) {
    return pc->*(level2 ? line.crateTargetsLevel2 : line.crateTargets);
  }
  // Stays in the spot, frame by frame, until the delivery frame; returns its time.
  double deliverAndTime(const SpeciesLine& line) {
    // Twenty frames of 0.02 s give the delivery 0.4 s to happen. The time is taken before the
    // keeper leaves, so the extra frame in the plaza is not part of it. That frame is still
    // needed: it clears isCount, and without it a second call would end its loop at once and
    // report a delivery that never took place.
    standAt(spot(line));
    for (int i = 0; i < 20 && !pc->isCount; ++i) steps(1);
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns double.
    EXPECT_TRUE(pc->isCount) << line.name;
    const double t = now();
    toPlaza();
    steps(1);
    return t;
  }
};

TEST_F(FoodFeedingTest, AVisitHandsCrateIToTargetIOfTheLandLevelOnce) {
  struct Case {
    const SpeciesLine* line;
    int landLevel;
    bool level2Targets;
  };
  // Level 2 selects crateTargetsLevel2, while levels 0 and 1 share crateTargets. The lion covers
  // both sides of that switch with the same line.
  const Case cases[] = {{&lion(), 1, false}, {&lion(), 2, true}, {&monster(), 0, false}, {&unicorn(), 2, true}};
  for (const Case& c : cases) {
    const SpeciesLine& line = *c.line;
    SCOPED_TRACE(std::string(line.name) + " at land level " + std::to_string(c.landLevel));
    world.reset();
    services.reset();
    FoodFixture::SetUp();
    begin();
    populate(line);
    pc->*line.lane = c.landLevel;
    carry(3);
    pc->Max->setActive(true);
    // A copy, because the delivery empties CollectedItems; the later checks need the same crates
    // in their original order to match crate i with target i.
    const std::vector<zoo::Obj> crates = pc->CollectedItems;

    // The delivery frame: every carried crate has its flight set up and stands 3 x 0.65 lower.
    standAt(spot(line));
    int frames = 0;
    while (!pc->isCount && frames < 20) {
      steps(1);
      ++frames;
    }
    ASSERT_TRUE(pc->isCount);
    // Five frames make exactly 0.1 s, so a wait that must exceed 0.1 s cannot end before the
    // sixth, at 0.12 s.
    EXPECT_GE(frames, 6);  // more than 0.1 s in the spot
    EXPECT_TRUE(pc->*line.fed);
    EXPECT_TRUE(pc->*line.inFeedingSpot);
    EXPECT_FALSE(pc->Max->activeSelf());
    EXPECT_TRUE(spot(line).getComponent<engine::AudioSource>()->isPlaying());
    for (std::size_t i = 0; i < 3; ++i) {
      const auto* feed = crates[i]->getComponent<zoo::AnimalFeed>();
      EXPECT_TRUE(feed->enabled());
      EXPECT_TRUE(feed->*line.crateFlag);
      EXPECT_EQ(feed->animal.get(), targets(line, c.level2Targets)[i].get()) << i;
      // Carried crates sit 0.45 apart, so after the drop of 1.95 the three stand at -1.95, -1.5
      // and -1.05.
      EXPECT_NEAR(crates[i]->transform().localPosition().y, 0.45f * static_cast<float>(i) - 1.95f, 1e-5f) << i;
    }

    // The next frame the flights start: the stack is empty, the crates are the line's food.
    steps(1);
    EXPECT_TRUE(pc->CollectedItems.empty());
    EXPECT_EQ(pc->*line.foodList, crates);
    // The flight is sampled twice: after 25 frames, or 0.5 s, it must still be high in the air,
    // and 30 frames later every crate must be parented to its target and resting on it.
    steps(25);
    EXPECT_GT(crates[0]->transform().position().y, 3.0f);  // mid-jump, well above start and target
    steps(30);
    for (std::size_t i = 0; i < 3; ++i) {
      const engine::Object& target = *targets(line, c.level2Targets)[i];
      EXPECT_EQ(crates[i]->parent(), &target) << i;
      EXPECT_LT(engine::math::distance(crates[i]->transform().position(), target.transform().position()), 1e-3f) << i;
    }

    // Staying on delivers nothing more; leaving and coming back does.
    carry(2);
    // 0.4 s is several times the wait that triggered the first delivery, so what holds the new
    // crates back is isCount, still set from this visit, and not a timer that has yet to run out.
    steps(20);
    EXPECT_EQ(pc->CollectedItems.size(), 2u);
    toPlaza();
    steps(1);
    EXPECT_FALSE(pc->isCount);
    EXPECT_FLOAT_EQ(pc->timer, 0.0f);
    EXPECT_FALSE(pc->*line.inFeedingSpot);
    standAt(spot(line));
    steps(10);
    EXPECT_TRUE(pc->CollectedItems.empty());
    // The three crates of the first visit plus the two of the second. Less than 2 s have passed
    // since the first delivery, so even the lion, with its first wait of 10 s, has eaten none.
    EXPECT_EQ(food(line), 5u);
  }
}

TEST_F(FoodFeedingTest, NothingIsDeliveredWithoutCratesOrAnimalsOrWithTheCaveClosed) {
  struct Case {
    const char* what;
    const SpeciesLine* line;
    int crates;
    int animals;
    bool caveOpen;
    bool delivers;
  };
  const Case cases[] = {{"lion without crates", &lion(), 0, 1, true, false},
                        {"lion without animals", &lion(), 3, 0, true, false},
                        {"lion with a closed cave (it needs none)", &lion(), 3, 1, false, true},
                        {"monster with a closed cave", &monster(), 3, 1, false, false},
                        {"dinosaur with a closed cave", &dinosaur(), 3, 1, false, false},
                        {"dinosaur", &dinosaur(), 3, 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.reset();
    services.reset();
    FoodFixture::SetUp();
    begin();
    // With zero animals the enclosure is still opened, so the spot exists and can be entered; only
    // the animal count stands in the way of the delivery.
    populate(*c.line, c.animals);
    (pc->*c.line->cave)->setActive(c.caveOpen);
    carry(c.crates);
    standAt(spot(*c.line));
    steps(15);
    EXPECT_EQ(pc->isCount, c.delivers);
    EXPECT_EQ(pc->*c.line->fed, c.delivers);
    if (!c.delivers) {
      // The timer must not even start while a condition is missing. Otherwise time spent waiting
      // in the spot would count towards a delivery as soon as the condition was met.
      EXPECT_FLOAT_EQ(pc->timer, 0.0f);
      EXPECT_EQ(pc->CollectedItems.size(), static_cast<std::size_t>(c.crates));
    }
  }
}

TEST_F(FoodFeedingTest, ALineEatsACrateEvery10sAfterItsFirstWaitAndTurnsHungry10sAfterTheLast) {
  struct Case {
    const SpeciesLine* line;
    double firstWait;
  };
  for (Case c : {Case{&lion(), 10.0}, Case{&monster(), 15.0}, Case{&unicorn(), 20.0}, Case{&dinosaur(), 25.0}}) {
    const SpeciesLine& line = *c.line;
    SCOPED_TRACE(line.name);
    world.reset();
    services.reset();
    FoodFixture::SetUp();
    begin();
    populate(line);
    carry(3);
    const double t0 = deliverAndTime(line);
    for (int eaten = 1; eaten <= 3; ++eaten) {
      // For the monster, with its first wait of 15 s, the crates go at t0 + 15, 25 and 35. The
      // checks 0.05 s to either side leave about two frames of tolerance.
      const double at = t0 + c.firstWait + 10.0 * (eaten - 1);
      runUntil(at - 0.05);
      EXPECT_EQ(food(line), static_cast<std::size_t>(4 - eaten)) << "before crate " << eaten;
      runUntil(at + 0.05);
      EXPECT_EQ(food(line), static_cast<std::size_t>(3 - eaten)) << "after crate " << eaten;
    }
    // The last crate goes at firstWait + 20 and the line stays fed for 10 s more, so the monster
    // turns hungry at t0 + 45.
    const double hungry = t0 + c.firstWait + 30.0;
    runUntil(hungry - 0.05);
    EXPECT_TRUE(pc->*line.fed);
    EXPECT_FALSE(shown(line.hungryBanner));
    runUntil(hungry + 0.05);
    EXPECT_FALSE(pc->*line.fed);
    EXPECT_TRUE(pc->*line.hungryAnnounced);
    EXPECT_TRUE(shown(line.hungryBanner));
    EXPECT_TRUE(shown(line.feedIndicator));
    EXPECT_TRUE(shown(line.tiers[0].feedIcon));
    EXPECT_TRUE(hud().ticketDecrease->activeSelf());
    // The banner lasts about 2 s; the indicators checked above are not expected to go with it.
    runUntil(hungry + 2.1);
    EXPECT_FALSE(shown(line.hungryBanner));
  }
}

TEST_F(FoodFeedingTest, TwoDeliveries2sApartEatSideBySideAndAnnounceTheHungerTwice) {
  populate(lion());
  carry(3);
  const double t0 = deliverAndTime(lion());
  runUntil(t0 + 2.0);
  carry(3);
  const double t1 = deliverAndTime(lion());
  // The second visit starts at t0 + 2 but delivers only after its own wait in the spot, hence the
  // tolerance. The gap must stay above 0.1 s, or the check windows of neighbouring meals below
  // would overlap.
  ASSERT_NEAR(t1 - t0, 2.0, 0.2);
  // Both sequences draw on the one food list, each taking a crate every 10 s on its own clock, so
  // the list shrinks in pairs about 2 s apart: 6 to 5 at t0 + 10, 5 to 4 at t1 + 10, and so on.
  const double eats[] = {t0 + 10, t1 + 10, t0 + 20, t1 + 20, t0 + 30, t1 + 30};
  for (std::size_t k = 0; k < 6; ++k) {
    runUntil(eats[k] - 0.05);
    EXPECT_EQ(food(lion()), 6 - k) << "before eat " << k;
    runUntil(eats[k] + 0.05);
    EXPECT_EQ(food(lion()), 5 - k) << "after eat " << k;
  }
  // The first sequence ends 10 s after its third meal at t0 + 30. The second took the last crate
  // at t1 + 30, so the list is already empty and the lion counts as hungry.
  runUntil(t0 + 40.05);
  EXPECT_FALSE(pc->isLionFood);
  EXPECT_TRUE(pc->isAnimalHungry);
  EXPECT_EQ(services->log.count("coinReduse"), 1u);
  // The second sequence ends 2 s later and announces the hunger once more: banner and a new markdown.
  runUntil(t1 + 40.05);
  EXPECT_TRUE(shown(lion().hungryBanner));
  EXPECT_EQ(services->log.count("coinReduse"), 2u);
}

TEST_F(FoodFeedingTest, WhileNoLineIsFedThePriceFallsTo25AndTheNextFeedingAddsTheFallBackOnce) {
  struct Case {
    int price;
    int lowest;
  };
  for (Case c : {Case{30, 25}, Case{26, 25}, Case{25, 25}, Case{10, 10}}) {
    SCOPED_TRACE("ticket price " + std::to_string(c.price));
    world.reset();
    services.reset();
    FoodFixture::SetUp();
    begin();
    populate(lion());
    pc->coins = c.price;
    pc->call(lion().startFeedCall);  // the first reminder fires before any delivery
    steps(1);
    const double onset = now();
    ASSERT_TRUE(pc->isAnimalHungry);
    for (int step = 1; step <= 7; ++step) {
      runUntil(onset + 5.0 * step + 0.05);
      // One coin comes off every 5 s until the floor is reached: 30 stops at 25 after five steps
      // and stays there for the last two. A price already below 25 is left alone, not raised, so
      // 10 stays 10.
      EXPECT_EQ(pc->coins, std::max(c.lowest, c.price - step)) << step << " steps";
    }
    EXPECT_EQ(pc->coinValue, c.price - c.lowest);
    carry(1);
    standAt(spot(lion()));
    while (!pc->isCount) steps(1);
    EXPECT_EQ(pc->coins, c.price);  // in the frame of the delivery
    EXPECT_EQ(pc->coinAddCount, 1);
    // The add-back leaves coinValue as it was, so a repeated add-back would raise the price by the
    // same amount again; the wait below checks that this does not happen.
    EXPECT_EQ(pc->coinValue, c.price - c.lowest);
    // 12 s is longer than two markdown steps, so a markdown still running would show. It is also
    // short enough that the lion, which eats its one crate after 10 s and hungers after 20 s, is
    // still fed at the end.
    steps(600);
    EXPECT_EQ(pc->coins, c.price);
  }
}

// The markdown a run leaves ungiven is stored with the ticket price and given back at the first feeding
// after a restart, also when the restarted lines have turned hungry again first.
TEST_F(FoodFeedingTest, AFallTheLastRunLeftComesBackAtTheFirstFeedingAfterARestart) {
  auto restart = [&] {
    world.reset();
    auto load = engine::loadSceneFile(zootest::sourceDir() / "assets" / "scenes" / "zoo.json", services->platform(), 1);
    ASSERT_TRUE(load.ok()) << engine::formatProblems(load.problems);
    world = std::move(load.world);
    pc = zoo::PlayerController::Instance.get();
    begin();
  };
  services->prefs.setInt("Cat", 1);  // one cat, as its purchase stores it
  services->prefs.setInt("LionBread", 1);
  for (double hungryAfterRestart : {0.0, 25.0}) {
    SCOPED_TRACE(hungryAfterRestart);
    restart();
    pc->coins = 100;
    pc->call(lion().startFeedCall);  // the first reminder fires before any delivery
    steps(1);
    const double onset = now();
    runUntil(onset + 20.05);
    ASSERT_EQ(pc->coins, 96);
    EXPECT_EQ(services->prefs.getInt("ticketPrice", 0), 96);
    EXPECT_EQ(services->prefs.getInt("ticketMarkdown", -1), 4);

    restart();
    EXPECT_EQ(pc->coins, 96);
    runUntil(now() + hungryAfterRestart);
    carry(1);
    standAt(spot(lion()));
    while (!pc->isCount) steps(1);
    EXPECT_EQ(pc->coins, 100);
    steps(1);
    EXPECT_EQ(services->prefs.getInt("ticketMarkdown", -1), 0);
    toPlaza();
    steps(1);
  }
  // A value no fall makes gives nothing back, with a warning.
  for (int damaged : {-5, 5000}) {
    services->prefs.setInt("ticketMarkdown", damaged);
    const std::size_t warnings = services->log.count(engine::LogLevel::Warning);
    restart();
    EXPECT_EQ(pc->carriedMarkdown, 0);
    EXPECT_EQ(services->log.count(engine::LogLevel::Warning), warnings + 1);
  }
}

TEST_F(FoodFeedingTest, ASecondLineTurningHungryDuringAMarkdownKeepsWhatWasTakenOff) {
  populate(lion());
  populate(monster());
  pc->coins = 40;
  pc->call(lion().startFeedCall);
  steps(1);
  const double onset = now();
  runUntil(onset + 10.05);
  ASSERT_EQ(pc->coins, 38);
  ASSERT_EQ(pc->coinValue, 2);
  pc->call(monster().startFeedCall);
  steps(1);
  // A new hunger restarts the count of what has been taken off, so the 2 coins already lost drop
  // out of the later add-back.
  EXPECT_EQ(pc->coinValue, 0);
  EXPECT_TRUE(shown(monster().hungryBanner));
  // Two markdowns now run side by side, one step each by 15.1 s.
  runUntil(onset + 15.1);
  // The lion's markdown takes its third step at about 15 s and the monster's its first just after,
  // so 38 becomes 36. Both add to the same coinValue, which is why feeding the lion alone returns
  // 2 coins and gives 38, not 40.
  EXPECT_EQ(pc->coins, 36);
  EXPECT_EQ(pc->coinValue, 2);
  carry(1);
  standAt(spot(lion()));
  while (!pc->isCount) steps(1);
  EXPECT_EQ(pc->coins, 38);  // the first two were not added back
}

TEST_F(FoodFeedingTest, TheTicketFallingIndicatorHidesOnlyForItsSetsOfPopulatedLines) {
  struct Case {
    unsigned populated;  // bit i: line i has animals
    unsigned fed;
    bool hidden;
  };
  const Case cases[] = {
      {0b0001, 0b0001, true},  {0b0001, 0b0000, false}, {0b0011, 0b0011, true},  {0b0011, 0b0001, false},
      {0b0111, 0b0111, true},  {0b1111, 0b1111, true},  {0b1111, 0b0111, false}, {0b0010, 0b0010, true},
      {0b0100, 0b0100, true},  {0b1000, 0b1000, true},  {0b0101, 0b0101, false}, {0b1010, 0b1010, false},
      {0b0000, 0b0000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("populated " + std::to_string(c.populated) + ", fed " + std::to_string(c.fed));
    // All cases share one scene, so each must write these fields for every line, including the
    // empty ones, or values from the case before would leak in.
    for (const SpeciesLine& line : zoo::speciesLines()) {
      const bool populated = (c.populated >> line.index) & 1u;
      pc->*line.total = populated ? 1 : 0;
      pc->*line.tiers[0].count = populated ? 1 : 0;
      pc->*line.fed = (c.fed >> line.index) & 1u;
      pc->*line.callOnce = populated ? 1 : 0;  // no food sequence starts; only unfed populated lines hunger
    }
    // Switched on first, so that an indicator found hidden was hidden by this very frame and one
    // found visible was left alone.
    hud().ticketDecrease->setActive(true);
    steps(1);
    EXPECT_EQ(!hud().ticketDecrease->activeSelf(), c.hidden);
  }
}

TEST_F(FoodFeedingTest, EachLineGetsOneFirstReminderAfterItsOwnDelay) {
  struct Case {
    const SpeciesLine* line;
    bool tutorialDone;
    double delay;  // 0: no reminder
  };
  // During the tutorial the lion's reminder is the crate step's, a second after the food shop is open.
  const Case cases[] = {{&lion(), false, 1.0},
                        {&lion(), true, 15.0},
                        {&monster(), false, 20.0},
                        {&unicorn(), false, 25.0},
                        {&dinosaur(), false, 30.0}};
  for (const Case& c : cases) {
    const SpeciesLine& line = *c.line;
    SCOPED_TRACE(std::string(line.name) + (c.tutorialDone ? " after the tutorial" : ""));
    world.reset();
    services.reset();
    FoodFixture::SetUp();
    begin();
    // The fixture stores the tutorial as done, so the flag is overridden here. It has to be set
    // before the frame below, which sees the animals and schedules the reminder with the delay
    // that fits the flag.
    pc->isTutorialDone = c.tutorialDone;
    populate(line);
    steps(1);
    const double scheduled = now();
    // The two counters mark different stages: foodStartCount rises when the reminder is scheduled,
    // callOnce only when it fires.
    EXPECT_EQ(pc->*line.foodStartCount, c.delay > 0.0 ? 1 : 0);
    if (c.delay == 0.0) {
      runUntil(scheduled + 16.0);
      EXPECT_EQ(pc->*line.callOnce, 0);
      continue;
    }
    runUntil(scheduled + c.delay - 0.05);
    EXPECT_EQ(pc->*line.callOnce, 0);
    EXPECT_FALSE(pc->*line.hungryAnnounced);
    runUntil(scheduled + c.delay + 0.05);
    EXPECT_EQ(pc->*line.callOnce, 1);
    EXPECT_TRUE(pc->*line.hungryAnnounced);
    EXPECT_TRUE(shown(line.feedIndicator));
  }
}

TEST_F(FoodFeedingTest, TheTutorialsReminderForTheLionFiresAfterOneSecond) {
  populate(lion());
  // No frame has run since the animals were added, so the count of 1 can only come from this call
  // and not from the per-frame scheduling.
  zoo::feeding::ScheduleFirstReminder(*pc, lion(), 1.0f);
  EXPECT_EQ(pc->lionFoodStartCount, 1);
  runUntil(now() + 1.05);
  EXPECT_EQ(pc->CallOnceLion, 1);
}

TEST_F(FoodFeedingTest, TheFeedIndicatorShowsTheHighestTierPresent) {
  struct Case {
    int tier1, tier2, tier3;
    int shown;  // 0: no icon
  };
  for (Case c : {Case{2, 0, 0, 1}, Case{1, 1, 0, 2}, Case{0, 1, 1, 3}, Case{3, 0, 1, 3}}) {
    for (const SpeciesLine* line : {&lion(), &unicorn()}) {
      // populate writes the first tier's count, so it must come before the tier values of the
      // case. The total stays at 1 whatever the tiers add up to.
      populate(*line);
      pc->*line->tiers[0].count = c.tier1;
      pc->*line->tiers[1].count = c.tier2;
      pc->*line->tiers[2].count = c.tier3;
      // Puts the line in the state after its reminder has fired, unfed, so one frame is enough to
      // choose the icon. The scene is kept between cases, so the icon of the case before must also
      // go out, as when tier 1 gives way to tier 2.
      pc->*line->callOnce = 1;
      pc->*line->fed = false;
      steps(1);
      for (int t = 1; t <= 3; ++t)
        EXPECT_EQ(shown(line->tiers[static_cast<std::size_t>(t - 1)].feedIcon), t == c.shown)
            << line->name << " tier " << t << " with " << c.tier1 << c.tier2 << c.tier3;
    }
  }
}

// The stack may be taller than the targets of a land level: crate i goes to target i mod n, one crate
// height higher per round, and every crate is eaten.
TEST_F(FoodFeedingTest, CratesBeyondTheLastTargetStackOnTheTargetsFromTheFirstOn) {
  populate(lion());
  // Three targets for seven crates give three rounds: crates 0 to 2 rest on the targets, 3 to 5
  // stand 0.45 higher, and crate 6 stands 0.9 above target 0. The resize is meant to shrink the
  // list; growing it would append entries that hold no target.
  pc->LionCrateB.resize(3);
  carry(7);
  const std::vector<zoo::Obj> crates = pc->CollectedItems;
  deliverAndTime(lion());
  steps(60);
  for (std::size_t i = 0; i < 7; ++i) {
    const engine::Object& target = *pc->LionCrateB[i % 3];
    const Vec3 expected = target.transform().position() + Vec3(0.0f, 0.45f * static_cast<float>(i / 3), 0.0f);
    EXPECT_EQ(crates[i]->parent(), &target) << i;
    EXPECT_LT(engine::math::distance(crates[i]->transform().position(), expected), 1e-3f) << i;
  }
  EXPECT_EQ(food(lion()), 7u);
  // Seven meals end 10 + 6 x 10 = 70 s after the delivery. Counting from now, over 1 s after it,
  // puts the check safely past the last one, and the further 10 s below likewise pass the onset of
  // hunger at 80 s.
  runUntil(now() + 10.0 + 60.0);
  EXPECT_EQ(food(lion()), 0u);
  runUntil(now() + 10.0);
  EXPECT_FALSE(pc->isLionFood);
}

}  // namespace
