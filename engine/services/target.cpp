#include "engine/services/target.hpp"

#include <map>
#include <mutex>
#include <vector>

namespace engine {
namespace {

DesktopTarget& desktop() {
  static DesktopTarget t;
  return t;
}

struct Pumps {
  std::mutex mutex;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::function<void()>> pumps;  // by id, so in registration order
};

Pumps& pumps() {
  static Pumps p;
  return p;
}

Target* current = nullptr;

}  // namespace

Target::~Target() = default;

Target& target() { return current != nullptr ? *current : desktop(); }
void setTarget(Target& t) { current = &t; }
void resetTarget() { current = nullptr; }

PumpRegistration::PumpRegistration(std::function<void()> pump) {
  Pumps& p = pumps();
  std::lock_guard lock(p.mutex);
  id_ = p.nextId++;
  p.pumps.emplace(id_, std::move(pump));
}

PumpRegistration::~PumpRegistration() {
  if (id_ == 0) return;
  Pumps& p = pumps();
  std::lock_guard lock(p.mutex);
  p.pumps.erase(id_);
}

PumpRegistration& PumpRegistration::operator=(PumpRegistration&& other) noexcept {
  if (this != &other) {
    PumpRegistration gone(std::move(*this));
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void pumpBackground() {
  Pumps& p = pumps();
  std::vector<std::uint64_t> ids;
  {
    std::lock_guard lock(p.mutex);
    if (p.pumps.empty()) return;
    for (const auto& [id, fn] : p.pumps) ids.push_back(id);
  }
  // Each pump runs without the lock, so that a pump may make or drop a writer (and its registration);
  // one dropped by an earlier pump of this round is skipped.
  for (std::uint64_t id : ids) {
    std::function<void()> fn;
    {
      std::lock_guard lock(p.mutex);
      auto it = p.pumps.find(id);
      if (it == p.pumps.end()) continue;
      fn = it->second;
    }
    fn();
  }
}

}  // namespace engine
