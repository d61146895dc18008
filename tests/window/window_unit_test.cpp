// Window pieces that need no display: shapes, poses, sprite shapes, coordinates, text layout, the
// input bridge on a headless world, the rumble and audio recorders, and `zoo play` without a display.
#include <imgui.h>

#include <glm/gtc/matrix_transform.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/present/animator.hpp"
#include "engine/present/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/render.hpp"
#include "engine/services/headless.hpp"
#include "frontend/audio.hpp"
#include "frontend/hud.hpp"
#include "frontend/input_bridge.hpp"
#include "frontend/present.hpp"
#include "frontend/rumble.hpp"
#include "frontend/screen_map.hpp"
#include "frontend/shapes.hpp"
#include "frontend/window.hpp"
#include "frontend/window_settings.hpp"
#include "runner/runner.hpp"
#include "tests/window/window_test_support.hpp"

using namespace frontend;
using engine::Vec2;
using engine::Vec3;

namespace {

// Runs over each kind up to kMeshKinds, so a newly counted kind is checked without touching this
// test. The 1e-5 slack on the box and 1e-4 on normal length leave room for float rounding in sines
// and roots. The kind's number is printed with a failure.
TEST(WindowUnit, EveryShapeFitsItsUnitBoxWithUnitNormals) {
  for (int k = 0; k < kMeshKinds; ++k) {
    ShapeMesh m = makeShape(static_cast<MeshKind>(k));
    ASSERT_FALSE(m.vertices.empty()) << k;
    ASSERT_EQ(m.indices.size() % 3, 0u) << k;
    // The bounds start inside out, low at 1e9 and high at -1e9, so the first vertex replaces both.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
      lo = glm::min(lo, Vec3(v.px, v.py, v.pz));
      hi = glm::max(hi, Vec3(v.px, v.py, v.pz));
      EXPECT_NEAR(glm::length(Vec3(v.nx, v.ny, v.nz)), 1.0f, 1e-4f) << k;
    }
    for (auto i : m.indices) ASSERT_LT(i, m.vertices.size()) << k;
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(lo[axis], -0.5f - 1e-5f) << k;
      EXPECT_LE(hi[axis], 0.5f + 1e-5f) << k;
    }
  }
}

// capsuleLocal takes a point of the unit mesh, the half it belongs to (1 top, -1 bottom) and the
// scale, and gives the point at its scaled place. The ends keep the radius set by the width and
// only the straight part takes up the extra height, so a plain multiplication by the scale would
// fail here.
TEST(WindowUnit, CapsuleKeepsRoundEndsUnderAnyHeight) {
  // The keeper's capsule: 1 across, 2 tall.
  EXPECT_NEAR(capsuleLocal(Vec3(0, 0.5f, 0), 1.0f, Vec3(1, 2, 1)).y, 1.0f, 1e-6f);     // top pole
  EXPECT_NEAR(capsuleLocal(Vec3(0, -0.5f, 0), -1.0f, Vec3(1, 2, 1)).y, -1.0f, 1e-6f);  // bottom pole
  // Half the height is 1 and the radius 0.5, so the straight part ends at 1 - 0.5 = 0.5. A rim
  // vertex at y 0 on the top half is therefore lifted to 0.5, while its x stays at the radius.
  EXPECT_NEAR(capsuleLocal(Vec3(0.5f, 0, 0), 1.0f, Vec3(1, 2, 1)).y, 0.5f, 1e-6f);     // top of the straight part
  EXPECT_NEAR(capsuleLocal(Vec3(0.5f, 0, 0), 1.0f, Vec3(1, 2, 1)).x, 0.5f, 1e-6f);
  // Shorter than wide: a flattened ball, still size.y tall.
  EXPECT_NEAR(capsuleLocal(Vec3(0, 0.5f, 0), 1.0f, Vec3(1, 0.5f, 1)).y, 0.25f, 1e-6f);
  // The mesh's straight part: both equator rings are there, one per half.
  ShapeMesh m = makeShape(MeshKind::Capsule);
  // Rim vertices of both halves lie at y 0 in the mesh and differ only in `side`, which is what
  // lets the scale pull them apart. Equal counts mean each top vertex can have a partner below.
  int top = 0, bottom = 0;
  for (const auto& v : m.vertices)
    if (std::abs(v.py) < 1e-6f) (v.side > 0 ? top : bottom)++;
  EXPECT_GT(top, 0);
  EXPECT_EQ(top, bottom);
}

