/*
 * Turns model state (animator parameters, sprite and texture names, a view matrix) into what a
 * renderer draws: colours, poses, shapes, glyphs and visibility. Nothing here keeps state between
 * calls except the planes a ViewVolume works out when it is built, so equal inputs give equal
 * results and frames can be reproduced. Poses start from the parameter readers and are combined in
 * poseAt(). The sprite functions each lower-case the name first, so matching ignores case, and the
 * icon functions also strip its prefix.
 */
#include "frontend/present.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include <glm/geometric.hpp>

#include "engine/present/animator.hpp"

namespace frontend {

// Faces turned away from the light keep the ambient 0.55 of their albedo. A face straight towards
// it gets 0.55 + 0.5 = 1.05 times, which is why the result is capped at 1 per channel.
engine::Vec3 litColor(engine::Vec3 albedo, engine::Vec3 normal) {
  float d = std::max(0.0f, glm::dot(glm::normalize(normal), glm::normalize(kLightDirection)));
  return glm::min(albedo * (kAmbient + kDiffuse * d), engine::Vec3(1.0f));
}

namespace {

// Reads a parameter of any listed type as a yes or no, so the caller need not know how the
// controller declared it. A missing parameter counts as not set.
bool flag(const engine::Animator& a, std::string_view name) {
  const engine::AnimatorParameter* p = a.parameter(name);
  if (!p) return false;
  switch (p->type) {
    case engine::AnimatorParameterType::Int: return p->intValue != 0;
    case engine::AnimatorParameterType::Float: return p->floatValue != 0.0f;
    case engine::AnimatorParameterType::Bool:
    case engine::AnimatorParameterType::Trigger: return p->boolValue != 0;
  }
  return false;
}

// A small integer hash for stable pseudo-random particle directions.
float hash01(unsigned x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  // A float holds 24-bit integers exactly, so the result covers 0 to 1 with both ends possible.
  return static_cast<float>(x & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

}  // namespace

bool isRunning(const engine::Animator& a) {
  int player = a.getInteger("player");
  return player == 1 || player == 3 || a.getBool("Walk");
}

bool isSitting(const engine::Animator& a) { return flag(a, "Sit"); }

bool jumpSet(const engine::Animator& a) { return flag(a, "jump"); }

// A missing parameter, one of another type and a negative number all give 0, which poseAt() takes
// as no dance.
int danceOf(const engine::Animator& a) {
  const engine::AnimatorParameter* p = a.parameter("AnimatorIndex");
  return p && p->type == engine::AnimatorParameterType::Int ? std::max(0, p->intValue) : 0;
}

// The effects stack: lifts add up, and the dance multiplies the squash that sitting has set, so
// sitting must be handled before it. A negative animator speed is treated as 0, which freezes the
// cycles; the hop runs on plain time and ignores speed.
Pose poseAt(const engine::Animator& a, double time, double hopStart) {
  Pose pose;
  if (!a.isActiveAndEnabled()) return pose;
  const double speed = std::max(0.0f, a.speed);
  if (isRunning(a)) {
    // Two steps a second, each a little bounce.
    double phase = time * speed * 2.5 * std::numbers::pi;
    // The absolute sine repeats every pi of phase, so at speed 1 there are 2.5 bounces a second,
    // each 0.12 high.
    pose.lift += 0.12f * static_cast<float>(std::abs(std::sin(phase)));
  }
  // A negative hopStart means no hop. The end is exclusive, so s stays below 1.
  if (hopStart >= 0.0 && time >= hopStart && time - hopStart < kHopSeconds) {
    float s = static_cast<float>((time - hopStart) / kHopSeconds);
    // 4s(1 - s) is a parabola, 0 at both ends and 1 at s = 0.5, so the hop peaks at 0.8 a quarter
    // of a second after it starts.
    pose.lift += 0.8f * 4.0f * s * (1.0f - s);
  }
  if (isSitting(a)) pose.squash = 0.6f;
  if (a.controller == "pulse") {
    const double phase = time * speed * kPulseRate * 2.0 * std::numbers::pi;
    // The cosine term runs from 0 to 1 and back, so the size starts at rest and never drops below
    // it; at speed 1 it first reaches 1.15 after a third of a second.
    pose.grow = 1.0f + kPulseGrowth * static_cast<float>(0.5 - 0.5 * std::cos(phase));
  }
  if (int dance = danceOf(a); dance > 0) {
    // Each dance its own tempo and swing, so the previews differ.
    double beat = time * speed * (1.5 + 0.25 * (dance % 5)) * 2.0 * std::numbers::pi;
    // Dance 7, for example, has 7 % 5 = 2 and 7 % 4 = 3: 2 beats a second and a lean of up to 12
    // degrees. The bounce peaks twice a beat, while the lean takes two beats to go to both sides
    // and back.
    pose.lift += 0.15f * static_cast<float>(std::abs(std::sin(beat)));
    pose.sway = static_cast<float>((6.0 + 2.0 * (dance % 4)) * std::sin(beat * 0.5));
    // The cosine is largest where the sine above is 0, so the body is flattest at the bottom of
    // each bounce.
    pose.squash *= 1.0f - 0.05f * static_cast<float>(std::abs(std::cos(beat)));
  }
  return pose;
}

engine::Vec3 burstOffset(int i, float progress, int seed) {
  // Each particle uses k, k + 1 and k + 2 for yaw, pitch and speed; the wide stride between
  // indices keeps neighbours from sharing them. Unsigned arithmetic makes overflow wrap
  // harmlessly.
  unsigned k = static_cast<unsigned>(i) * 9781u + static_cast<unsigned>(seed) * 6271u;
  float yaw = hash01(k) * 2.0f * std::numbers::pi_v<float>;
  // At most 1.4, short of a right angle (about 1.57), so every particle starts upwards with some
  // sideways motion.
  float pitch = 0.2f + hash01(k + 1) * 1.2f;  // radians above the horizon
  float speed = 2.0f + hash01(k + 2) * 2.0f;
  float t = std::clamp(progress, 0.0f, 1.0f);
  engine::Vec3 dir(std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw));
  engine::Vec3 p = dir * (speed * t);
  // The fall grows with the square of t while the outward path grows linearly, so slow, flat
  // particles end below the emitter: pitch 0.2 at speed 2 rises 0.4 and drops 3.
  p.y -= 3.0f * t * t;
  return p;
}

float burstSize(float progress) { return std::clamp(1.0f - progress, 0.0f, 1.0f); }

namespace {
std::string lower(std::string_view s) {
  std::string n(s);
  // tolower() is undefined for negative values, hence the unsigned char parameter.
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return n;
}
// What a pictogram's name stands for, without its "icon_" prefix.
std::string iconSubject(std::string_view spriteName) {
  std::string n = lower(spriteName);
  if (n.rfind("icon_", 0) == 0) return n.substr(5);
  if (n.rfind("glyph_", 0) == 0) return n.substr(6);
  return n;
}
}  // namespace

// The order of the tests decides names that match several words, so moving one changes shapes:
// "icon_close" is an Icon, "close_button" a Close and "joystick_ring" a Ring.
SpriteShape spriteShapeOf(std::string_view spriteName) {
  std::string n = lower(spriteName);
  if (n.empty() || n == "none") return SpriteShape::Rect;
  if (n.rfind("glyph_", 0) == 0) return SpriteShape::Glyph;
  if (n == "overview") return SpriteShape::Overview;
  auto has = [&](std::string_view w) { return n.find(w) != std::string::npos; };
  if (n.rfind("icon_", 0) == 0 || n == "coin" || n == "people" || n == "ticket" || n == "hand" || n == "map" || n == "settings" ||
      n == "store" || n == "pause")
    return SpriteShape::Icon;
  if (has("close")) return SpriteShape::Close;
  if (has("emoji")) return has("sad") || has("cry") ? SpriteShape::Frown : SpriteShape::Smile;
  if (has("switch")) return has("off") ? SpriteShape::SwitchOff : SpriteShape::SwitchOn;
  if (has("frame")) return SpriteShape::Frame;
  if (has("tab")) return SpriteShape::Button;
  if (has("pill")) return has("outline") ? SpriteShape::PillOutline : SpriteShape::Pill;
  if (has("ring")) return SpriteShape::Ring;
  if (has("circle") || has("round") || has("dot") || has("knob") || has("handle") || has("joystick")) return SpriteShape::Circle;
  if (has("arrow")) return SpriteShape::Arrow;
  if (has("button") || has("btn")) return SpriteShape::Button;
  return SpriteShape::Panel;
}

bool spriteDimmed(std::string_view spriteName) { return lower(spriteName).find("_off") != std::string::npos; }

engine::Color surfaceColour(const std::string& texture, engine::Color materialColour) {
  std::size_t hash = texture.rfind('#');
  // Exactly six characters must follow the last '#': in "Dress3#3070E0" it is at 6 of 13, and 13 -
  // 6 = 7.
  if (hash == std::string::npos || texture.size() - hash != 7) return materialColour;
  unsigned rgb = 0;
  for (std::size_t i = hash + 1; i < texture.size(); ++i) {
    int c = std::tolower(static_cast<unsigned char>(texture[i]));
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return materialColour;
    // Each digit shifts the earlier ones up four bits, leaving red on top: 3070E0 gives 48, 112
    // and 224 out of 255.
    rgb = rgb * 16u + static_cast<unsigned>(d);
  }
  return engine::Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                       static_cast<float>(rgb & 0xFF) / 255.0f, materialColour.a);
}

int arrowQuarterTurns(std::string_view spriteName) {
  std::string n = lower(spriteName);
  if (n.find("left") != std::string::npos) return 1;
  if (n.find("down") != std::string::npos) return 2;
  if (n.find("right") != std::string::npos) return 3;
  return 0;
}

engine::Vec3 iconColour(std::string_view spriteName) {
  std::string subject = iconSubject(spriteName);
  if (subject == "coin") return engine::Vec3(0.98f, 0.78f, 0.15f);
  static constexpr engine::Vec3 kPalette[] = {{0.95f, 0.55f, 0.25f}, {0.35f, 0.7f, 0.95f}, {0.55f, 0.85f, 0.35f},
                                             {0.85f, 0.45f, 0.8f},  {0.95f, 0.85f, 0.3f}, {0.5f, 0.8f, 0.75f}};
  // FNV-1a over the subject, so a name keeps its colour from run to run, which std::hash does not
  // promise. Adding or reordering palette entries recolours existing icons.
  unsigned h = 2166136261u;
  for (unsigned char c : subject) h = (h ^ c) * 16777619u;
  return kPalette[h % (sizeof kPalette / sizeof kPalette[0])];
}

std::string iconLetter(std::string_view spriteName) {
  std::string subject = iconSubject(spriteName);
  if (subject == "coin") return "$";
  if (subject.empty()) return "";
  return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(subject[0]))));
}

