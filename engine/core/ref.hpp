#pragma once
// Checked references to objects and components.
//
// Everything a script can hold a reference to (objects and components) carries a lifetime token. A Ref
// keeps a weak handle on that token: while the target lives the Ref gives it back; once the target is
// freed (at the end of the frame in which it was destroyed) the Ref reads as null instead of dangling.
// Dereferencing a null Ref throws NullReferenceError; the frame loop catches it, logs it and goes on
// with the next callback, so one broken reference never takes the game down.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
struct LifeToken {};
}  // namespace detail

class Trackable {
 public:
  Trackable() : token_(std::make_shared<detail::LifeToken>()) {}
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;

  std::weak_ptr<detail::LifeToken> lifeToken() const { return token_; }

 protected:
  ~Trackable() = default;

 private:
  std::shared_ptr<detail::LifeToken> token_;
};

template <class T>
class Ref {
 public:
  using element_type = T;

  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target) : ptr_(target) {  // NOLINT(google-explicit-constructor)
    if (target) token_ = target->lifeToken();
  }
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}  // NOLINT

  // The target, or nullptr once it has been freed.
  T* get() const noexcept { return (ptr_ && !token_.expired()) ? ptr_ : nullptr; }

  T* operator->() const {
    T* p = get();
    if (!p) throwNull();
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const noexcept { return get() != nullptr; }

  void reset() noexcept {
    ptr_ = nullptr;
    token_.reset();
  }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a; }
  friend bool operator==(const Ref& a, const T* b) noexcept { return a.get() == b; }

 private:
  [[noreturn]] static void throwNull() {
    if constexpr (requires { T::kTypeName; }) {
      throw NullReferenceError("null reference to a " + std::string(T::kTypeName));
    } else {
      throw NullReferenceError("null reference to an object");
    }
  }

  T* ptr_ = nullptr;
  std::weak_ptr<detail::LifeToken> token_;
};

class Object;
class Component;
using ObjectRef = Ref<Object>;

}  // namespace engine
