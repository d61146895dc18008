// The tutorial's goals in the view: the autopilot walks a new game's tutorial (at 60 frames a second, on the
// zoo scene, headless with the screen of a window of each shape) and every frame where the player steers
// (no pan holds the keeper, no popup or board is open) each goal the tutorial points at must be
// readable: its pad and its arrow wholly in the view and under no HUD element, or else the window's edge
// marker must show, in the view and clear of the HUD, pointing the way. And before the keeper reaches a
// goal, there are frames where the goal itself is in the clear.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/render.hpp"
#include "frontend/guide.hpp"
#include "runner/session.hpp"
#include "sim/autopilot.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/window/window_test_support.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"

namespace {

// What each tutorial arrow points at: the object whose renderers are the goal on the ground.
const std::map<std::string, std::string> kGoalOf{
    {"GateTutorial", "Entrance/GatePads/GateUnlock"},
    {"LandShopTutorial", "landShopUnlock"},
    {"LandTutorial", "lionLandShop"},
    {"AnimalShopTutorial", "AnimalShopUnlock"},
    {"AnimalTutorial", "lionAddShop"},
    {"MoneyShopTutorial", "CollectMoneyUnlock"},
    {"FoodShopTutorial", "FoodShopUnlock"},
    {"CollectCtrateTutorial", "FoodShop/CrateShelf/Crates/Crate3"},
    {"ThrowCtrateTutorial", "LionFoodSpot"},
    {"MergeShopTutorial", "MergeShopUnlock"},
    {"MergeTutorial", "lionMergeShop"},
    {"CoffeeShopTutorial", "CoffeeShopUnlock"},
};

// The screen rectangle of an object's own renderers (not its children's: a pad's price, its glow).
engine::ScreenRect goalRect(engine::World& w, engine::Object& goal) {
  std::vector<engine::Vec3> pts;
  for (const auto& c : goal.components())
    if (auto* m = engine::componentCast<engine::MeshRenderer>(c.get()); m && m->isActiveAndEnabled())
      for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
          for (float z : {-0.5f, 0.5f})
            pts.push_back(goal.transform().transformPoint(m->meshOffset + m->meshScale * engine::Vec3(x, y, z)));
  if (pts.empty()) pts.push_back(goal.transform().position());
  return frontend::projectedRect(*w.mainCamera(), pts);
}

// A goal by its path, or by its name where that is unique in the scene.
engine::Object* find(engine::World& w, const std::string& where) {
  if (where.find('/') != std::string::npos) return w.findByPath(where);
  auto all = w.findAllByName(where);
  return all.size() == 1 ? all.front() : nullptr;
}

std::string text(const engine::ScreenRect& r) {
  std::ostringstream s;
  s << "(" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y << ")";
  return s.str();
}

struct Shape {
  const char* name;
  int width, height;
};

class TutorialView : public ::testing::TestWithParam<Shape> {};

TEST_P(TutorialView, EveryGoalIsInTheClearOrAnEdgeMarkerPointsTheWay) {
  wintest::registerOnce();
  zootest::TempDir data("zoo-tutorial-view");
  zoorun::SessionOptions so = wintest::sessionOptions(wintest::zooScene(), GetParam().width, GetParam().height);
  so.dataDir = data.path;
  zoorun::Session session(so);
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  engine::World& w = *session.world();
  zoosim::Autopilot pilot;

  struct Seen {
    int frames = 0, clear = 0, marked = 0;
    int followed = 0, clearFollowed = 0;  // frames where the camera follows the keeper
  };
  std::map<std::string, Seen> seen;
  std::vector<std::pair<std::string, std::string>> failures;
  for (int frame = 0; frame < 60 * 60 * 5; ++frame) {
    pilot.beforeFrame(w);
    session.step();
    zoo::PlayerController* pc = zoo::PlayerController::Instance.get();
    zoo::ScreenContainer* hud = zoo::ScreenContainer::Instance.get();
    ASSERT_NE(pc, nullptr);
    if (pc->isTutorialDone) break;
    if (!pc->enabled() || hud->StartScreen->activeInHierarchy()) continue;
    // Where the player steers: the camera follows him, nothing is in front of the zoo.
    auto* follow = w.mainCamera()->gameObject().getComponent("CameraFollow");
    auto* blocker = hud->Transperent->getComponent<engine::Image>();
    // TUTORIAL_VIEW_TRACE=1 prints what is shown and what the autopilot does every half second.
    if (std::getenv("TUTORIAL_VIEW_TRACE") && frame % 30 == 0) {
      std::cout << frame << " follow " << (follow && follow->enabled()) << " blocker " << (blocker && blocker->isActiveAndEnabled()) << " guides:";
      for (auto* s : w.findObjectsOfType<engine::SpriteRenderer>()) if (s->isActiveAndEnabled()) std::cout << " " << s->gameObject().name;
      std::cout << " | " << pilot.doing() << "\n";
    }
    // The player steers (a pan holds the keeper while it turns the camera to the goal) and nothing is in
    // front of the zoo (a popup, the merge board).
    if (pc->PlayerSpeed <= 0.0f || (blocker && blocker->isActiveAndEnabled()) || pc->FusionArea->activeInHierarchy())
      continue;
    const std::vector<engine::ScreenRect> cover = frontend::hudCover(w, false);
    const std::vector<frontend::Guide> guides = frontend::guides(w, cover);
    const std::vector<frontend::EdgeMarker> markers = frontend::shownEdgeMarkers(w, w.events().uiDrawOrder());
    for (const frontend::Guide& g : guides) {
      const std::string& name = g.object->name;
      auto goalIt = kGoalOf.find(name);
      ASSERT_NE(goalIt, kGoalOf.end()) << "a guide the test does not know: " << name;
      engine::Object* goal = find(w, goalIt->second);
      ASSERT_NE(goal, nullptr) << goalIt->second;
      Seen& s = seen[name];
      ++s.frames;
      const engine::ScreenRect pad = goalRect(w, *goal);
      bool clear = g.clear && frontend::insideScreen(w, pad);
      for (const engine::ScreenRect& c : cover) clear = clear && !frontend::overlaps(pad, c);
      const bool following = follow && follow->enabled();
      s.followed += following;
      if (clear) {
        ++s.clear;
        s.clearFollowed += following;
        continue;
      }
      const frontend::EdgeMarker* m = nullptr;
      for (const auto& e : markers)
        if (e.guide == g.object) m = &e;
      if (!m && !g.clear) {
        std::string c;
        for (auto& r : cover) c += " " + text(r);
        failures.emplace_back(name, "frame " + std::to_string(frame) + ": " + name + " at " + text(g.rect) + " has no marker; cover" + c);
        continue;
      }
      if (!m) {
        // The arrow is in the clear but its pad is not: the guide's own rectangle must hold the pad.
        failures.emplace_back(name, "frame " + std::to_string(frame) + ": " + name + "'s pad " + text(pad) + " is not in the clear");
        continue;
      }
      ++s.marked;
      bool ok = frontend::insideScreen(w, m->rect);
      for (const engine::ScreenRect& c : cover) ok = ok && !frontend::overlaps(m->rect, c);
      const engine::Vec2 to = glm::normalize(g.goal - m->rect.center());
      ok = ok && glm::dot(to, m->direction) > std::cos(glm::radians(10.0f));
      if (!ok) failures.emplace_back(name, "frame " + std::to_string(frame) + ": " + name + "'s marker " + text(m->rect) + " is not clear");
    }
  }
  ASSERT_TRUE(zoo::PlayerController::Instance->isTutorialDone) << "the autopilot did not finish the tutorial";
  for (const auto& [name, s] : seen) {
    std::cout << GetParam().name << " " << name << ": " << s.frames << " frames, " << s.clear << " clear, " << s.marked << " marked\n";
    // (While a close-up holds the camera on a new animal, the keeper may walk to the next goal unseen.)
    if (s.followed > 0) {
      EXPECT_GT(s.clearFollowed, 0) << name << " is never in the clear before the keeper gets there";
    }
  }
  for (const char* name : {"GateTutorial", "LandShopTutorial", "AnimalShopTutorial", "MoneyShopTutorial", "FoodShopTutorial",
                           "CollectCtrateTutorial", "ThrowCtrateTutorial", "MergeShopTutorial", "CoffeeShopTutorial"})
    EXPECT_TRUE(seen.count(name)) << name << " was never shown where the player steers";
  // The first failure of each guide.
  std::map<std::string, std::pair<int, std::string>> byGuide;
  for (const auto& [name, f] : failures) {
    auto& b = byGuide[name];
    if (b.first++ == 0) b.second = f;
  }
  for (const auto& [name, b] : byGuide) ADD_FAILURE() << name << ": " << b.first << " frames; the first: " << b.second;
}

INSTANTIATE_TEST_SUITE_P(WindowUnit, TutorialView,
                         ::testing::Values(Shape{"portrait", 400, 712}, Shape{"landscape", 1280, 720}, Shape{"classic", 1024, 768}),
                         [](const auto& shape) { return std::string(shape.param.name); });

}  // namespace
