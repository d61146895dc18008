// Benchmark of reading and checking a scene file as `zoo check-scene` does, by the number of objects
// in one flat list: the time per object stays the same from ten thousand to a million.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"

namespace {

std::string flatScene(std::int64_t objects) {
  std::string text = R"({"objects": [)";
  for (std::int64_t i = 0; i < objects; ++i)
    text += (i ? ",{\"name\":\"O" : "{\"name\":\"O") + std::to_string(i) + "\",\"position\":[1,2,3]}";
  return text + "]}";
}

void BM_CheckFlatScene(benchmark::State& state) {
  engine::registerEngineComponents();
  const std::string text = flatScene(state.range(0));
  engine::HeadlessOptions o;
  o.logToFile = false;
  engine::HeadlessServices services(o);
  for (auto _ : state) {
    engine::Json doc;
    std::vector<engine::FieldProblem> problems;
    if (!engine::parseSceneText(text, doc, problems)) state.SkipWithError("the scene does not parse");
    engine::SceneLoad r = engine::checkScene(doc, services.platform());
    benchmark::DoNotOptimize(r.summary.objects);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckFlatScene)->Arg(10000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
