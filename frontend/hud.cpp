#include "frontend/hud.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.hpp"
#include "engine/services/paths.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "frontend/guide.hpp"
#include "frontend/present.hpp"

namespace frontend {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

ImU32 colour(engine::Color c, float alphaScale = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alphaScale, 0.0f, 1.0f)));
}

float dist(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Maps a point of an element's own rectangle space to window coordinates.
struct Hud::Projector {
  glm::mat4 localToWorld{1.0f};
  const engine::Camera* camera = nullptr;  // set for world-space canvases
  ScreenMap map;

  ImVec2 operator()(engine::Vec2 local) const {
    glm::vec4 w = localToWorld * glm::vec4(local, 0.0f, 1.0f);
    engine::Vec2 screen(w.x, w.y);
    if (camera) {
      engine::Vec3 s = camera->worldToScreenPoint(engine::Vec3(w));
      screen = engine::Vec2(s.x, s.y);
    }
    engine::Vec2 p = map.toWindow(screen);
    return ImVec2(p.x, p.y);
  }
  // Window units per local unit (vertically).
  float unit() const { return dist((*this)(engine::Vec2(0.0f, 0.0f)), (*this)(engine::Vec2(0.0f, 1.0f))); }
};

float textSizeToFit(const ImFont* font, float size, const std::string& text, float width) {
  if (width <= 1.0f || size <= 0.0f) return size;
  float widest = 0.0f;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(" \n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      const char* b = text.c_str() + start;
      widest = std::max(widest, font->CalcTextSizeA(size, 1e9f, 0.0f, b, text.c_str() + end).x);
    }
    start = end + 1;
  }
  if (widest <= width) return size;
  // A little under the exact fit: the word wrap breaks a line that only just fills the box.
  return std::max(size * 0.6f, 0.96f * size * width / widest);
}

float fitTextSize(const ImFont* font, float size, const std::string& text, float width, float height) {
  if (width <= 1.0f || size <= 0.0f || text.empty()) return size;
  const bool tall = height > 0.0f;
  auto fits = [&](float s, bool wrap) {
    const auto lines = layoutLines(font, s, text, wrap ? width : 0.0f);
    const float needed = lines.size() > 1 ? static_cast<float>(lines.size()) * s * 1.1f : s;
    if (tall && needed > height * 1.01f) return false;
    for (const auto& line : lines)
      if (font->CalcTextSizeA(s, 1e9f, 0.0f, line.c_str()).x > width) return false;
    return true;
  };
  if (fits(size, false)) return size;
  // Shrink on its own lines first, down to 60 %...
  float widest = 0.0f;
  const auto own = layoutLines(font, size, text, 0.0f);
  for (const auto& line : own) widest = std::max(widest, font->CalcTextSizeA(size, 1e9f, 0.0f, line.c_str()).x);
  float oneLine = 0.97f * size * width / std::max(widest, 1.0f);
  if (tall) oneLine = std::min(oneLine, own.size() > 1 ? height / (1.1f * static_cast<float>(own.size())) : height);
  if (oneLine >= size * 0.6f) return std::min(size, oneLine);
  // ... then wrap, at the largest size whose lines fit the box, down to half the size.
  if (fits(size, true)) return size;
  float lo = size * 0.5f, hi = size;
  if (!fits(lo, true)) return lo;
  for (int i = 0; i < 12; ++i) {
    const float mid = 0.5f * (lo + hi);
    (fits(mid, true) ? lo : hi) = mid;
  }
  return lo;
}

