/*
 * Lays out rectangles, scales canvases to the screen and turns pointer input into calls on
 * components. Each rectangle is computed on demand from its parent's, so a screen rectangle
 * reflects the anchors, the canvas scale and the transforms above it. The event system fits the
 * canvases first, then hit-tests in reverse draw order and keeps one record per held pointer,
 * which ties its drags, release and click to the handlers found at the press. Buttons, toggles and
 * input fields pass the result on through bindings, which look a method up by name and convert
 * their text argument to its type.
 */
#include "engine/present/ui.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/input.hpp"
#include "engine/services/log.hpp"

namespace engine {

// ---- RectTransform ------------------------------------------------------------------------------

void RectTransform::onAttached() {
  // The depth is saved before the transform is pointed at this rectangle, because from then on
  // layoutLocalPosition() supplies the local position and takes its z from z_.
  z_ = transform().localPosition_.z;
  transform().rect_ = this;
  transform().markDirty();
}

RectTransform::~RectTransform() {
  // The transform is released only if it still points here; another rectangle attached to the same
  // object may have taken the place since.
  if (attached() && transform().rect_ == this) {
    transform().rect_ = nullptr;
    transform().markDirty();
  }
}

void RectTransform::fields(FieldVisitor& v) {
  v("anchorMin", anchorMin);
  v("anchorMax", anchorMax);
  v("anchoredPosition", anchoredPosition);
  v("sizeDelta", sizeDelta);
  v("pivot", pivot);
}

// Only the direct parent counts. With no parent, or a parent without a RectTransform, the result
// is a zero-sized rectangle at the origin: anchors then have nothing to stretch over and sizeDelta
// alone gives the size.
ScreenRect RectTransform::parentRect() const {
  Object* p = gameObject().parent();
  if (p)
    if (auto* pr = p->getComponent<RectTransform>()) return pr->rect();
  return ScreenRect{};
}

// Calls itself up the parent chain through parentRect(), with nothing cached. For a parent 1000
// wide, anchors 0 to 1 and a sizeDelta of -40 give a width of 960; with a pivot of 0.5 the
// rectangle runs from -480 to 480.
ScreenRect RectTransform::rect() const {
  Vec2 parentSize = parentRect().size();
  Vec2 size = parentSize * (anchorMax - anchorMin) + sizeDelta;
  Vec2 min = -pivot * size;
  return ScreenRect{min, min + size};
}

Vec3 RectTransform::layoutLocalPosition() const {
  ScreenRect pr = parentRect();
  // The reference point lies between the two anchors at the pivot's fraction. With anchors 0.2 and
  // 0.6 and a pivot of 0.5 it is 0.4; in a parent running from -500 to 500 that is -100, and an
  // anchoredPosition of 30 puts the element at -70.
  Vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
  Vec2 ref = pr.min + pr.size() * anchor;
  return Vec3(ref + anchoredPosition, z_);
}

// The inverse of layoutLocalPosition(): it must use the same reference point, or a position
// written here would read back differently. The anchors and the size stay as they are.
void RectTransform::setFromLocalPosition(Vec3 p) {
  ScreenRect pr = parentRect();
  Vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
  Vec2 ref = pr.min + pr.size() * anchor;
  anchoredPosition = Vec2(p.x, p.y) - ref;
  z_ = p.z;
}

ScreenRect RectTransform::screenRect() const {
  ScreenRect r = rect();
  glm::mat4 m = transform().localToWorld();
  // The bounds start inverted so that the first corner replaces both. All four corners are needed
  // because rotation can make any of them the extreme; a rotated element therefore gets the
  // upright box around it, which is larger than its shape.
  Vec2 lo(1e30f), hi(-1e30f);
  const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  for (Vec2 c : corners) {
    glm::vec4 w = m * glm::vec4(c, 0.0f, 1.0f);
    lo = glm::min(lo, Vec2(w.x, w.y));
    hi = glm::max(hi, Vec2(w.x, w.y));
  }
  return ScreenRect{lo, hi};
}

// ---- Canvas -------------------------------------------------------------------------------------

void Canvas::fields(FieldVisitor& v) {
  v("renderMode", renderMode);
  v("sortingOrder", sortingOrder);
  v("referenceResolution", referenceResolution);
  v("match", match);
}

// Blends the width and height ratios as powers of two. A 2160x1920 screen with a 1080x1920
// reference gives logarithms 1 and 0; a match of 0.5 makes that 0.5, a factor of about 1.41. Sizes
// of zero or less have no usable logarithm and give 1.
float Canvas::scaleFactor() const {
  const Screen& s = world().screen();
  if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || s.width <= 0 || s.height <= 0) return 1.0f;
  float lw = std::log2(static_cast<float>(s.width) / referenceResolution.x);
  float lh = std::log2(static_cast<float>(s.height) / referenceResolution.y);
  float m = std::clamp(match, 0.0f, 1.0f);
  return std::exp2(lw + (lh - lw) * m);
}

