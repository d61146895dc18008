// The window itself, under a display (ctest runs these under Xvfb with Mesa's llvmpipe and SDL's
// dummy audio): pictures of known scenes, input through SDL's event queue, pause, quit, resize, audio,
// scripts, screenshots and the benchmark line; the zoo's merge board with the mouse.
#include <chrono>
#include <regex>
#include <sstream>

#include "engine/present/audio_source.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/fingers.hpp"
#include "engine/present/input.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/render.hpp"
#include "engine/services/headless.hpp"
#include "engine/services/log.hpp"
#include "runner/runner.hpp"
#include "frontend/present.hpp"
#include "frontend/session_recording.hpp"
#include "frontend/window.hpp"
#include "tests/window/window_test_support.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/visitors/animal_walkers.hpp"
#include "zoo/visitors/unlock_items.hpp"

using namespace frontend;
using engine::Vec2;
using engine::Vec3;
using wintest::near;
using wintest::Rgb;
using wintest::rgbOf;

namespace {

constexpr int kWidth = 360, kHeight = 640;

// A window playing a scene in this process.
class Window : public ::testing::Test {
 protected:
  void open(const std::filesystem::path& scene, bool pauseWhenHidden = false,
            const std::filesystem::path& assetsDir = {}) {
    wintest::registerOnce();
    WindowOptions wo;
    wo.width = kWidth;
    wo.height = kHeight;
    wo.vsync = false;
    wo.pauseWhenHidden = pauseWhenHidden;
    std::string why;
    window = GameWindow::open(wo, why);
    ASSERT_TRUE(window) << why;
    dataDir = wintest::freshDir("data");
    auto so = wintest::sessionOptions(scene, window->screenMap().drawableWidth, window->screenMap().drawableHeight);
    so.dataDir = dataDir;
    so.assetsDir = assetsDir;
    GameWindow* w = window.get();
    session = std::make_unique<zoorun::Session>(so, [w](engine::HeadlessServices& s) { w->configureServices(s); });
    std::string problems;
    ASSERT_TRUE(session->start(problems)) << problems;
    window->setDataDir(dataDir);
  }
  void TearDown() override {
    // The display's pointer outlives the window: a test that moved it (over a text box) would leave the
    // next window's Dear ImGui hovering there, taking that test's clicks.
    if (window) SDL_WarpMouseGlobal(0, 0);
    session.reset();
    window.reset();
    std::error_code ec;
    if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
  }
  engine::World& world() { return *session->world(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(window->frame(*session), GameWindow::FrameResult::Played);
  }
  const Picture& picture() {
    window->capture();
    EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Played);
    return window->lastPicture();
  }
  static Rgb at(const Picture& p, Vec2 xy) {
    auto c = p.at(static_cast<int>(xy.x), static_cast<int>(xy.y));
    return Rgb{c[0], c[1], c[2]};
  }
  void push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void pushMouse(Uint32 type, Vec2 engineAt) {
    SDL_Event e{};
    e.type = type;
    Vec2 p = window->screenMap().toWindow(engineAt);
    e.button.windowID = SDL_GetWindowID(window->sdlWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    push(e);
  }
  void pushMotion(Vec2 engineAt) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    Vec2 p = window->screenMap().toWindow(engineAt);
    e.motion.windowID = SDL_GetWindowID(window->sdlWindow());
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = static_cast<int>(p.x);
    e.motion.y = static_cast<int>(p.y);
    push(e);
  }
  // Frames until the object is active (at most `limit`); whether it is.
  bool framesUntilActive(const char* path, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (world().findByPath(path)->activeSelf()) return true;
      frames(1);
    }
    return world().findByPath(path)->activeSelf();
  }
  // A click of the left button on a UI element: down, a frame, up, a frame.
  void clickOn(const char* path) {
    Vec2 c = centreOf(path);
    pushMouse(SDL_MOUSEBUTTONDOWN, c);
    frames(1);
    pushMouse(SDL_MOUSEBUTTONUP, c);
    frames(1);
  }
  // The left button drags the floating joystick to a stick input, holds it `frames` frames, lets go.
  void steer(Vec2 input, int hold) {
    engine::StickControl* stick = engine::activeStick(world());
    ASSERT_NE(stick, nullptr);
    const Vec2 press = stick->stickPressPoint();
    pushMouse(SDL_MOUSEBUTTONDOWN, press);
    frames(1);
    pushMotion(stick->stickDragPoint(press, input));
    frames(1 + hold);
    pushMouse(SDL_MOUSEBUTTONUP, stick->stickDragPoint(press, input));
    frames(1);
  }
  void pushKey(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window->sdlWindow());
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    push(e);
  }
  void pushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window->sdlWindow());
    e.window.event = what;
    push(e);
  }
  Vec2 centreOf(const char* path) {
    return world().findByPath(path)->getComponent<engine::RectTransform>()->screenRect().center();
  }
  bool keeperAt(const Picture& p, Vec2 xy) {
    Rgb c = at(p, xy);
    return c.b > 120 && c.b > c.r + 60 && c.b > c.g + 40;
  }

  std::unique_ptr<GameWindow> window;
  std::unique_ptr<zoorun::Session> session;
  std::filesystem::path dataDir;
};

TEST_F(Window, DemoShowsTheGroundTheKeeperAndTheHudWhereTheSceneHasThem) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::demoScene());
  frames(3);
  const Picture& p = picture();
  ASSERT_EQ(p.width, world().screen().width);
  ASSERT_EQ(p.height, world().screen().height);
  engine::World& w = world();

  Vec3 grass(0.36f, 0.62f, 0.32f);
  Rgb ground = at(p, wintest::pictureXY(w, Vec3(-3, 0, -5)));
  EXPECT_TRUE(near(ground, rgbOf(litColor(grass, Vec3(0, 1, 0))), 4)) << wintest::text(ground);

  Vec3 keeper = w.findWithTag("Player")->transform().position();
  EXPECT_TRUE(keeperAt(p, wintest::pictureXY(w, keeper))) << wintest::text(at(p, wintest::pictureXY(w, keeper)));
  // The soft shadow under the keeper, just past its feet towards the camera: darker than the grass.
  Rgb shade = at(p, wintest::pictureXY(w, keeper + Vec3(0.0f, -1.0f, -0.55f)));
  EXPECT_LT(shade.g, ground.g - 8) << wintest::text(shade);

  Rgb pad = at(p, wintest::pictureXY(w, Vec3(6, 0.1f, 4)));
  EXPECT_TRUE(near(pad, rgbOf(litColor(Vec3(0xe0, 0xb0, 0x40) / 255.0f, Vec3(0, 1, 0))), 4)) << wintest::text(pad);

  // The HUD button's face beside its label, and the title's white letters.
  auto* rt = w.findByPath("HUD/Celebrate")->getComponent<engine::RectTransform>();
  engine::ScreenRect r = rt->screenRect();
  Rgb face = at(p, wintest::pictureXY(w, Vec2(r.min.x + r.size().x * 0.08f, r.center().y)));
  EXPECT_TRUE(near(face, rgbOf(Vec3(0.95f, 0.75f, 0.2f)), 3)) << wintest::text(face);
  engine::ScreenRect title = w.findByPath("HUD/Title")->getComponent<engine::RectTransform>()->screenRect();
  int white = 0;
  for (int y = static_cast<int>(title.min.y); y < static_cast<int>(title.max.y); ++y)
    for (int x = static_cast<int>(title.min.x); x < static_cast<int>(title.max.x); x += 2) {
      Rgb c = at(p, wintest::pictureXY(w, Vec2(static_cast<float>(x), static_cast<float>(y))));
      if (c.r > 230 && c.g > 230 && c.b > 230) ++white;
    }
  EXPECT_GT(white, 20);
  EXPECT_GT(window->drawStats().shadows, 0);
}

