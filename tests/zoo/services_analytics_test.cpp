// The analytics manager's event names and session order, the frame-rate manager, and the input facade.
#include <string>
#include <vector>

#include "engine/present/input.hpp"
#include "zoo/core/input_wrapper.hpp"
#include "zoo/services/analytics_manager.hpp"
#include "zoo_test_support.hpp"

using zoo::AnalyticsManager;
using zoo::InputWrapper::InputController;

namespace {

// Loads the services scene on headless services with a chosen platform.
class ServicesTest : public ::testing::Test {
 protected:
  void load(const std::string& platformName = "Linux", bool touchSupported = true) {
    // Both registrations come before the scene is loaded, which needs the component types to be
    // known. A test may call load() several times, so they run again on each call.
    engine::registerEngineComponents();
    zoo::registerComponents();
    engine::HeadlessOptions o;
    o.logToFile = false;
    o.platformName = platformName;
    o.touchSupported = touchSupported;
    // The version becomes the first string of the session events, as in
    // "Start:1.2.3|Session_Start".
    o.appVersion = "1.2.3";
    services = std::make_unique<engine::HeadlessServices>(o);
    auto r = engine::loadSceneFile(zootest::sourceDir() / "tests/zoo/scenes/services.json", services->platform(), 1);
    ASSERT_TRUE(r.ok()) << engine::formatProblems(r.problems);
    world = std::move(r.world);
  }
  // The progression strings of every event, in order, with the SDK's session calls as "<event>".
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& e : services->analytics->events()) {
      // Handled first because the status read further down belongs to progression events.
      if (e.event != "progression") {
        out.push_back("<" + e.event + ">");
        continue;
      }
      std::string s = std::string(engine::toString(*e.status)) + ":";
      // Joins the strings with "|" and puts no separator before the first, giving for example
      // "Complete:Money_2500".
      for (std::size_t i = 0; i < e.strings.size(); ++i) s += (i ? "|" : "") + e.strings[i];
      out.push_back(s);
    }
    return out;
  }
  // Declared before the world so that it is destroyed after it: members go in reverse order, and
  // the world was built on these services' platform.
  std::unique_ptr<engine::HeadlessServices> services;
  std::unique_ptr<engine::World> world;
};

TEST_F(ServicesTest, EveryEventNameKeepsItsPrefixAndBlank) {
  load();
  AnalyticsManager& a = *AnalyticsManager::Instance;
  struct Case {
    // The senders in the table share this signature, so a member pointer lets one loop run them
    // all.
    void (AnalyticsManager::*send)(int);
    int value;
    const char* name;
  };
  // The blank after the underscore is part of some names and absent from others: "Animal_ 2" but
  // "Money_2500". Reports are matched by these exact strings, so evening them out would start new
  // event names. A negative price keeps its sign.
  const Case cases[] = {
      {&AnalyticsManager::SendCollectMoneyEvent, 2500, "Money_2500"},
      {&AnalyticsManager::SendTicketPriceEvent, 45, "Ticket_45"},
      {&AnalyticsManager::SendAnimalEvent, 2, "Animal_ 2"},
      {&AnalyticsManager::SendMonsterEvent, 1, "Monster_ 1"},
      {&AnalyticsManager::SendUnicornEvent, 4, "Unicorn_ 4"},
      {&AnalyticsManager::SendDinosaurEvent, 7, "Dinosaur_ 7"},
      {&AnalyticsManager::SendAnimalMergeEvent, 3, "Animal_Merge_ 3"},
      {&AnalyticsManager::SendMonsterMergeEvent, 1, "Monster_Merge_ 1"},
      {&AnalyticsManager::SendUnicornMergeEvent, 2, "Unicorn_Merge_ 2"},
      {&AnalyticsManager::SendDinosaurMergeEvent, 5, "Dinosaur_Merge_ 5"},
      {&AnalyticsManager::SendTicketPriceEvent, -5, "Ticket_-5"},
  };
  for (const Case& c : cases) {
    (a.*c.send)(c.value);
    // The last recorded event must be the one just sent, so each row checks its own call.
    EXPECT_EQ(events().back(), std::string("Complete:") + c.name);
  }
  // Takes a text instead of a number, so it cannot be a row of the table.
  a.SendUnlockAreaEvent("Lion Land 1");
  EXPECT_EQ(events().back(), "Complete:Unlock_Area_ Lion Land 1");
  // Repeated values are sent again.
  a.SendCollectMoneyEvent(2500);
  a.SendCollectMoneyEvent(2500);
  // One send from the table and two from here make three, so equal values are not merged.
  EXPECT_EQ(services->analytics->count("Money_2500"), 3u);
}

