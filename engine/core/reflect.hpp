#pragma once
// Reflection of component fields and callable methods.
//
// Each component lists its public fields once, by name, in `fields(FieldVisitor&)`:
//
//     void fields(FieldVisitor& v) override {
//       v("PlayerSpeed", PlayerSpeed);
//       v("Gate2", Gate2);
//     }
//
// The same list loads scene files, clones templates, writes state dumps, serves the runner's `set` and
// `expect`, and feeds the window's inspector. Static members may be listed too.
//
// Each component also names its callable methods once, in `static void methods(MethodTable::Builder<T>&)`;
// delayed calls by name, UI button bindings and the runner's `press` all go through that table.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

namespace engine {

class Component;
class FieldVisitor;
class Sequence;

// ---------------------------------------------------------------------------------------------
// Enumerations: specialise EnumNames<E> with a static `entries` array to make an enum reflectable.
struct EnumEntry {
  std::string_view name;
  int value;
};

template <class E>
struct EnumNames;  // template <> struct EnumNames<MyEnum> { static constexpr std::array<EnumEntry, 3> entries{...}; };

template <class E>
concept ReflectedEnum = std::is_enum_v<E> && requires { EnumNames<E>::entries; };

// ---------------------------------------------------------------------------------------------
// Slots adapt typed fields to the visitor's small set of virtual entry points.
class EnumSlot {
 public:
  virtual ~EnumSlot() = default;
  virtual int get() const = 0;
  virtual void set(int value) = 0;
  virtual std::span<const EnumEntry> entries() const = 0;
  // Name of the current value, or empty when it is not one of the named values.
  std::string_view currentName() const {
    for (const auto& e : entries())
      if (e.value == get()) return e.name;
    return {};
  }
};

class ComponentSlot {
 public:
  virtual ~ComponentSlot() = default;
  virtual Component* get() const = 0;
  // Stores the component if it is of the slot's type (or null); returns false otherwise.
  virtual bool set(Component* c) = 0;
  virtual bool accepts(const Component& c) const = 0;
  virtual std::string_view typeName() const = 0;
};

class AssetSlot {
 public:
  virtual ~AssetSlot() = default;
  virtual std::shared_ptr<Asset> get() const = 0;
  virtual bool set(std::shared_ptr<Asset> a) = 0;  // false when the asset is of another kind
  virtual std::string_view kind() const = 0;
};

// A plain struct with its own `void fields(FieldVisitor&)`, held by value (usually in a list).
class StructSlot {
 public:
  virtual ~StructSlot() = default;
  virtual void visitFields(FieldVisitor& v) = 0;
};

template <class T>
concept ReflectedStruct = requires(T& t, FieldVisitor& v) { t.fields(v); } && !std::is_polymorphic_v<T>;

class ArraySlot {
 public:
  virtual ~ArraySlot() = default;
  virtual std::size_t size() const = 0;
  virtual void resize(std::size_t n) = 0;
  // Visits element i with the visitor, under the given name (usually the decimal index).
  virtual void visitElement(std::size_t i, FieldVisitor& v, std::string_view name) = 0;
};

// ---------------------------------------------------------------------------------------------
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  virtual void visit(std::string_view name, bool& v) = 0;
  virtual void visit(std::string_view name, int& v) = 0;
  virtual void visit(std::string_view name, std::int64_t& v) = 0;
  virtual void visit(std::string_view name, float& v) = 0;
  virtual void visit(std::string_view name, double& v) = 0;
  virtual void visit(std::string_view name, std::string& v) = 0;
  virtual void visit(std::string_view name, Vec2& v) = 0;
  virtual void visit(std::string_view name, Vec3& v) = 0;
  virtual void visit(std::string_view name, Vec4& v) = 0;
  virtual void visit(std::string_view name, Quat& v) = 0;
  virtual void visit(std::string_view name, ObjectRef& v) = 0;
  virtual void visit(std::string_view name, ComponentSlot& v) = 0;
  virtual void visit(std::string_view name, AssetSlot& v) = 0;
  virtual void visit(std::string_view name, EnumSlot& v) = 0;
  virtual void visit(std::string_view name, ArraySlot& v) = 0;
  virtual void visit(std::string_view name, StructSlot& v) = 0;