void Canvas::fitToScreen() {
  if (renderMode != CanvasMode::ScreenSpaceOverlay) return;
  Object* p = gameObject().parent();
  if (p && p->getComponentInParent<Canvas>()) return;  // nested canvases follow their parent
  auto* rt = gameObject().getComponent<RectTransform>();
  if (!rt) rt = gameObject().addComponent<RectTransform>();
  const Screen& s = world().screen();
  float k = scaleFactor();
  // Anchors at zero make the anchored position count from the parent rectangle's lower corner,
  // which is the origin for a root without a parent rectangle. Half the screen size then centres
  // the pivot on the screen.
  rt->anchorMin = rt->anchorMax = Vec2(0.0f);
  rt->pivot = Vec2(0.5f);
  // The size is in canvas units and the scale set below turns it back into pixels: at a factor of
  // 0.5, a screen 1080 pixels wide becomes 2160 units wide.
  rt->sizeDelta = Vec2(static_cast<float>(s.width), static_cast<float>(s.height)) / k;
  rt->anchoredPosition = Vec2(static_cast<float>(s.width), static_cast<float>(s.height)) * 0.5f;
  transform().setLocalRotation(identityQuat());
  transform().setLocalScale(Vec3(k, k, 1.0f));
}

void Canvas::awake() { fitToScreen(); }

void Canvas::onAttached() {
  // Templates stay out of the event system's canvas list. The flag prevents a second entry and
  // tells the destructor whether there is one to remove.
  if (registered_ || gameObject().isTemplate()) return;
  world().events().addCanvas(*this);
  registered_ = true;
}

Canvas::~Canvas() {
  if (registered_) world().events().removeCanvas(*this);
}

void Graphic::graphicFields(FieldVisitor& v) {
  v("color", color);
  v("raycastTarget", raycastTarget);
}

void Image::fields(FieldVisitor& v) {
  graphicFields(v);
  v("sprite", sprite);
  v("imageType", imageType);
  v("fillMethod", fillMethod);
  v("fillAmount", fillAmount);
  v("preserveAspect", preserveAspect);
}

void Text::fields(FieldVisitor& v) {
  graphicFields(v);
  v("text", text);
  v("fontSize", fontSize);
  v("alignment", alignment);
  v("bold", bold);
}

void Outline::fields(FieldVisitor& v) {
  v("effectColor", effectColor);
  v("effectDistance", effectDistance);
}

// ---- bindings, buttons, input fields ------------------------------------------------------------

void UiBinding::fields(FieldVisitor& v) {
  v("target", target);
  v("component", component);
  v("method", method);
  v("argument", argument);
}

namespace {
// Converts binding text to the argument type a method declares, returning false when the text does
// not fit. Empty text counts as false for a bool but is an error for a number. An object cannot be
// written as text, so that kind fails here and invoke() handles it beforehand.
bool parseArg(ArgKind kind, const std::string& text, Arg& out) {
  switch (kind) {
    case ArgKind::None: out = std::monostate{}; return true;
    case ArgKind::Bool:
      if (text == "true" || text == "1") out = true;
      else if (text == "false" || text == "0" || text.empty()) out = false;
      else return false;
      return true;
    case ArgKind::Int: {
      int v = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // The whole text must be consumed: "12px" stops at the p and is refused, as is a value
      // outside the range of int.
      if (ec != std::errc() || p != text.data() + text.size()) return false;
      out = v;
      return true;
    }
    case ArgKind::Float: {
      float v = 0.0f;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || p != text.data() + text.size()) return false;
      out = v;
      return true;
    }
    case ArgKind::String: out = text; return true;
    case ArgKind::Object: return false;
  }
  return false;
}
}  // namespace