std::vector<std::string> layoutLines(const ImFont* font, float size, const std::string& text, float wrapWidth) {
  std::vector<std::string> lines;
  float scale = size / font->FontSize;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    const char* b = para.c_str();
    const char* e = b + para.size();
    if (wrapWidth <= 0.0f || b == e) {
      lines.emplace_back(para);
    } else {
      while (b < e) {
        const char* cut = font->CalcWordWrapPositionA(scale, b, e, wrapWidth);
        if (cut == b) cut = b + 1;  // always move on
        std::string line(b, cut);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        b = cut;
        while (b < e && *b == ' ') ++b;
      }
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

namespace {

void quad(ImDrawList* dl, const Hud::Projector& p, engine::Vec2 lo, engine::Vec2 hi, ImU32 col, float roundingFrac) {
  ImVec2 a = p(lo), b = p(engine::Vec2(hi.x, lo.y)), c = p(hi), d = p(engine::Vec2(lo.x, hi.y));
  bool axisAligned = std::abs(a.y - b.y) < 0.5f && std::abs(a.x - d.x) < 0.5f;
  if (axisAligned) {
    ImVec2 mn(std::min(a.x, c.x), std::min(a.y, c.y)), mx(std::max(a.x, c.x), std::max(a.y, c.y));
    float rounding = roundingFrac * std::min(mx.x - mn.x, mx.y - mn.y);
    dl->AddRectFilled(mn, mx, col, rounding);
  } else {
    dl->AddQuadFilled(a, b, c, d, col);
  }
}

// Points of the ellipse inscribed in [lo, hi] from angle a0 to a1 (radians, counter-clockwise from +x).
std::vector<ImVec2> arc(const Hud::Projector& p, engine::Vec2 centre, engine::Vec2 radius, float a0, float a1) {
  int n = std::max(4, static_cast<int>(std::abs(a1 - a0) / (kPi / 36.0f)));
  std::vector<ImVec2> pts;
  pts.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back(p(centre + engine::Vec2(std::cos(a) * radius.x, std::sin(a) * radius.y)));
  }
  return pts;
}

// A ring band along the ellipse inscribed in the element, its outer edge on the element's edge.
void ring(ImDrawList* dl, const Hud::Projector& p, engine::Vec2 centre, engine::Vec2 radius, float a0, float a1, ImU32 col) {
  constexpr float kBand = 0.28f;  // of the radius
  auto mid = arc(p, centre, radius * (1.0f - kBand * 0.5f), a0, a1);
  float thickness = kBand * std::min(radius.x, radius.y) * p.unit();
  bool closed = std::abs(a1 - a0) >= 2.0f * kPi - 1e-4f;
  if (closed) mid.pop_back();
  dl->PathClear();
  for (const ImVec2& q : mid) dl->PathLineTo(q);
  dl->PathStroke(col, closed ? ImDrawFlags_Closed : ImDrawFlags_None, thickness);
}

void drawImage(ImDrawList* dl, const engine::Image& img, const engine::ScreenRect& r, const Hud::Projector& p, const HudFonts& fonts) {
  engine::Color tint = img.color;
  // An invisible image (the joystick's touch area) costs a blended pass over its whole rectangle.
  if (tint.a <= 1.0f / 255.0f) return;
  if (spriteDimmed(img.sprite)) tint = engine::Color(engine::Vec3(tint) * 0.55f, tint.a);
  ImU32 col = colour(tint);
  SpriteShape shape = spriteShapeOf(img.sprite);
  engine::Vec2 centre = r.center();
  engine::Vec2 radius = r.size() * 0.5f;
  if (img.preserveAspect) radius = engine::Vec2(std::min(radius.x, radius.y));
  float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);

  if (img.imageType == engine::ImageType::Filled) {
    switch (img.fillMethod) {
      case engine::FillMethod::Horizontal:
        quad(dl, p, r.min, engine::Vec2(r.min.x + r.size().x * fill, r.max.y), col, 0.0f);
        return;
      case engine::FillMethod::Vertical:
        quad(dl, p, r.min, engine::Vec2(r.max.x, r.min.y + r.size().y * fill), col, 0.0f);
        return;
      case engine::FillMethod::Radial90:
      case engine::FillMethod::Radial180:
      case engine::FillMethod::Radial360: {
        if (fill <= 0.0f) return;
        float whole = img.fillMethod == engine::FillMethod::Radial90 ? kPi * 0.5f
                      : img.fillMethod == engine::FillMethod::Radial180 ? kPi : 2.0f * kPi;
        // From the top, clockwise.
        float a0 = kPi * 0.5f, a1 = a0 - whole * fill;
        if (shape == SpriteShape::Circle) {  // a pie, in convex pieces of at most half a turn
          for (float from = a0; from > a1 + 1e-4f; from -= kPi) {
            auto pts = arc(p, centre, radius, from, std::max(a1, from - kPi));
            pts.push_back(p(centre));
            dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), col);
          }
        } else {  // a ring
          ring(dl, p, centre, radius, a0, a1, col);
        }
        return;
      }
    }
  }
  switch (shape) {
    case SpriteShape::Rect: quad(dl, p, r.min, r.max, col, 0.0f); break;
    case SpriteShape::Panel: quad(dl, p, r.min, r.max, col, 0.12f); break;
    case SpriteShape::Button: {
      // A rounded face over a darker lip.
      engine::Color lip = img.color * engine::Color(0.7f, 0.7f, 0.7f, 1.0f);
      quad(dl, p, r.min, r.max, colour(lip), 0.25f);
      quad(dl, p, engine::Vec2(r.min.x, r.min.y + r.size().y * 0.08f), r.max, col, 0.25f);
      break;
    }
    case SpriteShape::Circle: {
      auto pts = arc(p, centre, radius, 0.0f, 2.0f * kPi);
      pts.pop_back();
      dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), col);
      break;
    }
    case SpriteShape::Ring: ring(dl, p, centre, radius, 0.0f, 2.0f * kPi, col); break;
    case SpriteShape::Arrow: {
      // A head over a shaft, pointing up the element's y axis or as the name says.
      int turns = arrowQuarterTurns(img.sprite);
      engine::Vec2 h = r.size() * 0.5f;
      auto at = [&](float u, float v) {  // u across, v along the arrow, both -1..1
        engine::Vec2 d(u * h.x, v * h.y);
        for (int i = 0; i < turns; ++i) d = engine::Vec2(-d.y * h.x / std::max(h.y, 1e-3f), d.x * h.y / std::max(h.x, 1e-3f));
        return p(centre + d);
      };
      dl->AddTriangleFilled(at(0, 1), at(-1, -0.1f), at(1, -0.1f), col);
      dl->AddQuadFilled(at(-0.36f, -1), at(0.36f, -1), at(0.36f, -0.08f), at(-0.36f, -0.08f), col);
      break;
    }
    case SpriteShape::Pill: quad(dl, p, r.min, r.max, col, 0.5f); break;
    case SpriteShape::SwitchOn:
    case SpriteShape::SwitchOff: {
      // A track with its knob at the right (on) or the left (off, the track gray).
      bool on = shape == SpriteShape::SwitchOn;
      quad(dl, p, r.min, r.max, on ? col : colour(engine::Color(0.55f, 0.55f, 0.58f, img.color.a)), 0.5f);
      float k = r.size().y * 0.42f;
      engine::Vec2 c(on ? r.max.x - r.size().y * 0.5f : r.min.x + r.size().y * 0.5f, centre.y);
      auto pts = arc(p, c, engine::Vec2(k), 0.0f, 2.0f * kPi);
      pts.pop_back();
      dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), colour(engine::Color(1.0f, 1.0f, 1.0f, img.color.a)));
      break;
    }
    case SpriteShape::Smile:
    case SpriteShape::Frown: {
      // A yellow face (tinted by the image's colour), two eyes and a mouth that smiles or frowns.
      engine::Vec2 rr(std::min(radius.x, radius.y));
      engine::Color skin = tint * engine::Color(1.0f, 0.84f, 0.2f, 1.0f);
      auto face = arc(p, centre, rr, 0.0f, 2.0f * kPi);
      face.pop_back();
      dl->AddConvexPolyFilled(face.data(), static_cast<int>(face.size()), colour(skin));
      ImU32 ink = colour(engine::Color(0.3f, 0.18f, 0.05f, tint.a));
      for (float side : {-1.0f, 1.0f}) {
        auto eye = arc(p, centre + engine::Vec2(side * 0.35f * rr.x, 0.25f * rr.y), rr * 0.12f, 0.0f, 2.0f * kPi);
        eye.pop_back();
        dl->AddConvexPolyFilled(eye.data(), static_cast<int>(eye.size()), ink);
      }
      bool smile = shape == SpriteShape::Smile;
      auto mouth = smile ? arc(p, centre + engine::Vec2(0.0f, -0.05f * rr.y), rr * 0.5f, kPi * 1.15f, kPi * 1.85f)
                         : arc(p, centre + engine::Vec2(0.0f, -0.6f * rr.y), rr * 0.45f, kPi * 0.2f, kPi * 0.8f);
      dl->AddPolyline(mouth.data(), static_cast<int>(mouth.size()), ink, ImDrawFlags_None, std::max(2.0f, 0.1f * rr.x * p.unit()));
      break;
    }
    case SpriteShape::Frame: {
      ImVec2 a = p(r.min), b = p(r.max);
      ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
      float t = std::max(2.0f, 0.05f * std::min(hi.x - lo.x, hi.y - lo.y));
      dl->AddRect(ImVec2(lo.x + t * 0.5f, lo.y + t * 0.5f), ImVec2(hi.x - t * 0.5f, hi.y - t * 0.5f), col,
                  0.12f * std::min(hi.x - lo.x, hi.y - lo.y), ImDrawFlags_None, t);
      break;
    }
    case SpriteShape::PillOutline: {
      ImVec2 a = p(r.min), b = p(r.max);
      ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
      float t = std::max(1.5f, 0.08f * (hi.y - lo.y));
      dl->AddRect(ImVec2(lo.x + t * 0.5f, lo.y + t * 0.5f), ImVec2(hi.x - t * 0.5f, hi.y - t * 0.5f), col,
                  0.5f * (hi.y - lo.y - t), ImDrawFlags_None, t);
      break;
    }
    case SpriteShape::Glyph: {
      // The icon font's pictogram alone, in the image's colour, as large as the element.
      ImFont* font = fonts.bold ? fonts.bold : fonts.regular;
      const unsigned glyph = iconGlyph(img.sprite);
      if (!font || !glyph || !font->FindGlyphNoFallback(static_cast<ImWchar>(glyph))) break;
      const std::string s = utf8(glyph);
      const float size = 2.0f * std::min(radius.x, radius.y) * p.unit();
      ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, s.c_str());
      ImVec2 c = p(centre);
      dl->AddText(font, size, ImVec2(std::round(c.x - extent.x * 0.5f), std::round(c.y - extent.y * 0.5f)), col, s.c_str());
      break;
    }
    case SpriteShape::Overview: break;  // drawn with the world (drawOverview)
    case SpriteShape::Close:
    case SpriteShape::Icon: {
      engine::Color face = img.color;
      if (shape == SpriteShape::Icon) face *= engine::Color(iconColour(img.sprite), 1.0f);
      engine::Vec2 rr(std::min(radius.x, radius.y));
      auto pts = arc(p, centre, rr, 0.0f, 2.0f * kPi);
      pts.pop_back();
      dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), colour(face));
      ImU32 mark = colour(engine::Color(1.0f, 1.0f, 1.0f, img.color.a));
      float px = 2.0f * rr.x * p.unit();
      if (shape == SpriteShape::Close) {
        ImVec2 c = p(centre);
        float k = px * 0.2f;
        dl->AddLine(ImVec2(c.x - k, c.y - k), ImVec2(c.x + k, c.y + k), mark, std::max(1.5f, px * 0.1f));
        dl->AddLine(ImVec2(c.x - k, c.y + k), ImVec2(c.x + k, c.y - k), mark, std::max(1.5f, px * 0.1f));
      } else if (ImFont* font = fonts.bold ? fonts.bold : fonts.regular) {
        // The pictogram of the icon font, white on the disc (dark on the gold coin); where the font is
        // not there, the disc stays plain.
        const unsigned glyph = iconGlyph(img.sprite);
        const bool coin = glyph == 0xf155;
        if (glyph && font->FindGlyphNoFallback(static_cast<ImWchar>(glyph))) {
          const std::string s = utf8(glyph);
          float size = px * (coin ? 0.62f : 0.56f);
          ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, s.c_str());
          ImVec2 c = p(centre);
          ImU32 ink = coin ? colour(engine::Color(0.55f, 0.36f, 0.02f, img.color.a)) : mark;
          dl->AddText(font, size, ImVec2(std::round(c.x - extent.x * 0.5f), std::round(c.y - extent.y * 0.5f)), ink, s.c_str());
        }
      }
      break;
    }
  }
}

}  // namespace

