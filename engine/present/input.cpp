/*
 * Turns raw input into state that holds still for a whole frame. The feeding calls go through
 * tell, which queues the event and shows it to the observer; beginFrame replays the queue through
 * apply, which updates touches, buttons, keys and axes and logs pointer changes for the UI. The
 * queries read that state. endFrame clears edges and deltas, so it must run after the frame's
 * readers and before the next beginFrame.
 */
#include "engine/present/input.hpp"

#include <algorithm>

namespace engine {

// The event handed to the observer views r.name, which lives only until the feeding call returns,
// so an observer that keeps the name must copy it.
void Input::tell(const Raw& r) {
  static_assert(static_cast<int>(InputEvent::Axis) == static_cast<int>(Raw::Axis), "one kind list, in one order");
  queue_.push_back(r);
  if (observer_)
    observer_->inputFed(InputEvent{static_cast<InputEvent::Kind>(r.kind), r.id, r.position, r.down, r.value, r.name, r.gesture});
}

void Input::touchDown(int fingerId, Vec2 p, bool gesture) { tell(Raw{Raw::TouchDown, fingerId, p, true, 0.0f, {}, gesture}); }
void Input::touchMove(int fingerId, Vec2 p) { tell(Raw{Raw::TouchMove, fingerId, p, true, 0.0f, {}}); }
void Input::touchUp(int fingerId, Vec2 p) { tell(Raw{Raw::TouchUp, fingerId, p, false, 0.0f, {}}); }
void Input::mouseMove(Vec2 p) { tell(Raw{Raw::MouseMove, 0, p, false, 0.0f, {}}); }
void Input::mouseButton(int b, bool down) { tell(Raw{Raw::MouseButton, b, {}, down, 0.0f, {}}); }
void Input::mouseWheel(float delta) { tell(Raw{Raw::Wheel, 0, {}, false, delta, {}}); }
void Input::key(std::string_view name, bool down) { tell(Raw{Raw::Key, 0, {}, down, 0.0f, std::string(name)}); }
void Input::button(std::string_view name, bool down) { tell(Raw{Raw::Button, 0, {}, down, 0.0f, std::string(name)}); }
void Input::axis(std::string_view name, float value) { tell(Raw{Raw::Axis, 0, {}, false, value, std::string(name)}); }

// Edges come from comparing with held, so a repeated down while held sets no new press. Down and
// up applied in one frame leave both edges set and held false.
void Input::markEdge(std::map<std::string, State, std::less<>>& m, const std::string& name, bool down) {
  State& s = m[name];
  if (down && !s.held) s.pressed = true;
  if (!down && s.held) s.released = true;
  s.held = down;
}

// The transparent comparator looks up a string_view without building a string, and unlike
// operator[] this adds no entry for an unknown name.
const Input::State* Input::find(const std::map<std::string, State, std::less<>>& m, std::string_view name) {
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

void Input::apply(const Raw& r, std::vector<Raw>& deferred) {
  switch (r.kind) {
    case Raw::TouchDown: {
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == r.id; });
      if (it != touches_.end()) {  // a finger cannot go down twice: treat as a move
        // The phase stays as it was and no pointer change is logged, so the UI does not get a
        // second press.
        it->deltaPosition += r.position - it->position;
        it->position = r.position;
        break;
      }
      Touch t;
      t.fingerId = r.id;
      t.gesture = r.gesture;
      // Later moves leave rawPosition alone, so it keeps the point where the finger went down.
      t.position = t.rawPosition = r.position;
      t.phase = TouchPhase::Began;
      touches_.push_back(t);
      // A gesture's finger stops here: the UI gets no pointer change and the simulated mouse
      // button stays untouched.
      if (t.gesture) break;
      changes_.push_back(PointerChange{PointerChange::Down, PointerSource::Touch, r.id, r.position});
      // The first finger also stands for the left mouse button (state only, no second UI press).
      if (simulatedMouseFinger_ < 0 && !mouse_[0].held) {
        simulatedMouseFinger_ = r.id;
        mouse_[0].pressed = mouse_[0].held = true;
        mousePosition_ = r.position;
      }
      break;
    }
    case Raw::TouchMove: {
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == r.id; });
      if (it == touches_.end() || it->phase == TouchPhase::Ended) break;
      // Several moves in one frame add up: from x = 10 to 14 and then 20 gives 4 + 6 = 10.
      it->deltaPosition += r.position - it->position;
      it->position = r.position;
      // Began outlasts a move in the same frame; otherwise readers would miss the start of the
      // touch, and TouchUp could not tell that it must wait.
      if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
      if (it->gesture) break;
      changes_.push_back(PointerChange{PointerChange::Move, PointerSource::Touch, r.id, r.position});
      if (r.id == simulatedMouseFinger_) mousePosition_ = r.position;
      break;
    }
    case Raw::TouchUp: {
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == r.id; });
      if (it == touches_.end()) break;
      // With down and up fed together, frame 1 shows Began, endFrame makes it Stationary, and
      // frame 2 applies the up and shows Ended.
      if (it->phase == TouchPhase::Began) {  // pressed in this very frame: lift it in the next one
        deferred.push_back(r);
        break;
      }
      it->deltaPosition += r.position - it->position;
      it->position = r.position;
      it->phase = TouchPhase::Ended;
      if (it->gesture) break;
      changes_.push_back(PointerChange{PointerChange::Up, PointerSource::Touch, r.id, r.position});
      // Fingers still on the screen do not take over the mouse button; the next finger to go down
      // can.
      if (r.id == simulatedMouseFinger_) {
        simulatedMouseFinger_ = -1;
        mousePosition_ = r.position;
        mouse_[0].held = false;
        mouse_[0].released = true;
      }
      break;
    }
    case Raw::MouseMove: {
      mousePosition_ = r.position;
      mouseSeen_ = true;
      if (mouse_[0].held) changes_.push_back(PointerChange{PointerChange::Move, PointerSource::Mouse, -1, r.position});
      break;
    }
    case Raw::MouseButton: {
      if (r.id < 0 || r.id > 2) break;
      State& s = mouse_[r.id];
      // endFrame clears pressed, which lets the deferred release through in the next frame.
      if (!r.down && s.pressed) {  // released in the frame it was pressed: next frame
        deferred.push_back(r);
        break;
      }
      if (r.down && !s.held) s.pressed = true;
      if (!r.down && s.held) s.released = true;
      // Taken before held is overwritten, so a repeated down or up logs no pointer change.
      bool changed = s.held != r.down;
      s.held = r.down;
      if (changed)
        changes_.push_back(PointerChange{r.down ? PointerChange::Down : PointerChange::Up, PointerSource::Mouse,
                                         -1 - r.id, mousePosition_});
      break;
    }
    // Wheel steps add up within a frame and endFrame zeroes them, while an axis keeps its last
    // value across frames until it is fed again.
    case Raw::Wheel: wheel_ += r.value; break;
    case Raw::Key: markEdge(keys_, r.name, r.down); break;
    case Raw::Button: markEdge(buttons_, r.name, r.down); break;
    case Raw::Axis: axes_[r.name] = r.value; break;
  }
}