// A face pointing straight up may lose at most a tenth of its colour, and no channel may pass 1,
// where it would clip and shift the hue.
TEST(WindowUnit, LightKeepsTheGroundNearItsColour) {
  Vec3 grass(0.36f, 0.62f, 0.32f);
  Vec3 lit = litColor(grass, Vec3(0, 1, 0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(lit[i], grass[i] * 0.9f);
    EXPECT_LE(lit[i], 1.0f);
  }
  // A face turned away gets the ambient only.
  EXPECT_NEAR(litColor(grass, Vec3(0, -1, 0)).g, grass.g * kAmbient, 1e-6f);
}

// Member order matters: the world is built from the services' platform and the animator from the
// world, and C++ initialises members in the order they are declared. The animator pointer is valid
// only as long as this struct's world.
struct PoseWorld {
  engine::HeadlessServices services;
  engine::World world{services.platform()};
  engine::Animator* animator = world.createObject("Model")->addComponent<engine::Animator>();
};

// poseAt takes the animator, the time and the time a hop began; -1.0 is passed wherever no hop is
// wanted. The parameters are put back between the groups of checks, because one left set would add
// its own movement to the next pose.
TEST(WindowUnit, AnimatorParametersShowAsPoses) {
  PoseWorld p;
  engine::Animator& a = *p.animator;
  EXPECT_EQ(poseAt(a, 0.3, -1.0), Pose{});
  for (int player : {1, 3}) {
    a.setInteger("player", player);
    EXPECT_TRUE(isRunning(a));
    float most = 0.0f;
    // The bob rises and falls, so a single instant could catch it at its low point. Sixty samples
    // over one second find the peak, which must lie between 0.08 and 0.12.
    for (int i = 0; i < 60; ++i) most = std::max(most, poseAt(a, i / 60.0, -1.0).lift);
    EXPECT_GT(most, 0.08f) << player;
    EXPECT_LE(most, 0.12f + 1e-6f);
  }
  a.setInteger("player", 2);  // carrying, standing
  EXPECT_FALSE(isRunning(a));
  a.setBool("Walk", true);
  EXPECT_TRUE(isRunning(a));
  a.setBool("Walk", false);
  // Back to 0 so that no running bob is mixed into the hop's lift measured next.
  a.setInteger("player", 0);
  // A hop: highest half-way, gone after kHopSeconds.
  EXPECT_NEAR(poseAt(a, 10.0 + kHopSeconds / 2, 10.0).lift, 0.8f, 1e-5f);
  // The comparison is exact: a finished hop leaves no remainder, not even a small one.
  EXPECT_EQ(poseAt(a, 10.0 + kHopSeconds + 0.01, 10.0).lift, 0.0f);
  a.setBool("Sit", true);
  EXPECT_FLOAT_EQ(poseAt(a, 0.0, -1.0).squash, 0.6f);
  a.setBool("Sit", false);
  // Dances: a bounce and a lean from side to side, each dance its own.
  auto swing = [&](int dance) {
    a.setInteger("AnimatorIndex", dance);
    float most = 0.0f;
    // Sway goes to both sides, so its absolute value is taken, over 120 samples or two seconds.
    for (int i = 0; i < 120; ++i) most = std::max(most, std::abs(poseAt(a, i / 60.0, -1.0).sway));
    return most;
  };
  EXPECT_EQ(swing(0), 0.0f);
  EXPECT_GT(swing(1), 3.0f);
  EXPECT_NE(swing(1), swing(2));
  a.setInteger("AnimatorIndex", 0);
  a.setTrigger("jump");
  EXPECT_TRUE(jumpSet(a));
  // Disabling wins over everything still set: the jump trigger was set just above, yet the pose is
  // the default one.
  a.setEnabled(false);
  EXPECT_EQ(poseAt(a, 0.0, -1.0), Pose{});
}

// The breath starts at size 1 and peaks half a cycle later. At kPulseRate cycles a second, half a
// cycle is 0.5 / kPulseRate seconds, and grow is then 1 + kPulseGrowth. The same instant is used
// again after disabling, so the default pose there can't be a mere low point of the breath.
TEST(WindowUnit, APulseAnimatorBreathesWhileEnabled) {
  PoseWorld p;
  engine::Animator& a = *p.animator;
  a.controller = "pulse";
  EXPECT_FLOAT_EQ(poseAt(a, 0.0, -1.0).grow, 1.0f);
  EXPECT_NEAR(poseAt(a, 0.5 / kPulseRate, -1.0).grow, 1.0f + kPulseGrowth, 1e-5f);
  a.setEnabled(false);
  EXPECT_EQ(poseAt(a, 0.5 / kPulseRate, -1.0), Pose{});
}

// burstOffset takes a particle's index, its age and a third number that varies the burst: particle
// 0 at age 0.5 lands elsewhere for 1 than for 2. Each particle starts exactly at the centre and is
// more than 0.3 away by age 0.3, so none lingers in the middle.
TEST(WindowUnit, BurstsSpreadAndFade) {
  for (int i = 0; i < kBurstParticles; ++i) {
    EXPECT_EQ(burstOffset(i, 0.0f, 3), Vec3(0.0f));
    EXPECT_GT(glm::length(burstOffset(i, 0.3f, 3)), 0.3f);
  }
  EXPECT_NE(burstOffset(0, 0.5f, 1), burstOffset(0, 0.5f, 2));
  EXPECT_FLOAT_EQ(burstSize(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(burstSize(1.0f), 0.0f);
}

TEST(WindowUnit, SpriteNamesPickShapes) {
  struct Case {
    const char* name;
    SpriteShape shape;
  } cases[] = {{"", SpriteShape::Rect},           {"Panel_Bg", SpriteShape::Panel},   {"button", SpriteShape::Button},
               {"Btn_Green", SpriteShape::Button}, {"CircleFill", SpriteShape::Circle}, {"Knob", SpriteShape::Circle},
               {"JoystickBg", SpriteShape::Circle}, {"ProgressRing", SpriteShape::Ring}, {"tapArrow", SpriteShape::Arrow},
               {"none", SpriteShape::Rect},        {"round", SpriteShape::Circle},      {"close", SpriteShape::Close},
               {"pill", SpriteShape::Pill},        {"pill_outline", SpriteShape::PillOutline}, {"icon_lion", SpriteShape::Icon},
               {"coin", SpriteShape::Icon},        {"joystick_ring", SpriteShape::Ring}, {"switch_on", SpriteShape::SwitchOn},
               {"switch_off", SpriteShape::SwitchOff}, {"frame", SpriteShape::Frame},   {"tab_off", SpriteShape::Button},
               {"emoji_happy", SpriteShape::Smile}, {"emoji_cry", SpriteShape::Frown}};
  // Several names hold more than one telling word, and the table fixes which one wins:
  // joystick_ring is a Ring though JoystickBg is a Circle, and pill_outline is not a plain Pill.
  // Upper and lower case are mixed as well. A change to the matching order has to keep these pairs
  // apart.
  for (const auto& c : cases) EXPECT_EQ(spriteShapeOf(c.name), c.shape) << c.name;
  // Two quarter turns make the half turn from up to down; a name without a direction is not
  // turned.
  EXPECT_EQ(arrowQuarterTurns("arrow_down"), 2);
  EXPECT_EQ(arrowQuarterTurns("tapArrow"), 0);
  // The letter comes from the part after icon_, in upper case, while coin has a sign of its own.
  // The colour ignores the prefix, so icon_lion and lion match.
  EXPECT_EQ(iconLetter("icon_lion"), "L");
  EXPECT_EQ(iconLetter("coin"), "$");
  EXPECT_EQ(iconColour("icon_lion"), iconColour("lion"));
  EXPECT_TRUE(spriteDimmed("tab_off"));
  EXPECT_FALSE(spriteDimmed("tab_on"));
}

// Six hex digits after # replace the material's red, green and blue: 3070E0 gives 48, 112 and 224
// out of 255. The material's alpha of 0.5 stays in each case. Four digits, or a digit that isn't
// hex, leave the whole material colour as it was, with no partial reading.
TEST(WindowUnit, ATextureNamedWithAColourIsDrawnInIt) {
  const engine::Color material(0.2f, 0.4f, 0.6f, 0.5f);
  struct Case {
    const char* texture;
    engine::Color drawn;
  } cases[] = {{"Dress3#3070E0", engine::Color(0x30 / 255.0f, 0x70 / 255.0f, 0xE0 / 255.0f, 0.5f)},
               {"#ff0000", engine::Color(1.0f, 0.0f, 0.0f, 0.5f)},
               {"", material},
               {"Dress3", material},
               {"Dress3#30E0", material},
               {"Dress3#3070EZ", material}};
  for (const auto& c : cases) {
    engine::Color got = surfaceColour(c.texture, material);
    EXPECT_NEAR(glm::distance(got, c.drawn), 0.0f, 1e-5f) << c.texture;
  }
}

// What lies wholly outside the camera's view is left out; what touches it, even at an edge, is kept.
TEST(WindowUnit, TheViewVolumeKeepsWhatTouchesItAndLeavesOutTheRest) {
  // The camera stands about 14.1 from the origin and looks down at 45 degrees. The point (0, 15,
  // -15) is then behind it, and (0, -100, 100) is about 155 ahead, beyond the far plane at 100.
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 10, -10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
  struct Case {
    const char* what;
    Vec3 centre;
    float radius;
    bool seen;
  };
  const Case cases[] = {
      {"at the centre", Vec3(0, 0, 0), 0.5f, true},
      {"behind the camera", Vec3(0, 15, -15), 1.0f, false},
      {"far to the side", Vec3(40, 0, 0), 1.0f, false},
      {"its rim over the side edge", Vec3(40, 0, 0), 35.0f, true},
      {"past the far plane", Vec3(0, -100, 100), 1.0f, false},
  };
  // Both projections face the same cases. In the orthographic one the view reaches 16 to the side,
  // so a sphere at x 40 with radius 1 stays out, while radius 35 reaches in to x 5 and is seen
  // although its centre is not.
  for (const glm::mat4& proj : {glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f),
                                glm::ortho(-16.0f, 16.0f, -9.0f, 9.0f, 0.3f, 100.0f)}) {
    // Projection times view takes world points to clip space, so the volume built from it is asked
    // with world positions.
    ViewVolume v(proj * view);
    for (const Case& c : cases) EXPECT_EQ(v.sees(c.centre, c.radius), c.seen) << c.what;
  }
  // The sphere round a shape: half its box's diagonal, under the model's scale and turn.
  glm::mat4 model = glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)), 0.7f, glm::vec3(0, 1, 0));
  // The box 1 by 2 by 2 has the diagonal sqrt(1 + 4 + 4) = 3, half of it is 1.5, and the scale of
  // 2 makes 3. The turn changes no length.
  EXPECT_NEAR(ViewVolume::radiusOf(model, Vec3(1, 2, 2)), 3.0f, 1e-5f);
}

