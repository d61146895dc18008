/*
 * Draws the inspector in ImGui's immediate mode: widgets are rebuilt from live world state on each
 * drawn frame, and an edit goes back at once through a reference or a setter. draw() settles which
 * world and object are current, then runs tree(), where a click changes selected_, and then
 * details() for whatever is selected. details() hands a FieldEditor to each component whose header
 * is open, and the component's fields() calls back one visit() overload per field. Array and
 * struct fields pass the same editor down again, so nesting follows the data.
 */
#include "frontend/debug_view.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/scene/fields_json.hpp"

namespace frontend {

namespace {

// ImGui wants zero-terminated text, which a string_view does not promise. The copy lives until the
// end of the full expression, long enough for the widget call.
std::string label(std::string_view name) { return std::string(name); }

// The first letter is left out so that both "color" and "baseColor" match, in either spelling.
bool isColourName(std::string_view n) {
  return n.find("olor") != std::string_view::npos || n.find("olour") != std::string_view::npos;
}

// A reference typed as text: shows the current target; Enter resolves the typed text in the scene's
// reference syntax (empty clears it).
bool refText(const char* name, const std::string& current, std::string& typed) {
  // Refilled on every call. An active text box keeps its own edit buffer, so this does not disturb
  // typing, and text abandoned without Enter gives way to the current target.
  typed = current;
  return ImGui::InputText(name, &typed, ImGuiInputTextFlags_EnterReturnsTrue);
}

// Draws one widget per reflected field; edits write straight into the component.
class FieldEditor final : public engine::FieldVisitor {
 public:
  explicit FieldEditor(engine::World& world) : world_(world) {}

  void visit(std::string_view n, bool& v) override { ImGui::Checkbox(label(n).c_str(), &v); }
  void visit(std::string_view n, int& v) override { ImGui::DragInt(label(n).c_str(), &v, 0.25f); }
  void visit(std::string_view n, std::int64_t& v) override {
    ImGui::DragScalar(label(n).c_str(), ImGuiDataType_S64, &v, 0.25f);
  }
  void visit(std::string_view n, float& v) override { ImGui::DragFloat(label(n).c_str(), &v, 0.05f); }
  void visit(std::string_view n, double& v) override { ImGui::DragScalar(label(n).c_str(), ImGuiDataType_Double, &v, 0.05f); }
  void visit(std::string_view n, std::string& v) override { ImGui::InputText(label(n).c_str(), &v); }
  // The vector overloads pass &v.x as an array, so the components must be adjacent floats in x, y,
  // z, w order.
  void visit(std::string_view n, engine::Vec2& v) override { ImGui::DragFloat2(label(n).c_str(), &v.x, 0.05f); }
  void visit(std::string_view n, engine::Vec3& v) override { ImGui::DragFloat3(label(n).c_str(), &v.x, 0.05f); }
  void visit(std::string_view n, engine::Vec4& v) override {
    if (isColourName(n)) ImGui::ColorEdit4(label(n).c_str(), &v.x);
    else ImGui::DragFloat4(label(n).c_str(), &v.x, 0.05f);
  }
  void visit(std::string_view n, engine::Quat& v) override {
    engine::Vec3 e = engine::math::eulerAngles(v);
    // Written back only on an edit: a round trip through Euler angles on every frame could alter
    // an untouched rotation by rounding.
    if (ImGui::DragFloat3(label(n).c_str(), &e.x, 0.5f)) v = engine::math::euler(e);
  }
  void visit(std::string_view n, engine::ObjectRef& v) override {
    std::string typed;
    if (refText(label(n).c_str(), v ? engine::objectRefText(*v) : "", typed)) {
      // Text that resolves to no object leaves the old reference in place.
      if (typed.empty()) v = nullptr;
      else if (engine::Object* o = resolve(typed)) v = o;
    }
  }
  void visit(std::string_view n, engine::ComponentSlot& v) override {
    engine::Component* c = v.get();
    std::string typed;
    if (refText(label(n).c_str(), c ? engine::objectRefText(c->gameObject()) : "", typed)) {
      if (typed.empty()) {
        v.set(nullptr);
      } else if (engine::Object* o = resolve(typed)) {
        // The text names an object, not a component, so the first component the slot accepts is
        // taken. If none fits, the slot keeps its value.
        for (const auto& comp : o->components())
          if (v.accepts(*comp)) {
            v.set(comp.get());
            break;
          }
      }
    }
    ImGui::SameLine();
    ImGui::TextDisabled("(%.*s)", static_cast<int>(v.typeName().size()), v.typeName().data());
  }
  void visit(std::string_view n, engine::AssetSlot& v) override {
    auto current = v.get();
    if (ImGui::BeginCombo(label(n).c_str(), current ? current->name().c_str() : "(none)")) {
      if (ImGui::Selectable("(none)", !current)) v.set(nullptr);
      for (const auto& a : world_.assets())
        if (a->kind() == v.kind() && ImGui::Selectable(a->name().c_str(), a == current)) v.set(a);
      ImGui::EndCombo();
    }
  }
  void visit(std::string_view n, engine::EnumSlot& v) override {
    std::string current(v.currentName());
    // A value without a name is shown as its number, so 7 with no matching entry reads "7".
    if (current.empty()) current = std::to_string(v.get());
    if (ImGui::BeginCombo(label(n).c_str(), current.c_str())) {
      for (const auto& e : v.entries())
        if (ImGui::Selectable(std::string(e.name).c_str(), e.value == v.get())) v.set(e.value);
      ImGui::EndCombo();
    }
  }
  void visit(std::string_view n, engine::ArraySlot& v) override {
    std::string title = label(n) + " [" + std::to_string(v.size()) + "]";
    // The plain name is the node's ID and the title is only what is shown. Going from "[2]" to
    // "[3]" therefore does not close the node.
    if (!ImGui::TreeNode(label(n).c_str(), "%s", title.c_str())) return;
    if (ImGui::SmallButton("+")) v.resize(v.size() + 1);
    ImGui::SameLine();
    // The size test keeps the unsigned size from wrapping below zero on an empty array.
    if (ImGui::SmallButton("-") && v.size() > 0) v.resize(v.size() - 1);
    for (std::size_t i = 0; i < v.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      v.visitElement(i, *this, std::to_string(i));
      ImGui::PopID();
    }
    ImGui::TreePop();
  }
  void visit(std::string_view n, engine::StructSlot& v) override {
    if (!ImGui::TreeNode(label(n).c_str())) return;
    v.visitFields(*this);
    ImGui::TreePop();
  }

