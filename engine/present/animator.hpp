#pragma once
// Animator of the presentation model: named int, float and bool parameters that the window shows as
// poses and motions. Setting a parameter that does not exist yet creates it.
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

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Int;
  int intValue = 0;
  float floatValue = 0.0f;
  int boolValue = 0;  // 0 or 1 (also the trigger's pending flag)
  void fields(FieldVisitor& v);
};

class Animator final : public Component {
  ENGINE_COMPONENT(Animator)

  std::string controller;  // what the window animates: "keeper", "visitor", "animal", "pulse", ...
  float speed = 1.0f;
  std::vector<AnimatorParameter> parameters;

  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  const AnimatorParameter* parameter(std::string_view name) const;

  // Lists "parameters" and, under each parameter's own name, its value (so dumps and `expect` read
  // "player" directly).
  void fields(FieldVisitor& v) override;

 private:
  AnimatorParameter& param(std::string_view name, AnimatorParameterType type);
};

}  // namespace engine