// Resolves target, component and method at each call, so a binding follows changes to the object.
// Whatever cannot be resolved or converted is logged and returns false; otherwise the result is
// that of the method call.
bool UiBinding::invoke(World& world, const std::string* dynamicText, Object* sender) const {
  Object* t = target.get();
  if (!t) {
    world.log().error("UI binding '" + method + "': its target is missing");
    return false;
  }
  // The object itself offers one method: SetActive(bool), as buttons that close a panel use.
  if (component == "GameObject") {
    if (method != "SetActive") {
      world.log().error("UI binding: an object has no method '" + method + "' (only SetActive)");
      return false;
    }
    Arg arg;
    // An empty argument parses as false and so deactivates the target. The std::get below relies
    // on parseArg having stored a bool.
    if (!parseArg(ArgKind::Bool, argument, arg)) {
      world.log().error("UI binding: SetActive takes true or false, not '" + argument + "'");
      return false;
    }
    t->setActive(std::get<bool>(arg));
    return true;
  }
  Component* c = nullptr;
  if (!component.empty()) {
    c = t->getComponent(component);
  } else {
    // Without a component name, the first component in the object's order that offers the method
    // is used.
    for (const auto& comp : t->components())
      if (comp->typeInfo().methods.find(method)) {
        c = comp.get();
        break;
      }
  }
  if (!c) {
    world.log().error("UI binding: '" + t->name + "' has no component " + (component.empty() ? "with " + method : component));
    return false;
  }
  const MethodInfo* m = c->typeInfo().methods.find(method);
  if (!m) {
    world.log().error("UI binding: " + std::string(c->typeName()) + " has no callable method '" + method + "'");
    return false;
  }
  Arg arg;
  // With no fixed argument an object parameter gets the element whose event it is.
  if (m->arg == ArgKind::Object && argument.empty()) return c->call(method, Arg(ObjectRef(sender)));
  const bool takesEventText = m->arg == ArgKind::String || m->arg == ArgKind::Bool;
  // A fixed argument wins over the event's text. Methods taking a number do not receive the
  // event's text, so with an empty argument they fail in parseArg.
  const std::string& text = (takesEventText && argument.empty() && dynamicText) ? *dynamicText : argument;
  if (!parseArg(m->arg, text, arg)) {
    world.log().error("UI binding: '" + argument + "' is not a valid " + std::string(argKindName(m->arg)) +
                      " for " + method);
    return false;
  }
  return c->call(method, arg);
}

void Button::fields(FieldVisitor& v) {
  v("interactable", interactable);
  v("onClick", onClick);
}

bool Button::click() {
  if (!isActiveAndEnabled() || !interactable) return false;
  // Counted before the listeners run, so one that reads clickCount() already sees this click.
  ++clicks_;
  auto bindings = onClick;  // a listener may change the list
  for (const UiBinding& b : bindings) b.invoke(world(), nullptr, &gameObject());
  // Copied after the bindings ran: a listener added by a binding still runs for this click, while
  // one added by a listener in the loop below waits for the next.
  auto listeners = listeners_;
  for (auto& f : listeners) world().guarded(this, "onClick", f);
  return true;
}

void InputField::fields(FieldVisitor& v) {
  v("text", text);
  v("placeholder", placeholder);
  v("characterLimit", characterLimit);
  v("interactable", interactable);
  v("onEndEdit", onEndEdit);
}

