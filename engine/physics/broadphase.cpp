#include "engine/physics/broadphase.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::geom {

void SweepAndPrune::clear() {
    entries_.clear();
    dirty_ = true;
}

void SweepAndPrune::add(uint32_t id, const Aabb& box) {
    const float key = std::isnan(box.min.x) ? std::numeric_limits<float>::infinity() : box.min.x;
    entries_.push_back({box, key, id});
    dirty_ = true;
}

void SweepAndPrune::ensureSorted() {
    if (!dirty_) return;
    dirty_ = false;
    const std::size_t n = entries_.size();
    const auto byKey = [](const Keyed& l, const Keyed& r) { return l.key < r.key; };

    bool reuse = keyed_.size() == n && sortedIds_.size() == n;
    for (std::size_t i = 0; reuse && i < n; ++i) reuse = sortedIds_[i] == entries_[i].id;
    if (reuse) {
        for (Keyed& k : keyed_) k.key = entries_[k.index].key;
        if (!insertionSortBounded(keyed_, 8 * n + 16)) std::sort(keyed_.begin(), keyed_.end(), byKey);
    } else {
        keyed_.resize(n);
        sortedIds_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            keyed_[i] = {entries_[i].key, static_cast<uint32_t>(i)};
            sortedIds_[i] = entries_[i].id;
        }
        std::sort(keyed_.begin(), keyed_.end(), byKey);
    }

    sorted_.resize(n);
    maxWidth_ = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const Entry& e = entries_[keyed_[k].index];
        sorted_[k] = e;
        // std::max keeps the old value when the width is NaN.
        maxWidth_ = std::max(maxWidth_, e.box.max.x - e.key);
    }
}

void SweepAndPrune::findPairs(std::vector<std::pair<uint32_t, uint32_t>>& out) {
    ensureSorted();
    // Pairs are collected as (smaller << 32 | larger): one integer compare per step makes
    // the final sort about twice as fast as sorting std::pair.
    std::vector<uint64_t>& packed = packedPairs_;
    packed.clear();
    const std::size_t n = sorted_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Entry a = sorted_[i];
        // Later entries start at or after a's start; stop once one starts past a's end.
        for (std::size_t j = i + 1; j < n && sorted_[j].key <= a.box.max.x; ++j) {
            const Entry& b = sorted_[j];
            // Non-short-circuit & : the y and z tests are coin flips for the branch predictor,
            // one combined branch (rarely taken) is much cheaper.
            const bool hit = (a.box.min.x <= b.box.max.x) & (a.box.min.y <= b.box.max.y) &
                             (b.box.min.y <= a.box.max.y) & (a.box.min.z <= b.box.max.z) &
                             (b.box.min.z <= a.box.max.z) & (a.id != b.id);
            if (hit) packed.push_back(uint64_t{std::min(a.id, b.id)} << 32 | std::max(a.id, b.id));
        }
    }
    std::sort(packed.begin(), packed.end());
    packed.erase(std::unique(packed.begin(), packed.end()), packed.end());
    out.resize(packed.size());
    for (std::size_t k = 0; k < packed.size(); ++k) {
        out[k] = {static_cast<uint32_t>(packed[k] >> 32), static_cast<uint32_t>(packed[k])};
    }
}

void SweepAndPrune::query(const Aabb& box, std::vector<uint32_t>& out) {
    ensureSorted();
    out.clear();
    // No entry starting before box.min.x - maxWidth_ can reach box.
    const float from = box.min.x - maxWidth_;
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), from,
                               [](const Entry& e, float value) { return e.key < value; });
    for (; it != sorted_.end() && it->key <= box.max.x; ++it) {
        if (it->box.overlaps(box)) out.push_back(it->id);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace engine::geom
