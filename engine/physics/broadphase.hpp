#pragma once
// Broad phase: finds which axis-aligned boxes overlap, by sorting them along x and sweeping.
// Usage per frame: clear(), add() every body, then findPairs() and/or query().
// Adding the same ids in the same order as last frame lets the sort start from last frame's
// order, so boxes that moved a little are re-sorted in close to linear time.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics/geometry.hpp"

namespace engine::geom {

// Insertion sort by key that gives up after `budget` element moves, leaving a permutation (so a full
// sort can take over). Nearly sorted input, the frame-to-frame case, stays linear.
template <typename T>
bool insertionSortBounded(std::vector<T>& v, std::size_t budget) {
    std::size_t moves = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        const T x = v[i];
        std::size_t j = i;
        while (j > 0 && x.key < v[j - 1].key) {
            v[j] = v[j - 1];
            --j;
            if (++moves > budget) {
                v[j] = x;
                return false;
            }
        }
        v[j] = x;
    }
    return true;
}

class SweepAndPrune {
public:
    // Forgets this frame's boxes; the sort order of the last frame is kept for reuse.
    void clear();
    // Ids are expected to be unique within a frame. Touching boxes count as overlapping;
    // a box with NaN coordinates overlaps nothing.
    void add(uint32_t id, const Aabb& box);
    std::size_t size() const { return entries_.size(); }

    // Replaces out with every overlapping pair once, as (smaller id, larger id), sorted.
    void findPairs(std::vector<std::pair<uint32_t, uint32_t>>& out);
    // Replaces out with the ids of all boxes overlapping box, sorted ascending.
    void query(const Aabb& box, std::vector<uint32_t>& out);

private:
    struct Entry {
        Aabb box;
        float key;  // box.min.x, or +infinity when that is NaN, so sorting stays well defined
        uint32_t id;
    };
    struct Keyed {
        float key;
        uint32_t index;  // into entries_
    };

    void ensureSorted();

    std::vector<Entry> entries_;        // in the order added
    std::vector<Keyed> keyed_;          // entries_ indices sorted by key; kept across frames
    std::vector<uint32_t> sortedIds_;   // ids in add order at the time keyed_ was built
    std::vector<Entry> sorted_;         // entries_ in sorted order, for a cache-friendly sweep
    std::vector<uint64_t> packedPairs_; // findPairs scratch, kept to avoid reallocation
    float maxWidth_ = 0.0f;             // widest box along x, bounds how far back query looks
    bool dirty_ = false;
};

}  // namespace engine::geom