TEST_F(ServicesTest, TheSessionStartsHalfASecondAfterTheFirstFrameAndEndsBeforeTheSdkSession) {
  load();
  world->stepHeadless();  // the manager's first frame initialises the SDK
  EXPECT_EQ(events(), std::vector<std::string>{"<initialize>"});
  // The delay is counted from the first frame: 29 further frames are 29/60 = 0.483 s, and the 30th
  // reaches 0.5 s exactly. A timer that fires one frame early or late fails one of the two checks
  // around that step.
  for (int i = 0; i < 29; ++i) world->stepHeadless();  // 0.483 s after the first frame
  EXPECT_EQ(events().size(), 1u);
  world->stepHeadless();  // 0.5 s
  // The parentheses around the vector are needed, since the macro would otherwise take the commas
  // between the braces as further arguments.
  EXPECT_EQ(events(), (std::vector<std::string>{"<initialize>", "Start:1.2.3|Session_Start", "<session_start>"}));
  world->quit();  // the manager is destroyed
  // The record belongs to the services, which outlive the quit, so the events sent during shutdown
  // can still be read.
  std::vector<std::string> e = events();
  // Guards the index below, which would wrap around with fewer than two events.
  ASSERT_GE(e.size(), 2u);
  // The end event has to come before the session is closed, so the order of the last two entries
  // is checked and not just their presence.
  EXPECT_EQ(e[e.size() - 2], "Complete:1.2.3|Session_End");
  EXPECT_EQ(e.back(), "<session_end>");
}

TEST_F(ServicesTest, TheFrameRateIsSetOnlyOnAnIphone) {
  for (const char* platform : {"Linux", "Android", "IPhonePlayer"}) {
    SCOPED_TRACE(platform);
    load(platform);
    // -1 is the value found on the other two platforms, where the manager leaves the rate alone.
    EXPECT_EQ(world->targetFrameRate, std::string(platform) == "IPhonePlayer" ? 60 : -1);
  }
}

// ---- the input facade ------------------------------------------------------------------------------

TEST_F(ServicesTest, WithTouchSupportTheFacadeReportsTheDevicesTouches) {
  load("Android", true);
  world->stepHeadless();
  // The finger ids 3 and 4 differ from the indexes 0 and 1, so a mix-up of the two would show in
  // GetTouch(1).
  world->input().touchDown(3, engine::Vec2(10.0f, 20.0f));
  world->input().touchDown(4, engine::Vec2(30.0f, 40.0f));
  // Input handed in between frames is read by the facade after the next step, so each change in
  // these tests is followed by one.
  world->stepHeadless();
  EXPECT_TRUE(InputController::touchSupported());
  EXPECT_EQ(InputController::touchCount(), 2);
  EXPECT_EQ(InputController::GetTouch(1).fingerId, 4);
  EXPECT_EQ(InputController::touches().size(), 2u);
}

TEST_F(ServicesTest, WithoutTouchSupportTheMouseBecomesOneSimulatedTouch) {
  load("Linux", false);
  world->stepHeadless();
  engine::Input& in = world->input();
  EXPECT_EQ(InputController::touchCount(), 0);
  EXPECT_FALSE(InputController::fakeTouch().has_value());

  // Moves the pointer before pressing, so the simulated touch begins at (100, 100) and not at an
  // earlier position.
  in.mouseMove(engine::Vec2(100.0f, 100.0f));
  in.mouseButton(0, true);
  world->stepHeadless();
  ASSERT_TRUE(InputController::fakeTouch().has_value());
  EXPECT_EQ(InputController::fakeTouch()->phase, engine::TouchPhase::Began);
  EXPECT_EQ(InputController::touchCount(), 1);
  // The simulated touch does not use up the mouse button, which can still be read as such.
  EXPECT_TRUE(InputController::GetMouseButton(0));

  in.mouseMove(engine::Vec2(130.0f, 90.0f));
  world->stepHeadless();
  EXPECT_EQ(InputController::GetTouch(0).phase, engine::TouchPhase::Moved);
  EXPECT_EQ(InputController::GetTouch(0).position, engine::Vec2(130.0f, 90.0f));
  // The movement since the previous frame: 130 - 100 = 30 and 90 - 100 = -10.
  EXPECT_EQ(InputController::GetTouch(0).deltaPosition, engine::Vec2(30.0f, -10.0f));

  // A frame without movement, with the button still held, turns the touch from Moved to
  // Stationary.
  world->stepHeadless();
  EXPECT_EQ(InputController::GetTouch(0).phase, engine::TouchPhase::Stationary);

  in.mouseButton(0, false);
  world->stepHeadless();
  EXPECT_EQ(InputController::GetTouch(0).phase, engine::TouchPhase::Ended);
  // The touch stays for one frame in the Ended phase, so its release can be noticed, and is gone
  // in the next.
  world->stepHeadless();
  EXPECT_EQ(InputController::touchCount(), 0);
  EXPECT_TRUE(InputController::touches().empty());
}

}  // namespace
