/*
 * Gives components their link to the world: switching on and off, delayed calls, timed sequences
 * and calls by name. A component keeps little state for this itself; it checks the request against
 * its own flags and its type's method table, then hands the work to the world or its scheduler.
 * Both are reached through the owning object, so apart from the few methods that test for a
 * missing object, these need the component to be attached. Refused requests are logged and change
 * nothing.
 */
#include "engine/core/component.hpp"

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/services/log.hpp"

namespace engine {

Component::~Component() = default;

std::string_view Component::typeName() const { return typeInfo().name; }

Transform& Component::transform() const { return object_->transform(); }

World& Component::world() const { return object_->world(); }

// The object pointer is tested before it is used, so a component without an object simply reports
// false.
bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && !destroyQueued_;
}

void Component::setEnabled(bool enabled) {
  // Setting the value it already has stops here, so a repeated call does not enable or disable the
  // component twice.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The phase lists are refreshed even when the object is inactive or the world is loading, cases
  // in which the next test returns early. The flag is already changed by now.
  if (object_ && object_->inScene_) world().refreshPhases(*this);
  if (!object_ || !object_->inScene_ || !object_->activeInHierarchy_ || world().loading()) return;
  if (enabled) world().enableComponent(*this);
  else world().disableComponent(*this);
}

// ---- delayed calls ------------------------------------------------------------------------------

namespace {
// A delayed call runs a parameterless method of the callable table; anything else is refused at once
// rather than failing when it comes due.
bool invocable(const Component& c, std::string_view method, std::string_view what) {
  // The name is looked up when the call is requested, so a misspelt one is logged at that moment.
  const MethodInfo* m = c.typeInfo().methods.find(method);
  if (!m) {
    c.world().log().error(std::string(what) + ": " + std::string(c.typeName()) + "." + std::string(method) +
                          " is not a callable method and cannot be invoked");
    return false;
  }
  if (m->arg != ArgKind::None) {
    c.world().log().error(std::string(what) + ": " + std::string(c.typeName()) + "." + std::string(method) +
                          " takes an argument and cannot be invoked");
    return false;
  }
  return true;
}
}  // namespace

void Component::invoke(std::string_view method, float delaySeconds) {
  if (!invocable(*this, method, "invoke")) return;
  world().scheduler().invoke(*this, method, nonNegativeTicks(delaySeconds));
}

void Component::invokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
  if (!invocable(*this, method, "invokeRepeating")) return;
  // Rates above zero and up to 0.00001 s are refused: 0.000005 logs an error and schedules
  // nothing, not even the first call. Zero and negative rates pass this test and go on to
  // nonNegativeTicks.
  if (repeatSeconds > 0.0f && repeatSeconds <= 0.00001f) {
    world().log().error("invokeRepeating: the repeat rate of " + std::string(method) + " is too small");
    return;
  }
  Ticks repeat = nonNegativeTicks(repeatSeconds);
  world().scheduler().invoke(*this, method, nonNegativeTicks(delaySeconds), repeat);
}

void Component::cancelInvoke(std::string_view method) { world().scheduler().cancelInvoke(*this, method); }
void Component::cancelInvoke() { world().scheduler().cancelAllInvokes(*this); }
bool Component::isInvoking(std::string_view method) const { return world().scheduler().isInvoking(*this, method); }
bool Component::isInvoking() const { return world().scheduler().isInvoking(*this); }

// ---- sequences ----------------------------------------------------------------------------------

SequenceId Component::startSequence(Sequence seq) {
  // The enabled flag is not consulted, so a disabled component on an active object can start a
  // sequence. One already queued for destruction is refused, with the same message as for an
  // inactive object.
  if (!object_->activeInHierarchy() || destroyQueued_) {
    world().log().error("a sequence of " + std::string(typeName()) + " on '" + object_->name +
                        "' cannot start: its object is inactive");
    return 0;
  }
  return world().scheduler().start(*this, std::move(seq));
}

void Component::stopSequence(SequenceId id) { world().scheduler().stop(id); }
void Component::stopAllSequences() { world().scheduler().stopAllOf(*this); }

// The id is dropped here, so the caller cannot stop this sequence with stopSequence.
void startSequenceOn(Component& c, Sequence&& s) { c.startSequence(std::move(s)); }

// ---- callable table -----------------------------------------------------------------------------

namespace {
// The held type must match exactly, with no conversion: an int 3 given to a method that takes a
// float is refused.
bool argFits(ArgKind kind, const Arg& a) {
  switch (kind) {
    case ArgKind::None: return true;  // an argument given to a method without one is ignored
    case ArgKind::Bool: return std::holds_alternative<bool>(a);
    case ArgKind::Int: return std::holds_alternative<int>(a);
    case ArgKind::Float: return std::holds_alternative<float>(a);
    case ArgKind::String: return std::holds_alternative<std::string>(a);
    case ArgKind::Object: return std::holds_alternative<ObjectRef>(a);
  }
  // Reached just for a value outside the listed kinds, which therefore fits no argument.
  return false;
}
}  // namespace

std::string_view argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "none";
    case ArgKind::Bool: return "bool";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
    case ArgKind::Object: return "object";
  }
  return "?";
}

bool Component::call(std::string_view method, const Arg& arg) {
  const MethodInfo* m = typeInfo().methods.find(method);
  if (!m) {
    world().log().error("call: " + std::string(typeName()) + " has no callable method '" + std::string(method) + "'");
    return false;
  }
  if (!argFits(m->arg, arg)) {
    world().log().error("call: " + std::string(typeName()) + "." + std::string(method) + " takes " +
                        std::string(argKindName(m->arg)));
    return false;
  }
  // The lambda refers to the caller's argument and the local method entry, so it is valid only
  // until this call returns. The true below says that the name and argument were accepted, not
  // what the method achieved.
  world().guarded(this, method, [&] { m->call(*this, arg); });
  return true;
}

}  // namespace engine