TEST_F(Window, RingsBarsSeeThroughMaterialsAndWorldSpacePanels) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::testScene());
  frames(2);
  const Picture& p = picture();
  engine::World& w = world();

  // The ring is filled half, clockwise from the top: its right side shows, its left side does not.
  engine::ScreenRect ring = w.findByPath("HUD/Ring")->getComponent<engine::RectTransform>()->screenRect();
  float band = ring.size().x * 0.5f * 0.86f;  // between the inner and the outer edge
  Rgb orange = rgbOf(Vec3(1, 0.5f, 0));
  Rgb right = at(p, wintest::pictureXY(w, ring.center() + Vec2(band, 0)));
  Rgb left = at(p, wintest::pictureXY(w, ring.center() - Vec2(band, 0)));
  Rgb middle = at(p, wintest::pictureXY(w, ring.center()));
  EXPECT_TRUE(near(right, orange, 3)) << wintest::text(right);
  EXPECT_FALSE(near(left, orange, 40)) << wintest::text(left);
  EXPECT_FALSE(near(middle, orange, 40)) << wintest::text(middle);

  // The bar is filled a quarter from the left.
  engine::ScreenRect bar = w.findByPath("HUD/Bar")->getComponent<engine::RectTransform>()->screenRect();
  Rgb cyan = rgbOf(Vec3(0, 1, 1));
  EXPECT_TRUE(near(at(p, wintest::pictureXY(w, Vec2(bar.min.x + bar.size().x * 0.1f, bar.center().y))), cyan, 3));
  EXPECT_FALSE(near(at(p, wintest::pictureXY(w, Vec2(bar.min.x + bar.size().x * 0.6f, bar.center().y))), cyan, 40));

  // The world-space panel lies where its canvas is in the world.
  Rgb panel = at(p, wintest::pictureXY(w, Vec3(5, 0.05f, 0)));
  EXPECT_TRUE(near(panel, Rgb{255, 0, 255}, 3)) << wintest::text(panel);

  // Its price in white letters on it.
  Vec2 spot = wintest::pictureXY(w, Vec3(5, 0.05f, 0));
  int white = 0;
  for (int dy = -20; dy <= 20; ++dy)
    for (int dx = -30; dx <= 30; ++dx) {
      Rgb q = at(p, spot + Vec2(dx, dy));
      if (q.r > 230 && q.g > 230 && q.b > 230) ++white;
    }
  EXPECT_GT(white, 30);

  // The see-through gate: a quarter of its white over the grass behind it.
  Vec3 grassLit = litColor(Vec3(0.3f, 0.6f, 0.3f), Vec3(0, 1, 0));
  Vec3 front = litColor(Vec3(1.0f), Vec3(0, 0, -1));  // its face towards the camera
  Rgb gate = at(p, wintest::pictureXY(w, Vec3(-5, 1, -0.5f)));
  Rgb expected = rgbOf(grassLit * 0.75f + front * 0.25f);
  EXPECT_TRUE(near(gate, expected, 16)) << wintest::text(gate) << " expected about " << wintest::text(expected);
  EXPECT_GE(window->drawStats().translucent, 1);
}

TEST_F(Window, KeysPushTheStickAndTheKeeperMovesInThePicture) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::testScene());
  wintest::TestStick* stick = wintest::addStick(world(), "HUD");
  frames(2);
  engine::Object* keeper = world().findWithTag("Player");
  Vec3 start = keeper->transform().position();
  Picture before = picture();
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
  frames(40);
  EXPECT_NEAR(stick->input.x, 1.0f, 1e-4f);
  pushKey(SDL_KEYUP, SDL_SCANCODE_RIGHT);
  frames(2);
  EXPECT_EQ(stick->input, Vec2(0.0f));
  Vec3 end = keeper->transform().position();
  EXPECT_GT(end.x - start.x, 3.0f);
  const Picture& after = picture();
  Vec2 was = wintest::pictureXY(world(), start), is = wintest::pictureXY(world(), end);
  EXPECT_TRUE(keeperAt(before, was));
  EXPECT_FALSE(keeperAt(before, is));
  EXPECT_FALSE(keeperAt(after, was));
  EXPECT_TRUE(keeperAt(after, is));
}

TEST_F(Window, AClickOnAButtonGoesThroughTheEngineOnce) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::testScene());
  frames(2);
  auto* button = world().findByPath("HUD/Go")->getComponent<engine::Button>();
  auto* confetti = world().findByPath("HUD/Confetti")->getComponent<engine::ParticleSystem>();
  Vec2 c = centreOf("HUD/Go");
  pushMouse(SDL_MOUSEBUTTONDOWN, c);
  frames(1);
  pushMouse(SDL_MOUSEBUTTONUP, c);
  frames(10);
  EXPECT_EQ(button->clickCount(), 1);
  EXPECT_EQ(confetti->playCount, 1);
  EXPECT_TRUE(confetti->isPlaying());
  // The burst shows around the middle of the screen.
  const Picture& p = picture();
  Vec2 mid = wintest::pictureXY(world(), centreOf("HUD/Confetti"));
  int gold = 0;
  for (int dy = -60; dy <= 60; dy += 2)
    for (int dx = -60; dx <= 60; dx += 2) {
      Rgb q = at(p, mid + Vec2(dx, dy));
      if (q.r > 200 && q.g > 170 && q.b < 140) ++gold;
    }
  EXPECT_GT(gold, 5);
}

TEST_F(Window, TheNameFieldTakesTypingAndSubmitsOnEnter) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::testScene());
  frames(2);
  auto* field = world().findByPath("HUD/Name")->getComponent<engine::InputField>();
  Vec2 at = window->screenMap().toWindow(centreOf("HUD/Name"));
  SDL_WarpMouseInWindow(window->sdlWindow(), static_cast<int>(at.x), static_cast<int>(at.y));
  frames(2);
  pushMouse(SDL_MOUSEBUTTONDOWN, centreOf("HUD/Name"));
  frames(2);
  pushMouse(SDL_MOUSEBUTTONUP, centreOf("HUD/Name"));
  frames(2);
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  typed.text.windowID = SDL_GetWindowID(window->sdlWindow());
  std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "Ada Lovelace");
  push(typed);
  frames(2);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_A);  // typed into the box, not the game
  frames(1);
  EXPECT_FALSE(world().input().getKey("a"));
  pushKey(SDL_KEYUP, SDL_SCANCODE_A);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  frames(1);
  pushKey(SDL_KEYUP, SDL_SCANCODE_RETURN);
  frames(2);
  EXPECT_EQ(field->text, "Ada Love");  // its character limit is 8
}

