#pragma once
// Where the HUD lies on the screen and where the scene's guides are: what the window needs to keep a
// goal the player is sent to readable, and what a test of the layout measures. All rectangles are engine
// screen rectangles (pixels, origin at the bottom left).
//
// A guide is a sprite whose name has "guide" in it (the tutorial's arrows): it stands over a goal on the
// ground. When a guide's rectangle (the sprite, its own shaft and the ground below it) is not wholly in the
// view, or lies under a HUD element the player sees, the window draws an edge marker: an arrow on the
// screen, between the player's character and the goal, as far out as it can go clear of the HUD,
// pointing the way.
#include <vector>

#include "engine/core/types.hpp"
#include "engine/present/ui.hpp"

namespace engine {
class World;
class Object;
class Camera;
}  // namespace engine

namespace frontend {

// The HUD elements the player sees (images drawn with alpha 0.3 or more), in draw order. Without
// `withControls`, not the floating joystick's ring and knob, which are where the player's finger is.
std::vector<engine::ScreenRect> hudCover(engine::World& world, bool withControls = true);
// The same from the draw order the caller has made this frame.
std::vector<engine::ScreenRect> hudCover(const std::vector<engine::Object*>& drawOrder, bool withControls = true);

bool overlaps(const engine::ScreenRect& a, const engine::ScreenRect& b);
// Whether `r` lies wholly in the screen, `margin` pixels in from its edges.
bool insideScreen(const engine::World& world, const engine::ScreenRect& r, float margin = 0.0f);

// The screen rectangle round the projections of world points.
engine::ScreenRect projectedRect(const engine::Camera& camera, const std::vector<engine::Vec3>& points);

struct Guide {
  engine::Object* object = nullptr;
  engine::ScreenRect rect;    // the sprite, its shaft and the ground point below it
  engine::Vec2 goal{0.0f};    // the ground point below it, on the screen
  bool clear = false;         // wholly in the view and under no HUD element
};
// The active guides, seen through the main camera.
std::vector<Guide> guides(engine::World& world, const std::vector<engine::ScreenRect>& cover);

struct EdgeMarker {
  engine::Object* guide = nullptr;
  engine::ScreenRect rect;      // the marker's square
  engine::Vec2 direction{0.0f};  // unit, on the screen, from the marker towards the goal
};
// One marker for each guide that is not clear. A marker goes out from the player's character (the
// object tagged "Player") towards the goal, up to where its square would leave the view or touch the HUD.
std::vector<EdgeMarker> edgeMarkers(engine::World& world, const std::vector<Guide>& guides,
                                    const std::vector<engine::ScreenRect>& cover);
// The markers the HUD draws this frame: for the guides that are not clear of the HUD's layout (the
// joystick aside), placed clear of all of it (the joystick too).
std::vector<EdgeMarker> shownEdgeMarkers(engine::World& world, const std::vector<engine::Object*>& drawOrder);
// The marker's side: 13 % of the screen's shorter side, at least 56 pixels.
float edgeMarkerSize(const engine::World& world);

}  // namespace frontend