TextLayout layoutText(const ImFont* font, const engine::Text& t, ImVec2 lo, ImVec2 hi, float unit, bool world) {
  TextLayout l;
  l.boxLo = lo;
  l.boxHi = hi;
  float size = static_cast<float>(t.fontSize) * unit;
  const float projected = size;
  if (world) size = worldTextSize(size);
  if (size < 1.0f || t.text.empty()) return l;
  const float width = hi.x - lo.x, height = hi.y - lo.y;
  // A label drawn larger than its box keeps to its lines (no wrapping in a box made for smaller text),
  // centred on the box, with an outline that sets it off from the ground.
  l.enlarged = size > projected * 1.01f;
  if (!l.enlarged) size = fitTextSize(font, size, t.text, width, world ? 0.0f : height);
  l.size = size;
  l.lines = layoutLines(font, size, t.text, width > 1.0f && !l.enlarged ? width : 0.0f);
  const float lineHeight = size * 1.1f;
  const float total = lineHeight * static_cast<float>(l.lines.size());
  const int a = static_cast<int>(t.alignment);
  int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  if (l.enlarged) column = row = 1;
  float y = row == 0 ? lo.y : row == 1 ? (lo.y + hi.y - total) * 0.5f : hi.y - total;
  l.inkLo = ImVec2(1e9f, 1e9f);
  l.inkHi = ImVec2(-1e9f, -1e9f);
  for (const auto& line : l.lines) {
    const float w = font->CalcTextSizeA(size, 1e9f, 0.0f, line.c_str()).x;
    const float x = column == 0 ? lo.x : column == 1 ? (lo.x + hi.x - w) * 0.5f : hi.x - w;
    const ImVec2 at(std::round(x), std::round(y + (lineHeight - size) * 0.5f));
    l.at.push_back(at);
    if (!line.empty()) {
      l.inkLo = ImVec2(std::min(l.inkLo.x, at.x), std::min(l.inkLo.y, at.y));
      l.inkHi = ImVec2(std::max(l.inkHi.x, at.x + w), std::max(l.inkHi.y, at.y + size));
    }
    y += lineHeight;
  }
  return l;
}