// The start screen as a new player meets it: a tap on the name field selects its default, so the name
// typed replaces it; a key tapped within one frame (a backspace) still counts; and a tap on Play without
// Enter keeps the name (also when the press and release come in one frame), which the keeper's label
// then shows.
TEST_F(Window, ANameTypedOnTheStartScreenIsKeptWhenPlayIsTappedWithoutEnter) {
  SKIP_WITHOUT_DISPLAY();
  for (bool oneFrameClick : {false, true}) {
    SCOPED_TRACE(oneFrameClick ? "press and release of Play in one frame" : "Play pressed and released apart");
    open(wintest::zooScene());
    frames(3);
    auto* field = world().findByPath("HUD/Menus/StartScreen/PlayerNameField")->getComponent<engine::InputField>();
    ASSERT_EQ(field->text, "Player");
    const Vec2 fieldAt = centreOf("HUD/Menus/StartScreen/PlayerNameField");
    Vec2 at = window->screenMap().toWindow(fieldAt);
    SDL_WarpMouseInWindow(window->sdlWindow(), static_cast<int>(at.x), static_cast<int>(at.y));
    frames(2);
    pushMouse(SDL_MOUSEBUTTONDOWN, fieldAt);
    frames(2);
    pushMouse(SDL_MOUSEBUTTONUP, fieldAt);
    frames(2);
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    typed.text.windowID = SDL_GetWindowID(window->sdlWindow());
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "Robinx");
    push(typed);
    frames(2);
    // A backspace tapped faster than a frame.
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
    pushKey(SDL_KEYUP, SDL_SCANCODE_BACKSPACE);
    frames(3);
    const Vec2 playAt = centreOf("HUD/Menus/StartScreen/StartButton");
    at = window->screenMap().toWindow(playAt);
    SDL_WarpMouseInWindow(window->sdlWindow(), static_cast<int>(at.x), static_cast<int>(at.y));
    frames(1);
    pushMouse(SDL_MOUSEBUTTONDOWN, playAt);
    if (!oneFrameClick) frames(2);
    pushMouse(SDL_MOUSEBUTTONUP, playAt);
    frames(3);
    EXPECT_FALSE(world().findByPath("HUD/Menus/StartScreen")->activeSelf()) << "the first tap on Play starts the game";
    EXPECT_EQ(field->text, "Robin");
    EXPECT_EQ(world().prefs().getString("PlayerName", ""), "Robin");
    auto* label = world().findByPath("KeeperName/Name/Text")->getComponent<engine::Text>();
    EXPECT_EQ(label->text, "Robin");
    TearDown();
    window.reset();
    session.reset();
  }
}

TEST_F(Window, MinimisedOrUnfocusedItPausesAndDrawsNothing) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::demoScene(), /*pauseWhenHidden=*/true);
  frames(2);
  auto before = world().frameCount();
  pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Paused);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Paused);
  EXPECT_TRUE(world().paused());
  EXPECT_EQ(world().frameCount(), before);
  pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Played);
  EXPECT_FALSE(world().paused());
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Paused);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Played);
  EXPECT_EQ(world().frameCount(), before + 2);
}

// Unfocused, the picture is never stale: the pause draws once (saying so), and again whenever the
// desktop uncovers the window; otherwise nothing is drawn. A click gives the focus back (a window
// manager would; without one nobody does) and plays on, the click itself not reaching the game.
TEST_F(Window, UnfocusedItRedrawsWhenUncoveredAndAClickPlaysOn) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::demoScene(), /*pauseWhenHidden=*/true);
  frames(2);
  const auto before = world().frameCount();
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Paused);
  EXPECT_TRUE(window->lastDrawn()) << "the pause shows";
  EXPECT_TRUE(window->menu().appPaused);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Paused);
  EXPECT_FALSE(window->lastDrawn());
  pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);  // another window moved off it
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Paused);
  EXPECT_TRUE(window->lastDrawn());
  pushMouse(SDL_MOUSEBUTTONDOWN, Vec2(kWidth * 0.5f, kHeight * 0.5f));
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Played);
  EXPECT_FALSE(window->menu().appPaused);
  EXPECT_EQ(world().frameCount(), before + 1);
  EXPECT_EQ(world().input().touchCount(), 0) << "the click that took the focus is not a touch";
}

TEST_F(Window, ClosingTheWindowQuitsAndFlushes) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::demoScene());
  frames(1);
  world().prefs().setInt("window-test", 5);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Closed);
  EXPECT_TRUE(session->hasQuit());
  // A new session on the same folder reads what the quit flushed.
  engine::HeadlessOptions ho;
  ho.dataDir = dataDir;
  ho.logToFile = false;
  engine::HeadlessServices again(ho);
  EXPECT_EQ(again.prefs.getInt("window-test", 0), 5);
}

TEST_F(Window, TheEnginesScreenFollowsTheDrawable) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::demoScene());
  SDL_SetWindowSize(window->sdlWindow(), 300, 420);
  for (int i = 0; i < 20 && window->screenMap().windowWidth != 300; ++i) frames(1);
  frames(1);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window->sdlWindow(), &dw, &dh);
  EXPECT_EQ(world().screen().width, dw);
  EXPECT_EQ(world().screen().height, dh);
  EXPECT_EQ(dw, 300);
  const Picture& p = picture();
  EXPECT_EQ(p.width, dw);
  EXPECT_EQ(p.height, dh);
}

TEST_F(Window, F1OpensTheInspectorAndTheGameDoesNotSeeTheKey) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::demoScene());
  frames(1);
  Picture closed = picture();
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_F1);
  frames(2);
  EXPECT_TRUE(window->inspector().open);
  EXPECT_FALSE(world().input().getKey("f1"));
  EXPECT_EQ(window->inspector().selected(), world().findWithTag("Player"));
  const Picture& open = picture();
  int changed = 0;
  for (int y = 20; y < 200; y += 4)
    for (int x = 20; x < 200; x += 4)
      if (open.at(x, y) != closed.at(x, y)) ++changed;
  EXPECT_GT(changed, 500);
}

