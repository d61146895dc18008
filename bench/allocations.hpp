#pragma once
// The number of heap allocations the benchmark process has made so far (every operator new counts),
// for counters of what a frame allocates.
#include <cstdint>

namespace benchzoo {
std::uint64_t allocations();
}  // namespace benchzoo