namespace {

ImFont* fontOf(const engine::Text& t, const HudFonts& fonts) {
  ImFont* font = t.bold && fonts.bold ? fonts.bold : fonts.regular;
  return font ? font : ImGui::GetFont();
}

TextLayout layoutIn(const engine::Text& t, const engine::ScreenRect& r, const Hud::Projector& p, const HudFonts& fonts) {
  ImVec2 c0 = p(r.min), c1 = p(r.max);
  return layoutText(fontOf(t, fonts), t, ImVec2(std::min(c0.x, c1.x), std::min(c0.y, c1.y)),
                    ImVec2(std::max(c0.x, c1.x), std::max(c0.y, c1.y)), p.unit(), p.camera != nullptr);
}

void drawText(ImDrawList* dl, const engine::Text& t, const engine::ScreenRect& r, const Hud::Projector& p, const HudFonts& fonts,
              const engine::Outline* outline) {
  if (t.text.empty() || t.color.a <= 0.0f) return;
  ImFont* font = fontOf(t, fonts);
  const TextLayout l = layoutIn(t, r, p, fonts);
  if (l.size < 1.0f) return;
  ImU32 col = colour(t.color);
  // An outline: the text four times, offset by the outline's distance, under the text itself.
  float ox = 0.0f, oy = 0.0f;
  ImU32 outlineCol = 0;
  if (outline && outline->effectColor.a > 0.0f) {
    ox = std::max(1.0f, std::abs(outline->effectDistance.x) * p.unit());
    oy = std::max(1.0f, std::abs(outline->effectDistance.y) * p.unit());
    outlineCol = colour(outline->effectColor);
  } else if (l.enlarged) {
    // Dark text on a light rim, light text on a dark one.
    float light = 0.299f * t.color.r + 0.587f * t.color.g + 0.114f * t.color.b;
    ox = oy = 1.0f;
    outlineCol = light > 0.5f ? IM_COL32(20, 20, 20, 200) : IM_COL32(255, 255, 255, 200);
  }
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const ImVec2 at = l.at[i];
    const char* line = l.lines[i].c_str();
    if (outlineCol)
      for (ImVec2 d : {ImVec2(-ox, -oy), ImVec2(ox, -oy), ImVec2(-ox, oy), ImVec2(ox, oy)})
        dl->AddText(font, l.size, ImVec2(at.x + d.x, at.y + d.y), outlineCol, line);
    dl->AddText(font, l.size, at, col, line);
  }
}

// A figure's part on a canvas, flat: boxes as rectangles, spheres as ellipses, capsules as stadiums, all
// in the x-y plane of the object, in its surface colour with a darker rim.
void drawMesh(ImDrawList* dl, const engine::MeshRenderer& m, const Hud::Projector& p) {
  engine::Color c = m.material ? surfaceColour(m.material->texture, m.material->color) : m.color();
  if (c.a <= 0.0f) return;
  engine::Vec2 centre(m.meshOffset.x, m.meshOffset.y);
  engine::Vec2 half(std::abs(m.meshScale.x) * 0.5f, std::abs(m.meshScale.y) * 0.5f);
  std::vector<ImVec2> pts;
  switch (m.mesh) {
    case engine::PrimitiveShape::Sphere: pts = arc(p, centre, half, 0.0f, 2.0f * kPi); pts.pop_back(); break;
    case engine::PrimitiveShape::Capsule: {
      bool upright = half.y >= half.x;
      float r = upright ? half.x : half.y;
      engine::Vec2 axis = upright ? engine::Vec2(0.0f, half.y - r) : engine::Vec2(half.x - r, 0.0f);
      float a0 = upright ? 0.0f : -kPi * 0.5f;
      for (const ImVec2& q : arc(p, centre + axis, engine::Vec2(r), a0, a0 + kPi)) pts.push_back(q);
      for (const ImVec2& q : arc(p, centre - axis, engine::Vec2(r), a0 + kPi, a0 + 2.0f * kPi)) pts.push_back(q);
      break;
    }
    default:
      pts = {p(centre - half), p(centre + engine::Vec2(half.x, -half.y)), p(centre + half), p(centre + engine::Vec2(-half.x, half.y))};
      break;
  }
  dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), colour(c));
  engine::Color rim(engine::Vec3(c) * 0.6f, c.a);
  dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), colour(rim), ImDrawFlags_Closed, std::max(1.0f, 0.02f * p.unit() * half.y));
}

void drawBurst(ImDrawList* dl, const engine::ParticleSystem& ps, const engine::ScreenRect& r, const Hud::Projector& p) {
  float duration = std::max(0.05f, ps.duration);
  float progress = std::fmod(std::max(0.0f, ps.elapsed()), duration) / duration;
  // Spread over the screen plane: a few hundred canvas units across at the end, whatever the element's size.
  const float spread = 90.0f * p.unit();
  ImVec2 c = p(r.center());
  ImU32 col = colour(ps.color, 1.0f - 0.5f * progress);
  for (int i = 0; i < kBurstParticles; ++i) {
    engine::Vec3 o = burstOffset(i, progress, ps.playCount * 131);
    ImVec2 q(c.x + o.x * spread, c.y - (o.z + 0.5f * o.y) * spread);
    dl->AddCircleFilled(q, std::max(1.0f, 0.15f * spread * burstSize(progress)), col);
  }
}

// The pose of the nearest animator above an element of a canvas (a figure dancing in the store), as a
// transform of the canvas: poses are in metres, drawn at 100 canvas units to the metre.
glm::mat4 posed(engine::World& world, const engine::Object& o) {
  for (const engine::Object* a = &o; a; a = a->parent()) {
    const auto* animator = a->getComponent<engine::Animator>();
    if (!animator) continue;
    Pose pose = poseAt(*animator, world.timeAsDouble(), -1.0);
    if (pose == Pose{}) return glm::mat4(1.0f);
    engine::Vec3 base = a->transform().position();
    float unit = 100.0f * std::abs(a->transform().lossyScale().y);
    return glm::translate(glm::mat4(1.0f), base + engine::Vec3(0.0f, pose.lift * unit, 0.0f)) *
           glm::rotate(glm::mat4(1.0f), glm::radians(pose.sway), engine::Vec3(0.0f, 0.0f, 1.0f)) *
           glm::scale(glm::mat4(1.0f), engine::Vec3(1.0f, pose.squash, 1.0f)) * glm::translate(glm::mat4(1.0f), -base);
  }
  return glm::mat4(1.0f);
}