  // The one entry point components use: picks the right slot for the field's type.
  template <class T>
  void operator()(std::string_view name, T& value);

  // A reference the scene contract needs: visited like any other field, and a scene that leaves it
  // empty (a null reference, an empty list or a list with an empty entry) is a scene error that
  // `zoo check-scene` reports (docs/scene.md, "Missing references").
  template <class T>
  void required(std::string_view name, T& value) {
    requireNext(name);
    (*this)(name, value);
  }

 protected:
  // Told just before a required field is visited; the scene check listens, every other visitor does not.
  virtual void requireNext(std::string_view /*name*/) {}
};

// A visitor that looks only at references, components, assets and lists: value fields (and structs) are
// passed over, the rest are the subclass's to visit.
class ValueSkippingVisitor : public FieldVisitor {
 public:
  void visit(std::string_view, bool&) override {}
  void visit(std::string_view, int&) override {}
  void visit(std::string_view, std::int64_t&) override {}
  void visit(std::string_view, float&) override {}
  void visit(std::string_view, double&) override {}
  void visit(std::string_view, std::string&) override {}
  void visit(std::string_view, Vec2&) override {}
  void visit(std::string_view, Vec3&) override {}
  void visit(std::string_view, Vec4&) override {}
  void visit(std::string_view, Quat&) override {}
  void visit(std::string_view, EnumSlot&) override {}
  void visit(std::string_view, StructSlot&) override {}
  using FieldVisitor::visit;
};

// A visitor of required references: value fields are passed over, and takeRequired() says whether the
// field being visited was marked required (see FieldVisitor::required). References, components, assets
// and lists are the subclass's to visit.
class RequiredRefVisitor : public FieldVisitor {
 public:
  void visit(std::string_view, bool&) override { next_ = false; }
  void visit(std::string_view, int&) override { next_ = false; }
  void visit(std::string_view, std::int64_t&) override { next_ = false; }
  void visit(std::string_view, float&) override { next_ = false; }
  void visit(std::string_view, double&) override { next_ = false; }
  void visit(std::string_view, std::string&) override { next_ = false; }
  void visit(std::string_view, Vec2&) override { next_ = false; }
  void visit(std::string_view, Vec3&) override { next_ = false; }
  void visit(std::string_view, Vec4&) override { next_ = false; }
  void visit(std::string_view, Quat&) override { next_ = false; }
  void visit(std::string_view, EnumSlot&) override { next_ = false; }
  void visit(std::string_view, StructSlot&) override { next_ = false; }
  using FieldVisitor::visit;

 protected:
  void requireNext(std::string_view) override { next_ = true; }
  bool takeRequired() {
    const bool required = next_;
    next_ = false;
    return required;
  }

 private:
  bool next_ = false;
};

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using target = T;
};

template <class T>
struct IsComponentRef : std::false_type {};
template <class T>
struct IsComponentRef<Ref<T>> : std::bool_constant<!std::is_same_v<T, Object>> {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using element = T;
};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
  using element = T;
};

template <class E>
class EnumSlotOf final : public EnumSlot {
 public:
  explicit EnumSlotOf(E& e) : e_(e) {}
  int get() const override { return static_cast<int>(e_); }
  void set(int value) override { e_ = static_cast<E>(value); }
  std::span<const EnumEntry> entries() const override { return EnumNames<E>::entries; }

 private:
  E& e_;
};

template <class T>
class ComponentSlotOf final : public ComponentSlot {
 public:
  explicit ComponentSlotOf(Ref<T>& r) : r_(r) {}
  Component* get() const override { return r_.get(); }
  bool set(Component* c) override {
    if (!c) {
      r_ = nullptr;
      return true;
    }
    T* t = dynamic_cast<T*>(c);
    if (!t) return false;
    r_ = t;
    return true;
  }
  bool accepts(const Component& c) const override { return dynamic_cast<const T*>(&c) != nullptr; }
  std::string_view typeName() const override { return T::kTypeName; }

 private:
  Ref<T>& r_;
};

