#include "runner/snapshot.hpp"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/services/headless.hpp"
#include "runner/values.hpp"

namespace zoorun {

using engine::Json;

namespace {

// Each object of a list of siblings with the name `expect` finds it by: Name, or Name[i] when the
// name is not unique among them.
template <class Objects>
std::vector<std::pair<engine::Object*, std::string>> stepNames(const Objects& objects) {
  std::unordered_map<std::string, int> count, seen;
  for (const auto& o : objects)
    if (!o->isTemplate() && !o->isDestroyQueued()) ++count[o->name];
  std::vector<std::pair<engine::Object*, std::string>> out;
  for (const auto& o : objects) {
    if (o->isTemplate() || o->isDestroyQueued()) continue;
    const int i = seen[o->name]++;
    out.emplace_back(o.get(), count[o->name] > 1 ? o->name + "[" + std::to_string(i) + "]" : o->name);
  }
  return out;
}

void addObject(Snapshot& s, engine::Object& o, const std::string& ref) {
  s[ref + ".active"] = o.activeSelf();
  s[ref + ".position"] = vec3Value(o.transform().position());
  s[ref + ".localPosition"] = vec3Value(o.transform().localPosition());
  s[ref + ".rotation"] = vec3Value(o.transform().eulerAngles());
  s[ref + ".scale"] = vec3Value(o.transform().localScale());
  std::unordered_map<std::string, int> sameType;
  for (const auto& c : o.components()) {
    // A second component of one type is told apart as the object dumps do: Type#2.
    std::string type(c->typeName());
    if (const int n = ++sameType[type]; n > 1) type.append("#").append(std::to_string(n));  // GCC 12 -O3 misreads the + form
    const std::string prefix = ref + ":" + type + ".";
    s[prefix + "enabled"] = c->enabled();
    const Json fields = engine::dumpFields(*c);
    for (auto f = fields.begin(); f != fields.end(); ++f) s[prefix + f.key()] = f.value();
  }
  for (const auto& [child, step] : stepNames(o.children())) addObject(s, *child, ref + "/" + step);
}

}  // namespace

Snapshot takeSnapshot(engine::World& world, engine::HeadlessServices& services) {
  Snapshot s;
  for (const auto& [root, step] : stepNames(world.roots())) addObject(s, *root, step);
  for (const auto& [key, value] : services.prefs.values()) s["prefs." + key] = prefValue(value);
  return s;
}

bool globMatch(std::string_view pattern, std::string_view text) {
  // Greedy with one back-track point: the last '*' seen takes one more character when a match fails.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

SnapshotComparison compareSnapshots(const Snapshot& before, const Snapshot& after,
                                    const std::vector<std::string>& patterns) {
  SnapshotComparison out;
  out.excepted.assign(patterns.size(), 0);
  auto consider = [&](SnapshotDifference d) {
    for (std::size_t i = 0; i < patterns.size(); ++i)
      if (globMatch(patterns[i], d.name)) {
        ++out.excepted[i];
        return;
      }
    out.differences.push_back(std::move(d));
  };
  // Both maps are sorted by name: one walk over the two.
  auto b = before.begin(), a = after.begin();
  while (b != before.end() || a != after.end()) {
    if (a == after.end() || (b != before.end() && b->first < a->first)) {
      consider({b->first, b->second, nullptr, true, false});
      ++b;
    } else if (b == before.end() || a->first < b->first) {
      consider({a->first, nullptr, a->second, false, true});
      ++a;
    } else {
      if (b->second != a->second) consider({b->first, b->second, a->second});
      ++b;
      ++a;
    }
  }
  return out;
}

}  // namespace zoorun