// The scene from overhead in the element's rectangle, turned as the main camera sees it (its forward up):
// every drawn shape's footprint in its colour, lower ones first, so what stands on the ground covers the
// ground; the player's character a cyan dot in a white ring, the tutorial's goals yellow dots.
void drawOverview(ImDrawList* dl, engine::World& world, const engine::Image& img, const engine::ScreenRect& r, const Hud::Projector& p) {
  quad(dl, p, r.min, r.max, colour(img.color), 0.03f);
  engine::Camera* cam = world.mainCamera();
  if (!cam) return;
  auto flat = [](engine::Vec3 v, engine::Vec2 fallback) {
    engine::Vec2 d(v.x, v.z);
    return glm::length(d) > 1e-4f ? glm::normalize(d) : fallback;
  };
  const engine::Vec2 up = flat(cam->transform().forward(), engine::Vec2(0.0f, -1.0f));
  const engine::Vec2 right = flat(cam->transform().right(), engine::Vec2(-up.y, up.x));
  auto onMap = [&](engine::Vec3 w) { return engine::Vec2(glm::dot(engine::Vec2(w.x, w.z), right), glm::dot(engine::Vec2(w.x, w.z), up)); };
  struct Print {
    float top;
    bool round;
    std::array<engine::Vec2, 4> corners;  // on the map, before fitting
    engine::Color c;
  };
  std::vector<Print> prints;
  engine::Vec2 lo(1e9f), hi(-1e9f);
  for (engine::MeshRenderer* m : world.findObjectsOfType<engine::MeshRenderer>()) {
    if (!m->isActiveAndEnabled()) continue;
    engine::Color c = m->material ? surfaceColour(m->material->texture, m->material->color) : m->color();
    if (c.a < 0.05f) continue;
    bool onCanvas = false;
    for (const engine::Object* a = &m->gameObject(); a && !onCanvas; a = a->parent()) onCanvas = a->getComponent<engine::Canvas>() != nullptr;
    if (onCanvas) continue;
    const glm::mat4 local = m->gameObject().transform().localToWorld();
    Print pr{-1e9f, m->mesh != engine::PrimitiveShape::Box && m->mesh != engine::PrimitiveShape::Plane && m->mesh != engine::PrimitiveShape::Quad, {}, c};
    int i = 0;
    for (float x : {-0.5f, 0.5f})
      for (float z : {-0.5f, 0.5f}) {
        engine::Vec3 w = engine::Vec3(local * glm::vec4(m->meshOffset + m->meshScale * engine::Vec3(x, 0.5f, z), 1.0f));
        pr.top = std::max(pr.top, w.y);
        pr.corners[static_cast<std::size_t>(i++)] = onMap(w);
      }
    std::swap(pr.corners[2], pr.corners[3]);  // round the footprint, not across it
    for (const engine::Vec2& q : pr.corners) {
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
    prints.push_back(pr);
  }
  if (prints.empty() || hi.x <= lo.x || hi.y <= lo.y) return;
  std::stable_sort(prints.begin(), prints.end(), [](const Print& a, const Print& b) { return a.top < b.top; });
  // Fitted into the rectangle, keeping its shape, a margin round it.
  const engine::Vec2 box = r.size() * 0.94f, span = hi - lo;
  const float k = std::min(box.x / span.x, box.y / span.y);
  const engine::Vec2 mid = (lo + hi) * 0.5f;
  auto toLocal = [&](engine::Vec2 q) { return r.center() + (q - mid) * k; };
  dl->PushClipRect(p(engine::Vec2(r.min.x, r.max.y)), p(engine::Vec2(r.max.x, r.min.y)), true);
  for (const Print& pr : prints) {
    // Higher things a little darker at their edge, so walls and buildings read on their ground.
    std::array<ImVec2, 12> pts;
    int n = 4;
    if (pr.round) {
      const engine::Vec2 c = (pr.corners[0] + pr.corners[2]) * 0.5f;
      const engine::Vec2 a = (pr.corners[1] - pr.corners[0]) * 0.5f, b = (pr.corners[3] - pr.corners[0]) * 0.5f;
      n = 12;
      for (int i = 0; i < n; ++i) {
        float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts[static_cast<std::size_t>(i)] = p(toLocal(c + a * std::cos(t) + b * std::sin(t)));
      }
    } else {
      for (int i = 0; i < 4; ++i) pts[static_cast<std::size_t>(i)] = p(toLocal(pr.corners[static_cast<std::size_t>(i)]));
    }
    dl->AddConvexPolyFilled(pts.data(), n, colour(pr.c));
    if (pr.top > 0.6f) dl->AddPolyline(pts.data(), n, colour(engine::Color(engine::Vec3(pr.c) * 0.6f, 1.0f)), ImDrawFlags_Closed, 1.0f);
  }
  const float dot = 0.02f * std::min(r.size().x, r.size().y);
  for (engine::SpriteRenderer* s : world.findObjectsOfType<engine::SpriteRenderer>())
    if (s->isActiveAndEnabled() && s->sprite.find("guide") != std::string::npos) {
      ImVec2 c = p(toLocal(onMap(s->gameObject().transform().position())));
      dl->AddCircleFilled(c, dot * p.unit(), IM_COL32(255, 217, 26, 255), 16);
    }
  if (engine::Object* player = world.findWithTag("Player"); player && player->activeInHierarchy()) {
    ImVec2 c = p(toLocal(onMap(player->transform().position())));
    dl->AddCircleFilled(c, 1.6f * dot * p.unit(), IM_COL32(255, 255, 255, 255), 20);
    dl->AddCircleFilled(c, 1.1f * dot * p.unit(), IM_COL32(0, 220, 255, 255), 20);
  }
  dl->PopClipRect();
}

// A round yellow marker with an arrow head pointing the way, nudged to and fro along it.
void drawEdgeMarker(ImDrawList* dl, const EdgeMarker& m, const ScreenMap& map, double time) {
  ImVec2 c = [&] {
    engine::Vec2 w = map.toWindow(m.rect.center());
    return ImVec2(w.x, w.y);
  }();
  const float r = 0.5f * std::abs(map.toWindow(m.rect.max).x - map.toWindow(m.rect.min).x);
  // Window y runs down the screen.
  ImVec2 d(m.direction.x, -m.direction.y);
  const float nudge = 0.12f * r * static_cast<float>(std::sin(time * 2.0 * std::numbers::pi * 1.5));
  c = ImVec2(c.x + d.x * nudge, c.y + d.y * nudge);
  ImVec2 n(-d.y, d.x);
  dl->AddCircleFilled(c, r * 0.62f, IM_COL32(20, 20, 30, 150), 32);
  dl->AddCircle(c, r * 0.62f, IM_COL32(255, 217, 26, 255), 32, std::max(2.0f, r * 0.08f));
  auto at = [&](float along, float across) { return ImVec2(c.x + d.x * along * r + n.x * across * r, c.y + d.y * along * r + n.y * across * r); };
  dl->AddTriangleFilled(at(0.95f, 0.0f), at(0.1f, -0.55f), at(0.1f, 0.55f), IM_COL32(255, 217, 26, 255));
  dl->AddQuadFilled(at(-0.45f, -0.2f), at(0.15f, -0.2f), at(0.15f, 0.2f), at(-0.45f, 0.2f), IM_COL32(255, 217, 26, 255));
}

}  // namespace