template <class T>
class AssetSlotOf final : public AssetSlot {
 public:
  explicit AssetSlotOf(std::shared_ptr<T>& a) : a_(a) {}
  std::shared_ptr<Asset> get() const override { return a_; }
  bool set(std::shared_ptr<Asset> a) override {
    if (!a) {
      a_.reset();
      return true;
    }
    auto t = std::dynamic_pointer_cast<T>(a);
    if (!t) return false;
    a_ = std::move(t);
    return true;
  }
  std::string_view kind() const override { return T::kKind; }

 private:
  std::shared_ptr<T>& a_;
};

template <class T>
class StructSlotOf final : public StructSlot {
 public:
  explicit StructSlotOf(T& t) : t_(t) {}
  void visitFields(FieldVisitor& v) override { t_.fields(v); }

 private:
  T& t_;
};

template <class T>
class ArraySlotOf final : public ArraySlot {
 public:
  explicit ArraySlotOf(std::vector<T>& v) : v_(v) {}
  std::size_t size() const override { return v_.size(); }
  void resize(std::size_t n) override { v_.resize(n); }
  void visitElement(std::size_t i, FieldVisitor& v, std::string_view name) override { v(name, v_[i]); }

 private:
  std::vector<T>& v_;
};

}  // namespace detail

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
  if constexpr (detail::IsComponentRef<T>::value) {
    detail::ComponentSlotOf<typename detail::IsRef<T>::target> slot(value);
    visit(name, static_cast<ComponentSlot&>(slot));
  } else if constexpr (detail::IsSharedPtr<T>::value) {
    detail::AssetSlotOf<typename detail::IsSharedPtr<T>::element> slot(value);
    visit(name, static_cast<AssetSlot&>(slot));
  } else if constexpr (detail::IsVector<T>::value) {
    static_assert(!std::is_same_v<typename detail::IsVector<T>::element, bool>,
                  "std::vector<bool> cannot be reflected; use std::vector<int>");
    detail::ArraySlotOf<typename detail::IsVector<T>::element> slot(value);
    visit(name, static_cast<ArraySlot&>(slot));
  } else if constexpr (ReflectedStruct<T>) {
    detail::StructSlotOf<T> slot(value);
    visit(name, static_cast<StructSlot&>(slot));
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(ReflectedEnum<T>, "specialise engine::EnumNames<E> to reflect this enum");
    detail::EnumSlotOf<T> slot(value);
    visit(name, static_cast<EnumSlot&>(slot));
  } else {
    visit(name, value);
  }
}

// ---------------------------------------------------------------------------------------------
// Callable methods.
enum class ArgKind { None, Bool, Int, Float, String, Object };

std::string_view argKindName(ArgKind k);

using Arg = std::variant<std::monostate, bool, int, float, std::string, ObjectRef>;

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  bool isStatic = false;
  bool startsSequence = false;  // the method is a timed sequence; calling it starts it on the component
  std::function<void(Component&, const Arg&)> call;
};

// Starts a sequence on a component; defined with the component model.
void startSequenceOn(Component& c, Sequence&& s);

namespace detail {

template <class A>
constexpr ArgKind argKindOf() {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
  else if constexpr (std::is_same_v<D, int>) return ArgKind::Int;
  else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return ArgKind::String;
  else if constexpr (std::is_same_v<D, ObjectRef> || std::is_same_v<D, Object*>) return ArgKind::Object;
  else static_assert(sizeof(D) == 0, "unsupported argument type for a callable method");
}

template <class A>
decltype(auto) argAs(const Arg& a) {
  using D = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<D, std::string_view>) return std::string_view(std::get<std::string>(a));
  else if constexpr (std::is_same_v<D, Object*>) return std::get<ObjectRef>(a).get();
  else return std::get<D>(a);
}

}  // namespace detail

class MethodTable {
 public:
  const MethodInfo* find(std::string_view name) const {
    for (const auto& m : methods_)
      if (m.name == name) return &m;
    return nullptr;
  }
  const std::vector<MethodInfo>& all() const { return methods_; }

  template <class T>
  class Builder {
   public:
    explicit Builder(MethodTable& t) : t_(t) {}