// Window points count y from the top and engine pixels from the bottom. The window's corner (0, 0)
// is therefore (0, 600) in the engine, and the normalised point (0.5, 0.25) becomes 0.5 * 800 =
// 400 and (1 - 0.25) * 600 = 450.
TEST(WindowUnit, ScreenMapFlipsAndScales) {
  ScreenMap m{400, 300, 800, 600};  // two pixels a point
  EXPECT_EQ(m.toEngine(Vec2(0, 0)), Vec2(0, 600));
  EXPECT_EQ(m.toEngine(Vec2(400, 300)), Vec2(800, 0));
  EXPECT_EQ(m.toWindow(m.toEngine(Vec2(123, 45))), Vec2(123, 45));
  EXPECT_EQ(m.normalizedToEngine(0.5f, 0.25f), Vec2(400, 450));
}

TEST(WindowUnit, TextWrapsAtTheBoxWidth) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  ImFont* font = io.Fonts->AddFontDefault();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Asking for the texture builds the font atlas, and without that the font has no glyph widths to
  // measure. The pixels themselves are not used, so no display or renderer is needed.
  io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  // A width of 0 means no wrapping; only the line break in the text splits it.
  EXPECT_EQ(layoutLines(font, 13.0f, "one\ntwo", 0.0f), (std::vector<std::string>{"one", "two"}));
  // The box is one unit wider than "alpha beta", so the third word is the first that doesn't fit.
  auto lines = layoutLines(font, 13.0f, "alpha beta gamma", font->CalcTextSizeA(13.0f, 1e9f, 0.0f, "alpha beta").x + 1.0f);
  EXPECT_EQ(lines, (std::vector<std::string>{"alpha beta", "gamma"}));
  // Empty text still gives one line, an empty one, so callers can count on at least one entry
  // here.
  EXPECT_EQ(layoutLines(font, 13.0f, "", 50.0f), std::vector<std::string>{""});
  // A word wider than its box (a big coin count) is drawn smaller to stay on one line, down to 60 %;
  // text whose words fit keeps its size and wraps between them.
  const float number = font->CalcTextSizeA(13.0f, 1e9f, 0.0f, "48966140").x;
  // A box at 80 % of the number's width asks for a size of about 10.4. The result must be strictly
  // smaller, since text exactly as wide as its box could still be wrapped by rounding; the layout
  // check below confirms it stays whole.
  const float fitted = textSizeToFit(font, 13.0f, "48966140", number * 0.8f);
  EXPECT_NEAR(fitted, 13.0f * 0.8f, 0.6f);
  EXPECT_LT(fitted, 13.0f * 0.8f);
  EXPECT_EQ(layoutLines(font, fitted, "48966140", number * 0.8f), std::vector<std::string>{"48966140"});
  // Fitting 30 % of the width would need size 3.9, but the floor of 60 % holds it at 7.8.
  EXPECT_FLOAT_EQ(textSizeToFit(font, 13.0f, "48966140", number * 0.3f), 13.0f * 0.6f);
  // This box is narrower than the whole text but wider than its longest word, so the size stays at
  // 13 and wrapping does the rest.
  EXPECT_FLOAT_EQ(textSizeToFit(font, 13.0f, "alpha beta gamma", number), 13.0f);
  ImGui::DestroyContext();
}

// A world-space label hides behind a wall or a building and under the HUD the player sees; a character
// walking in front of it does not hide it.
TEST(WindowUnit, WorldLabelsHideBehindSolidThingsAndUnderTheHud) {
  wintest::registerOnce();
  zoorun::Session session(wintest::sessionOptions(wintest::testScene(), 360, 640));
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  engine::World& w = *session.world();
  w.stepHeadless();
  const engine::Camera& cam = *w.mainCamera();
  const Vec3 tag = w.findByPath("PriceTag")->transform().position();
  EXPECT_TRUE(worldLabelShows(w, cam, tag, {}));

  // Something on the line from the camera to the label, a little before it.
  engine::geom::Ray ray = cam.screenPointToRay(Vec2(cam.worldToScreenPoint(tag)));
  const Vec3 between = tag - ray.direction * 3.0f;
  engine::Object* walker = w.createObject("Walker");
  walker->transform().setPosition(between);
  walker->addComponent<engine::BoxCollider>()->size = Vec3(2.0f);
  // The Rigidbody is what marks the walker as a moving body; its box is as large as the wall's
  // below. The world is stepped after each change in this test before the label is asked about
  // again.
  walker->addComponent<engine::Rigidbody>();
  w.stepHeadless();
  EXPECT_TRUE(worldLabelShows(w, cam, tag, {})) << "a moving body hides nothing";

  // A wall: an invisible barrier hides nothing, once drawn it does.
  engine::Object* wall = w.createObject("Wall");
  wall->transform().setPosition(between + ray.direction * -1.5f);
  wall->addComponent<engine::BoxCollider>()->size = Vec3(2.0f);
  w.stepHeadless();
  EXPECT_TRUE(worldLabelShows(w, cam, tag, {})) << "an invisible barrier";
  // Adding the renderer is the only change since the last check, so being drawn is what makes the
  // wall hide the label.
  wall->addComponent<engine::MeshRenderer>();
  w.stepHeadless();
  EXPECT_FALSE(worldLabelShows(w, cam, tag, {}));
  // An inactive wall hides nothing, and with it gone the answers below depend on the HUD
  // rectangles alone.
  wall->setActive(false);
  w.stepHeadless();
  EXPECT_TRUE(worldLabelShows(w, cam, tag, {}));

  const Vec3 s = cam.worldToScreenPoint(tag);
  // The first rectangle reaches 5 pixels to each side of the label's point and covers it. The
  // second starts 6 pixels to its right, and the label shows again.
  EXPECT_FALSE(worldLabelShows(w, cam, tag, {engine::ScreenRect{Vec2(s.x - 5, s.y - 5), Vec2(s.x + 5, s.y + 5)}}));
  EXPECT_TRUE(worldLabelShows(w, cam, tag, {engine::ScreenRect{Vec2(s.x + 6, s.y - 5), Vec2(s.x + 20, s.y + 5)}}));
}

