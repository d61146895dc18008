// The HUD's texts and the world's labels fit: at each window size from the smallest phone up, in the
// states a player meets (the start screen, the first tutorial step, the fullest zoo with its big counters,
// every popup over it), no text the player sees runs out of its box or overlaps another (the HUD's with
// the HUD's, the labels with the labels). Measured on the layout the HUD draws (frontend::placedTexts),
// with the HUD's own fonts, not on pixels; headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/core/world.hpp"
#include "frontend/hud.hpp"
#include "runner/runner.hpp"
#include "runner/script.hpp"
#include "runner/session.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/window/window_test_support.hpp"

namespace {

struct Size {
  int width, height;
};

std::string where(const frontend::PlacedText& t) {
  std::ostringstream s;
  s << "\"" << t.text << "\" (" << (t.object ? t.object->name : "?") << ", size " << t.size << ", ink " << t.inkLo.x << ","
    << t.inkLo.y << " - " << t.inkHi.x << "," << t.inkHi.y << ", box " << t.boxLo.x << "," << t.boxLo.y << " - " << t.boxHi.x
    << "," << t.boxHi.y << ")";
  return s.str();
}

bool overlap(const frontend::PlacedText& a, const frontend::PlacedText& b) {
  constexpr float k = 1.0f;  // touching is not overlapping
  return a.inkLo.x + k < b.inkHi.x && b.inkLo.x + k < a.inkHi.x && a.inkLo.y + k < b.inkHi.y && b.inkLo.y + k < a.inkHi.y;
}

// Problems of the texts placed now; `state` names the moment.
std::vector<std::string> problems(engine::World& w, const frontend::HudFonts& fonts, const std::string& state) {
  frontend::ScreenMap map{w.screen().width, w.screen().height, w.screen().width, w.screen().height};
  std::vector<frontend::PlacedText> all = frontend::placedTexts(w, map, fonts);
  std::vector<std::string> out;
  std::vector<const frontend::PlacedText*> shown;
  // HUD_LAYOUT_TRACE=1 prints every placed text.
  if (std::getenv("HUD_LAYOUT_TRACE"))
    for (const auto& t : all) std::cout << state << (t.hidden ? " hidden " : " ") << where(t) << "\n";
  for (const auto& t : all) {
    if (t.hidden) continue;
    shown.push_back(&t);
    constexpr float slack = 1.5f;  // rounding to whole pixels
    // (A world label's box is as wide as what it names; its height is the canvas's, not the text's.)
    const bool inBox = t.inkLo.x >= t.boxLo.x - slack && t.inkHi.x <= t.boxHi.x + slack &&
                       (t.world || (t.inkLo.y >= t.boxLo.y - slack && t.inkHi.y <= t.boxHi.y + slack));
    // A far label drawn larger than its box (to stay readable) is centred on it and may pass it.
    if (!inBox && !t.enlarged) out.push_back(state + ": out of its box: " + where(t));
  }
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j)
      if (shown[i]->world == shown[j]->world && overlap(*shown[i], *shown[j]))
        out.push_back(state + ": " + where(*shown[i]) + " overlaps " + where(*shown[j]));
  return out;
}

class HudLayout : public ::testing::TestWithParam<Size> {
 protected:
  static void SetUpTestSuite() {
    wintest::registerOnce();
    ImGui::CreateContext();
    fonts_ = frontend::loadHudFonts();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  }
  static void TearDownTestSuite() { ImGui::DestroyContext(); }
  static frontend::HudFonts fonts_;
};
frontend::HudFonts HudLayout::fonts_;

TEST_P(HudLayout, NoTextLeavesItsBoxOrOverlapsAnother) {
  const Size size = GetParam();
  const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
  zootest::TempDir data("zoo-hud-layout");
  zoorun::SessionOptions so = wintest::sessionOptions(wintest::zooScene(), size.width, size.height);
  so.dataDir = data.path;
  zoorun::Session session(so);
  std::string problemsText;
  ASSERT_TRUE(session.start(problemsText)) << problemsText;
  engine::World& w = *session.world();
  std::vector<std::string> found;
  auto look = [&](const std::string& state) {
    for (auto& p : problems(w, fonts_, at + " " + state)) found.push_back(p);
  };
  auto run = [&](const std::string& script) {
    std::vector<zoorun::ParseError> errors;
    auto parsed = zoorun::parseScript(script, errors);
    ASSERT_TRUE(parsed) << "the script does not parse: " << script.substr(0, 80);
    std::ostringstream out, err;
    zoorun::ScriptRunner runner(session, out, err);
    EXPECT_EQ(runner.run(*parsed), 0) << err.str();
  };
  session.step();
  session.step();
  look("the start screen");
  run("click HUD/Menus/StartScreen/StartButton\nframes 90\n");
  look("the first tutorial step");
  // The fullest zoo (a game past its tutorial): every counter at its widest, the pads and signs of an
  // open zoo. Its first line is for a new session, which the script starts after it.
  session.quit();
  zootest::TempDir data2("zoo-hud-layout-full");
  so.dataDir = data2.path;
  zoorun::Session full(so);
  std::ifstream in(wintest::sourceDir() / "tests/window/full_zoo.zoo");
  std::stringstream script;
  script << in.rdbuf();
  {
    std::vector<zoorun::ParseError> errors;
    auto parsed = zoorun::parseScript(script.str(), errors);
    ASSERT_TRUE(parsed) << "full_zoo.zoo does not parse";
    std::ostringstream out, err;
    zoorun::ScriptRunner runner(full, out, err);
    ASSERT_EQ(runner.run(*parsed), 0) << err.str();
  }
  engine::World& fw = *full.world();
  auto lookFull = [&](const std::string& state) {
    for (auto& p : problems(fw, fonts_, at + " " + state)) found.push_back(p);
  };
  lookFull("the fullest zoo");
  // Each popup over it, one at a time.
  engine::Object* popups = fw.findByPath("HUD/Popups");
  ASSERT_NE(popups, nullptr);
  for (const auto& popup : popups->children()) {
    popup->setActive(true);
    full.step();
    lookFull("the popup " + popup->name);
    popup->setActive(false);
  }
  full.step();
  for (const auto& p : found) ADD_FAILURE() << p;
}

INSTANTIATE_TEST_SUITE_P(WindowUnit, HudLayout,
                         ::testing::Values(Size{360, 640}, Size{400, 712}, Size{1280, 720}, Size{1920, 1080}),
                         [](const auto& size) {
                           return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
                         });

}  // namespace