TEST_F(Window, EscapeOpensThePauseMenuAndPPausesWithoutTheGameSeeingEitherKey) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::demoScene());
  frames(1);
  auto step = [&] { return window->frame(*session); };
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(step(), GameWindow::FrameResult::Held);
  EXPECT_TRUE(window->menu().menuOpen);
  EXPECT_TRUE(window->menu().paused);
  EXPECT_FALSE(world().input().getKey("escape"));
  pushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  step();
  EXPECT_FALSE(window->menu().menuOpen) << "a second Escape closes it";
  pushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(step(), GameWindow::FrameResult::Played);
  EXPECT_FALSE(world().input().getKeyUp("escape")) << "the release stays with the window";

  pushKey(SDL_KEYDOWN, SDL_SCANCODE_P);
  EXPECT_EQ(step(), GameWindow::FrameResult::Held);
  EXPECT_TRUE(window->menu().paused);
  EXPECT_FALSE(window->menu().menuOpen);
  pushKey(SDL_KEYUP, SDL_SCANCODE_P);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_P);
  step();
  pushKey(SDL_KEYUP, SDL_SCANCODE_P);
  EXPECT_EQ(step(), GameWindow::FrameResult::Played);
  EXPECT_FALSE(window->menu().paused);
  EXPECT_FALSE(world().input().getKey("p"));
  EXPECT_FALSE(world().input().getKeyUp("p"));
}

TEST_F(Window, SoundsPlayFromClipFilesAndAMissingFileIsLoggedOnce) {
  SKIP_WITHOUT_DISPLAY();
  // An assets folder with one generated sound.
  std::filesystem::path assets = wintest::freshDir("assets");
  wintest::writeWav(assets / "sounds/beep.wav", 0.5f);
  open(wintest::testScene(), false, assets);
  ASSERT_TRUE(window->audio().deviceOpen()) << window->audio().deviceProblem();
  frames(1);
  auto* speaker = world().findByPath("Speaker")->getComponent<engine::AudioSource>();
  speaker->play();
  frames(1);
  EXPECT_EQ(window->audio().voiceCount(), 1);
  EXPECT_EQ(world().log().count(engine::LogLevel::Warning), 0u);
  speaker->clip = world().asset<engine::AudioClip>("Gone");
  speaker->play();
  frames(1);
  speaker->play();
  frames(1);
  EXPECT_EQ(world().log().count(engine::LogLevel::Warning), 1u);
  // The runner's recorder has every call, heard or not.
  int plays = 0;
  for (const auto& e : session->services().audio.events()) plays += e.kind == "play";
  EXPECT_EQ(plays, 3);
  std::error_code ec;
  std::filesystem::remove_all(assets, ec);
}

// ---- `zoo play` as a person (or CI) starts it ----------------------------------------------------------

std::string playCommand(const std::string& args, const std::filesystem::path& data) {
  return wintest::zooBinary() + " play --width 360 --height 640 --data-dir " + wintest::quoted(data) + " " + args;
}

// The two-cats scenario (tests/scenarios/animals_two_cats_merge.zoo) with the mouse: the left button
// steers the keeper on the joystick, clicks the popups' buttons, and on the merge board, seen through its
// own camera, drags one cat onto the other.
TEST_F(Window, TwoCatsBoughtAndMergedWithTheMouse) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::sourceDir() / "assets/scenes/zoo.json");
  session->services().prefs.setInt("TutorialDone", 1);  // a game after the tutorial
  frames(1);
  clickOn("HUD/Menus/StartScreen/StartButton");  // the start screen: Play
  engine::World& w = world();
  auto* pc = zoo::PlayerController::Instance.get();
  ASSERT_NE(pc, nullptr);
  zoo::UserProfile::SetDirectCoins(5000);
  // the tutorial enabled its unlock pads on the way
  for (const char* pad : {"LionPlace/landShopUnlock", "LionPlace/AnimalShopUnlock", "LionPlace/MergeShopUnlock"})
    w.findByPath(pad)->getComponent<zoo::UnlockItems>()->isTutorialDone = true;

  steer(Vec2(-0.9214f, 0.3885f), 30);
  steer(Vec2(0.3181f, 0.9480f), 117);
  ASSERT_TRUE(framesUntilActive("HUD/Popups/Lion_Upgrade", 120));  // once its unlock pad is paid
  clickOn("HUD/Popups/Lion_Upgrade/Lion_Upgrade_Button");
  clickOn("HUD/Popups/Lion_Upgrade/LandClose");
  ASSERT_EQ(pc->lane, 1);

  steer(Vec2(0.3420f, 0.9397f), 25);
  ASSERT_TRUE(framesUntilActive("HUD/Popups/Lion_Animal", 150));
  clickOn("HUD/Popups/Lion_Animal/Lion_Animal_Add");
  clickOn("HUD/Popups/Lion_Animal/Lion_Animal_Add");
  clickOn("HUD/Popups/Lion_Animal/AddAnimalClose");
  EXPECT_EQ(pc->animal, 2);

  steer(Vec2(0.3420f, 0.9397f), 25);
  ASSERT_TRUE(framesUntilActive("HUD/Popups/Lion_Marge", 180));
  clickOn("HUD/Popups/Lion_Marge/MergeButton");
  frames(2);
  ASSERT_TRUE(pc->FusionArea->activeSelf());
  engine::Camera* boardCamera = w.mainCamera();
  ASSERT_EQ(boardCamera->gameObject().name, "BoardCamera");

  // The board, drawn from its camera: its floor's green around the cats.
  std::vector<engine::Object*> cats;
  for (const auto& c : w.findByPath("FusionArea/AnimalPlace")->children())
    if (c->name == "Cat(Clone)") cats.push_back(c.get());
  ASSERT_EQ(cats.size(), 2u);
  const Picture& board = picture();
  Rgb floor = at(board, wintest::pictureXY(w, engine::Vec3(-363.0f, 0.0f, -19.5f)));
  EXPECT_TRUE(near(floor, rgbOf(litColor(Vec3(0.3f, 0.5f, 0.35f), Vec3(0, 1, 0))), 6)) << wintest::text(floor);

  auto screenOf = [&](engine::Object* o) {
    Vec3 s = boardCamera->worldToScreenPoint(o->transform().position());
    return Vec2(s.x, s.y);
  };
  const Vec2 from = screenOf(cats[0]), to = screenOf(cats[1]);
  pushMotion(from);
  frames(1);
  pushMouse(SDL_MOUSEBUTTONDOWN, from);
  frames(1);
  for (int i = 1; i <= 12; ++i) {
    pushMotion(from + (to - from) * (static_cast<float>(i) / 12.0f));
    frames(1);
    if (i == 2) {
      // On its way (before it touches the other): the cat is under the pointer, held up at the height
      // of its `pos`.
      EXPECT_NEAR(cats[0]->transform().position().y, 1.0f, 1e-4f);
      Vec2 under = wintest::pictureXY(w, cats[0]->transform().position());
      Vec2 pointer = wintest::pictureXY(w, from + (to - from) * (2.0f / 12.0f));
      EXPECT_LT(glm::length(under - pointer), 2.0f);
    }
  }
  frames(3);
  pushMouse(SDL_MOUSEBUTTONUP, to);
  frames(2);
  EXPECT_EQ(pc->animal, 0);
  EXPECT_EQ(pc->Lioness, 1);
  EXPECT_EQ(pc->coins, 55);
  EXPECT_NE(w.findByPath("FusionArea/AnimalPlace/Lioness(Clone)"), nullptr);

  clickOn("FusionArea/BoardCanvas/CloseFusion");
  EXPECT_FALSE(pc->FusionArea->activeSelf());
  EXPECT_EQ(w.mainCamera(), pc->Maincamera.get());
  engine::Object* lioness = w.findByPath("LionPlace/LionCave/Lioness(Clone)");
  ASSERT_NE(lioness, nullptr);
  // On her enclosure's level-1 walk points (the scenario waits for her to walk them).
  frames(2);
  auto* walker = lioness->getComponent<zoo::newAnim>();
  EXPECT_EQ(walker->count, 1);
  EXPECT_EQ(walker->Path.front(), pc->LionPath.front());
  EXPECT_TRUE(walker->CurrentPathTrans);
}