// Small world labels are drawn at a readable size, up to six times their own; large ones as they are.
TEST(WindowUnit, WorldTextIsDrawnAtAReadableSize) {
  // A size at or above kMinWorldText is left alone, and 6 is raised to that minimum. From 2 the
  // limit of six times comes first: 2 * 6 = 12, which stays below the minimum.
  EXPECT_FLOAT_EQ(worldTextSize(30.0f), 30.0f);
  EXPECT_FLOAT_EQ(worldTextSize(kMinWorldText), kMinWorldText);
  EXPECT_FLOAT_EQ(worldTextSize(6.0f), kMinWorldText);
  EXPECT_FLOAT_EQ(worldTextSize(2.0f), 12.0f);
}

// ---- the input bridge on a headless world -----------------------------------------------------------

class Bridge : public ::testing::Test {
 protected:
  // The world and button pointers belong to the session, so a restart of the session makes both
  // stale. A failed ASSERT here keeps the test's body from running with null pointers.
  void SetUp() override {
    wintest::registerOnce();
    session = std::make_unique<zoorun::Session>(wintest::sessionOptions(wintest::demoScene(), 360, 640));
    std::string problems;
    ASSERT_TRUE(session->start(problems)) << problems;
    world = session->world();
    world->stepHeadless();
    button = world->findByPath("HUD/Celebrate")->getComponent<engine::Button>();
  }
  // One frame as the window plays it.
  void frame() {
    // beforeStep runs first so that the step sees the input gathered since the previous frame. The
    // other way round, each press would arrive a frame late.
    bridge.beforeStep(*world);
    world->stepHeadless();
  }
  // The two flags say that the window's own interface wants neither the mouse nor the keys, so the
  // event is meant for the game.
  void send(SDL_Event e) { bridge.handle(e, *world, map, false, false); }
  SDL_Event mouse(Uint32 type, Vec2 engineAt, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    Vec2 p = map.toWindow(engineAt);
    // SDL_Event is a union, and motion and button events lay out their fields differently, so only
    // the member that fits the type may be filled. The positions are cut to whole numbers, which
    // is why tests compare them within 1.
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = static_cast<int>(p.x);
      e.motion.y = static_cast<int>(p.y);
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(p.x);
      e.button.y = static_cast<int>(p.y);
    }
    return e;
  }
  // SDL gives finger positions as fractions of the window counted from its top, unlike mouse
  // events. Engine point (100, 300) in a 360 by 640 window becomes about 0.278 and 1 - 0.469 =
  // 0.531.
  SDL_Event finger(Uint32 type, Vec2 engineAt, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = engineAt.x / 360.0f;
    e.tfinger.y = 1.0f - engineAt.y / 640.0f;
    return e;
  }
  SDL_Event key(Uint32 type, SDL_Scancode code, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    return e;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  Vec2 buttonCentre() const { return button->gameObject().getComponent<engine::RectTransform>()->screenRect().center(); }

  std::unique_ptr<zoorun::Session> session;
  engine::World* world = nullptr;
  engine::Button* button = nullptr;
  // Points and pixels are equal here and match the session's size, so the map only flips y.
  ScreenMap map{360, 640, 360, 640};
  InputBridge bridge;
};

// Press and release fall in separate frames, and two frames are played after the release before
// the click is counted. The confetti's play count shows that the click's effect also ran just
// once.
TEST_F(Bridge, TheLeftButtonIsOneFingerAndClicksOnce) {
  Vec2 c = buttonCentre();
  send(mouse(SDL_MOUSEBUTTONDOWN, c));
  frame();
  ASSERT_EQ(world->input().touchCount(), 1);
  EXPECT_NEAR(world->input().getTouch(0).position.x, c.x, 1.0f);
  EXPECT_NEAR(world->input().mousePosition().y, c.y, 1.0f);
  send(mouse(SDL_MOUSEBUTTONUP, c));
  frame();
  frame();
  EXPECT_EQ(button->clickCount(), 1);
  EXPECT_EQ(world->input().touchCount(), 0);
  EXPECT_EQ(world->findByPath("HUD/Confetti")->getComponent<engine::ParticleSystem>()->playCount, 1);
}

// A mouse reports many moves a frame: the game gets the last place once before each step (so a
// recording holds one line a frame, not one an event), and in order with the presses around it.
TEST_F(Bridge, TheMousesMovesReachTheGameOnceAFrameAtTheLastPlace) {
  struct Heard final : engine::InputObserver {
    std::vector<engine::InputEvent> events;
    void inputFed(const engine::InputEvent& e) override { events.push_back(e); }
    void textSubmitted(const engine::Object&, std::string_view) override {}
  } heard;
  world->input().setObserver(&heard);
  const Vec2 c = buttonCentre();
  send(mouse(SDL_MOUSEBUTTONDOWN, c));
  for (int i = 1; i <= 8; ++i) send(mouse(SDL_MOUSEMOTION, c + Vec2(static_cast<float>(i), 0.0f)));
  EXPECT_EQ(heard.events.size(), 2u) << "the press (its place, its finger); the moves wait for the step";
  frame();
  ASSERT_EQ(heard.events.size(), 4u);
  EXPECT_EQ(heard.events[2].kind, engine::InputEvent::MouseMove);
  EXPECT_EQ(heard.events[3].kind, engine::InputEvent::TouchMove);
  EXPECT_NEAR(heard.events[3].position.x, c.x + 8.0f, 1.0f);
  EXPECT_NEAR(world->input().getTouch(0).position.x, c.x + 8.0f, 1.0f);
  // A move and then the release in one frame: the finger moves there before it lifts.
  send(mouse(SDL_MOUSEMOTION, c + Vec2(20.0f, 0.0f)));
  send(mouse(SDL_MOUSEBUTTONUP, c + Vec2(20.0f, 0.0f)));
  ASSERT_GE(heard.events.size(), 7u);
  EXPECT_EQ(heard.events[5].kind, engine::InputEvent::TouchMove);
  EXPECT_EQ(heard.events.back().kind, engine::InputEvent::TouchUp);
  frame();
  world->input().setObserver(nullptr);
}

// SDL sends a mouse copy of a touch, marked with SDL_TOUCH_MOUSEID. The bridge has to drop it, or
// one tap would count as two touches.
TEST_F(Bridge, ATouchCountsOnceEvenWithSdlsMouseCopy) {
  Vec2 c = buttonCentre();
  send(finger(SDL_FINGERDOWN, c, 5));
  send(mouse(SDL_MOUSEBUTTONDOWN, c, SDL_TOUCH_MOUSEID));
  frame();
  EXPECT_EQ(world->input().touchCount(), 1);
  send(finger(SDL_FINGERUP, c, 5));
  send(mouse(SDL_MOUSEBUTTONUP, c, SDL_TOUCH_MOUSEID));
  frame();
  frame();
  EXPECT_EQ(button->clickCount(), 1);
}