// The whole subject must match, so "icon_coin" finds a glyph and "coins" gives 0. A new entry's
// code must lie within kIconGlyphFirst to kIconGlyphLast, the range the HUD loads.
unsigned iconGlyph(std::string_view spriteName) {
  // What each HUD picture stands for, by its name.
  static constexpr std::pair<std::string_view, unsigned> kGlyphs[] = {
      {"coin", 0xf155},     {"people", 0xf0c0},  {"visitor", 0xf0c0}, {"ticket", 0xf145},  {"settings", 0xf013},
      {"store", 0xf07a},    {"map", 0xf279},     {"hand", 0xf0a6},    {"pause", 0xf04c},   {"play", 0xf04b},
      {"land", 0xf1bb},     {"merge", 0xf066},   {"table", 0xf0f4},   {"lock", 0xf023},    {"magnet", 0xf076},
      {"speed", 0xf0e7},    {"cash", 0xf0d6},    {"crates", 0xf187},  {"dance", 0xf001},   {"food", 0xf0f5},
      {"dress", 0xf2be},    {"star", 0xf005},    {"close", 0xf00d},
  };
  const std::string subject = iconSubject(spriteName);
  for (const auto& [name, glyph] : kGlyphs)
    if (subject == name) return glyph;
  return 0;
}