// The tutorial's first steps as a new player takes them, with the mouse alone (SDL's events, not runner
// commands): Play on the start screen, the left button held and dragged as the floating joystick walks
// the keeper onto the gate pad the guide arrow points at, he stands still on it until it is paid, and
// the first gate opens: its blue posts show where the shutter was.
TEST_F(Window, ANewPlayerOpensTheFirstGateWithTheMouse) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::zooScene());
  frames(1);
  engine::World& w = world();
  ASSERT_TRUE(w.findByPath("HUD/Menus/StartScreen")->activeInHierarchy());
  clickOn("HUD/Menus/StartScreen/StartButton");
  EXPECT_FALSE(w.findByPath("HUD/Menus/StartScreen")->activeInHierarchy());
  auto* pc = zoo::PlayerController::Instance.get();
  ASSERT_NE(pc, nullptr);
  EXPECT_FALSE(pc->isTutorialDone);
  EXPECT_TRUE(w.findByPath("TutorialArrows/GateTutorial")->activeInHierarchy());
  const int coins = zoo::UserProfile::CoinBalance();
  EXPECT_GE(coins, 100) << "a new profile's coins pay the gate";

  engine::Object* gate = w.findByPath("Entrance/Gates/Gate");
  engine::Object* post = w.findByPath("Entrance/Gates/Gate/PostL");
  auto postCentre = [&] {
    auto* r = post->getComponent<engine::MeshRenderer>();
    return post->transform().transformPoint(r->meshOffset);
  };
  auto blue = [](Rgb c) { return c.b > c.r + 60 && c.b > c.g + 20; };
  ASSERT_FALSE(gate->activeSelf());
  const Picture& before = picture();
  EXPECT_FALSE(blue(at(before, wintest::pictureXY(w, postCentre()))));
  // The guide arrow over the pad is an arrow head pointing down, not a square: yellow along its top
  // edge and down its middle, the ground at its lower corners.
  auto* guide = w.findByPath("TutorialArrows/GateTutorial")->getComponent<engine::SpriteRenderer>();
  ASSERT_NE(guide, nullptr);
  {
    const engine::Quat facing = w.mainCamera()->transform().rotation();
    const Vec3 right = facing * Vec3(1, 0, 0), up = facing * Vec3(0, 1, 0);
    const Vec3 centre = guide->transform().position();
    const float half = 0.5f * guide->size.x * guide->transform().lossyScale().x;
    auto yellowAt = [&](float x, float y) {
      Rgb c = at(before, wintest::pictureXY(w, centre + right * (x * half) + up * (y * half)));
      return c.r > 200 && c.g > 170 && c.b < 100;
    };
    EXPECT_TRUE(yellowAt(-0.7f, 0.85f) && yellowAt(0.7f, 0.85f)) << "the head's top edge";
    EXPECT_TRUE(yellowAt(0.0f, -0.6f)) << "towards its point";
    EXPECT_FALSE(yellowAt(-0.85f, -0.85f) || yellowAt(0.85f, -0.85f)) << "the square's lower corners";
  }

  // Press on the lower screen and drag towards the pad (as seen on the screen) until the keeper is on it.
  engine::Object* keeper = w.findWithTag("Player");
  const Vec3 pad = w.findByPath("Entrance/GatePads/GateUnlock")->transform().position();
  auto flat = [](Vec3 v) { return Vec2(v.x, v.z); };
  engine::StickControl* stick = engine::activeStick(w);
  ASSERT_NE(stick, nullptr);
  const Vec2 press = stick->stickPressPoint();
  pushMouse(SDL_MOUSEBUTTONDOWN, press);
  frames(1);
  Vec2 last = press;
  int walked = 0;
  for (; walked < 240 && glm::length(flat(keeper->transform().position()) - flat(pad)) > 0.8f; ++walked) {
    const engine::Camera& cam = *w.mainCamera();
    Vec3 to = cam.worldToScreenPoint(pad) - cam.worldToScreenPoint(keeper->transform().position());
    last = stick->stickDragPoint(press, glm::normalize(Vec2(to.x, to.y)) * 0.6f);
    pushMotion(last);
    frames(1);
  }
  pushMouse(SDL_MOUSEBUTTONUP, last);
  frames(1);
  ASSERT_LT(walked, 240) << "the keeper did not reach the gate pad";

  // Standing still on the pad: it takes its price and the gate opens.
  ASSERT_TRUE(framesUntilActive("Entrance/Gates/Gate", 240));
  EXPECT_EQ(pc->GateCount, 1);
  EXPECT_EQ(zoo::UserProfile::CoinBalance(), coins - 100);
  frames(2);
  Rgb seen = at(picture(), wintest::pictureXY(w, postCentre()));
  EXPECT_TRUE(blue(seen)) << wintest::text(seen);
  // The tutorial goes on to its next step.
  EXPECT_FALSE(w.findByPath("TutorialArrows/GateTutorial")->activeInHierarchy());
}

// A replay: the player's input does not reach the game, nor does the window's size; paused, "." steps one
// frame; + and - double and halve the speed.
TEST_F(Window, AReplayTakesNoInputStepsAFrameWhilePausedAndChangesSpeed) {
  SKIP_WITHOUT_DISPLAY();
  open(wintest::demoScene());
  window->setReplay(true);
  world().screen().width = 200;
  world().screen().height = 300;
  frames(1);
  EXPECT_EQ(world().screen().width, 200) << "the recording's screen, not the window's";
  pushMouse(SDL_MOUSEBUTTONDOWN, Vec2(100.0f, 100.0f));
  frames(2);
  EXPECT_EQ(world().input().touchCount(), 0);
  pushMouse(SDL_MOUSEBUTTONUP, Vec2(100.0f, 100.0f));
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_P);
  EXPECT_EQ(window->frame(*session), GameWindow::FrameResult::Held);
  pushKey(SDL_KEYUP, SDL_SCANCODE_P);
  const std::int64_t at = world().frameCount();
  window->frame(*session);
  EXPECT_EQ(world().frameCount(), at) << "paused";
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_PERIOD);
  window->frame(*session);
  pushKey(SDL_KEYUP, SDL_SCANCODE_PERIOD);
  window->frame(*session);
  EXPECT_EQ(world().frameCount(), at + 1) << "one frame for the dot";
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_EQUALS);
  window->frame(*session);
  EXPECT_DOUBLE_EQ(window->speed(), 2.0);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_MINUS);
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_MINUS);
  window->frame(*session);
  EXPECT_DOUBLE_EQ(window->speed(), 0.5);
}