TEST_F(Bridge, TwoFingersAreTwoTouches) {
  send(finger(SDL_FINGERDOWN, Vec2(100, 300), 11));
  send(finger(SDL_FINGERDOWN, Vec2(260, 300), 12));
  frame();
  ASSERT_EQ(world->input().touchCount(), 2);
  EXPECT_NE(world->input().getTouch(0).fingerId, world->input().getTouch(1).fingerId);
  // Only finger 11 moves. It must stay touch 0 and leave finger 12 where it was, since a pinch
  // relies on each touch keeping its identity from frame to frame.
  send(finger(SDL_FINGERMOTION, Vec2(80, 300), 11));
  frame();
  EXPECT_NEAR(world->input().getTouch(0).position.x, 80.0f, 1.0f);
  EXPECT_NEAR(world->input().getTouch(1).position.x, 260.0f, 1.0f);
}

// Press and key are handled with the matching flag raised, and neither leaves a trace in the
// world's input on the next frame.
TEST_F(Bridge, ThePressesOfTheWindowsOwnUiStayThere) {
  bridge.handle(mouse(SDL_MOUSEBUTTONDOWN, buttonCentre()), *world, map, /*uiWantsMouse=*/true, false);
  frame();
  EXPECT_EQ(world->input().touchCount(), 0);
  bridge.handle(key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w), *world, map, false, /*uiWantsKeys=*/true);
  frame();
  EXPECT_FALSE(world->input().getKey("w"));
}

// A wheel notch becomes two gesture touches that spread apart. They are absent from
// pointerChanges, so no button or stick beneath them is pressed.
TEST_F(Bridge, TheWheelHoldsAPinchWhileItTurns) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 1;
  e.wheel.preciseY = 1.0f;
  send(e);
  frame();
  ASSERT_EQ(world->input().touchCount(), 2);
  EXPECT_TRUE(world->input().getTouch(0).gesture && world->input().getTouch(1).gesture);
  EXPECT_TRUE(world->input().pointerChanges().empty());
  auto spread = [&] { return std::abs(world->input().getTouch(1).position.x - world->input().getTouch(0).position.x); };
  // The fingers first land 200 apart, and only the next frame moves them by kPinchPerNotch. A
  // pinch is a change in distance, so a first frame that was already spread would give nothing to
  // compare with.
  EXPECT_FLOAT_EQ(spread(), 200.0f);
  frame();
  EXPECT_FLOAT_EQ(spread(), 200.0f + kPinchPerNotch);
  // A second notch while the fingers are down spreads them further.
  send(e);
  // More than kWheelHoldFrames frames have then passed since the first notch, yet the fingers are
  // still down: the second notch renews the hold. Two frames more and they are lifted.
  for (int i = 0; i < kWheelHoldFrames - 1; ++i) frame();
  EXPECT_FLOAT_EQ(spread(), 200.0f + 2.0f * kPinchPerNotch);
  frames(2);
  EXPECT_EQ(world->input().touchCount(), 0);
}

// The zoo after the tutorial: the wheel over the joystick's panel zooms and never moves the keeper; a
// notch in and a notch out change the camera's size by the same amount.
TEST(WindowUnit, TheWheelZoomsTheZooAndLeavesTheJoystickAlone) {
  wintest::registerOnce();
  zoorun::Session session(wintest::sessionOptions(wintest::zooScene(), 540, 960));
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  // Set before the first frame is played, so the zoo starts as it does after the tutorial.
  session.services().prefs.setInt("TutorialDone", 1);
  engine::World& world = *session.world();
  ScreenMap map{540, 960, 540, 960};
  InputBridge bridge;
  auto frame = [&] {
    bridge.beforeStep(world);
    world.stepHeadless();
  };
  frame();
  engine::Object* start = world.findByPath("HUD/Menus/StartScreen/StartButton");
  Vec2 at = map.toWindow(start->getComponent<engine::RectTransform>()->screenRect().center());
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = static_cast<int>(at.x);
  click.button.y = static_cast<int>(at.y);
  bridge.handle(click, world, map, false, false);
  frame();
  // The same event is sent again as a release, at the same place, with a frame between so that
  // press and release are not seen in one step.
  click.type = SDL_MOUSEBUTTONUP;
  bridge.handle(click, world, map, false, false);
  for (int i = 0; i < 30; ++i) frame();
  engine::Object* keeper = world.findWithTag("Player");
  auto* joystick = world.findWithTag("Joystick");
  ASSERT_NE(joystick, nullptr);  // Play shows it
  auto* camera = world.mainCamera();
  // The size 30 is the camera's rest, and the helper below measures from that number. If the
  // scene's value changes, the literals there must change with it.
  ASSERT_FLOAT_EQ(camera->orthographicSize, 30.0f);
  const Vec3 p0 = keeper->transform().position();
  const engine::Quat r0 = keeper->transform().rotation();

  // The pointer rests over the joystick's panel, in the middle of the screen.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 270;
  motion.motion.y = 600;
  bridge.handle(motion, world, map, false, false);
  // Sends one notch, plays the whole hold and 60 frames more, and returns how far the size strayed
  // from 30 at its peak. Zooming in shrinks the size, so the lowest value counts for a notch in
  // and the highest for a notch out.
  auto notch = [&](int direction) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = direction;
    e.wheel.preciseY = static_cast<float>(direction);
    bridge.handle(e, world, map, false, false);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < kWheelHoldFrames + 60; ++i) {
      frame();
      lo = std::min(lo, camera->orthographicSize);
      hi = std::max(hi, camera->orthographicSize);
      // Checked in each frame, because a single pointer change would be enough for the joystick to
      // take hold and move the keeper.
      EXPECT_EQ(world.input().pointerChanges().size(), 0u);
    }
    EXPECT_FLOAT_EQ(camera->orthographicSize, 30.0f);  // back at rest once the fingers lift
    return direction > 0 ? 30.0f - lo : hi - 30.0f;
  };
  const float in = notch(1), out = notch(-1);
  EXPECT_GT(in, 5.0f);
  EXPECT_NEAR(in, out, 0.01f);
  EXPECT_LT(glm::length(keeper->transform().position() - p0), 1e-4f);
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared; 1 means no turn.
  EXPECT_GT(std::abs(glm::dot(keeper->transform().rotation(), r0)), 0.99999f);
}

TEST(WindowUnit, TheWheelOverAScrollingListScrollsItAndDoesNotPinch) {
  wintest::registerOnce();
  zoorun::Session session(wintest::sessionOptions(wintest::zooScene(), 540, 960));
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  engine::World& world = *session.world();
  // Opens the store directly instead of through a click. The step after it comes before the list's
  // rectangle is read, as that gives the place for the pointer.
  world.findByPath("HUD/Menus/StoreScreen")->setActive(true);
  world.stepHeadless();
  auto* list = world.findByPath("HUD/Menus/StoreScreen/DressPanel/ScrollPanel_Dress")->getComponent<engine::ScrollRect>();
  Vec2 over = list->gameObject().getComponent<engine::RectTransform>()->screenRect().center();
  ScreenMap map{540, 960, 540, 960};
  InputBridge bridge;
  SDL_Event e{};
  // The wheel event below has no position filled in, so this motion is what puts the pointer over
  // the list.
  e.type = SDL_MOUSEMOTION;
  Vec2 w = map.toWindow(over);
  e.motion.x = static_cast<int>(w.x);
  e.motion.y = static_cast<int>(w.y);
  bridge.handle(e, world, map, false, false);
  // Cleared before reuse, since the event is a union and the motion's coordinates would otherwise
  // show through in the wheel's fields.
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -1;
  e.wheel.preciseY = -1.0f;
  bridge.handle(e, world, map, false, false);
  for (int i = 0; i < 3; ++i) {
    bridge.beforeStep(world);
    world.stepHeadless();
    EXPECT_EQ(world.input().touchCount(), 0) << "no pinch over the list";
  }
  EXPECT_GT(list->normalizedPosition().y, 0.0f);
}