// The frame time is measured from the previous beginFrame; the first call measures from tick 0.
void Input::beginFrame(Ticks now) {
  frameDelta_ = static_cast<float>(ticksToSeconds(now - lastFrame_));
  lastFrame_ = now;
  auto pending = std::move(queue_);
  queue_.clear();
  std::vector<Raw> deferred;
  for (const Raw& r : pending) apply(r, deferred);
  // Runs after the events are applied so that touches begun in this frame get the frame time too.
  for (Touch& t : touches_) t.deltaTime = frameDelta_;
  // Deferred releases go in front of anything fed later, which keeps arrival order. They bypass
  // tell, so the observer does not hear them twice.
  queue_.insert(queue_.begin(), deferred.begin(), deferred.end());
}

void Input::endFrame() {
  // Lifted fingers leave; the rest become stationary until they move again.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0.0f);
  }
  changes_.clear();
  // Only the edges are cleared; held lasts until a release is applied.
  for (State& s : mouse_) s.pressed = s.released = false;
  for (auto& [k, s] : keys_) s.pressed = s.released = false;
  for (auto& [k, s] : buttons_) s.pressed = s.released = false;
  wheel_ = 0.0f;
}

// A bad index yields a shared default touch whose phase is Began, so check touchCount first. A
// valid reference points into touches_ and should not be kept past the frame.
const Touch& Input::getTouch(int index) const {
  static const Touch none{};
  if (index < 0 || index >= static_cast<int>(touches_.size())) return none;
  return touches_[static_cast<std::size_t>(index)];
}

bool Input::getMouseButton(int b) const { return b >= 0 && b <= 2 && mouse_[b].held; }
bool Input::getMouseButtonDown(int b) const { return b >= 0 && b <= 2 && mouse_[b].pressed; }
bool Input::getMouseButtonUp(int b) const { return b >= 0 && b <= 2 && mouse_[b].released; }
bool Input::getKey(std::string_view n) const { auto* s = find(keys_, n); return s && s->held; }
bool Input::getKeyDown(std::string_view n) const { auto* s = find(keys_, n); return s && s->pressed; }
bool Input::getKeyUp(std::string_view n) const { auto* s = find(keys_, n); return s && s->released; }
bool Input::getButton(std::string_view n) const { auto* s = find(buttons_, n); return s && s->held; }
bool Input::getButtonDown(std::string_view n) const { auto* s = find(buttons_, n); return s && s->pressed; }
bool Input::getButtonUp(std::string_view n) const { auto* s = find(buttons_, n); return s && s->released; }
float Input::getAxis(std::string_view n) const {
  auto it = axes_.find(n);
  return it == axes_.end() ? 0.0f : it->second;
}

// A lifted finger still counts until endFrame removes it, and gesture fingers count as well; of
// the mouse buttons only the left one does.
bool Input::anyPointerDown() const { return !touches_.empty() || mouse_[0].held; }

}  // namespace engine