void InputField::submit(const std::string& value) {
  if (!isActiveAndEnabled() || !interactable) return;
  // The observer gets the value as submitted, before the character limit cuts it.
  if (InputObserver* o = world().input().observer()) o->textSubmitted(gameObject(), value);
  std::string limited = value;
  if (characterLimit > 0) {
    // Count characters, not bytes: cut after characterLimit UTF-8 sequences.
    int count = 0;
    // Bytes whose top two bits are 10 continue a character and are not counted. With a limit of 2,
    // "aéb" has the bytes 61 C3 A9 62: the count reaches 2 at C3, A9 is passed over, and the loop
    // stops at 62, leaving the three bytes of "aé". A shorter text runs to its end and is kept
    // whole.
    std::size_t i = 0;
    for (; i < limited.size(); ++i) {
      if ((static_cast<unsigned char>(limited[i]) & 0xC0) != 0x80) {
        if (count == characterLimit) break;
        ++count;
      }
    }
    limited.resize(i);
  }
  text = limited;
  auto bindings = onEndEdit;
  // The bindings read the field itself, so a later one sees text that an earlier one changed.
  for (const UiBinding& b : bindings) b.invoke(world(), &text, &gameObject());
}

void Toggle::fields(FieldVisitor& v) {
  v("interactable", interactable);
  v("isOn", isOn);
  v("graphic", graphic);
  v("onValueChanged", onValueChanged);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  isOn = on;
  if (Graphic* g = graphic.get()) g->setEnabled(on);
}

// The result tells whether the toggle accepted the request, not whether it changed: setting the
// state it already has returns true without calling anyone.
bool Toggle::setIsOn(bool on) {
  if (!isActiveAndEnabled() || !interactable) return false;
  if (on == isOn) return true;
  setIsOnWithoutNotify(on);
  // These are the words parseArg accepts for a bool, so the state reaches both string and bool
  // methods. isOn is already updated when they run.
  const std::string state = on ? "true" : "false";
  auto bindings = onValueChanged;
  for (const UiBinding& b : bindings) b.invoke(world(), &state, &gameObject());
  return true;
}

// ---- scrolling lists ----------------------------------------------------------------------------

void ScrollRect::fields(FieldVisitor& v) {
  v("content", content);
  v("horizontal", horizontal);
  v("vertical", vertical);
  v("scrollSensitivity", scrollSensitivity);
}

// Gives the content's local positions at both ends of the scroll, in the space of this element,
// whose origin is its pivot. A view from -100 to 100 with content from -250 to 250 gives a
// vertical start of -150 and an end of 150, so 300 units of travel.
void ScrollRect::travel(Vec2& start, Vec2& end) const {
  start = end = Vec2(0.0f);
  RectTransform* c = content.get();
  auto* own = gameObject().getComponent<RectTransform>();
  if (!c || !own) return;
  ScreenRect view = own->rect();
  ScreenRect r = c->rect();
  // Start: the content's left edge on the view's left, its top on the view's top. End: its right and
  // bottom edges on the view's; a content smaller than the view stays at the start.
  start = Vec2(view.min.x - r.min.x, view.max.y - r.max.y);
  // The end never lies right of the start or below it. clamp() depends on this, since std::clamp
  // needs its lower bound first.
  end = Vec2(std::min(start.x, view.max.x - r.max.x), std::max(start.y, view.min.y - r.min.y));
}

void ScrollRect::clamp() {
  RectTransform* c = content.get();
  if (!c) return;
  Vec2 start, end;
  travel(start, end);
  Vec3 p = c->layoutLocalPosition();
  // The bounds are swapped between the axes because scrolling on moves the content left, towards
  // smaller x, but up, towards larger y. An axis that is switched off then gets its old value
  // back, even outside the bounds.
  Vec3 q(std::clamp(p.x, end.x, start.x), std::clamp(p.y, start.y, end.y), p.z);
  if (!horizontal) q.x = p.x;
  if (!vertical) q.y = p.y;
  if (q != p) c->setFromLocalPosition(q);
}

void ScrollRect::scrollBy(Vec2 delta) {
  RectTransform* c = content.get();
  if (!c) return;
  Vec3 p = c->layoutLocalPosition();
  if (horizontal) p.x += delta.x;
  if (vertical) p.y += delta.y;
  c->setFromLocalPosition(p);
  clamp();
}

Vec2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.get();
  if (!c) return Vec2(0.0f);
  Vec2 start, end;
  travel(start, end);
  Vec3 p = c->layoutLocalPosition();
  // Content that fits the view has start and end at the same place; the check avoids dividing by
  // zero and reports 0. With a travel from -150 to 150, a position of -75 gives 0.25.
  auto part = [](float v, float a, float b) { return std::abs(b - a) < 1e-4f ? 0.0f : std::clamp((v - a) / (b - a), 0.0f, 1.0f); };
  return Vec2(part(p.x, start.x, end.x), part(p.y, start.y, end.y));
}