std::string utf8(unsigned cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes cover the icon font's range: 0xf155 becomes EF 85 95.
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

ViewVolume::ViewVolume(const glm::mat4& m) {
  // Rows of the matrix (glm is column-major): a point p is inside where row3·p ± row_i·p >= 0.
  auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const glm::vec4 w = row(3);
  // Each axis gives a pair of opposite planes with normals pointing inwards.
  for (int i = 0; i < 3; ++i) {
    planes_[static_cast<std::size_t>(2 * i)] = w + row(i);
    planes_[static_cast<std::size_t>(2 * i + 1)] = w - row(i);
  }
  for (glm::vec4& p : planes_) {
    // Scaling by the normal's length turns the plane equation into a true distance, which sees()
    // needs to compare with a radius.
    float n = glm::length(glm::vec3(p));
    if (n > 0.0f) p /= n;
  }
}

// Errs towards true: a sphere outside near a corner of the volume may be behind no single plane
// and still pass.
bool ViewVolume::sees(engine::Vec3 c, float radius) const {
  for (const glm::vec4& p : planes_)
    if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
  return true;
}

// Half the diagonal of the placed box, exact while the model's axes are perpendicular: an unscaled
// 2 x 3 x 6 box gives 0.5 * sqrt(49) = 3.5. Translation plays no part.
float ViewVolume::radiusOf(const glm::mat4& model, engine::Vec3 size) {
  glm::vec3 x = glm::vec3(model[0]) * size.x, y = glm::vec3(model[1]) * size.y, z = glm::vec3(model[2]) * size.z;
  return 0.5f * std::sqrt(glm::dot(x, x) + glm::dot(y, y) + glm::dot(z, z));
}

}  // namespace frontend
