#include "runner/state_hash.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/world.hpp"
#include "engine/services/headless.hpp"

namespace zoorun {

namespace {

// FNV-1a's constants, mixed a value (up to 64 bits) at a time: the hash is taken every few seconds
// of a played game, over tens of thousands of fields, so it walks the fields once and builds nothing.
constexpr std::uint64_t kOffset = 14695981039346656037ull, kPrime = 1099511628211ull;

class Hasher final : public engine::FieldVisitor {
 public:
  explicit Hasher(const std::unordered_map<const engine::Object*, std::uint64_t>& index) : index_(index) {}

  void word(std::uint64_t v) {
    h_ ^= v;
    h_ *= kPrime;
    h_ ^= h_ >> 29;
  }
  void bytes(std::string_view s) {
    word(s.size());
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t v = 0;
      std::memcpy(&v, s.data() + i, 8);
      word(v);
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, s.data() + i, s.size() - i);
    word(rest);
  }
  // Every zero one zero and every NaN one NaN: the dumps show them so.
  void real(float f) {
    if (f == 0.0f) f = 0.0f;
    if (std::isnan(f)) f = std::numeric_limits<float>::quiet_NaN();
    word(std::bit_cast<std::uint32_t>(f));
  }
  void real(double d) {
    if (d == 0.0) d = 0.0;
    if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
    word(std::bit_cast<std::uint64_t>(d));
  }
  // An object by its place in the walk (the same in every run); one outside it (a template) by its path.
  void object(const engine::Object* o) {
    if (!o) return word(0);
    auto it = index_.find(o);
    if (it != index_.end()) return word(it->second);
    bytes(o->path());
  }
  std::uint64_t value() const { return h_; }

  void visit(std::string_view, bool& v) override { word(v ? 1 : 2); }
  void visit(std::string_view, int& v) override { word(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
  void visit(std::string_view, std::int64_t& v) override { word(static_cast<std::uint64_t>(v)); }
  void visit(std::string_view, float& v) override { real(v); }
  void visit(std::string_view, double& v) override { real(v); }
  void visit(std::string_view, std::string& v) override { bytes(v); }
  void visit(std::string_view, engine::Vec2& v) override { real(v.x), real(v.y); }
  void visit(std::string_view, engine::Vec3& v) override { real(v.x), real(v.y), real(v.z); }
  void visit(std::string_view, engine::Vec4& v) override { real(v.x), real(v.y), real(v.z), real(v.w); }
  void visit(std::string_view, engine::Quat& v) override { real(v.w), real(v.x), real(v.y), real(v.z); }
  void visit(std::string_view, engine::ObjectRef& v) override { object(v.get()); }
  void visit(std::string_view, engine::ComponentSlot& v) override {
    engine::Component* c = v.get();
    object(c ? &c->gameObject() : nullptr);
    if (c) bytes(c->typeName());
  }
  void visit(std::string_view, engine::AssetSlot& v) override {
    auto a = v.get();
    if (a) bytes(a->name());
    else word(0);
  }
  void visit(std::string_view, engine::EnumSlot& v) override { word(static_cast<std::uint64_t>(v.get())); }
  void visit(std::string_view, engine::ArraySlot& v) override {
    word(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) v.visitElement(i, *this, {});
  }
  void visit(std::string_view, engine::StructSlot& v) override { v.visitFields(*this); }

 private:
  const std::unordered_map<const engine::Object*, std::uint64_t>& index_;
  std::uint64_t h_ = kOffset;
};

// The objects a snapshot names: those of the scene, not templates, not about to be destroyed.
bool counted(const engine::Object& o) { return !o.isTemplate() && !o.isDestroyQueued(); }

void number(const engine::Object& o, std::unordered_map<const engine::Object*, std::uint64_t>& index) {
  index.emplace(&o, index.size() + 1);
  for (const auto& c : o.children())
    if (counted(*c)) number(*c, index);
}

void hashObject(engine::Object& o, Hasher& h) {
  h.bytes(o.name);
  h.word(o.activeSelf() ? 1 : 2);
  // The local transform: with the parents' it fixes the world one the snapshot shows.
  engine::Vec3 p = o.transform().localPosition(), s = o.transform().localScale();
  engine::Quat r = o.transform().localRotation();
  h.visit({}, p);
  h.visit({}, r);
  h.visit({}, s);
  h.word(o.components().size());
  for (const auto& c : o.components()) {
    h.bytes(c->typeName());
    h.word(c->enabled() ? 1 : 2);
    c->fields(h);
  }
  std::uint64_t kids = 0;
  for (const auto& c : o.children()) kids += counted(*c) ? 1 : 0;
  h.word(kids);
  for (const auto& c : o.children())
    if (counted(*c)) hashObject(*c, h);
}

}  // namespace

std::uint64_t stateHash(engine::World& world, engine::HeadlessServices& services) {
  std::unordered_map<const engine::Object*, std::uint64_t> index;
  index.reserve(4096);
  for (const auto& root : world.roots())
    if (counted(*root)) number(*root, index);
  Hasher h(index);
  // The frame and the game time first: a replay must reach the state at the same moment.
  h.word(static_cast<std::uint64_t>(world.frameCount()));
  h.real(world.timeAsDouble());
  for (const auto& root : world.roots())
    if (counted(*root)) hashObject(*root, h);
  h.word(services.prefs.values().size());
  for (const auto& [key, value] : services.prefs.values()) {
    h.bytes(key);
    h.word(value.index());
    std::visit([&](const auto& v) {
      using T = std::decay_t<decltype(v)>;
      if constexpr (std::is_same_v<T, int>) h.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
      else if constexpr (std::is_same_v<T, float>) h.real(v);
      else h.bytes(v);
    }, value);
  }
  return h.value();
}

std::string hashText(std::uint64_t hash) {
  char buf[17];
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 15; i >= 0; --i) {
    buf[i] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  buf[16] = '\0';
  return buf;
}

std::optional<std::uint64_t> parseHash(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;  // one spelling, as hashText writes
  std::uint64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v, 16);
  return v;
}

}  // namespace zoorun