void ScrollRect::setNormalizedPosition(Vec2 n) {
  RectTransform* c = content.get();
  if (!c) return;
  Vec2 start, end;
  travel(start, end);
  Vec3 p = c->layoutLocalPosition();
  // Limiting the fraction to 0 to 1 already keeps the result within the travel, so no clamp()
  // follows.
  if (horizontal) p.x = start.x + (end.x - start.x) * std::clamp(n.x, 0.0f, 1.0f);
  if (vertical) p.y = start.y + (end.y - start.y) * std::clamp(n.y, 0.0f, 1.0f);
  c->setFromLocalPosition(p);
}

// Screen pixels to this element's own units (the canvas scales them).
float ScrollRect::canvasScale() const {
  Vec3 s = transform().lossyScale();
  float k = std::abs(vertical ? s.y : s.x);
  // A scale near zero, as on an element shrunk away, falls back to 1 because onDrag() divides by
  // this value.
  return k > 1e-6f ? k : 1.0f;
}

void ScrollRect::onDrag(const PointerEvent& e) {
  // Taps on the list's elements stay taps: the list moves only once the finger went past the threshold.
  if (glm::length(e.position - e.pressPosition) <= EventSystem::kDragThreshold) return;
  Vec2 from = e.position - e.delta;
  // The first step past the threshold moves the list by the whole distance from the press, so the
  // content catches up with the finger. If the finger went from 8 to 14 pixels away, the list
  // moves 14; a next step to 20 moves it 6.
  Vec2 moved = e.position - (glm::length(from - e.pressPosition) <= EventSystem::kDragThreshold ? e.pressPosition : from);
  scrollBy(moved / canvasScale());
}

void ScrollRect::onScroll(const PointerEvent& e) {
  // Wheel up shows what is above (or before): the content moves down (or right).
  float d = e.scrollDelta * scrollSensitivity;
  // The wheel drives one axis: vertical if enabled, otherwise horizontal. One notch up at a
  // sensitivity of 60 moves the content 60 units down.
  scrollBy(vertical ? Vec2(0.0f, -d) : Vec2(d, 0.0f));
}

// ---- event system -------------------------------------------------------------------------------

void EventSystem::refreshCanvases() {
  // Only overlay canvases follow the screen: the world-space ones (one over every visitor) are passed
  // by their mode before anything else is read.
  for (Canvas* c : canvases_)
    if (c->renderMode == CanvasMode::ScreenSpaceOverlay && c->isActiveAndEnabled()) c->fitToScreen();
}

std::vector<Object*> EventSystem::uiDrawOrder() const {
  std::vector<Canvas*> canvases;
  for (Canvas* c : canvases_) {
    if (c->renderMode != CanvasMode::ScreenSpaceOverlay || !c->isActiveAndEnabled()) continue;
    Object* p = c->gameObject().parent();
    // A nested canvas is reached by the walk from its root; listing it here as well would put its
    // objects in the order twice. Its own sortingOrder therefore has no effect.
    if (p && p->getComponentInParent<Canvas>()) continue;
    canvases.push_back(c);
  }
  // The stable sort keeps canvases of equal order in creation order, so the later one is drawn on
  // top.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<Object*> out;
  std::function<void(Object&)> walk = [&](Object& o) {
    // An inactive object ends the walk for its whole subtree. Parents come before their children
    // and earlier siblings before later ones, which is the order raycastUi() reads backwards.
    if (!o.activeInHierarchy()) return;
    out.push_back(&o);
    for (const auto& ch : o.children()) walk(*ch);
  };
  for (Canvas* c : canvases) walk(c->gameObject());
  return out;
}

