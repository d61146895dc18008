// The coin wallet, its announcement and "TotalCoins", the lifetime-money milestones, the powers, and the
// load steps of the profile document.
#include <climits>
#include <optional>
#include <stdexcept>

#include "profile_test_support.hpp"

using zoo::UserProfile;

namespace {

using profiletest::ProfileFixture;

enum class Op { Add, Deduct, Set, Reset };

// The default value lets a table write {Op::Reset} alone; apply() ignores the value for that
// operation.
struct Step {
  Op op;
  int value = 0;
};

// The switch has no default label, so a compiler that checks enum switches can point out an
// operation added to Op without a case here.
void apply(const Step& s) {
  switch (s.op) {
    case Op::Add: UserProfile::AddCoins(s.value); break;
    case Op::Deduct: UserProfile::DeductCoins(s.value); break;
    case Op::Set: UserProfile::SetDirectCoins(s.value); break;
    case Op::Reset: UserProfile::ResetCoins(); break;
  }
}

using Announcement = std::pair<int, bool>;

// One row of the coin table. The balance in memory and the value stored in the file are separate
// expectations, because ResetCoins makes them differ: it leaves 0 in memory and 50 in the file,
// and a later AddCoins(10) raises each by 10, to 10 and 60.
struct CoinCase {
  const char* name;
  int startBalance;  // set without a listener before the steps
  bool listen;
  std::vector<Step> steps;
  int balance;
  int stored;
  // Pairs of the announced balance and the deduction flag, in the order they arrive.
  // DeductCoins(30) at 100 gives {70, true}; additions, direct sets and resets carry false.
  std::vector<Announcement> announced;
  std::optional<int> totalCoins;  // nullopt: the key is never written
};

class WalletTest : public ProfileFixture {
 protected:
  // The base SetUp has to run first: it registers the component types and sets assetsDir, and
  // start() uses both. Each test here therefore begins with a running world, an analytics manager
  // and a profile.
  void SetUp() override {
    ProfileFixture::SetUp();
    start();
  }
  // Tells a key that was never written apart from one holding 0, which getInt alone could not
  // show.
  std::optional<int> totalCoins() const {
    if (!services->prefs.hasKey(UserProfile::kTotalCoinsKey)) return std::nullopt;
    return services->prefs.getInt(UserProfile::kTotalCoinsKey);
  }
  // The event is static and the handler captures this fixture. A restart has to drop the
  // subscription: rows that expect no announcement run after rows that listened, so a handler left
  // behind would fill their list and get TotalCoins written.
  void listen() {
    UserProfile::OnCoinsUpdated.subscribe([this](int balance, bool isDeduct) { announced.emplace_back(balance, isDeduct); });
  }
  std::vector<Announcement> announced;
};

TEST_F(WalletTest, CoinChangesAnnounceStoreAndMirrorOnlyWhileSomeoneListens) {
  // TotalCoins follows the balance only when a handler is subscribed, so the rows without one
  // expect nullopt. The clamping rows sit at the edges of int: INT_MAX - 5 plus 10 would pass the
  // top by 5, and 0 minus INT_MIN is 2147483648, one more than INT_MAX, so the result stays at
  // INT_MAX.
  const CoinCase cases[] = {
      {"no handler: AddCoins(100) raises balance and stored value, TotalCoins stays unwritten", 40, false,
       {{Op::Add, 100}}, 140, 140, {}, std::nullopt},
      {"one handler: DeductCoins(30) at 100 announces (70, counting) and writes 70", 100, true,
       {{Op::Deduct, 30}}, 70, 70, {{70, true}}, 70},
      {"one handler: AddCoins shows the number at once", 100, true, {{Op::Add, 5}}, 105, 105, {{105, false}}, 105},
      {"one handler: SetDirectCoins", 10, true, {{Op::Set, 77}}, 77, 77, {{77, false}}, 77},
      {"ResetCoins then AddCoins(10): balance 10, stored 60", 500, false, {{Op::Reset}, {Op::Add, 10}}, 10, 60, {},
       std::nullopt},
      {"ResetCoins then AddCoins(10) with a handler", 500, true, {{Op::Reset}, {Op::Add, 10}}, 10, 60,
       {{0, false}, {10, false}}, 10},
      {"a deduction larger than the balance is not refused", 20, true, {{Op::Deduct, 50}}, -30, -30, {{-30, true}}, -30},
      {"an addition past the top of the range is clamped", INT_MAX - 5, false, {{Op::Add, 10}}, INT_MAX, INT_MAX, {},
       std::nullopt},
      {"a deduction past the bottom of the range is clamped", INT_MIN + 5, false, {{Op::Deduct, 10}}, INT_MIN, INT_MIN,
       {}, std::nullopt},
      {"deducting the lowest number is clamped to the top", 0, false, {{Op::Deduct, INT_MIN}}, INT_MAX, INT_MAX, {},
       std::nullopt},
  };
  for (const CoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    // The preferences may still hold the key from an earlier row, and a leftover value would look
    // like a write made by this one.
    services->prefs.deleteKey(UserProfile::kTotalCoinsKey);
    announced.clear();
    // The starting balance is set before listen(), so it is neither recorded as an announcement
    // nor mirrored to TotalCoins. With the two lines swapped, each listening row would see one
    // extra pair at the front.
    UserProfile::SetDirectCoins(c.startBalance);
    if (c.listen) listen();
    for (const Step& s : c.steps) apply(s);
    EXPECT_EQ(UserProfile::CoinBalance(), c.balance);
    EXPECT_EQ(profile->GetCoinCount(), c.balance);
    // storedCoins() flushes the document store before it reads and decodes the file, so a save
    // still queued for the writer is not missed.
    EXPECT_EQ(storedCoins(), c.stored);
    EXPECT_EQ(announced, c.announced);
    EXPECT_EQ(totalCoins(), c.totalCoins);
  }
}

// Covers both sides of the restart: an ordinary balance comes back unchanged, while after a reset
// the stored value wins over the balance in memory.
TEST_F(WalletTest, TheBalanceComesBackFromTheProfileFileAfterARestart) {
  UserProfile::AddCoins(700);
  UserProfile::DeductCoins(200);
  // Taken from the wallet instead of being written as a number, so the test does not depend on the
  // coins a new profile starts with.
  const int expected = UserProfile::CoinBalance();
  restart();
  EXPECT_EQ(UserProfile::CoinBalance(), expected);
  // After ResetCoins the next start restores the stored 50, not the balance 0.
  UserProfile::ResetCoins();
  EXPECT_EQ(UserProfile::CoinBalance(), 0);
  restart();
  EXPECT_EQ(UserProfile::CoinBalance(), 50);
}

// The file is written off the frame from a copy of the document that coin changes only update:
// whatever the mix of coin changes and whole-document changes, the file holds the document in memory.
TEST_F(WalletTest, TheFileHoldsTheDocumentInMemoryAfterAnyMixOfChanges) {
  using Change = void (*)(UserProfile&);
  struct Case {
    const char* name;
    std::vector<Change> changes;
  };
  // The rows alternate between changes that touch only the coins and changes that touch other
  // parts of the document. A coin update applied to an outdated copy would show as a lost
  // selection in the file.
  const Case cases[] = {
      {"coins only", {[](UserProfile&) { UserProfile::AddCoins(7); }, [](UserProfile&) { UserProfile::DeductCoins(3); }}},
      {"a selection between coin changes",
       {[](UserProfile&) { UserProfile::AddCoins(11); }, [](UserProfile& p) { p.UpdateAnimationID(2); },
        [](UserProfile&) { UserProfile::AddCoins(5); }}},
      {"coin changes after the character pair and a reset",
       {[](UserProfile& p) { p.UpdateCharacterID(); }, [](UserProfile&) { UserProfile::ResetCoins(); },
        [](UserProfile&) { UserProfile::SetDirectCoins(900); }, [](UserProfile& p) { p.UpdateNetID(2); },
        [](UserProfile&) { UserProfile::AddCoins(1); }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The profile file carries over from one row to the next. That does no harm, since each row
    // compares the file with the document in memory and not with fixed values.
    restart();
    for (Change change : c.changes) change(*profile);
    auto doc = fileDocument();
    ASSERT_TRUE(doc);
    // Both sides go through the same serialiser, so only a difference in content can fail the
    // comparison, not the layout of the file.
    EXPECT_EQ(zoo::profiledoc::serialise(*doc), zoo::profiledoc::serialise(*profile->xdoc_userData));
  }
}

// The argument is passed on as it is: 42 is announced with the deduction flag and mirrored to
// TotalCoins, although the real balance is something else. Without a handler even the mirror is
// left out.
TEST_F(WalletTest, FireCoinUpdateEventAnnouncesOnlyAndTouchesNeitherBalanceNorFile) {
  struct Case {
    const char* name;
    bool listen;
    std::vector<Announcement> announced;
    std::optional<int> totalCoins;
  };
  const Case cases[] = {{"with a counter subscribed", true, {{42, true}}, 42},
                        {"without a handler", false, {}, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    services->prefs.deleteKey(UserProfile::kTotalCoinsKey);
    announced.clear();
    if (c.listen) listen();
    const int balance = UserProfile::CoinBalance();
    // fileBytes() flushes the store, so writes left over from the start are done before the
    // counter is read on the next line. Taken the other way round, such a write would be blamed on
    // the event.
    const std::string before = fileBytes();
    const auto writes = services->documents->writeCount();
    profile->FireCoinUpdateEvent(42);
    EXPECT_EQ(announced, c.announced);
    EXPECT_EQ(totalCoins(), c.totalCoins);
    EXPECT_EQ(UserProfile::CoinBalance(), balance);
    // This read flushes again, so a save queued by FireCoinUpdateEvent would already be counted
    // when the next line checks writeCount().
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(services->documents->writeCount(), writes);
  }
}

TEST_F(WalletTest, HandlersRunInOrderAndMayLeaveWhileTheEventIsRaised) {
  std::vector<std::string> calls;
  // Declared before the subscription because the handler captures it by reference: the token is
  // known only once subscribe() returns, and the handler needs it later, when the event is raised.
  zoo::ProfileEvent<int, bool>::Token first = 0;
  first = UserProfile::OnCoinsUpdated.subscribe([&](int, bool) {
    calls.push_back("first");
    UserProfile::OnCoinsUpdated.unsubscribe(first);  // leaves during the call
  });
  UserProfile::OnCoinsUpdated.subscribe([&](int, bool) { calls.push_back("second"); });
  // The first handler removes itself while the event is walking its handlers. The second must
  // still be called in this same round, neither skipped nor run twice.
  UserProfile::AddCoins(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  UserProfile::AddCoins(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

// The throwing handler is subscribed first, so the later handler, the balance, the file and
// TotalCoins all have to get past the exception. It is caught on the way, counted once by the
// world and logged with its message.
TEST_F(WalletTest, AFailingHandlerStopsNeitherTheOthersNorTheCoinChange) {
  bool laterCalled = false;
  UserProfile::OnCoinsUpdated.subscribe([](int, bool) { throw std::runtime_error("counter is gone"); });
  UserProfile::OnCoinsUpdated.subscribe([&](int, bool) { laterCalled = true; });
  const int before = UserProfile::CoinBalance();
  UserProfile::AddCoins(25);
  EXPECT_TRUE(laterCalled);
  EXPECT_EQ(UserProfile::CoinBalance(), before + 25);
  EXPECT_EQ(storedCoins(), before + 25);
  EXPECT_EQ(totalCoins(), before + 25);
  EXPECT_EQ(world->exceptionCount(), 1u);
  EXPECT_TRUE(logHas("counter is gone"));
}

TEST_F(WalletTest, WithoutAProfileTheWalletLivesInMemoryOnly) {
  // Read while the profile is still running, to have the bytes that the later run without a
  // profile must leave alone.
  const std::string file = fileBytes();
  stop();
  // With no profile component the wallet starts from 0, hence 5 and then 3 below. Announcements
  // still go out, but TotalCoins and the lifetime total are not written even though a handler is
  // listening and an analytics manager exists.
  start(true, false);
  listen();
  UserProfile::AddCoins(5);
  UserProfile::DeductCoins(2);
  EXPECT_EQ(UserProfile::CoinBalance(), 3);
  EXPECT_EQ(announced, (std::vector<Announcement>{{5, false}, {3, true}}));
  EXPECT_EQ(fileBytes(), file);
  EXPECT_FALSE(totalCoins());
  EXPECT_FALSE(services->prefs.hasKey(UserProfile::kLifeTimeMoneyKey));
}

// ---- lifetime-money milestones ----------------------------------------------------------------

struct MilestoneStep {
  int add;
  std::vector<int> sent;  // milestones whose event this addition sends, in order
  // The lifetime total and the marker as they stand in the preferences after this addition. The
  // marker is the milestone the total has to reach next; it reads as 0 while nothing has been
  // stored.
  int total;
  int marker;
};

// Presets for the two preference keys plus the additions to run on them. The steps of one row
// share their state, so the total and marker of one step are the starting point of the next.
struct MilestoneCase {
  const char* name;
  std::optional<int> total;   // before the first addition; nullopt: never written
  std::optional<int> marker;
  bool withAnalytics;
  std::vector<MilestoneStep> steps;
};

TEST_F(WalletTest, TheMilestoneWalkSendsEveryPassedMilestoneAndMovesTheMarker) {
  const std::vector<int> allNine(std::begin(UserProfile::kMoneyMilestones), std::end(UserProfile::kMoneyMilestones));
  // Reaching a milestone exactly counts: 999 sends nothing, one more makes 1000 and sends it. Each
  // walk begins again at the lowest milestone, so an earlier one can be sent twice. From 900,
  // adding 500 gives 1400, sends 1000 and moves the marker to 2500; adding 100 gives 1500, below
  // the marker, and sends nothing; adding 1000 gives 2500 and sends 1000 and 2500, with the marker
  // now at 5000.
  const MilestoneCase cases[] = {
      {"from 900", 900, std::nullopt, true,
       {{500, {1000}, 1400, 2500}, {100, {}, 1500, 2500}, {1000, {1000, 2500}, 2500, 5000}}},
      {"from 0: 999 sends nothing and leaves the marker, the next addition walks", std::nullopt, std::nullopt, true,
       {{999, {}, 999, 0}, {1, {1000}, 1000, 2500}}},
      {"passing the last milestone sends all nine, then the walk never runs again", 99999999, 500000, true,
       {{1, allNine, 100000000, UserProfile::kNoMilestoneLeft}, {5, {}, 100000005, UserProfile::kNoMilestoneLeft}}},
      {"the total stops at the top of the range and sends nothing more", INT_MAX - 1, UserProfile::kNoMilestoneLeft,
       true, {{100, {}, INT_MAX, UserProfile::kNoMilestoneLeft}, {100, {}, INT_MAX, UserProfile::kNoMilestoneLeft}}},
      {"a negative addition lowers the total", 1500, 2500, true, {{-600, {}, 900, 2500}}},
      {"without an analytics manager the marker still moves", 900, std::nullopt, false, {{200, {}, 1100, 2500}}},
  };
  for (const MilestoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Written as stop() and start() because restart() would always add an analytics manager, and
    // the last row needs a run without one.
    stop();
    start(c.withAnalytics, true);
    // Both keys are removed before the presets are applied, so that nullopt in a row really means
    // the key does not exist.
    services->prefs.deleteKey(UserProfile::kLifeTimeMoneyKey);
    services->prefs.deleteKey(UserProfile::kLifeTimeMoneyLastKey);
    if (c.total) services->prefs.setInt(UserProfile::kLifeTimeMoneyKey, *c.total);
    if (c.marker) services->prefs.setInt(UserProfile::kLifeTimeMoneyLastKey, *c.marker);
    for (const MilestoneStep& s : c.steps) {
      SCOPED_TRACE("add " + std::to_string(s.add));
      const auto before = moneyEvents();
      const int balance = UserProfile::CoinBalance();
      UserProfile::AddCoins(s.add);
      auto after = moneyEvents();
      // Events pile up over the whole run, so those sent by this addition are the ones behind the
      // earlier count.
      std::vector<std::string> sent(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
      std::vector<std::string> expected;
      for (int m : s.sent) expected.push_back("Money_" + std::to_string(m));
      EXPECT_EQ(sent, expected);
      EXPECT_EQ(services->prefs.getInt(UserProfile::kLifeTimeMoneyKey), s.total);
      EXPECT_EQ(services->prefs.getInt(UserProfile::kLifeTimeMoneyLastKey, 0), s.marker);
      EXPECT_EQ(UserProfile::CoinBalance(), balance + s.add);  // the walk never stops the coin change
    }
  }
}

// Deductions, direct sets and resets must not even create the key. The direct call to
// Send_MoneyEvent then starts from nothing: 1200 passes 1000 but not 2500, so one event is sent.
TEST_F(WalletTest, OnlyAdditionsCountTowardsTheLifetimeTotal) {
  UserProfile::DeductCoins(300);
  UserProfile::SetDirectCoins(5000);
  UserProfile::ResetCoins();
  EXPECT_FALSE(services->prefs.hasKey(UserProfile::kLifeTimeMoneyKey));
  UserProfile::Send_MoneyEvent(1200);
  EXPECT_EQ(services->prefs.getInt(UserProfile::kLifeTimeMoneyKey), 1200);
  EXPECT_EQ(moneyEvents(), (std::vector<std::string>{"Money_1000"}));
}

// ---- powers -------------------------------------------------------------------------------------

class PowerTest : public WalletTest {
 protected:
  // The Power elements of the shipped template: the records the load must give.
  std::vector<zoo::PowerData> templatePowers() {
    std::vector<zoo::PowerData> out;
    auto doc = profiletest::templateDocument();
    // Walks descendants and not only direct children, as a Power may sit inside a grouping
    // element.
    for (auto el : zoo::profiledoc::descendants(doc->document_element(), "Power"))
      out.emplace_back(el.attribute("id").as_int(), el.attribute("value").as_int(), el.attribute("Desc").value(),
                       el.attribute("PowerValue").as_int());
    return out;
  }
};

TEST_F(PowerTest, TheLoadGivesOneRecordPerPowerElementAndLookupsFindThem) {
  const auto expected = templatePowers();
  // An empty template would let the loop below pass without checking anything. The size check
  // after it is also fatal, because the loop indexes both lists with the same i.
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(UserProfile::PowerDetails().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const zoo::PowerData& e = expected[i];
    SCOPED_TRACE(e._powerDesc);
    const zoo::PowerData& r = UserProfile::PowerDetails()[i];
    EXPECT_EQ(r._powerId, e._powerId);
    EXPECT_EQ(r._powerCount, e._powerCount);
    EXPECT_EQ(r._powerDesc, e._powerDesc);
    EXPECT_EQ(r._powerValue, e._powerValue);
    EXPECT_EQ(profile->GetPowerCount(e._powerId), e._powerCount);
    EXPECT_EQ(profile->GetPowerCoinValue(e._powerId), e._powerValue);
    // Compares addresses: the lookup has to return the loaded record itself, not a copy of it.
    EXPECT_EQ(profile->GetPowerDetails(e._powerId), &r);
  }
  // Ids without a record are an ordinary answer, not an error: the numbers come back as 0 and the
  // details as a null pointer.
  for (int unknown : {99, 0, -1}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(profile->GetPowerCount(unknown), 0);
    EXPECT_EQ(profile->GetPowerCoinValue(unknown), 0);
    EXPECT_EQ(profile->GetPowerDetails(unknown), nullptr);
  }
}

TEST_F(PowerTest, SetPowerCountChangesRecordAndDocumentAnnouncesAndSaves) {
  const int id = templatePowers().back()._powerId;
  std::vector<std::string> args;
  // Subscribed after the load, which announces the powers once itself, so only the announcement
  // made by SetPowerCount is collected.
  UserProfile::OnPowerCountUpdated.subscribe([&](const std::string& a) { args.push_back(a); });
  const auto writes = services->documents->writeCount();
  profile->SetPowerCount(id, 3);
  EXPECT_EQ(profile->GetPowerCount(id), 3);
  EXPECT_EQ(args, (std::vector<std::string>{"power"}));
  // Checks the change in the file after a flush; the restart at the end then checks that the load
  // brings the same count back.
  auto doc = fileDocument();
  ASSERT_TRUE(doc);
  for (auto el : zoo::profiledoc::descendants(doc->document_element(), "Power")) {
    if (el.attribute("id").as_int() == id) {
      EXPECT_STREQ(el.attribute("value").value(), "3");
    }
  }
  EXPECT_GT(services->documents->writeCount(), writes);
  restart();
  EXPECT_EQ(profile->GetPowerCount(id), 3);
}

TEST_F(PowerTest, AnUnknownPowerIdChangesNothingAndAnnouncesNothingButStillSaves) {
  const auto before = templatePowers();
  int events = 0;
  UserProfile::OnPowerCountUpdated.subscribe([&](const std::string&) { ++events; });
  const std::string xmlBefore = zoo::profiledoc::serialise(*profile->xdoc_userData);
  const auto writes = services->documents->writeCount();
  profile->SetPowerCount(99, 5);
  services->documents->flush();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(zoo::profiledoc::serialise(*profile->xdoc_userData), xmlBefore);
  for (const auto& p : before) EXPECT_EQ(profile->GetPowerCount(p._powerId), p._powerCount);
  // Exactly one more write: the save is requested even though the document did not change.
  EXPECT_EQ(services->documents->writeCount(), writes + 1);
}

TEST_F(PowerTest, APowerIsUnlockedOnlyByANonZeroFlagUnderItsKey) {
  // The flag is changed under a running profile without a restart, so the status has to follow the
  // preference at the time of the call. Any value other than 0 unlocks, hence the row with 7.
  struct Case {
    const char* name;
    std::optional<int> flag;
    bool unlocked;
  };
  const Case cases[] = {{"never written", std::nullopt, false}, {"0", 0, false}, {"1", 1, true}, {"7", 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services->prefs.deleteKey("Power_2_Unlocked");
    if (c.flag) services->prefs.setInt("Power_2_Unlocked", *c.flag);
    EXPECT_EQ(profile->GetPowerUnlockStatus(2), c.unlocked);
    EXPECT_FALSE(profile->GetPowerUnlockStatus(3));  // another power's key is not read
  }
}

TEST_F(PowerTest, OnPowerCountUpdateAnnouncesPower) {
  std::vector<std::string> args;
  UserProfile::OnPowerCountUpdated.subscribe([&](const std::string& a) { args.push_back(a); });
  profile->OnPowerCountUpdate();
  EXPECT_EQ(args, (std::vector<std::string>{"power"}));
}

// ---- the load steps -----------------------------------------------------------------------------

struct LoadCase {
  // More than a label: the last check of the test searches it for "Power" to decide whether a
  // skipped-element warning is expected. Keep that word in the names of rows with a bad Power and
  // out of all others.
  const char* name;
  const char* xml;
  std::size_t powers;
  int balance;
  std::vector<Announcement> announced;
  int net, dress, animation, character;
  bool nameRead;    // step 4 ran
  int powerEvents;  // step 5 ran
};

// Unlike WalletTest, this fixture starts nothing in SetUp, so a test can put its own profile file
// in place before the first load.
class LoadTest : public ProfileFixture {};

// A Power element that lacks an attribute is skipped (with a warning) and the rest loads; any other
// element that lacks its value stops the load there, and the document stays loaded.
TEST_F(LoadTest, ABadPowerIsSkippedAndAnyOtherMissingValueStopsTheLoadAtItsElement) {
  // The rows show the order of the load: powers, coins, the net, dress, animation and character
  // selections, the player name, then the power announcement. A bad CoinValue therefore still
  // leaves 1 power loaded but no selections. A dress without a value leaves the coins at 70 and
  // the net at 2, while animation, character and name stay unread.
  const LoadCase cases[] = {
      {"a whole document",
       R"(<P><CoinValue value="70"/><PlayerNetID value="2" OwenedNets="2"/><PlayerDressID value="3" OwenedDresses="1,3"/>)"
       R"(<DanceAnimationID value="4" OwenedAnimations="4"/><PlayerCharacterID value="2" OwenedCharacters="1,2"/>)"
       R"(<Power id="1" value="2" Desc="A" PowerValue="10"/><Group><Power id="2" value="0" Desc="B" PowerValue="20"/></Group></P>)",
       2, 70, {{70, false}}, 2, 3, 4, 2, true, 1},
      {"a Power without PowerValue is skipped",
       R"(<P><CoinValue value="70"/><PlayerDressID value="3" OwenedDresses="1,3"/>)"
       R"(<Power id="1" value="2" Desc="A" PowerValue="10"/><Power id="2" value="0" Desc="B"/>)"
       R"(<Power id="3" value="1" Desc="C" PowerValue="30"/></P>)",
       2, 70, {{70, false}}, 0, 3, 0, 0, true, 1},
      {"a Power without Desc is skipped too",
       R"(<P><CoinValue value="70"/><PlayerDressID value="3" OwenedDresses="1,3"/><Power id="1" value="2" PowerValue="10"/></P>)",
       0, 70, {{70, false}}, 0, 3, 0, 0, true, 1},
      {"a Power whose id is not a number is skipped",
       R"(<P><CoinValue value="70"/><PlayerDressID value="3" OwenedDresses="1,3"/><Power id="x" value="2" Desc="A" PowerValue="10"/></P>)",
       0, 70, {{70, false}}, 0, 3, 0, 0, true, 1},
      {"a CoinValue that is not a number stops before the selections",
       R"(<P><CoinValue value="lots"/><PlayerDressID value="3" OwenedDresses="1,3"/><Power id="1" value="2" Desc="A" PowerValue="10"/></P>)",
       1, 0, {}, 0, 0, 0, 0, false, 0},
      {"a selection without value stops the later selections",
       R"(<P><CoinValue value="70"/><PlayerNetID value="2"/><PlayerDressID OwenedDresses="1,3"/>)"
       R"(<DanceAnimationID value="4"/><PlayerCharacterID value="2"/></P>)",
       0, 70, {{70, false}}, 2, 0, 0, 0, false, 0},
      {"missing elements leave their fields at 0 and the load goes on",
       R"(<P><PlayerDressID value="3" OwenedDresses="1,3"/><Power id="1" value="2" Desc="A" PowerValue="10"/></P>)",
       1, 0, {}, 0, 3, 0, 0, true, 1},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    stop();
    profiletest::writeFile(profileFile(), c.xml);  // a plain XML profile is accepted
    // Started without a profile so that the player name and both handlers are in place before the
    // component is added below. The load runs when it is added, and handlers subscribed later
    // would miss its announcements.
    start(true, false);
    services->prefs.setString(UserProfile::kPlayerNameKey, "Kim");
    std::vector<Announcement> announced;
    int powerEvents = 0;
    UserProfile::OnCoinsUpdated.subscribe([&](int b, bool d) { announced.emplace_back(b, d); });
    UserProfile::OnPowerCountUpdated.subscribe([&](const std::string&) { ++powerEvents; });
    profile = world->createObject("UserProfile")->addComponent<UserProfile>();
    ASSERT_TRUE(profile->xdoc_userData);
    EXPECT_EQ(UserProfile::PowerDetails().size(), c.powers);
    EXPECT_EQ(UserProfile::CoinBalance(), c.balance);
    EXPECT_EQ(announced, c.announced);
    EXPECT_EQ(profile->NetID, c.net);
    EXPECT_EQ(profile->DressID, c.dress);
    EXPECT_EQ(profile->AnimationID, c.animation);
    EXPECT_EQ(profile->CharacterID, c.character);
    EXPECT_EQ(profile->PlayerName, c.nameRead ? "Kim" : "");
    EXPECT_EQ(powerEvents, c.powerEvents);
    // Each row's XML has this list, and it is expected even where the load stopped before the
    // dress selection, since the document itself stays available.
    EXPECT_EQ(profile->GetOwenedDressIDs(), "1,3");
    EXPECT_FALSE(services->prefs.hasKey(UserProfile::kTotalCoinsKey));  // the load never writes it
    EXPECT_EQ(logHas("a Power element"), std::string(c.name).find("Power") != std::string::npos);
  }
}

// One bad power used to stop the load before the coins: every start read a balance of 0 while the
// stored value kept growing.
TEST_F(LoadTest, WithABadPowerTheBalanceStillComesBackAtEveryStart) {
  stop();
  // The Power lacks its PowerValue, so it is skipped at each start. The coins must go on from the
  // stored 70 to 75 and then 80, one addition per run.
  profiletest::writeFile(profileFile(), R"(<P><CoinValue value="70"/><Power id="1" value="2" Desc="A"/></P>)");
  start();
  EXPECT_EQ(UserProfile::CoinBalance(), 70);
  UserProfile::AddCoins(5);
  restart();
  EXPECT_EQ(UserProfile::CoinBalance(), 75);
  UserProfile::AddCoins(5);
  restart();
  EXPECT_EQ(UserProfile::CoinBalance(), 80);
}

// No name has been stored in the preferences of this new data folder, so the load falls back to
// the default.
TEST_F(LoadTest, ThePlayerNameDefaultsToPlayer) {
  start();
  EXPECT_EQ(profile->PlayerName, "Player");
}

}  // namespace