    template <class R>
    Builder& add(std::string_view name, R (T::*fn)()) {
      MethodInfo m{std::string(name), ArgKind::None, false, std::is_same_v<R, Sequence>, {}};
      if constexpr (std::is_void_v<R>) {
        m.call = [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); };
      } else {
        m.call = [fn](Component& c, const Arg&) { finish<R>(c, (static_cast<T&>(c).*fn)()); };
      }
      t_.methods_.push_back(std::move(m));
      return *this;
    }
    template <class R, class A>
    Builder& add(std::string_view name, R (T::*fn)(A)) {
      MethodInfo m{std::string(name), detail::argKindOf<A>(), false, std::is_same_v<R, Sequence>, {}};
      if constexpr (std::is_void_v<R>) {
        m.call = [fn](Component& c, const Arg& a) { (static_cast<T&>(c).*fn)(detail::argAs<A>(a)); };
      } else {
        m.call = [fn](Component& c, const Arg& a) { finish<R>(c, (static_cast<T&>(c).*fn)(detail::argAs<A>(a))); };
      }
      t_.methods_.push_back(std::move(m));
      return *this;
    }
    // Const members (queries such as a flag test) are callable too; their result is dropped.
    template <class R>
    Builder& add(std::string_view name, R (T::*fn)() const) {
      MethodInfo m{std::string(name), ArgKind::None, false, false, {}};
      m.call = [fn](Component& c, const Arg&) { (void)(static_cast<const T&>(c).*fn)(); };
      t_.methods_.push_back(std::move(m));
      return *this;
    }
    template <class R, class A>
    Builder& add(std::string_view name, R (T::*fn)(A) const) {
      MethodInfo m{std::string(name), detail::argKindOf<A>(), false, false, {}};
      m.call = [fn](Component& c, const Arg& a) { (void)(static_cast<const T&>(c).*fn)(detail::argAs<A>(a)); };
      t_.methods_.push_back(std::move(m));
      return *this;
    }
    // A function object over the component, with no argument or one: how an action written once over
    // a row of data (a line of a table, say) is registered under each row's name.
    template <class F>
      requires(!std::is_member_function_pointer_v<F> && !std::is_pointer_v<F>)
    Builder& add(std::string_view name, F fn) {
      return addFunction(name, std::function{std::move(fn)});
    }
    template <class R>
    Builder& add(std::string_view name, R (*fn)()) {
      MethodInfo m{std::string(name), ArgKind::None, true, false, {}};
      m.call = [fn](Component&, const Arg&) { (void)fn(); };
      t_.methods_.push_back(std::move(m));
      return *this;
    }
    template <class R, class A>
    Builder& add(std::string_view name, R (*fn)(A)) {
      MethodInfo m{std::string(name), detail::argKindOf<A>(), true, false, {}};
      m.call = [fn](Component&, const Arg& a) { (void)fn(detail::argAs<A>(a)); };
      t_.methods_.push_back(std::move(m));
      return *this;
    }

   private:
    template <class R>
    Builder& addFunction(std::string_view name, std::function<R(T&)> fn) {
      MethodInfo m{std::string(name), ArgKind::None, false, std::is_same_v<R, Sequence>, {}};
      m.call = [fn = std::move(fn)](Component& c, const Arg&) {
        if constexpr (std::is_void_v<R>) fn(static_cast<T&>(c));
        else finish<R>(c, fn(static_cast<T&>(c)));
      };
      t_.methods_.push_back(std::move(m));
      return *this;
    }
    template <class R, class A>
    Builder& addFunction(std::string_view name, std::function<R(T&, A)> fn) {
      MethodInfo m{std::string(name), detail::argKindOf<A>(), false, std::is_same_v<R, Sequence>, {}};
      m.call = [fn = std::move(fn)](Component& c, const Arg& a) {
        if constexpr (std::is_void_v<R>) fn(static_cast<T&>(c), detail::argAs<A>(a));
        else finish<R>(c, fn(static_cast<T&>(c), detail::argAs<A>(a)));
      };
      t_.methods_.push_back(std::move(m));
      return *this;
    }
    template <class R, class V>
    static void finish(Component& c, V&& result) {
      if constexpr (std::is_same_v<R, Sequence>) startSequenceOn(c, std::forward<V>(result));
      else (void)result;
    }
    MethodTable& t_;
  };

 private:
  std::vector<MethodInfo> methods_;
};

}  // namespace engine
