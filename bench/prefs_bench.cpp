// Preference store costs: a flush of many changed keys to disk, and per-frame writes in memory.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using BenchDir = zootest::TempDir;

std::vector<std::string> makeKeys(int n, const char* prefix) {
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) keys.push_back(prefix + std::to_string(i));
  return keys;
}

// A preference store on a database in a fresh temporary folder.
struct StoreOnDisk {
  BenchDir dir;
  engine::Log log;
  engine::Prefs prefs;
  bool open(benchmark::State& state) {
    if (!dir.path.empty() && prefs.open(dir.path / "prefs.db", log)) return true;
    state.SkipWithError("cannot open a database in the temp folder");
    return false;
  }
};

// 1000 keys (a third each int, float and string) changed between flushes; each iteration changes
// them all (untimed) and times the flush that writes them in one transaction.
void BM_PrefsFlush1000(benchmark::State& state) {
  StoreOnDisk disk;
  engine::Prefs& prefs = disk.prefs;
  if (!disk.open(state)) return;
  const auto keys = makeKeys(1000, "Key_");
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const int v = round * 1000 + static_cast<int>(i);
      switch (i % 3) {
        case 0:
          prefs.setInt(keys[i], v);
          break;
        case 1:
          prefs.setFloat(keys[i], static_cast<float>(v) * 0.5f);
          break;
        default:
          prefs.setString(keys[i], "value " + std::to_string(v));
          break;
      }
    }
    state.ResumeTiming();
    if (!prefs.flush()) {
      state.SkipWithError("flush failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_PrefsFlush1000)->Unit(benchmark::kMillisecond);

// The autosave of a playing game: a handful of keys changed (untimed), then the flush that commits
// them, as on the frame, the next one a little later (a game flushes a few times a second at most).
// `worst_us` is the slowest flush: before the checkpoints moved to their own thread, every ~500th
// flush also copied the journal into the database, with its fsyncs.
void BM_PrefsFlushFewKeys(benchmark::State& state) {
  StoreOnDisk disk;
  engine::Prefs& prefs = disk.prefs;
  if (!disk.open(state)) return;
  const auto keys = makeKeys(5, "Line_");
  int round = 0;
  double worst = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (std::size_t i = 0; i < keys.size(); ++i) prefs.setInt(keys[i], round + static_cast<int>(i));
    state.ResumeTiming();
    const auto began = std::chrono::steady_clock::now();
    if (!prefs.flush()) {
      state.SkipWithError("flush failed");
      break;
    }
    worst = std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
  }
  state.counters["worst_us"] = worst;
}
BENCHMARK(BM_PrefsFlushFewKeys)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// One frame of a game that writes 1000 int keys every frame (memory and dirty set only).
void BM_PrefsSetInMemory(benchmark::State& state) {
  engine::Prefs prefs;
  const auto keys = makeKeys(1000, "Counter_");
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (std::size_t i = 0; i < keys.size(); ++i) prefs.setInt(keys[i], frame + static_cast<int>(i));
    benchmark::DoNotOptimize(prefs.values().size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_PrefsSetInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
