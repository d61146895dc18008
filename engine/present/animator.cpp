#include "engine/present/animator.hpp"

namespace engine {

void AnimatorParameter::fields(FieldVisitor& v) {
  v("name", name);
  v("type", type);
  v("intValue", intValue);
  v("floatValue", floatValue);
  v("boolValue", boolValue);
}

AnimatorParameter& Animator::param(std::string_view name, AnimatorParameterType type) {
  for (auto& p : parameters)
    if (p.name == name) return p;
  AnimatorParameter p;
  p.name = std::string(name);
  p.type = type;
  parameters.push_back(std::move(p));
  return parameters.back();
}

const AnimatorParameter* Animator::parameter(std::string_view name) const {
  for (const auto& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

void Animator::setInteger(std::string_view name, int value) { param(name, AnimatorParameterType::Int).intValue = value; }
int Animator::getInteger(std::string_view name) const {
  const auto* p = parameter(name);
  return p ? p->intValue : 0;
}
void Animator::setFloat(std::string_view name, float value) {
  param(name, AnimatorParameterType::Float).floatValue = value;
}
float Animator::getFloat(std::string_view name) const {
  const auto* p = parameter(name);
  return p ? p->floatValue : 0.0f;
}
void Animator::setBool(std::string_view name, bool value) {
  param(name, AnimatorParameterType::Bool).boolValue = value ? 1 : 0;
}
bool Animator::getBool(std::string_view name) const {
  const auto* p = parameter(name);
  return p && p->boolValue != 0;
}
void Animator::setTrigger(std::string_view name) { param(name, AnimatorParameterType::Trigger).boolValue = 1; }
void Animator::resetTrigger(std::string_view name) { param(name, AnimatorParameterType::Trigger).boolValue = 0; }

namespace {
// A parameter's value as one field under its own name; the visitor may change it.
void visitValue(FieldVisitor& v, AnimatorParameter& p) {
  switch (p.type) {
    case AnimatorParameterType::Int: v(p.name, p.intValue); break;
    case AnimatorParameterType::Float: v(p.name, p.floatValue); break;
    case AnimatorParameterType::Bool:
    case AnimatorParameterType::Trigger: {
      bool b = p.boolValue != 0;
      v(p.name, b);
      p.boolValue = b ? 1 : 0;
      break;
    }
  }
}
}  // namespace

void Animator::fields(FieldVisitor& v) {
  v("controller", controller);
  v("speed", speed);
  v("parameters", parameters);
  for (auto& p : parameters) visitValue(v, p);
}

}  // namespace engine