// A played game's stored keys (docs/screenshots/scripts/zoo_restored.zoo): the lion's merge pad and the
// coffee shop open, two cats and a lioness on the board (two cats, so the merge button is free).
const char* kPlayedGame = R"(prefs set int Cat 2
prefs set int Cat_animal 3
prefs set int LionBread 3
prefs set int LionMerge 1
prefs set int LionPlace 2
prefs set int MaxPeople 65
prefs set int TutorialDone 1
prefs set int coffeeTable 1
prefs set int coffeeUpgradeCoin 2000
prefs set int gateAnimalShopUnlock 1
prefs set int gateCoffeeShopUnlock 1
prefs set int gateCollectMoneyUnlock 1
prefs set int gateGateUnlock 1
prefs set int gateMergeShopUnlock 1
prefs set int gatecount 1
prefs set int gatelandShopUnlock 1
prefs set int lioness 1
prefs set int ticketPrice 62
frames 1
press Managers/Profile UserProfile.SetDirectCoins 7580
prefs flush
)";

// A person plays in the window with SDL's events alone, recorded as `zoo play --record` records: Play
// on the start screen, the mouse as the joystick onto the lion's merge pad, the merge board opened and
// closed with its buttons, the keys walk a while, the mouse walks to the coffee shop's pad and its popup
// opens, F9 writes a bug report, and the window is closed. The recording replays headless and in the
// window to every checkpoint's hash, and so does the report.
TEST_F(Window, APlayedSessionReplaysHeadlessAndInTheWindowToEveryCheckpoint) {
  SKIP_WITHOUT_DISPLAY();
  const std::filesystem::path scene = wintest::zooScene();
  const std::filesystem::path data = wintest::freshDir("recorded-data"), files = wintest::freshDir("recorded");
  wintest::registerOnce();
  {
    zoorun::SessionOptions so;
    so.scene = scene;
    so.dataDir = data;
    zoorun::Session prep(so);
    std::vector<zoorun::ParseError> errors;
    auto script = zoorun::parseScript(kPlayedGame, errors);
    ASSERT_TRUE(script);
    std::ostringstream out, err;
    zoorun::ScriptRunner runner(prep, out, err);
    ASSERT_EQ(runner.run(*script), 0) << err.str();
    ASSERT_EQ(runner.finish(), 0) << err.str();
  }

  WindowOptions wo;
  wo.width = kWidth;
  wo.height = kHeight;
  wo.vsync = false;
  std::string why;
  window = GameWindow::open(wo, why);
  ASSERT_TRUE(window) << why;
  auto so = wintest::sessionOptions(scene, window->screenMap().drawableWidth, window->screenMap().drawableHeight);
  so.dataDir = data;
  recordedClock(so, true);
  RecordingOptions ro;
  ro.file = files / "session.zoo";
  ro.scene = scene.string();
  ro.version = "test";
  ro.checkpointFrames = 120;  // every two seconds, so that a short session has many
  auto recording = std::make_unique<SessionRecording>(ro, so, data);
  ASSERT_EQ(recording->problem(), "");
  GameWindow* w = window.get();
  session = std::make_unique<zoorun::Session>(so, [w](engine::HeadlessServices& s) { w->configureServices(s); });
  recording->attach(*window, *session);
  std::string problems;
  ASSERT_TRUE(session->start(problems)) << problems;
  window->setDataDir(data);
  window->setStepHook([&](engine::World&) { recording->beforeStep(); });

  frames(2);
  clickOn("HUD/Menus/StartScreen/StartButton");
  engine::World& wd = world();
  ASSERT_FALSE(wd.findByPath("HUD/Menus/StartScreen")->activeInHierarchy());
  engine::Object* keeper = wd.findWithTag("Player");
  auto flat = [](Vec3 v) { return Vec2(v.x, v.z); };
  // The left button held on the joystick and dragged towards a place (as the screen shows it) until
  // the keeper stands on it.
  auto walkToPoint = [&](const std::string& path, Vec3 goal) {
    engine::StickControl* stick = engine::activeStick(wd);
    if (!stick) return false;
    const Vec2 press = stick->stickPressPoint();
    pushMouse(SDL_MOUSEBUTTONDOWN, press);
    frames(1);
    Vec2 last = press;
    for (int i = 0; i < 600 && glm::length(flat(keeper->transform().position()) - flat(goal)) > 0.8f; ++i) {
      const engine::Camera& cam = *wd.mainCamera();
      Vec3 to = cam.worldToScreenPoint(goal) - cam.worldToScreenPoint(keeper->transform().position());
      last = stick->stickDragPoint(press, glm::normalize(Vec2(to.x, to.y)));
      pushMotion(last);
      frames(1);
    }
    pushMouse(SDL_MOUSEBUTTONUP, last);
    frames(1);
    const Vec3 at = keeper->transform().position();
    EXPECT_LE(glm::length(flat(at) - flat(goal)), 0.8f) << path << ": the keeper stopped at " << at.x << ", " << at.z;
    return glm::length(flat(at) - flat(goal)) <= 0.8f;
  };
  auto walkTo = [&](const char* path) { return walkToPoint(path, wd.findByPath(path)->transform().position()); };
  ASSERT_TRUE(walkTo("LionPlace/lionMergeShop"));
  ASSERT_TRUE(framesUntilActive("HUD/Popups/Lion_Marge", 180));
  clickOn("HUD/Popups/Lion_Marge/MergeButton");
  frames(2);
  ASSERT_TRUE(wd.findByPath("FusionArea")->activeSelf()) << "the merge board";
  frames(30);
  clickOn("FusionArea/BoardCanvas/CloseFusion");
  ASSERT_FALSE(wd.findByPath("FusionArea")->activeSelf());
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_S);
  frames(40);
  pushKey(SDL_KEYUP, SDL_SCANCODE_S);
  frames(2);
  // Back down to the plaza (the lion enclosure's wall stands between), then in by the shop's door.
  ASSERT_TRUE(walkToPoint("the plaza", Vec3(-8.0f, 0.0f, 20.0f)));
  ASSERT_TRUE(walkTo("Paths/CoffeeDoorway"));
  ASSERT_TRUE(walkToPoint("inside the door", Vec3(-77.0f, 0.0f, -18.0f)));
  ASSERT_TRUE(walkTo("coffeeShop/CoffeeUpgradePad"));
  ASSERT_TRUE(framesUntilActive("HUD/Popups/CoffeeShopUpgrade", 180)) << "the coffee shop's popup";
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_F9);
  frames(1);
  pushKey(SDL_KEYUP, SDL_SCANCODE_F9);
  ASSERT_TRUE(recording->lastReport()) << "F9 wrote a report";
  const std::filesystem::path report = *recording->lastReport();
  frames(20);
  auto reports = [&] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(data / "reports")) ++n;
    return n;
  };
  // The pause menu's item writes one too: Escape, then a click on it (the menu's own, through Dear ImGui).
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  ASSERT_EQ(window->frame(*session), GameWindow::FrameResult::Held);
  pushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  float bx = 0.0f, by = 0.0f;
  // A held game is drawn at most 60 times a second: turns until the menu has been drawn.
  // Three pictures: Dear ImGui settles a new window's place in its first ones.
  for (int drawn = 0, i = 0; i < 600 && drawn < 3; ++i) {
    window->frame(*session);
    drawn += window->lastDrawn() ? 1 : 0;
  }
  ASSERT_TRUE(window->menu().buttonAt(kReportButton, bx, by));
  // Dear ImGui reads the pointer's place from the display (TearDown puts it back in the corner).
  SDL_WarpMouseInWindow(window->sdlWindow(), static_cast<int>(bx), static_cast<int>(by));
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window->sdlWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(bx);
    e.button.y = static_cast<int>(by);
    push(e);
    // Dear ImGui reads each event in the next picture it draws: one picture each.
    window->frame(*session);
    for (int drawn = 0; drawn < 200 && !window->lastDrawn(); ++drawn) window->frame(*session);
  }
  for (int i = 0; i < 200 && reports() < 2; ++i) window->frame(*session);
  EXPECT_EQ(reports(), 2) << "F9's and the menu's; settings open: " << window->menu().settingsOpen << " at " << bx << ", " << by;
  pushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  window->frame(*session);
  pushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  ASSERT_FALSE(window->menu().paused);
  // An error the game logs writes one, naming it.
  wd.log().error("a fault the test makes");
  frames(2);
  ASSERT_EQ(reports(), 3);
  ASSERT_TRUE(recording->lastReport());
  std::ifstream about(*recording->lastReport() / "about.txt");
  std::stringstream aboutText;
  aboutText << about.rdbuf();
  EXPECT_NE(aboutText.str().find("reason: the game logged an error: a fault the test makes"), std::string::npos)
      << aboutText.str();
  frames(10);
  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  ASSERT_EQ(window->frame(*session), GameWindow::FrameResult::Closed);
  const std::int64_t played = recording->recorder().frames();
  session.reset();
  window.reset();
  recording.reset();

  // The recording: the session's inputs in the runner's commands, a checkpoint every 120 frames.
  std::ifstream in(files / "session.zoo");
  std::stringstream text;
  text << in.rdbuf();
  const std::string recorded = text.str();
  int checkpoints = 0;
  for (std::size_t at = recorded.find("\ncheckpoint "); at != std::string::npos; at = recorded.find("\ncheckpoint ", at + 1))
    ++checkpoints;
  EXPECT_EQ(checkpoints, played / 120 + 1) << recorded.substr(0, 2000);
  for (const char* piece : {"\nmouse down 0 ", "\nmouse drag 0 ", "\nmouse up 0 ", "\nkey s down\n", "\nfinger down 40 ",
                            "\ncheckpoint end "})
    EXPECT_NE(recorded.find(piece), std::string::npos) << piece;
  EXPECT_TRUE(std::filesystem::exists(files / "session.start" / "prefs.sqlite"));

  // Replayed headless, and in the window, from the start state: every checkpoint holds.
  const std::string zoo = wintest::zooBinary(), sceneArg = " --scene " + wintest::quoted(scene);
  auto headless = wintest::runCommand(zoo + " run" + sceneArg + " --data-dir " + wintest::quoted(files / "session.start") +
                                      " --script " + wintest::quoted(files / "session.zoo") + " 2>&1");
  EXPECT_EQ(headless.status, 0) << headless.out;
  std::filesystem::copy(files / "session.start", files / "copy");
  auto windowed = wintest::runCommand(playCommand("--script " + wintest::quoted(files / "session.zoo") + sceneArg +
                                                      " --fast-script --screenshot " + wintest::quoted(files / "end.png") +
                                                      " 2>&1",
                                                  files / "copy"));
  EXPECT_EQ(windowed.status, 0) << windowed.out;

  // The report F9 wrote: its recording so far replays to its last hash, headless and in the window.
  auto reportRun = wintest::runCommand(zoo + " run" + sceneArg + " --data-dir " + wintest::quoted(report / "start") +
                                       " --script " + wintest::quoted(report / "replay.zoo") + " 2>&1");
  EXPECT_EQ(reportRun.status, 0) << reportRun.out;
  auto reportShown = wintest::runCommand(wintest::zooBinary() + " play --speed 8 --replay " + wintest::quoted(report) +
                                         " --screenshot " + wintest::quoted(files / "report.png") + " 2>&1");
  EXPECT_EQ(reportShown.status, 0) << reportShown.out;
  EXPECT_NE(reportShown.out.find("the replay reached every checkpoint"), std::string::npos) << reportShown.out;
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  std::filesystem::remove_all(files, ec);
}