Object* EventSystem::raycastUi(Vec2 screen) const {
  auto order = uiDrawOrder();
  // Backwards through the draw order, so the first match is what the player sees on top. An object
  // without an enabled graphic that is a raycastTarget lets the press through to what lies
  // beneath.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Object* o = *it;
    auto* rt = o->getComponent<RectTransform>();
    if (!rt) continue;
    bool target = false;
    for (Graphic* g : o->getComponents<Graphic>())
      if (g->raycastTarget && g->isActiveAndEnabled()) target = true;
    if (!target) continue;
    if (!rt->screenRect().contains(screen)) continue;
    // A point outside the masks above the object misses it, and the search goes on with the
    // elements drawn earlier.
    if (ScreenRect clip; clipRectOf(*o, clip) && !clip.contains(screen)) continue;
    return o;
  }
  return nullptr;
}

namespace {
// Walks from the hit object up through its parents, so a press on an image inside a button finds
// the button. Inactive or disabled components are passed over, but a button that is merely not
// interactable is still found, and its click ends there without effect.
Component* handlerFor(Object* from, unsigned flag) {
  for (Object* o = from; o; o = o->parent())
    for (const auto& c : o->components())
      if ((c->pointerEvents() & flag) && c->isActiveAndEnabled()) return c.get();
  return nullptr;
}

template <class F>
void sendToColliderObject(World& world, Object* o, const char* hook, F&& f) {
  if (!o || !o->activeInHierarchy()) return;
  // A hook may add, remove or disable components, so the loop runs over references gathered
  // beforehand and checks each again just before its call.
  std::vector<Ref<Component>> comps;
  for (const auto& c : o->components()) comps.emplace_back(c.get());
  for (auto& r : comps)
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) world.guarded(c, hook, [&] { f(*c); });
}
}  // namespace

EventSystem::Press* EventSystem::findPress(int id) {
  for (auto& p : presses_)
    if (p.id == id) return &p;
  return nullptr;
}

void EventSystem::down(int id, Vec2 pos, bool primary) {
  // A second press with an id that is still held first ends the old one, so an id has at most one
  // record.
  if (findPress(id)) up(id, pos);
  Press press{id, {}, {}, {}, {}, {}, {}, pos, pos, false};
  Object* hit = raycastUi(pos);
  PointerEvent ev{id, pos, Vec2(0.0f), pos, hit};
  if (hit) {
    press.hit = hit;
    // Each handler is looked up on its own: a press on a button in a list holds the button for the
    // click and the list for the drag. The release goes to whichever component took the press.
    press.downHandler = handlerFor(hit, kPointerDown);
    press.dragHandler = handlerFor(hit, kPointerDrag);
    press.upHandler = press.downHandler;
    press.clickHandler = handlerFor(hit, kPointerClick);
    if (Component* h = press.downHandler.get()) world_.guarded(h, "onPointerDown", [&] { h->onPointerDown(ev); });
  } else if (primary) {
    if (Camera* cam = world_.mainCamera()) {
      geom::Ray ray = cam->screenPointToRay(pos);
      float range = std::max(1.0f, cam->farClipPlane - cam->nearClipPlane) + 1000.0f;
      if (auto rh = world_.physics().raycast(ray, range, static_cast<std::uint32_t>(cam->eventMask))) {
        press.colliderObject = &rh->collider->gameObject();
        sendToColliderObject(world_, press.colliderObject.get(), "onMouseDown", [](Component& c) { c.onMouseDown(); });
      }
    }
  }
  // Presses that hit nothing are stored too. While any is held, presses_ is not empty and a
  // further finger does not count as primary, so it cannot press a collider.
  presses_.push_back(press);
}

bool EventSystem::clipRectOf(const Object& o, ScreenRect& out) {
  bool clipped = false;
  // Starts at the parent: a mask does not clip its own object. The result is the overlap of all
  // active masks above, and `out` is left untouched when there are none.
  for (const Object* a = o.parent(); a; a = a->parent()) {
    auto* mask = a->getComponent<RectMask>();
    auto* rt = a->getComponent<RectTransform>();
    if (!mask || !rt || !mask->isActiveAndEnabled()) continue;
    ScreenRect r = rt->screenRect();
    if (!clipped) {
      out = r;
      clipped = true;
    } else {
      out.min = glm::max(out.min, r.min);
      // Keeps the maximum from falling below the minimum when masks do not overlap. For x ranges 0
      // to 100 and 150 to 200 the minimum becomes 150 and the maximum is raised from 100 to 150,
      // an empty width instead of an inverted one.
      out.max = glm::max(out.min, glm::min(out.max, r.max));
    }
  }
  return clipped;
}