// W and D together give (1, 1) shortened to length 1, about 0.707 on each axis, so a diagonal is
// no faster than a straight push. The keys work the stick through a finger of their own, which
// must be lifted again once both are released.
TEST_F(Bridge, KeysDriveTheStickAsADragWould) {
  wintest::TestStick* stick = wintest::addStick(*world, "HUD");
  world->stepHeadless();
  send(key(SDL_KEYDOWN, SDL_SCANCODE_D, SDLK_d));
  send(key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w));
  EXPECT_NEAR(bridge.stickVector().x, std::sqrt(0.5f), 1e-6f);
  frame();  // the finger goes down at the press point
  EXPECT_EQ(stick->downs, 1);
  // The finger lands exactly on the press point, so the stick's centre is known and the drag that
  // follows has the right direction.
  EXPECT_EQ(stick->centre, stick->stickPressPoint());
  frame();  // and drags
  EXPECT_NEAR(stick->input.x, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(stick->input.y, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(world->input().getAxis("Horizontal"), std::sqrt(0.5f), 1e-6f);
  EXPECT_TRUE(world->input().getKey("d"));
  send(key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_w));
  send(key(SDL_KEYUP, SDL_SCANCODE_D, SDLK_d));
  frame();
  frame();
  EXPECT_EQ(stick->input, Vec2(0.0f));
  EXPECT_FALSE(bridge.stickFingerDown());
  EXPECT_EQ(world->input().touchCount(), 0);
}

// SDL axes run from -32768 to 32767 with up as negative. A value of -3000 is about 9 % of the way
// and counts as rest, while -32767 must come out as +1 on the engine's y.
TEST_F(Bridge, TheGamepadStickHasADeadZoneAndPointsUp) {
  wintest::TestStick* stick = wintest::addStick(*world, "HUD");
  world->stepHeadless();
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
  e.caxis.value = -3000;  // a resting stick
  send(e);
  EXPECT_EQ(bridge.stickVector(), Vec2(0.0f));
  e.caxis.value = -32767;  // pushed away from the player: up
  send(e);
  frame();
  frame();
  EXPECT_NEAR(stick->input.y, 1.0f, 1e-4f);
  EXPECT_NEAR(stick->input.x, 0.0f, 1e-4f);
}

TEST_F(Bridge, TheGamepadsAPressesTheFocusedPopupsBuyButton) {
  EXPECT_EQ(focusedButton(*world), button);  // the only button of its group
  SDL_Event a{};
  a.type = SDL_CONTROLLERBUTTONDOWN;
  a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  // No button-up event is sent in this test: each press of A makes a whole click by itself, and
  // the later press counts again without a release between.
  send(a);
  frame();
  frame();
  frame();
  EXPECT_EQ(button->clickCount(), 1);

  engine::Object* hud = world->findByPath("HUD");
  // The button is anchored to its parent's centre, with `at` as the offset from there and a fixed
  // size of 200 by 100.
  auto addButton = [&](engine::Object* parent, const std::string& name, Vec2 at, const char* sprite = "button") {
    engine::Object* o = world->createObject(name, parent);
    auto* rt = o->addComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = Vec2(0.5f);
    rt->anchoredPosition = at;
    rt->sizeDelta = Vec2(200, 100);
    o->addComponent<engine::Image>()->sprite = sprite;
    return o->addComponent<engine::Button>();
  };
  auto addGroup = [&](const std::string& name) {
    engine::Object* g = world->createObject(name, hud);
    auto* rt = g->addComponent<engine::RectTransform>();
    // Anchors from 0 to 1 with no extra size stretch the group over the whole HUD.
    rt->anchorMin = Vec2(0.0f);
    rt->anchorMax = Vec2(1.0f);
    rt->sizeDelta = Vec2(0.0f);
    return g;
  };
  // A screen of two buttons and no close button is no popup: A presses nothing.
  engine::Object* screen = addGroup("GamePlayScreen");
  addButton(screen, "SettingsButton", Vec2(-200, 600));
  addButton(screen, "StoreButton", Vec2(200, 600));
  world->stepHeadless();
  // The HUD's own button, focused at the start, is not chosen either while this screen is up.
  EXPECT_EQ(focusedButton(*world), nullptr);
  // A popup: its button that does not close it, even drawn under the close button.
  engine::Object* popup = addGroup("Lion_Upgrade");
  // Added before the close button and so drawn under it; the choice can't rest on drawing order
  // alone.
  engine::Button* upgrade = addButton(popup, "Lion_Upgrade_Button", Vec2(0, -300));
  addButton(popup, "LandClose", Vec2(300, 300), "close");
  world->stepHeadless();
  EXPECT_EQ(focusedButton(*world), upgrade);
  send(a);
  frame();
  frame();
  EXPECT_EQ(upgrade->clickCount(), 1);
  // One named for buying wins.
  engine::Button* buy = addButton(popup, "BuyButton", Vec2(0, 0));
  addButton(popup, "CloseButton", Vec2(-300, 300), "close");
  world->stepHeadless();
  EXPECT_EQ(focusedButton(*world), buy);
}

TEST(WindowUnit, InTheZooTheOpenPadPopupsBuyButtonIsFocused) {
  auto scene = wintest::sourceDir() / "assets/scenes/zoo.json";
  if (!std::filesystem::exists(scene)) GTEST_SKIP() << "no zoo scene";
  wintest::registerOnce();
  zoorun::Session session(wintest::sessionOptions(scene, 540, 960));
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  std::vector<zoorun::ParseError> errors;
  // The script presses start, switches on the lion's pad, puts the keeper on it and waits for the
  // popup. Its last line makes the run fail if the popup is not open, so the focus check below
  // never looks at the wrong screen.
  auto script = zoorun::parseScript("frames 1\nclick HUD/Menus/StartScreen/StartButton\nactivate LionPlace/lionLandShop\nteleport LionPlace/lionLandShop\nwait 0.6\n"
                                    "expect HUD/Popups/Lion_Upgrade.activeInHierarchy == true\n",
                                    errors);
  ASSERT_TRUE(script);
  std::ostringstream out, err;
  zoorun::ScriptRunner runner(session, out, err);
  ASSERT_EQ(runner.run(*script), 0) << err.str();
  engine::Button* b = focusedButton(*session.world());
  // Asserted rather than expected, because the next line follows the pointer.
  ASSERT_TRUE(b);
  EXPECT_EQ(b->gameObject().name, "Lion_Upgrade_Button");
}