void Hud::drawObject(ImDrawList* dl, engine::World& world, engine::Object& o, const Projector& p, const HudFonts& fonts, bool screenSpace) {
  auto* rt = o.getComponent<engine::RectTransform>();
  engine::ScreenRect r = rt ? rt->rect() : engine::ScreenRect{};
  for (const auto& comp : o.components()) {
    engine::Component* c = comp.get();
    if (!c->isActiveAndEnabled()) continue;
    if (auto* img = dynamic_cast<engine::Image*>(c)) {
      if (!rt) continue;
      if (screenSpace && spriteShapeOf(img->sprite) == SpriteShape::Overview) drawOverview(dl, world, *img, r, p);
      else drawImage(dl, *img, r, p, fonts);
      ++drawn_;
    } else if (auto* text = dynamic_cast<engine::Text*>(c)) {
      const engine::Outline* outline = o.getComponent<engine::Outline>();
      drawText(dl, *text, r, p, fonts, outline && outline->isActiveAndEnabled() ? outline : nullptr);
      ++drawn_;
    } else if (auto* mesh = dynamic_cast<engine::MeshRenderer*>(c)) {
      if (screenSpace) {
        drawMesh(dl, *mesh, p);
        ++drawn_;
      }
    } else if (auto* button = dynamic_cast<engine::Button*>(c)) {
      if (!button->interactable && rt) quad(dl, p, r.min, r.max, IM_COL32(90, 90, 90, 110), 0.2f);
    } else if (auto* field = dynamic_cast<engine::InputField*>(c)) {
      if (screenSpace && rt) {
        drawField(dl, world, *field, p, fonts);
        ++drawn_;
      }
    } else if (auto* ps = dynamic_cast<engine::ParticleSystem*>(c)) {
      if (ps->isPlaying()) {
        drawBurst(dl, *ps, r, p);
        ++drawn_;
      }
    }
  }
}

void Hud::drawField(ImDrawList* dl, engine::World& world, engine::InputField& field, const Projector& p, const HudFonts& fonts) {
  auto* rt = field.gameObject().getComponent<engine::RectTransform>();
  engine::ScreenRect r = rt->rect();
  ImVec2 c0 = p(r.min), c1 = p(r.max);
  ImVec2 lo(std::min(c0.x, c1.x), std::min(c0.y, c1.y)), hi(std::max(c0.x, c1.x), std::max(c0.y, c1.y));
  ImFont* font = fonts.regular ? fonts.regular : ImGui::GetFont();
  float size = std::max(10.0f, (hi.y - lo.y) * 0.5f);
  // A field under other UI (a screen opened over it) is drawn in its place among the elements, as text,
  // and takes no typing: the text box is a window of its own, over everything.
  // Its text dark on a light box, light on a dark one.
  const auto* box = field.gameObject().getComponent<engine::Image>();
  const bool light = box && box->isActiveAndEnabled() && box->color.a > 0.3f &&
                     0.3f * box->color.r + 0.59f * box->color.g + 0.11f * box->color.b > 0.5f;
  const ImU32 ink = light ? IM_COL32(30, 30, 40, 255) : IM_COL32(240, 240, 245, 255);
  const ImU32 hint = light ? IM_COL32(120, 120, 130, 255) : IM_COL32(170, 170, 180, 255);
  engine::Object* top = world.events().raycastUi(rt->screenRect().center());
  if (!top || (top != &field.gameObject() && !top->isChildOf(field.gameObject()))) {
    const std::string& shown = field.text.empty() ? field.placeholder : field.text;
    ImU32 col = field.text.empty() ? hint : ink;
    dl->AddText(font, size, ImVec2(lo.x + size * 0.3f, (lo.y + hi.y - size) * 0.5f), col, shown.c_str());
    return;
  }
  seen_[&field] = frame_;
  std::string& buffer = buffers_[&field];
  // The text shown: the field's own while it is not being edited. The child Text (if any) shows it too;
  // the box goes over it.
  ImGui::SetNextWindowPos(lo);
  ImGui::SetNextWindowSize(ImVec2(hi.x - lo.x, hi.y - lo.y));
  char name[64];
  std::snprintf(name, sizeof name, "##field%p", static_cast<const void*>(&field));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PushFont(font);
  ImGui::SetWindowFontScale(size / font->FontSize);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 20));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 30));
  ImGui::PushStyleColor(ImGuiCol_Text, ink);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, hint);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(size * 0.3f, ((hi.y - lo.y) - size) * 0.5f));
  ImGui::SetNextItemWidth(-1.0f);
  char text[512];
  std::snprintf(text, sizeof text, "%s", buffer.c_str());
  int limit = field.characterLimit > 0 ? std::min(field.characterLimit * 4 + 1, static_cast<int>(sizeof text)) : static_cast<int>(sizeof text);
  if (!field.interactable) ImGui::BeginDisabled();
  // Focusing the box selects its text, so a name typed replaces the default rather than joining it.
  bool entered = ImGui::InputTextWithHint("##text", field.placeholder.c_str(), text, static_cast<std::size_t>(limit),
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
  // An edit ends with Enter or when the box loses the focus (a tap on Play): either way it is submitted.
  const bool left = ImGui::IsItemDeactivatedAfterEdit();
  bool editing = ImGui::IsItemActive();
  if (!field.interactable) ImGui::EndDisabled();
  buffer = text;
  if (entered || left) {
    field.submit(buffer);
    buffer = field.text;
    editing_ = {};
  } else if (!editing) {
    buffer = field.text;
  } else {
    editing_ = Editing{&field, buffer, frame_};
  }
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(5);
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleVar(2);
}

