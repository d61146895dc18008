#pragma once
// The HUD, drawn with Dear ImGui from the UI model: every active element of the screen-space canvases
// in the event system's draw order (images as shapes by sprite name, with fill amounts as rings and
// bars; texts sized by the canvas scale; dimmed buttons that are not interactable; input fields as
// text boxes that submit on Enter; UI particle bursts), and the texts and images of world-space
// canvases projected to the screen through the main camera. Buttons are drawn, not handled: their
// clicks reach them through the engine's event system.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "engine/present/ui.hpp"
#include "frontend/screen_map.hpp"

#include <imgui.h>


namespace engine {
class World;
class Object;
class InputField;
class Camera;
}  // namespace engine

namespace frontend {

struct HudFonts {
  ImFont* regular = nullptr;
  ImFont* bold = nullptr;
};

// The HUD's fonts, added to Dear ImGui's atlas: DejaVu Sans and its bold where the system has them
// (assets/fonts first), else Dear ImGui's own, each with the icon font merged in; the first font added
// (15 px) is the inspector's.
HudFonts loadHudFonts();

// Merges the icon font's pictograms (Font Awesome 4 from Debian's fonts-font-awesome) into the font
// added last, at `size` pixels; where the package is not installed, icons are drawn as plain discs.
void mergeIconFont(float size);

class Hud {
 public:
  // Call between ImGui::NewFrame() and ImGui::Render().
  void draw(engine::World& world, const ScreenMap& map, const HudFonts& fonts);
  // Elements drawn in the last frame (images, texts, fields, bursts).
  int elementsDrawn() const { return drawn_; }

  // Maps a point of an element's own rectangle space to window coordinates (defined in hud.cpp).
  struct Projector;

 private:
  void drawObject(ImDrawList* dl, engine::World& world, engine::Object& o, const Projector& p, const HudFonts& fonts,
                  bool screenSpace);
  void drawField(ImDrawList* dl, engine::World& world, engine::InputField& field, const Projector& p, const HudFonts& fonts);

  std::unordered_map<const engine::InputField*, std::string> buffers_;
  // The box being typed into, with its text, as of frame `frame`.
  struct Editing {
    engine::Ref<engine::InputField> field;
    std::string text;
    int frame = 0;
  };
  Editing editing_;
  std::unordered_map<const engine::InputField*, int> seen_;
  int frame_ = 0;
  int drawn_ = 0;
};

// Whether a world-space label at `at` shows through `camera`: not when a solid, unmoving collider of
// something drawn (a wall, a building, the ground) lies between the camera and it, nor when its point is
// under a HUD element the player sees (`hudCover`, screen rectangles in engine pixels). Characters,
// triggers and invisible barriers hide nothing.
bool worldLabelShows(engine::World& world, const engine::Camera& camera, engine::Vec3 at,
                     const std::vector<engine::ScreenRect>& hudCover);
// The text size a world-space label is drawn at: its projected size, but never under kMinWorldText window
// units unless it is far smaller still (a label far off stays small), so pad captions and prices read
// from the default camera at any window size.
inline constexpr float kMinWorldText = 15.0f;
float worldTextSize(float projected);

// The size `text` is drawn at in a box `width` wide: `size`, or smaller (down to 60 % of it) where one
// of its words (a big coin count) would not fit the box and would be cut across two lines.
float textSizeToFit(const ImFont* font, float size, const std::string& text, float width);

// The size `text` is drawn at in a box `width` x `height`: `size` where it fits on its own lines; else
// smaller on those lines (shrinking before wrapping), down to 60 %; else wrapped at the largest size whose
// lines fit the box, down to half the size. A `height` of 0 leaves the height free (a world label's box
// is only as wide as the thing it names).
float fitTextSize(const ImFont* font, float size, const std::string& text, float width, float height);

// Where a text is drawn, in window units: its box, the size, its lines and where each starts, and the
// rectangle its ink covers. A world-space label (`world`) drawn larger than its box (`enlarged`) is
// centred on it, unwrapped.
struct TextLayout {
  ImVec2 boxLo, boxHi;
  float size = 0.0f;
  bool enlarged = false;
  std::vector<std::string> lines;
  std::vector<ImVec2> at;
  ImVec2 inkLo, inkHi;
};
TextLayout layoutText(const ImFont* font, const engine::Text& text, ImVec2 boxLo, ImVec2 boxHi, float unit, bool world);

// A text as the HUD places it this frame (window units): the HUD's texts in draw order, hidden where an
// opaque image drawn later covers all of it, and the world-space labels that are drawn.
struct PlacedText {
  const engine::Object* object = nullptr;
  std::string text;
  bool world = false;
  bool enlarged = false;  // a world label drawn larger than its box, centred on it
  ImVec2 boxLo, boxHi;
  ImVec2 inkLo, inkHi;
  float size = 0.0f;
  bool hidden = false;
};
std::vector<PlacedText> placedTexts(engine::World& world, const ScreenMap& map, const HudFonts& fonts);

// Lines of `text` as they are laid out in a box `wrapWidth` wide (0: no wrapping) at `size` pixels.
std::vector<std::string> layoutLines(const ImFont* font, float size, const std::string& text, float wrapWidth);

}  // namespace frontend
