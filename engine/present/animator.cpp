#include "engine/present/animator.hpp"

namespace engine {

void AnimatorParameter::fields(FieldVisitor& v) {
  v("name", name);
  v("type", type);
  v("intValue", intValue);
  v("floatValue", floatValue);
  v("boolValue", boolValue);
}

// The parameter of that name: by its hash, kept from when the animator took the parameter (creating
// it, or in fields(), through which loading, cloning and the runner write parameters); a parameter
// added or renamed directly has no current hash and is found by its name instead.
namespace {
// Parameter names are a few letters: a plain loop beats a call to compare them.
bool sameName(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

AnimatorParameter& Animator::param(const AnimatorKey& key, AnimatorParameterType type) {
  for (auto& p : parameters)
    if (p.nameHash_ == key.hash() && sameName(p.name, key.name())) return p;
  for (auto& p : parameters)
    if (p.name == key.name()) {
      p.nameHash_ = key.hash();
      return p;
    }
  AnimatorParameter p;
  p.name = std::string(key.name());
  p.type = type;
  p.nameHash_ = key.hash();
  parameters.push_back(std::move(p));
  return parameters.back();
}

const AnimatorParameter* Animator::parameter(std::string_view name) const {
  for (const auto& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

void Animator::setInteger(const AnimatorKey& key, int value) { param(key, AnimatorParameterType::Int).intValue = value; }
int Animator::getInteger(std::string_view name) const {
  const auto* p = parameter(name);
  return p ? p->intValue : 0;
}
void Animator::setFloat(const AnimatorKey& key, float value) {
  param(key, AnimatorParameterType::Float).floatValue = value;
}
float Animator::getFloat(std::string_view name) const {
  const auto* p = parameter(name);
  return p ? p->floatValue : 0.0f;
}
void Animator::setBool(const AnimatorKey& key, bool value) {
  param(key, AnimatorParameterType::Bool).boolValue = value ? 1 : 0;
}
bool Animator::getBool(std::string_view name) const {
  const auto* p = parameter(name);
  return p && p->boolValue != 0;
}
void Animator::setTrigger(std::string_view name) {
  param(AnimatorKey(name), AnimatorParameterType::Trigger).boolValue = 1;
}
void Animator::resetTrigger(std::string_view name) {
  param(AnimatorKey(name), AnimatorParameterType::Trigger).boolValue = 0;
}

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
  for (auto& p : parameters) p.nameHash_ = AnimatorKey::hashOf(p.name);
}

}  // namespace engine