Component* EventSystem::scrollTargetAt(Vec2 screen) const {
  Object* hit = raycastUi(screen);
  return hit ? handlerFor(hit, kPointerScroll) : nullptr;
}

void EventSystem::move(int id, Vec2 pos) {
  Press* p = findPress(id);
  if (!p) return;
  // The delta is taken against the previous position, so the event must be built before
  // lastPosition is overwritten.
  PointerEvent ev{id, pos, pos - p->lastPosition, p->pressPosition, p->hit.get()};
  p->lastPosition = pos;
  if (!p->dragging && glm::length(pos - p->pressPosition) > kDragThreshold) {
    p->dragging = true;
    // A drag that a list takes is no tap on the element it started on.
    if (p->dragHandler && p->dragHandler.get() != p->clickHandler.get()) p->clickHandler.reset();
  }
  // Handlers that went inactive since the press get nothing more.
  if (Component* h = p->dragHandler.get(); h && h->isActiveAndEnabled())
    world_.guarded(h, "onDrag", [&] { h->onDrag(ev); });
}

void EventSystem::up(int id, Vec2 pos) {
  Press* p = findPress(id);
  if (!p) return;
  // The record is copied and removed before any handler runs, because a handler may change
  // presses_ and leave the pointer dangling.
  Press press = *p;
  std::erase_if(presses_, [&](const Press& q) { return q.id == id; });
  PointerEvent ev{id, pos, pos - press.lastPosition, press.pressPosition, press.hit.get()};
  // The release goes to the holder of the press even if it was hidden meanwhile, so that it can let go
  // (a joystick hidden by a popup while its finger was down would otherwise steer on after the popup).
  if (Component* h = press.upHandler.get()) world_.guarded(h, "onPointerUp", [&] { h->onPointerUp(ev); });
  if (Component* h = press.clickHandler.get(); h && h->isActiveAndEnabled()) {
    // A click needs the release to resolve to the same handler as the press: sliding within a
    // button still clicks, sliding off it does not. The hit test comes after onPointerUp and so
    // sees the UI as that handler left it.
    Object* now = raycastUi(pos);
    if (now && handlerFor(now, kPointerClick) == h) world_.guarded(h, "onPointerClick", [&] { h->onPointerClick(ev); });
  }
  sendToColliderObject(world_, press.colliderObject.get(), "onMouseUp", [](Component& c) { c.onMouseUp(); });
}

void EventSystem::cancelClicksOf(Component& c) {
  for (Press& p : presses_)
    if (p.clickHandler.get() == &c) p.clickHandler.reset();
}

void EventSystem::process() {
  // Canvases are fitted before the input is applied, so that hit tests use rectangles matching the
  // current screen size.
  refreshCanvases();
  const auto& changes = world_.input().pointerChanges();
  for (const PointerChange& ch : changes) {
    switch (ch.kind) {
      case PointerChange::Down: {
        // Only a primary pointer can press a collider: the left mouse button, or a finger that
        // goes down while no other press is held.
        bool primary = ch.source == PointerSource::Mouse ? ch.id == -1 : presses_.empty();
        if (ch.source == PointerSource::Mouse && ch.id != -1) break;  // only the left button presses
        down(ch.id, ch.position, primary);
        break;
      }
      case PointerChange::Move: move(ch.id, ch.position); break;
      case PointerChange::Up: up(ch.id, ch.position); break;
    }
  }
  if (float wheel = world_.input().mouseScrollDelta(); wheel != 0.0f)
    if (Component* h = scrollTargetAt(world_.input().mousePosition())) {
      PointerEvent ev{-1, world_.input().mousePosition(), Vec2(0.0f), world_.input().mousePosition(), nullptr, wheel};
      world_.guarded(h, "onScroll", [&] { h->onScroll(ev); });
    }
  // Presses on colliders report a drag every frame while they are held.
  for (auto& p : presses_)
    sendToColliderObject(world_, p.colliderObject.get(), "onMouseDrag", [](Component& c) { c.onMouseDrag(); });
}

}  // namespace engine