TEST(WindowPlay, AScriptPlaysInTheWindowAsItDoesHeadless) {
  SKIP_WITHOUT_DISPLAY();
  auto data = wintest::freshDir("script");
  // The demo script on the window's screen size (dumps of UI objects give screen positions).
  std::ifstream demo(wintest::sourceDir() / "assets/scripts/demo.zoo");
  std::stringstream text;
  text << "screen 360 640\n" << demo.rdbuf();
  std::ofstream(data / "demo.zoo") << text.str();
  std::string script = wintest::quoted(data / "demo.zoo");
  std::string scene = wintest::quoted(wintest::demoScene());
  auto headless = wintest::runCommand(wintest::zooBinary() + " run --scene " + scene + " --script " + script + " --seed 3");
  EXPECT_EQ(headless.status, 0);
  // Drawn frame by frame, and at full speed with only the frame after the script drawn.
  for (std::string fast : {"", " --fast-script"}) {
    SCOPED_TRACE(fast);
    auto shot = data / ("end" + fast + ".png");
    auto windowed = wintest::runCommand(playCommand("--scene " + scene + " --script " + script + " --seed 3 --screenshot " +
                                                        wintest::quoted(shot) + fast,
                                                    data / ("d" + fast)));
    EXPECT_EQ(windowed.status, 0);
    // The same dumps, line for line; the window adds its screenshot line.
    std::string expected = headless.out + "screenshot " + shot.string() + " after ";
    EXPECT_EQ(windowed.out.substr(0, expected.size()), expected) << windowed.out;
    if (!fast.empty()) {
      EXPECT_EQ(windowed.out.substr(expected.size()), "1 frames\n");
    }
    auto png = wintest::readPng(shot);
    EXPECT_EQ(png.width, 360);
    EXPECT_EQ(png.height, 640);
  }
  std::filesystem::remove_all(data);
}