 private:
  engine::Object* resolve(const std::string& text) {
    engine::SceneRefResolver refs(world_);
    std::string error;
    return refs.resolveObject(text, error);
  }
  engine::World& world_;
};

}  // namespace

// Null clears the selection; the next draw() of an open inspector then looks for a default.
void Inspector::select(engine::Object* o) { selected_ = o; }

engine::Object* Inspector::selected() const { return selected_.get(); }

void Inspector::tree(engine::Object& o) {
  // The labels below are the same for every object, so the address is what keeps their widget IDs
  // apart.
  ImGui::PushID(&o);
  bool active = o.activeSelf();
  if (ImGui::Checkbox("##active", &active)) o.setActive(active);
  ImGui::SameLine();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (o.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  // Grey follows the whole parent chain, so an object can be ticked active and still be grey. The
  // same test guards the pop, and nothing between the two may change its result.
  if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  bool openNode = ImGui::TreeNodeEx("##node", flags, "%s", o.name.c_str());
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  // Both calls refer to the last item drawn, so this must directly follow the node. A click on the
  // arrow opens or closes without selecting.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &o;
  if (openNode) {
    for (const auto& ch : o.children()) tree(*ch);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void Inspector::details(engine::World& world, engine::Object& o) {
  ImGui::Text("%s", engine::objectRefText(o).c_str());
  ImGui::TextDisabled("tag %s, layer %d", o.tag.c_str(), o.layer);
  engine::Transform& t = o.transform();
  engine::Vec3 p = t.localPosition();
  // The widget edits a copy, and the setter runs only on a change. The world position below is
  // read after all three setters, so it includes this frame's edits.
  if (ImGui::DragFloat3("local position", &p.x, 0.05f)) t.setLocalPosition(p);
  engine::Vec3 e = t.localEulerAngles();
  if (ImGui::DragFloat3("local rotation", &e.x, 0.5f)) t.setLocalEulerAngles(e);
  engine::Vec3 s = t.localScale();
  if (ImGui::DragFloat3("local scale", &s.x, 0.01f)) t.setLocalScale(s);
  engine::Vec3 wp = t.position();
  ImGui::TextDisabled("world position %.2f %.2f %.2f", wp.x, wp.y, wp.z);
  FieldEditor editor(world);
  for (const auto& comp : o.components()) {
    engine::Component& c = *comp;
    // Keeps apart components that share a type or field names.
    ImGui::PushID(&c);
    bool enabled = c.enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) c.setEnabled(enabled);
    ImGui::SameLine();
    if (ImGui::CollapsingHeader(std::string(c.typeName()).c_str(), ImGuiTreeNodeFlags_DefaultOpen)) c.fields(editor);
    ImGui::PopID();
  }
}

void Inspector::draw(engine::World& world) {
  if (!open) return;
  // A selection belongs to one world, so it is dropped when another is drawn.
  if (world_ != &world) {
    world_ = &world;
    selected_ = nullptr;
  }
  if (!selected_.get()) selected_ = world.findWithTag("Player");
  ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  // At most 520 wide with a 10-unit margin on each side: a 400-wide display gives 380. It applies
  // only until the window has a remembered size.
  ImGui::SetNextWindowSize(ImVec2(std::min(520.0f, io.DisplaySize.x - 20), io.DisplaySize.y * 0.8f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.88f);
  if (!ImGui::Begin("Inspector (F1)", &open)) {
    // ImGui requires End() even when Begin() returns false for a collapsed window.
    ImGui::End();
    return;
  }
  ImGui::TextDisabled("frame %lld, time %.2f s%s", static_cast<long long>(world.frameCount()), world.timeAsDouble(),
                      world.paused() ? ", paused" : "");
  float h = ImGui::GetContentRegionAvail().y;
  // The tree gets 40% of the height left under the status line, 200 of 500, and the details pane
  // fills the rest.
  ImGui::BeginChild("tree", ImVec2(0, h * 0.4f), true);
  for (const auto& root : world.roots()) tree(*root);
  ImGui::EndChild();
  ImGui::BeginChild("details", ImVec2(0, 0), true);
  // Read after the tree is drawn, so a click shows its object in the same frame.
  if (engine::Object* o = selected_.get()) details(world, *o);
  else ImGui::TextDisabled("select an object");
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace frontend
