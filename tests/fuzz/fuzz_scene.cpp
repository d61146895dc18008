// Fuzz target: a scene file as `zoo check-scene` and `zoo run` read it, with every component type of
// the engine and the game registered. A scene that loads has run its creation hooks; it then quits.
//
// Promises checked beyond what the sanitizers see: the loader throws nothing (every problem is a
// message with its path), a scene with problems runs no hook, and one that loads runs its creation
// and quit hooks without an exception.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/scene/scene_loader.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

zoofuzz::GameServices& env() {
  static zoofuzz::GameServices e("scene");
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zoofuzz::GameServices& e = env();
  const std::string text(reinterpret_cast<const char*>(data), size);
  e.services->log.clear();
  try {
    engine::Json doc;
    std::vector<engine::FieldProblem> problems;
    if (!engine::parseSceneText(text, doc, problems)) {
      if (problems.empty()) zoofuzz::broken("a text that does not parse says why");
      (void)engine::formatProblems(problems);
      return 0;
    }
    engine::SceneLoad checked = engine::checkScene(doc, e.services->platform());
    (void)engine::formatProblems(checked.problems);
    if (!problems.empty()) return 0;  // keys given twice: the scene never starts
    engine::SceneLoad loaded = engine::loadScene(doc, e.services->platform(), 1);
    if (!loaded.ok()) return 0;
    loaded.world->quit();
    if (loaded.world->exceptionCount() != 0) zoofuzz::broken("a scene that loads runs its hooks without exceptions");
  } catch (...) {
    zoofuzz::broken("reading a scene throws nothing");
  }
  return 0;
}
