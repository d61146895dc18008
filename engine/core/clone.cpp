/*
 * Copies the field values of one component into another by running the same field visit twice.
 * copyFields lets Capture walk the source and append its values to a queue, then lets Apply walk
 * the destination and take them off the front. The entries carry no field names, so the match
 * rests on both components visiting the same fields in the same order. Object and component
 * references pass through CloneRemap on the way back, so that links inside a cloned tree lead to
 * the clones.
 */
#include "engine/core/clone.hpp"

#include <deque>
#include <variant>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace engine {

Object* CloneRemap::map(Object* o) const {
  for (const auto& [from, to] : objects)
    if (from == o) return to;
  // Null, or an object that is not in the pairs, comes back unchanged, so a clone keeps its links
  // to things outside the copied tree.
  return o;
}

Component* CloneRemap::map(Component* c) const {
  for (const auto& [from, to] : components)
    if (from == c) return to;
  return c;
}

namespace {

using Value = std::variant<bool, int, std::int64_t, float, double, std::string, Vec2, Vec3, Vec4, Quat, ObjectRef,
                           Ref<Component>, std::shared_ptr<Asset>, std::size_t>;

// Records every field value in visiting order.
class Capture final : public FieldVisitor {
 public:
  explicit Capture(std::deque<Value>& out) : out_(out) {}
  void visit(std::string_view, bool& v) override { out_.emplace_back(v); }
  void visit(std::string_view, int& v) override { out_.emplace_back(v); }
  void visit(std::string_view, std::int64_t& v) override { out_.emplace_back(v); }
  void visit(std::string_view, float& v) override { out_.emplace_back(v); }
  void visit(std::string_view, double& v) override { out_.emplace_back(v); }
  void visit(std::string_view, std::string& v) override { out_.emplace_back(v); }
  void visit(std::string_view, Vec2& v) override { out_.emplace_back(v); }
  void visit(std::string_view, Vec3& v) override { out_.emplace_back(v); }
  void visit(std::string_view, Vec4& v) override { out_.emplace_back(v); }
  void visit(std::string_view, Quat& v) override { out_.emplace_back(v); }
  void visit(std::string_view, ObjectRef& v) override { out_.emplace_back(v); }
  void visit(std::string_view, ComponentSlot& v) override { out_.emplace_back(Ref<Component>(v.get())); }
  void visit(std::string_view, AssetSlot& v) override { out_.emplace_back(v.get()); }
  void visit(std::string_view, EnumSlot& v) override { out_.emplace_back(v.get()); }
  void visit(std::string_view, ArraySlot& v) override {
    // The length goes in ahead of the elements, so an array of three ints takes four entries: 3,
    // then the ints.
    out_.emplace_back(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) v.visitElement(i, *this, {});
  }
  // A struct adds no entry of its own; its fields stand in the queue in line with their
  // neighbours.
  void visit(std::string_view, StructSlot& v) override { v.visitFields(*this); }

 private:
  std::deque<Value>& out_;
};

// Writes the recorded values back in the same order, redirecting references.
class Apply final : public FieldVisitor {
 public:
  Apply(std::deque<Value>& in, const CloneRemap& remap) : in_(in), remap_(remap) {}
  void visit(std::string_view, bool& v) override { take(v); }
  void visit(std::string_view, int& v) override { take(v); }
  void visit(std::string_view, std::int64_t& v) override { take(v); }
  void visit(std::string_view, float& v) override { take(v); }
  void visit(std::string_view, double& v) override { take(v); }
  void visit(std::string_view, std::string& v) override { take(v); }
  void visit(std::string_view, Vec2& v) override { take(v); }
  void visit(std::string_view, Vec3& v) override { take(v); }
  void visit(std::string_view, Vec4& v) override { take(v); }
  void visit(std::string_view, Quat& v) override { take(v); }
  void visit(std::string_view, ObjectRef& v) override {
    ObjectRef r;
    if (take(r)) v = ObjectRef(remap_.map(r.get()));
  }
  void visit(std::string_view, ComponentSlot& v) override {
    Ref<Component> r;
    if (take(r)) v.set(remap_.map(r.get()));
  }
  void visit(std::string_view, AssetSlot& v) override {
    std::shared_ptr<Asset> a;
    if (take(a)) v.set(std::move(a));
  }
  void visit(std::string_view, EnumSlot& v) override {
    int e = 0;
    if (take(e)) v.set(e);
  }
  void visit(std::string_view, ArraySlot& v) override {
    std::size_t n = 0;
    if (!take(n)) return;
    // The size has to be set before the elements are visited: a destination of five elements and a
    // recorded length of 3 ends up with three.
    v.resize(n);
    for (std::size_t i = 0; i < n; ++i) v.visitElement(i, *this, {});
  }
  void visit(std::string_view, StructSlot& v) override { v.visitFields(*this); }

 private:
  template <class T>
  bool take(T& out) {
    // T must be the very type that Capture stored. On an empty queue or another type, the caller's
    // value stays as it was and nothing is popped.
    if (in_.empty()) return false;
    if (auto* p = std::get_if<T>(&in_.front())) out = *p;
    else return false;  // shapes disagree: leave the rest untouched
    in_.pop_front();
    return true;
  }
  std::deque<Value>& in_;
  const CloneRemap& remap_;
};

}  // namespace

void copyFields(Component& src, Component& dst, const CloneRemap& remap) {
  std::deque<Value> values;
  // Capturing has to finish before Apply starts, because Apply takes an empty queue for the end of
  // the data.
  Capture capture(values);
  src.fields(capture);
  Apply apply(values, remap);
  dst.fields(apply);
}

}  // namespace engine