TEST(WindowPlay, AFailedExpectationFailsTheRun) {
  SKIP_WITHOUT_DISPLAY();
  auto data = wintest::freshDir("fail");
  std::ofstream(data / "bad.zoo") << "wait 0.1\nexpect Keeper.position.x == 99\nquit\n";
  auto r = wintest::runCommand(playCommand("--script " + wintest::quoted(data / "bad.zoo") + " --scene " +
                                               wintest::quoted(wintest::demoScene()) + " 2>&1",
                                           data / "d"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("expected Keeper.position.x == 99"), std::string::npos) << r.out;
  std::filesystem::remove_all(data);
}

TEST(WindowPlay, TheScreenshotFrameAndTheBenchmarkLine) {
  SKIP_WITHOUT_DISPLAY();
  auto data = wintest::freshDir("bench");
  auto shot = data / "shots/frame5.png";
  auto r = wintest::runCommand(playCommand("--scene " + wintest::quoted(wintest::demoScene()) + " --screenshot " +
                                               wintest::quoted(shot) + " --frames 5 --bench-frames 30",
                                           data / "d"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("screenshot " + shot.string() + " after 5 frames"), std::string::npos) << r.out;
  std::regex line(R"(bench: 30 frames of demo\.json at 360x640 in [0-9.]+ s: [0-9.]+ fps \([0-9.]+ ms a frame, 95% under [0-9.]+ ms;)");
  EXPECT_TRUE(std::regex_search(r.out, line)) << r.out;
  EXPECT_GT(wintest::readPng(shot).width, 0);
  std::filesystem::remove_all(data);
}

// A size given that the display cannot hold opens as large as fits, in its shape, whole on the screen,
// and says so.
TEST(WindowPlay, AnOversizeWindowIsFittedToTheScreen) {
  SKIP_WITHOUT_DISPLAY();
  wintest::registerOnce();
  SDL_Rect usable{};
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  WindowOptions wo;
  wo.width = usable.w * 3 / 2;
  wo.height = usable.h * 3 / 2;
  wo.vsync = false;
  std::string why;
  auto window = GameWindow::open(wo, why);
  ASSERT_TRUE(window) << why;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window->sdlWindow(), &x, &y);
  SDL_GetWindowSize(window->sdlWindow(), &w, &h);
  EXPECT_GE(x, usable.x);
  EXPECT_GE(y, usable.y);
  EXPECT_LE(x + w, usable.x + usable.w);
  EXPECT_LE(y + h, usable.y + usable.h);
  EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(wo.width) / wo.height, 0.01);
  EXPECT_NE(window->placementNote().find("does not fit the display"), std::string::npos) << window->placementNote();
}

// Full screen without a window manager (nobody grants SDL's request): the window covers the display
// itself, and the game is laid out by the window's real size, not by the size SDL reports.
TEST(WindowPlay, FullScreenWithoutAWindowManagerCoversTheDisplay) {
  SKIP_WITHOUT_DISPLAY();
  wintest::registerOnce();
  WindowOptions wo;
  wo.width = 360;
  wo.height = 640;
  wo.fullscreen = true;
  wo.vsync = false;
  std::string why;
  auto window = GameWindow::open(wo, why);
  ASSERT_TRUE(window) << why;
  auto so = wintest::sessionOptions(wintest::demoScene(), 360, 640);
  auto data = wintest::freshDir("fullscreen");
  so.dataDir = data;
  zoorun::Session session(so);
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  int w = 0, h = 0;
  for (int i = 0; i < 60 && !(nativeWindowSize(window->sdlWindow(), w, h) && w == display.w && h == display.h); ++i) {
    ASSERT_EQ(window->frame(session), GameWindow::FrameResult::Played);
    SDL_Delay(20);
  }
  ASSERT_TRUE(nativeWindowSize(window->sdlWindow(), w, h));
  EXPECT_EQ(w, display.w);
  EXPECT_EQ(h, display.h);
  EXPECT_TRUE(window->fullscreen());
  ASSERT_EQ(window->frame(session), GameWindow::FrameResult::Played);
  EXPECT_EQ(window->screenMap().drawableWidth, display.w);
  EXPECT_EQ(session.world()->screen().height, display.h);
  window->toggleFullscreen();  // F11: back to the window it was
  for (int i = 0; i < 10; ++i) window->frame(session);
  ASSERT_TRUE(nativeWindowSize(window->sdlWindow(), w, h));
  EXPECT_EQ(w, 360);
  EXPECT_EQ(h, 640);
  EXPECT_FALSE(window->fullscreen());
  session.quit();
  std::filesystem::remove_all(data);
}

// Game time follows the wall clock at any draw rate: a script's `wait` of five game seconds takes five
// seconds of wall time, drawn uncapped, at the display's rate, capped at 30 and at 144. Each run measures
// its own ratio (the wall time between the lines the script prints, as they arrive), so a slow machine
// changes the pictures a second, not the ratio.
TEST(WindowPlay, GameTimeFollowsTheWallClockAtAnyDrawRate) {
  SKIP_WITHOUT_DISPLAY();
  auto data = wintest::freshDir("realtime");
  constexpr double kGameSeconds = 5.0;
  std::ofstream(data / "clock.zoo") << "echo start\nwait " << kGameSeconds << "\necho end\nquit\n";
  auto wallSeconds = [&](const std::string& cap) {
    std::string cmd = playCommand("--scene " + wintest::quoted(wintest::demoScene()) + " --script " +
                                      wintest::quoted(data / "clock.zoo") + cap,
                                  data / ("d" + std::to_string(std::hash<std::string>{}(cap))));
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1.0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{}, end{};
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
      std::string_view l(line);
      if (l.starts_with("start")) start = Clock::now();
      if (l.starts_with("end")) end = Clock::now();
    }
    if (pclose(p) != 0 || start == Clock::time_point{} || end == Clock::time_point{}) return -1.0;
    return std::chrono::duration<double>(end - start).count();
  };
  std::vector<std::string> caps{" --fps-cap off", "", " --fps-cap 30", " --fps-cap 144"};
  // One after the other: four windows drawing at once on a software renderer would measure each other.
  for (std::size_t i = 0; i < caps.size(); ++i) {
    SCOPED_TRACE(caps[i].empty() ? "the default cap" : caps[i]);
    const double wall = wallSeconds(caps[i]);
    ASSERT_GT(wall, 0.0) << "the script did not run";
    EXPECT_NEAR(wall / kGameSeconds, 1.0, 0.02) << wall << " s of wall time for " << kGameSeconds << " game seconds";
  }
  std::filesystem::remove_all(data);
}

}  // namespace