HudFonts loadHudFonts() {
  ImGuiIO& io = ImGui::GetIO();
  std::vector<std::filesystem::path> dirs{engine::findAssetsDir() / "fonts", "/usr/share/fonts/truetype/dejavu"};
  auto find = [&](const char* file) -> std::string {
    for (const auto& d : dirs) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(d / file, ec)) return (d / file).string();
    }
    return {};
  };
  std::string regular = find("DejaVuSans.ttf"), bold = find("DejaVuSans-Bold.ttf");
  HudFonts f;
  // The first font is the inspector's.
  if (!regular.empty()) io.Fonts->AddFontFromFileTTF(regular.c_str(), 15.0f);
  else io.Fonts->AddFontDefault();
  if (!regular.empty()) f.regular = io.Fonts->AddFontFromFileTTF(regular.c_str(), 40.0f);
  if (f.regular) mergeIconFont(40.0f);
  if (!bold.empty()) f.bold = io.Fonts->AddFontFromFileTTF(bold.c_str(), 40.0f);
  if (f.bold) mergeIconFont(40.0f);
  if (!f.regular) f.regular = io.Fonts->Fonts[0];
  if (!f.bold) f.bold = f.regular;
  return f;
}


void mergeIconFont(float size) {
  static const ImWchar kRange[] = {static_cast<ImWchar>(kIconGlyphFirst), static_cast<ImWchar>(kIconGlyphLast), 0};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(kIconFontFile, ec)) return;
  ImFontConfig config;
  config.MergeMode = true;
  config.PixelSnapH = true;
  config.GlyphMinAdvanceX = size;  // the pictograms line up as one column
  ImGui::GetIO().Fonts->AddFontFromFileTTF(kIconFontFile, size, &config, kRange);
}

float worldTextSize(float projected) {
  if (projected >= kMinWorldText) return projected;
  // Up to six times the projected size: a label so far off that even that is small stays small.
  return std::min(kMinWorldText, projected * 6.0f);
}

namespace {
// Something the player sees: an object drawn by a mesh renderer of its own or of its children.
bool drawnSolid(const engine::Object& o) {
  if (!o.activeInHierarchy()) return false;
  for (const auto& c : o.components())
    if (auto* r = engine::componentCast<engine::MeshRenderer>(c.get()); r && r->isActiveAndEnabled()) return true;
  return std::any_of(o.children().begin(), o.children().end(), [](const auto& ch) { return drawnSolid(*ch); });
}
}  // namespace

bool worldLabelShows(engine::World& world, const engine::Camera& camera, engine::Vec3 at,
                     const std::vector<engine::ScreenRect>& hudCover) {
  engine::Vec3 s = camera.worldToScreenPoint(at);
  engine::Vec2 screen(s.x, s.y);
  for (const engine::ScreenRect& r : hudCover)
    if (r.contains(screen)) return false;
  engine::geom::Ray ray = camera.screenPointToRay(screen);
  // Up to a little before the label: the board or pad it stands on does not hide it.
  constexpr float kMargin = 0.6f;
  float along = glm::dot(at - ray.origin, ray.direction);
  if (along <= kMargin) return true;
  engine::geom::Ray probe = ray;
  float range = along - kMargin;
  for (int tries = 0; tries < 6 && range > 0.0f; ++tries) {
    auto hit = world.physics().raycast(probe, range, ~0u, false);
    if (!hit) return true;
    if (!hit->collider->hasBody() && drawnSolid(hit->collider->gameObject())) return false;
    // A character, a loose thing or an invisible barrier: look on past it.
    float step = hit->distance + 0.05f;
    probe.origin += probe.direction * step;
    range -= step;
  }
  return true;
}

namespace {

bool overlapping(const PlacedText& a, const PlacedText& b, float margin) {
  return a.inkLo.x < b.inkHi.x + margin && b.inkLo.x < a.inkHi.x + margin && a.inkLo.y < b.inkHi.y + margin &&
         b.inkLo.y < a.inkHi.y + margin;
}

struct ShownCanvas {
  engine::Canvas* canvas;
  std::vector<PlacedText> texts;
};

// The world-space canvases drawn this frame, far to near: those in front of the camera, not behind a wall
// nor under the HUD, and of labels that would overlap, the nearer one (a lower one on the screen).
std::vector<ShownCanvas> shownWorldCanvases(engine::World& world, const engine::Camera& cam, const ScreenMap& map,
                                            const HudFonts& fonts, const std::vector<engine::ScreenRect>& cover) {
  std::vector<std::pair<float, engine::Canvas*>> worldCanvases;
  for (engine::Canvas* c : world.findObjectsOfType<engine::Canvas>())
    if (c->renderMode == engine::CanvasMode::WorldSpace && c->isActiveAndEnabled())
      worldCanvases.emplace_back(cam.worldToScreenPoint(c->transform().position()).z, c);
  std::stable_sort(worldCanvases.begin(), worldCanvases.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<ShownCanvas> shown;
  for (const auto& [depth, canvas] : worldCanvases) {
    if (!cam.orthographic && depth <= 0.0f) continue;  // behind the camera
    if (!worldLabelShows(world, cam, canvas->transform().position(), cover)) continue;
    ShownCanvas sc{canvas, {}};
    std::function<void(engine::Object&)> walk = [&](engine::Object& o) {
      if (!o.activeInHierarchy()) return;
      if (auto* t = o.getComponent<engine::Text>(); t && t->isActiveAndEnabled() && !t->text.empty() && t->color.a > 0.0f) {
        if (auto* rt = o.getComponent<engine::RectTransform>()) {
          Hud::Projector p{o.transform().localToWorld(), &cam, map};
          TextLayout l = layoutIn(*t, rt->rect(), p, fonts);
          if (l.size >= 1.0f && !l.lines.empty() && l.inkHi.x > l.inkLo.x)
            sc.texts.push_back(PlacedText{&o, t->text, true, l.enlarged, l.boxLo, l.boxHi, l.inkLo, l.inkHi, l.size});
        }
      }
      for (const auto& ch : o.children()) walk(*ch);
    };
    walk(canvas->gameObject());
    shown.push_back(std::move(sc));
  }
  // By the canvas's sorting order (a name over a character gives way to a price), then nearer first: a
  // label that overlaps one already kept is left out.
  std::vector<std::size_t> order(shown.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return shown[a].canvas->sortingOrder > shown[b].canvas->sortingOrder; });
  std::vector<bool> keep(shown.size(), true);
  std::vector<const PlacedText*> kept;
  for (std::size_t i : order) {
    bool clash = false;
    for (const PlacedText& t : shown[i].texts)
      for (const PlacedText* k : kept) clash = clash || overlapping(t, *k, 1.0f);
    if (clash) {
      keep[i] = false;
      continue;
    }
    for (const PlacedText& t : shown[i].texts) kept.push_back(&t);
  }
  std::vector<ShownCanvas> out;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (keep[i]) out.push_back(std::move(shown[i]));
  return out;
}

}  // namespace