TEST_F(Bridge, ARestartedWorldStartsWithNothingHeld) {
  send(mouse(SDL_MOUSEBUTTONDOWN, Vec2(50, 50)));
  frame();
  EXPECT_TRUE(bridge.mouseFingerDown());
  std::string problems;
  ASSERT_TRUE(session->restart(problems)) << problems;
  // The restart replaced the world, so the pointer is fetched again before frame() uses it. No
  // release was ever sent for the press; the bridge has to let go by itself when it meets the new
  // world.
  world = session->world();
  frame();
  EXPECT_FALSE(bridge.mouseFingerDown());
  EXPECT_EQ(world->input().touchCount(), 0);
}

TEST(WindowUnit, KeyNamesAreTheEnginesNames) {
  EXPECT_EQ(keyName(SDLK_w), "w");
  EXPECT_EQ(keyName(SDLK_LEFT), "left");
  EXPECT_EQ(keyName(SDLK_SPACE), "space");
  EXPECT_EQ(keyName(SDLK_LSHIFT), "left shift");
}

// ---- devices without hardware ------------------------------------------------------------------------

TEST(WindowUnit, RumbleRecordsEveryCueAndScalesByLength) {
  engine::RecordingVibration recorder;
  RumbleVibration rumble;
  // The recorder is borrowed, not owned, and is declared first so that it outlives the rumble. It
  // gets each cue although no gamepad is attached, and update() adds no call of its own, which
  // leaves four.
  rumble.setRecorder(&recorder);
  rumble.pulse(15);
  rumble.pattern({0, 5, 5, 5}, -1);
  rumble.defaultVibration();
  rumble.cancel();
  rumble.update();
  ASSERT_EQ(recorder.calls().size(), 4u);
  EXPECT_EQ(recorder.calls()[0], (engine::VibrationCall{"pulse", 15, {}, -1}));
  EXPECT_EQ(recorder.calls()[1], (engine::VibrationCall{"pattern", 0, {0, 5, 5, 5}, -1}));
  EXPECT_EQ(recorder.calls()[2].kind, "default");
  EXPECT_EQ(recorder.calls()[3].kind, "cancel");
  // Longer pulses are stronger, up to a ceiling of 1: even 1000 must not pass it.
  EXPECT_LT(RumbleVibration::pulseStrength(15), RumbleVibration::pulseStrength(25));
  EXPECT_LE(RumbleVibration::pulseStrength(1000), 1.0f);
}

// Recording does not depend on a device. Both events reach the recorder in order, while no voice
// is started.
TEST(WindowUnit, AudioWithoutADeviceRecordsAndPlaysNothing) {
  engine::RecordingAudio recorder;
  SdlAudioOutput audio;  // SDL audio is not initialised here
  EXPECT_FALSE(audio.deviceOpen());
  audio.setRecorder(&recorder);
  audio.play(engine::AudioPlayEvent{3, "Coin", 1.0f, true, false, 0.5});
  audio.stop(3);
  ASSERT_EQ(recorder.events().size(), 2u);
  EXPECT_EQ(recorder.events()[0].kind, "play");
  EXPECT_EQ(recorder.events()[1].kind, "stop");
  EXPECT_EQ(audio.voiceCount(), 0);
}

TEST(WindowUnit, PlayWithoutADisplaySaysSoInOneLine) {
  // All three variables are removed, since any of them could let SDL find a video driver. Error
  // output is joined to normal output, so the count of one line covers both.
  auto r = wintest::runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + wintest::zooBinary() +
                               " play --scene " + wintest::quoted(wintest::demoScene()) + " 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("zoo run"), std::string::npos) << r.out;
  // Asking for help must succeed wherever the tests run, with or without a display.
  EXPECT_EQ(wintest::runCommand(wintest::zooBinary() + " play --help >/dev/null").status, 0);
}

