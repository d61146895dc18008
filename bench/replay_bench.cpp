// Benchmarks of recording a played session (runner/recorder.hpp): what the recorder costs a frame of
// ordinary play, what the state hash of a checkpoint costs on the fullest zoo (and so a frame, taken
// every 300 frames), and how big a game hour of the autopilot's play is as a script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "bench/fullest_zoo.hpp"
#include "engine/present/input.hpp"
#include "runner/recorder.hpp"
#include "runner/session.hpp"
#include "runner/state_hash.hpp"
#include "sim/autopilot.hpp"

namespace {

// Each iteration is one frame as the recorder hears it: `range(0)` raw inputs (0 a frame without input;
// 2 a finger dragging the joystick with the mouse: the mouse's move and the finger's), then the frame's
// count, with the ring of 10 minutes trimming its front as it goes. No checkpoint (see below).
void BM_RecordingAFrame(benchmark::State& state) {
  benchzoo::ZooScene zoo;
  zoorun::Recorder recorder(zoorun::Recorder::Options{{}, zoorun::Recorder::kRingFrames, 0});
  std::string error;
  recorder.begin(zoorun::RecordingStart{}, error);
  const int inputs = static_cast<int>(state.range(0));
  engine::InputEvent move, mouse;
  move.kind = engine::InputEvent::TouchMove;
  mouse.kind = engine::InputEvent::MouseMove;
  move.position = mouse.position = engine::Vec2(100.0f, 200.0f);
  float x = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < inputs; ++i) {
      x = x > 500.0f ? 0.0f : x + 0.5f;
      move.position.x = mouse.position.x = x;
      recorder.inputFed(i % 2 == 0 ? mouse : move);
    }
    recorder.afterStep(*zoo.world, *zoo.services);
  }
  state.counters["kept_entries"] = static_cast<double>(recorder.entries());
}
BENCHMARK(BM_RecordingAFrame)->Arg(0)->Arg(2)->Unit(benchmark::kNanosecond);

// Each iteration is the state hash of the fullest zoo (every object, field and preference), as a
// checkpoint takes it every 300 frames.
void BM_CheckpointHashFullestZoo(benchmark::State& state) {
  benchzoo::FullestZoo zoo;
  std::uint64_t h = 0;
  for (auto _ : state) benchmark::DoNotOptimize(h = zoorun::stateHash(*zoo.world, *zoo.services));
  state.counters["objects"] = static_cast<double>(zoo.world->liveComponents().size());
}
BENCHMARK(BM_CheckpointHashFullestZoo)->Unit(benchmark::kMillisecond);

// One game hour of the autopilot playing a new game (its fingers and taps through the same input as a
// player's), recorded with a checkpoint every 5 s: the script's size and lines. ZOO_BENCH_KEEP_RECORDING=FILE
// keeps the script, which `zoo run --scene assets/scenes/zoo.json --script FILE` replays.
void BM_RecordingAGameHour(benchmark::State& state) {
  engine::registerEngineComponents();
  zoo::registerComponents();
  for (auto _ : state) {
    zoorun::SessionOptions so;
    so.scene = std::filesystem::path(ZOO_SOURCE_DIR) / "assets/scenes/zoo.json";
    so.assetsDir = std::filesystem::path(ZOO_SOURCE_DIR) / "assets";
    so.screenWidth = 540;
    so.screenHeight = 960;
    zoorun::Recorder recorder(zoorun::Recorder::Options{{}, 0, zoorun::Recorder::kCheckpointFrames});  // outlives the session
    zoorun::Session session(so);
    std::string error;
    zoorun::RecordingStart rs;
    rs.scene = so.scene.string();
    rs.seed = so.seed;
    rs.clock = so.clock->time;
    rs.screenWidth = so.screenWidth;
    rs.screenHeight = so.screenHeight;
    recorder.begin(rs, error);
    session.setRecorder(&recorder);
    std::string problems;
    if (!session.start(problems)) {
      state.SkipWithError(problems.c_str());
      return;
    }
    zoosim::Autopilot pilot;
    for (int f = 0; f < 60 * 60 * 60; ++f) {
      pilot.beforeFrame(*session.world());
      session.step();
    }
    const std::string script = recorder.script(session.world(), &session.services());
    state.counters["bytes"] = static_cast<double>(script.size());
    if (const char* keep = std::getenv("ZOO_BENCH_KEEP_RECORDING")) std::ofstream(keep) << script;
    state.counters["lines"] = static_cast<double>(std::count(script.begin(), script.end(), '\n'));
    state.counters["entries"] = static_cast<double>(recorder.entries());
  }
}
BENCHMARK(BM_RecordingAGameHour)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