std::vector<PlacedText> placedTexts(engine::World& world, const ScreenMap& map, const HudFonts& fonts) {
  std::vector<PlacedText> out;
  const std::vector<engine::Object*> order = world.events().uiDrawOrder();
  const std::vector<engine::ScreenRect> cover = hudCover(order);
  if (engine::Camera* cam = world.mainCamera())
    for (ShownCanvas& sc : shownWorldCanvases(world, *cam, map, fonts, cover))
      for (PlacedText& t : sc.texts) out.push_back(std::move(t));
  // The HUD's texts, each hidden where a later, opaque image covers all of it.
  struct Opaque {
    std::size_t index;
    ImVec2 lo, hi;
  };
  std::vector<Opaque> opaque;
  std::vector<std::pair<std::size_t, PlacedText>> texts;
  for (std::size_t i = 0; i < order.size(); ++i) {
    engine::Object* o = order[i];
    auto* rt = o->getComponent<engine::RectTransform>();
    if (!rt) continue;
    engine::ScreenRect sr = rt->screenRect();
    engine::Vec2 a = map.toWindow(sr.min), b = map.toWindow(sr.max);
    ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
    if (auto* img = o->getComponent<engine::Image>(); img && img->isActiveAndEnabled() && img->color.a >= 0.9f)
      opaque.push_back(Opaque{i, lo, hi});
    auto* t = o->getComponent<engine::Text>();
    if (!t || !t->isActiveAndEnabled() || t->text.empty() || t->color.a <= 0.0f) continue;
    Hud::Projector p{o->transform().localToWorld(), nullptr, map};
    TextLayout l = layoutIn(*t, rt->rect(), p, fonts);
    if (l.size < 1.0f || l.inkHi.x <= l.inkLo.x) continue;
    texts.emplace_back(i, PlacedText{o, t->text, false, false, l.boxLo, l.boxHi, l.inkLo, l.inkHi, l.size});
  }
  for (auto& [index, t] : texts) {
    for (const Opaque& c : opaque)
      if (c.index > index && c.lo.x <= t.inkLo.x && c.lo.y <= t.inkLo.y && c.hi.x >= t.inkHi.x && c.hi.y >= t.inkHi.y)
        t.hidden = true;
    out.push_back(std::move(t));
  }
  return out;
}

void Hud::draw(engine::World& world, const ScreenMap& map, const HudFonts& fonts) {
  ++frame_;
  drawn_ = 0;
  ImDrawList* dl = ImGui::GetBackgroundDrawList();

  // What of the HUD the player sees (images, not their invisible touch areas): world labels under it
  // are not drawn.
  const std::vector<engine::Object*> hudOrder = world.events().uiDrawOrder();
  const std::vector<engine::ScreenRect> cover = hudCover(hudOrder);

  // World-space canvases first, far to near: they are part of the scene, under the HUD.
  if (engine::Camera* cam = world.mainCamera()) {
    for (const ShownCanvas& shown : shownWorldCanvases(world, *cam, map, fonts, cover)) {
      std::function<void(engine::Object&)> walk = [&](engine::Object& o) {
        if (!o.activeInHierarchy()) return;
        Projector p{o.transform().localToWorld(), cam, map};
        drawObject(dl, world, o, p, fonts, false);
        for (const auto& ch : o.children()) walk(*ch);
      };
      walk(shown.canvas->gameObject());
    }
  }

  // Goals the tutorial points at that the player cannot see: an arrow at the edge of the clear view.
  {
    for (const EdgeMarker& m : shownEdgeMarkers(world, hudOrder)) drawEdgeMarker(dl, m, map, world.timeAsDouble());
  }

  for (engine::Object* o : hudOrder) {
    Projector p{posed(world, *o) * o->transform().localToWorld(), nullptr, map};
    // Elements of a scrolling list are cut off at its edges.
    engine::ScreenRect clip;
    bool clipped = engine::EventSystem::clipRectOf(*o, clip);
    if (clipped) {
      engine::Vec2 a = map.toWindow(clip.min), b = map.toWindow(clip.max);
      dl->PushClipRect(ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)), ImVec2(std::max(a.x, b.x), std::max(a.y, b.y)), true);
    }
    drawObject(dl, world, *o, p, fonts, true);
    if (clipped) dl->PopClipRect();
  }

  // A box being typed into that is gone this frame (a tap on Play hid its screen before the box saw the
  // tap) ends its edit as losing the focus does: what was typed is submitted.
  if (editing_.field && editing_.frame != frame_) {
    if (engine::InputField* f = editing_.field.get()) f->submit(editing_.text);
    editing_ = {};
  }
  // Forget the boxes of fields that are gone.
  std::erase_if(buffers_, [&](const auto& kv) { return seen_[kv.first] != frame_; });
  std::erase_if(seen_, [&](const auto& kv) { return kv.second != frame_; });
}

}  // namespace frontend