// A player looking for the saved game finds its folder in the help, as it is on this machine.
TEST(WindowUnit, PlayHelpSaysWhereTheDataFolderIs) {
  // The variable is set for this one command, and the help must show that folder with /zoo added
  // rather than a fixed default.
  auto r = wintest::runCommand("env XDG_DATA_HOME=/srv/games-data " + wintest::zooBinary() + " play --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("/srv/games-data/zoo"), std::string::npos) << r.out;
}

// A display that is named but cannot be reached is no display either: SDL would otherwise draw off
// screen, and the game would play unseen for ever.
TEST(WindowUnit, PlayOnADisplayThatCannotBeReachedSaysSoAndExits1) {
  auto data = wintest::freshDir("bad-display");
  // With the other two variables removed, DISPLAY is the only way to a screen. The timeout ends a
  // game that starts after all with status 124 instead of 1, so the test fails rather than hangs.
  auto r = wintest::runCommand("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4077 timeout 30 " + wintest::zooBinary() +
                               " play --data-dir " + wintest::quoted(data) + " --screenshot " +
                               wintest::quoted(data / "never.png") + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("zoo play: cannot reach the display DISPLAY=:4077"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("zoo run"), std::string::npos) << r.out;
  // No picture may be left behind, as that would mean the game had drawn somewhere unseen.
  EXPECT_FALSE(std::filesystem::exists(data / "never.png"));
  std::filesystem::remove_all(data);
}

// A display that takes the connection and never answers (a hung X server, a stale forwarded socket):
// SIGTERM still ends the game at once, and left alone it gives up with the reason instead of hanging.
TEST(WindowUnit, ADisplayThatNeverAnswersHoldsNeitherTheGameNorSigterm) {
  auto data = wintest::freshDir("hung-display");
  // A listening socket where display :N would be, that accepts and never says a word.
  std::filesystem::create_directories("/tmp/.X11-unix");
  int number = 4100 + static_cast<int>(::getpid() % 500);
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  ::unlink(path.c_str());
  int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  ASSERT_EQ(::listen(server, 8), 0);

  const std::string display = ":" + std::to_string(number);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    const std::string bin = wintest::zooBinary(), dir = data.string();
    ::execl(bin.c_str(), bin.c_str(), "play", "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ::kill(child, SIGTERM);
  const auto sent = std::chrono::steady_clock::now();
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - sent < std::chrono::seconds(3))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_EQ(done, child) << "still running " << waited << " s after SIGTERM";
  EXPECT_LT(waited, 1.0);

  // Not signalled: it gives up by itself and says why.
  auto r = wintest::runCommand("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display + " timeout 30 " +
                               wintest::zooBinary() + " play --data-dir " + wintest::quoted(data) + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("accepts a connection but does not answer"), std::string::npos) << r.out;
  ::close(server);
  ::unlink(path.c_str());
  std::filesystem::remove_all(data);
}

TEST(WindowUnit, TheFirstWindowFitsTheScreenInItsShape) {
  // A phone-shaped window on a 1366 x 768 screen with a 32-point panel at the top.
  Placement usable{0, 32, 1366, 736};
  // The height is the limit here: the window gets the 736 usable points less kFrameRoomY, and the
  // width follows from 540 to 960. Whole points round the width, hence the tolerance on the ratio.
  Placement p = fitToDisplay(kDefaultWidth, kDefaultHeight, usable);
  EXPECT_EQ(p.height, 736 - kFrameRoomY);
  EXPECT_NEAR(static_cast<float>(p.width) / static_cast<float>(p.height), 540.0f / 960.0f, 0.005f);
  // Of the vertical room, half of kFrameRoomX is left for the lower border and the rest belongs
  // above the window.
  EXPECT_GE(p.y - (kFrameRoomY - kFrameRoomX / 2), usable.y);  // room for the title bar
  EXPECT_LE(p.y + p.height, usable.y + usable.height);
  EXPECT_EQ(p.x, (1366 - p.width) / 2);
  // A window that fits keeps its size and is centred.
  p = fitToDisplay(800, 600, Placement{0, 0, 1920, 1080});
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, 600);
  // Centred by halving what is left over: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(p.x, 560);
  EXPECT_EQ(p.y, 240);
  // Too wide: scaled by the width.
  p = fitToDisplay(3000, 1000, Placement{0, 0, 1516, 900});
  // The usable 1516 less the frame's room leaves 1500, half of 3000, so the height is halved too,
  // from 1000 to 500.
  EXPECT_EQ(p.width, 1500);
  EXPECT_EQ(p.height, 500);
}

TEST(WindowUnit, WindowSettingsAreKeptAndABadFileCostsOnlyWhatItGotWrong) {
  auto dir = wintest::freshDir("settings");
  WindowSettings s;
  s.width = 600;
  s.height = 900;
  s.fullscreen = true;
  s.fpsCap = 60;
  s.overlay = true;
  ASSERT_TRUE(s.save(dir / "window.ini"));
  WindowSettings back = WindowSettings::load(dir / "window.ini");
  EXPECT_EQ(back.width, 600);
  EXPECT_EQ(back.height, 900);
  EXPECT_TRUE(back.fullscreen);
  EXPECT_EQ(back.fpsCap, 60);
  EXPECT_TRUE(back.overlay);
  // Nonsense lines are skipped; a size comes only whole.
  std::ofstream(dir / "bad.ini") << "width=-5\nheight=700\nfullscreen=yes\nfps_cap=30\njunk\n\x01=\n";
  back = WindowSettings::load(dir / "bad.ini");
  EXPECT_EQ(back.width, 0);
  EXPECT_EQ(back.height, 0);
  EXPECT_FALSE(back.fullscreen);
  EXPECT_EQ(back.fpsCap, 30);
  back = WindowSettings::load(dir / "missing.ini");
  EXPECT_EQ(back.width, 0);
  // A folder in the file's place: saving says so and the game goes on.
  std::filesystem::create_directories(dir / "taken.ini" / "x");
  std::string why;
  EXPECT_FALSE(s.save(dir / "taken.ini", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(nextFpsCap(0), 30);
  EXPECT_EQ(nextFpsCap(120), 144);
  EXPECT_EQ(nextFpsCap(144), 0);
  EXPECT_EQ(nextFpsCap(45), 0);
  std::filesystem::remove_all(dir);
}

// ---- pacing: the world by the wall clock, pictures by the cap ----------------------------------------

// Steps owed over a second of wall time, whatever the turns of the loop look like: the world keeps the
// clock at 60 steps a second, never runs ahead after a stall, and drops what a long stall owes.
TEST(WindowUnit, TheStepClockKeepsGameTimeWithTheWallClock) {
  struct Case {
    const char* what;
    double turn;  // seconds between two turns of the loop
    int limit;    // steps a turn may take
  };
  for (const Case& c : {Case{"drawing 400 times a second", 1.0 / 400, 4}, Case{"at 144", 1.0 / 144, 4},
                        Case{"at 60", 1.0 / 60, 4}, Case{"at 30", 1.0 / 30, 4}, Case{"at 20", 0.05, 4},
                        Case{"one step a turn, turns at 240", 1.0 / 240, 1}}) {
    SCOPED_TRACE(c.what);
    StepClock clock;
    clock.restart(100.0);
    long long steps = 0;
    int most = 0;
    for (double t = 100.0; t < 110.0 - 1e-9; t += c.turn) {
      int n = clock.take(t, c.limit);
      steps += n;
      most = std::max(most, n);
    }
    // Ten seconds of turns: 600 steps, less at most the one not yet due and what the last turn left.
    EXPECT_GE(steps, 600 - 1 - static_cast<long long>(c.turn * 60.0 + 1.0));
    EXPECT_LE(steps, 600);
    EXPECT_LE(most, std::min(c.limit, static_cast<int>(c.turn * 60.0) + 1));
  }
  // A stall of three seconds owes a quarter of a second, not three.
  StepClock clock;
  clock.restart(0.0);
  EXPECT_EQ(clock.take(0.2, 100), 12);
  EXPECT_EQ(clock.owed(3.5), StepClock::kMaxOwed);
  EXPECT_EQ(clock.take(3.5, 4), 4);
  EXPECT_EQ(clock.owed(3.5), StepClock::kMaxOwed - 4);
  // After a pause (restart) nothing is owed for it; the next step is due a step later.
  clock.restart(10.0);
  EXPECT_EQ(clock.owed(10.0), 0);
  EXPECT_NEAR(clock.nextDue(), 10.0 + StepClock::kStep, 1e-9);
  EXPECT_EQ(clock.take(10.0 + StepClock::kStep, 4), 1);
  // Twice the speed: two game seconds a wall second.
  clock.setSpeed(2.0, 20.0);
  EXPECT_EQ(clock.take(21.0, 1000), StepClock::kMaxOwed);  // asked all at once, it is a stall
  clock.setSpeed(2.0, 30.0);
  long long fast = 0;
  for (double t = 30.0; t < 31.0 - 1e-9; t += 1.0 / 60) fast += clock.take(t, 4);
  EXPECT_NEAR(static_cast<double>(fast), 120.0, 2.0);
}

TEST(WindowUnit, TheDrawPacerHoldsItsCapOnAverageAndEarnsNoBurst) {
  DrawPacer pacer;
  EXPECT_TRUE(pacer.due(0.0));  // no cap: always
  pacer.setCap(30.0);
  int drawn = 0;
  // A loop turning 1000 times a second with a little jitter draws 30 pictures a second.
  for (int i = 0; i < 10000; ++i) {
    double t = i * 0.001 + (i % 7) * 0.00005;
    if (pacer.due(t)) {
      pacer.drawn(t);
      ++drawn;
    }
  }
  EXPECT_NEAR(drawn, 300, 2);
  // A picture after a stall starts the slots anew: the next is due a whole budget later, no burst.
  pacer.drawn(20.0);
  EXPECT_TRUE(pacer.due(20.0 + 1.0 / 30));
  EXPECT_FALSE(pacer.due(20.0 + 0.5 / 30));
  // Pictures drawn without waiting for their slots (lockstep frames of a script, 500 in a second) owe
  // nothing: the picture after them is due a budget after the last.
  for (int i = 0; i < 500; ++i) pacer.drawn(30.0 + i * 0.002);
  EXPECT_TRUE(pacer.due(31.0 + 1.0 / 30));
}

}  // namespace
