#pragma once
// How the window shows the presentation model's states, as plain functions of the model and the
// world's time (so a screenshot after N frames is always the same picture): the light, animator poses,
// particle bursts and the shapes that sprite names stand for.
#include <array>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>

#include "engine/core/types.hpp"

namespace engine {
class Animator;
}

namespace frontend {

// ---- light -------------------------------------------------------------------------------------
// One directional light plus ambient. kLightDirection points from the surface towards the light.
inline constexpr engine::Vec3 kLightDirection{0.3f, 0.9f, -0.45f};
inline constexpr float kAmbient = 0.55f;
inline constexpr float kDiffuse = 0.5f;
// The colour the renderer gives a surface of colour `albedo` facing `normal` (what the shader computes).
engine::Vec3 litColor(engine::Vec3 albedo, engine::Vec3 normal);

// ---- what the camera sees -----------------------------------------------------------------------
// The six planes of a camera's view volume, from its OpenGL view-projection matrix, for leaving out
// what lies wholly outside it (on a software renderer every drawn instance costs the same).
class ViewVolume {
 public:
  explicit ViewVolume(const glm::mat4& viewProj);
  // Whether a sphere may show: false only when it lies wholly outside one of the planes.
  bool sees(engine::Vec3 centre, float radius) const;
  // The sphere round a unit-box shape of `size` placed by `model` (the shapes fit [-0.5, 0.5]).
  static float radiusOf(const glm::mat4& model, engine::Vec3 size);

 private:
  std::array<glm::vec4, 6> planes_{};
};

// ---- animator poses ----------------------------------------------------------------------------
// A pose moves and squashes the renderers under an animated object: lift it by `lift`, scale it
// vertically by `squash` and in all three directions by `grow`, about its base.
struct Pose {
  float lift = 0.0f;
  float squash = 1.0f;
  float grow = 1.0f;
  float sway = 0.0f;  // degrees, a lean about the object's forward axis (a canvas's z) at its base
  bool operator==(const Pose&) const = default;
};

// What an animator's parameters show at a time: a running bob while the int "player" is 1 or 3 or the
// bool "Walk" is set, a hop for kHopSeconds after "jump" was set (hopStart: the time it was, or < 0),
// sitting while "Sit" is set, a dance (a bounce and a lean from side to side, faster and wider for
// higher numbers) while the int "AnimatorIndex" is above 0; an enabled animator of the controller
// "pulse" (a pad's glow, a pulsing icon) breathes, growing by up to kPulseGrowth kPulseRate times a
// second. A disabled animator shows the rest pose.
inline constexpr float kHopSeconds = 0.5f;
inline constexpr float kPulseGrowth = 0.15f;
inline constexpr float kPulseRate = 1.5f;
bool isRunning(const engine::Animator& a);
bool isSitting(const engine::Animator& a);
bool jumpSet(const engine::Animator& a);
int danceOf(const engine::Animator& a);
Pose poseAt(const engine::Animator& a, double time, double hopStart);

// ---- particle bursts -----------------------------------------------------------------------------
inline constexpr int kBurstParticles = 18;
// Particle i of a burst `progress` (0..1) through its duration, relative to the emitter: a direction
// spread over the upper half sphere (2D bursts use x and y), distance growing with progress, falling
// back under gravity. `seed` varies the pattern between plays.
engine::Vec3 burstOffset(int i, float progress, int seed);
// Size factor of a particle (1 at the start, 0 at the end).
float burstSize(float progress);

// ---- sprite names ----------------------------------------------------------------------------------
// The window has no sprite images: known names are drawn as shapes, everything else as a panel.
// "" and "none" are plain rectangles; names with "ring" rings; "round", "circle", "knob", "dot",
// "handle" circles; "arrow" arrows (pointing up, or down/left/right as the name says); "button"/"btn"
// buttons; "pill" capsules ("outline": drawn as an outline); "close" a red disc with a cross; "icon_*"
// and the pictograms "coin", "people", "ticket", "hand", "map" round badges with a letter.
// "switch" names a switch (its knob on the right and green, or, with "off" in the name, on the left
// and gray); "frame" an outlined rectangle; "tab" a button; "emoji" a face, frowning with "sad" or "cry"
// in the name. Names with "_off" are drawn darker.
enum class SpriteShape { Rect, Panel, Button, Circle, Ring, Arrow, Pill, PillOutline, Close, Icon, SwitchOn, SwitchOff, Frame,
                         Smile, Frown, Glyph, Overview };
SpriteShape spriteShapeOf(std::string_view spriteName);
bool spriteDimmed(std::string_view spriteName);

// ---- textures ------------------------------------------------------------------------------------
// There are no texture pictures either: a material's texture whose name ends in "#RRGGBB" (a dress,
// "Dress3#3070E0") is drawn as that colour, with the material's alpha; any other is its material's
// colour.
engine::Color surfaceColour(const std::string& texture, engine::Color materialColour);
// For arrows: the direction the name gives, as a quarter-turn count counter-clockwise from up.
int arrowQuarterTurns(std::string_view spriteName);
// For badges: their colour (multiplied with the image's) and their letter.
engine::Vec3 iconColour(std::string_view spriteName);
std::string iconLetter(std::string_view spriteName);
// The pictogram of an icon in the icon font (Font Awesome 4, merged into the HUD's fonts), or 0 where the
// font has none for it (the disc is then drawn plain).
unsigned iconGlyph(std::string_view spriteName);
// The range of the icon font's glyphs the HUD loads.
inline constexpr unsigned kIconGlyphFirst = 0xf000, kIconGlyphLast = 0xf2e0;
// The icon font as Debian's fonts-font-awesome installs it.
inline constexpr const char* kIconFontFile = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
// UTF-8 of a code point.
std::string utf8(unsigned codepoint);

}  // namespace frontend
