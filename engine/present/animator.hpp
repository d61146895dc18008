#pragma once
// Animator of the presentation model: named int, float and bool parameters that the window shows as
// poses and motions. Setting a parameter that does not exist yet creates it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"

namespace engine {

enum class AnimatorParameterType { Int, Float, Bool, Trigger };

template <>
struct EnumNames<AnimatorParameterType> {
  static constexpr std::array<EnumEntry, 4> entries{{{"Int", 0}, {"Float", 1}, {"Bool", 2}, {"Trigger", 3}}};
};

// A parameter name with its hash, made once (a constant of the caller) for the lookups of every frame:
// the animator compares hashes and reads the name only of the parameter whose hash matches.
class AnimatorKey {
 public:
  constexpr explicit AnimatorKey(std::string_view name) : name_(name), hash_(hashOf(name)) {}
  constexpr std::string_view name() const { return name_; }
  constexpr std::uint32_t hash() const { return hash_; }

  // FNV-1a.
  static constexpr std::uint32_t hashOf(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }

 private:
  std::string_view name_;
  std::uint32_t hash_;
};

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Int;
  int intValue = 0;
  float floatValue = 0.0f;
  int boolValue = 0;  // 0 or 1 (also the trigger's pending flag)
  void fields(FieldVisitor& v);

 private:
  friend class Animator;
  // The hash of the name as the animator last saw it; a name changed since is found by comparing names.
  std::uint32_t nameHash_ = 0;
};

class Animator final : public Component {
  ENGINE_COMPONENT(Animator)

  std::string controller;  // what the window animates: "keeper", "visitor", "animal", "pulse", ...
  float speed = 1.0f;
  std::vector<AnimatorParameter> parameters;

  void setInteger(std::string_view name, int value) { setInteger(AnimatorKey(name), value); }
  int getInteger(std::string_view name) const;
  void setFloat(std::string_view name, float value) { setFloat(AnimatorKey(name), value); }
  float getFloat(std::string_view name) const;
  void setBool(std::string_view name, bool value) { setBool(AnimatorKey(name), value); }
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  const AnimatorParameter* parameter(std::string_view name) const;

  void setInteger(const AnimatorKey& key, int value);
  void setFloat(const AnimatorKey& key, float value);
  void setBool(const AnimatorKey& key, bool value);

  // Lists "parameters" and, under each parameter's own name, its value (so dumps and `expect` read
  // "player" directly).
  void fields(FieldVisitor& v) override;

 private:
  AnimatorParameter& param(const AnimatorKey& key, AnimatorParameterType type);
};

}  // namespace engine
