#include "frontend/guide.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/world.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/render.hpp"

namespace frontend {

std::vector<engine::ScreenRect> hudCover(engine::World& world, bool withControls) {
  return hudCover(world.events().uiDrawOrder(), withControls);
}

std::vector<engine::ScreenRect> hudCover(const std::vector<engine::Object*>& drawOrder, bool withControls) {
  std::vector<engine::ScreenRect> cover;
  for (engine::Object* o : drawOrder) {
    auto* img = o->getComponent<engine::Image>();
    auto* rt = o->getComponent<engine::RectTransform>();
    if (!img || !rt || !img->isActiveAndEnabled() || img->color.a < 0.3f) continue;
    if (!withControls && img->sprite.find("joystick") != std::string::npos) continue;
    cover.push_back(rt->screenRect());
  }
  return cover;
}

bool overlaps(const engine::ScreenRect& a, const engine::ScreenRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

bool insideScreen(const engine::World& world, const engine::ScreenRect& r, float margin) {
  const auto w = static_cast<float>(world.screen().width), h = static_cast<float>(world.screen().height);
  return r.min.x >= margin && r.min.y >= margin && r.max.x <= w - margin && r.max.y <= h - margin;
}

engine::ScreenRect projectedRect(const engine::Camera& camera, const std::vector<engine::Vec3>& points) {
  engine::ScreenRect r{engine::Vec2(std::numeric_limits<float>::max()), engine::Vec2(std::numeric_limits<float>::lowest())};
  for (const engine::Vec3& p : points) {
    engine::Vec3 s = camera.worldToScreenPoint(p);
    r.min = glm::min(r.min, engine::Vec2(s.x, s.y));
    r.max = glm::max(r.max, engine::Vec2(s.x, s.y));
  }
  return r;
}

namespace {

// Half the side of the goal a guide stands over, on the ground: an unlock pad is 5 m across.
constexpr float kGoalHalfWidth = 2.7f;

bool isGuide(const std::string& sprite) {
  std::string n(sprite);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return n.find("guide") != std::string::npos;
}

bool clearOf(const engine::ScreenRect& r, const std::vector<engine::ScreenRect>& cover) {
  return std::none_of(cover.begin(), cover.end(), [&](const engine::ScreenRect& c) { return overlaps(r, c); });
}

}  // namespace

std::vector<Guide> guides(engine::World& world, const std::vector<engine::ScreenRect>& cover) {
  std::vector<Guide> out;
  engine::Camera* cam = world.mainCamera();
  if (!cam) return out;
  const engine::Vec3 right = cam->transform().right(), up = cam->transform().up();
  for (engine::SpriteRenderer* s : world.findObjectsOfType<engine::SpriteRenderer>()) {
    if (!s->isActiveAndEnabled() || !isGuide(s->sprite)) continue;
    engine::Object& o = s->gameObject();
    const engine::Vec3 at = o.transform().position();
    const engine::Vec3 scale = o.transform().lossyScale();
    const engine::Vec2 half = s->size * engine::Vec2(std::abs(scale.x), std::abs(scale.y)) * 0.5f;
    std::vector<engine::Vec3> pts;
    for (float u : {-1.0f, 1.0f})
      for (float v : {-1.0f, 1.0f}) pts.push_back(at + right * (u * half.x) + up * (v * half.y));
    // Its own shaft (a mesh of the guide's object) and the ground point it stands over.
    for (const auto& c : o.components())
      if (auto* m = engine::componentCast<engine::MeshRenderer>(c.get()); m && m->isActiveAndEnabled())
        for (float k : {-0.5f, 0.5f}) pts.push_back(o.transform().transformPoint(m->meshOffset + engine::Vec3(0.0f, k * m->meshScale.y, 0.0f)));
    // The goal on the ground round its foot: a pad's square.
    const engine::Vec3 ground(at.x, 0.0f, at.z);
    for (float dx : {-kGoalHalfWidth, kGoalHalfWidth})
      for (float dz : {-kGoalHalfWidth, kGoalHalfWidth}) pts.push_back(ground + engine::Vec3(dx, 0.0f, dz));
    Guide g;
    g.object = &o;
    g.rect = projectedRect(*cam, pts);
    engine::Vec3 gs = cam->worldToScreenPoint(ground);
    g.goal = engine::Vec2(gs.x, gs.y);
    g.clear = insideScreen(world, g.rect) && clearOf(g.rect, cover);
    out.push_back(g);
  }
  return out;
}

float edgeMarkerSize(const engine::World& world) {
  return std::max(56.0f, 0.13f * static_cast<float>(std::min(world.screen().width, world.screen().height)));
}

std::vector<EdgeMarker> edgeMarkers(engine::World& world, const std::vector<Guide>& all,
                                    const std::vector<engine::ScreenRect>& cover) {
  std::vector<EdgeMarker> out;
  engine::Camera* cam = world.mainCamera();
  if (!cam) return out;
  const engine::Vec2 screenCentre(static_cast<float>(world.screen().width) * 0.5f, static_cast<float>(world.screen().height) * 0.5f);
  engine::Vec2 from = screenCentre;
  if (engine::Object* player = world.findWithTag("Player"); player && player->activeInHierarchy()) {
    engine::Vec3 s = cam->worldToScreenPoint(player->transform().position());
    from = engine::Vec2(s.x, s.y);
  }
  const float side = edgeMarkerSize(world);
  // A camera held elsewhere (a close-up of a new animal) may not show him: then from the middle.
  if (!insideScreen(world, engine::ScreenRect{from - engine::Vec2(side), from + engine::Vec2(side)})) from = screenCentre;
  const float margin = side * 0.15f;
  auto square = [&](engine::Vec2 c) { return engine::ScreenRect{c - engine::Vec2(side * 0.5f), c + engine::Vec2(side * 0.5f)}; };
  // Out along the way from `origin` to the goal, a quarter marker at a time, keeping the last clear
  // place; never past the goal itself.
  auto place = [&](engine::Vec2 origin, engine::Vec2 goal, engine::Vec2& at) {
    engine::Vec2 d = goal - origin;
    const float reach = glm::length(d);
    d = reach < 1e-3f ? engine::Vec2(0.0f, 1.0f) : d / reach;
    const float start = side * 1.2f;  // off the character
    bool found = false;
    for (float t = start; t <= std::max(start, reach); t += side * 0.25f) {
      engine::Vec2 c = origin + d * t;
      if (!insideScreen(world, square(c), margin)) break;
      if (!clearOf(square(c), cover)) {
        if (found) break;
        continue;
      }
      at = c;
      found = true;
    }
    return found;
  };
  for (const Guide& g : all) {
    if (g.clear) continue;
    // From the character; where the HUD boxes him in on that side (he stands at the panel's edge), from
    // the middle of the screen.
    engine::Vec2 at(0.0f);
    if (!place(from, g.goal, at) && !place(screenCentre, g.goal, at)) continue;
    const engine::Vec2 to = g.goal - at;
    out.push_back(EdgeMarker{g.object, square(at), glm::length(to) < 1e-3f ? engine::Vec2(0.0f, 1.0f) : glm::normalize(to)});
  }
  return out;
}

std::vector<EdgeMarker> shownEdgeMarkers(engine::World& world, const std::vector<engine::Object*>& drawOrder) {
  const std::vector<engine::ScreenRect> layout = hudCover(drawOrder, false);
  const std::vector<Guide> all = guides(world, layout);
  std::vector<EdgeMarker> out = edgeMarkers(world, all, hudCover(drawOrder, true));
  // Where the joystick is in the way of every clear place, over it rather than none.
  for (const EdgeMarker& m : edgeMarkers(world, all, layout))
    if (std::none_of(out.begin(), out.end(), [&](const EdgeMarker& e) { return e.guide == m.guide; })) out.push_back(m);
  return out;
}

}  // namespace frontend
