#pragma once
// Scene files: a JSON document of assets, templates and objects that the loader turns into a world.
//
//   {
//     "assets": { "materials": { "Grass": { "color": [0.3, 0.7, 0.3, 1] } },
//                 "clips":     { "Coin":  { "file": "sounds/coin.wav", "length": 0.25 } } },
//     "templates": [ <object>, ... ],
//     "objects":   [ <object>, ... ]
//   }
//   <object> = { "name": "Keeper", "tag": "Player", "layer": 0, "active": true,
//                "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//                "components": [ { "type": "BoxCollider", "enabled": true, "size": [1, 1, 1], ... } ],
//                "children": [ <object>, ... ] }
//
// Field values and references are described in fields_json.hpp. Keys starting with '_' are comments.
// Everything is validated before anything runs: an unknown component or field, a value of the wrong
// type, a reference that does not resolve, a duplicate name among siblings, templates or assets —
// each is reported with its JSON path, and a scene with problems is not started.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/platform.hpp"
#include "engine/scene/fields_json.hpp"
#include "engine/scene/registry.hpp"

namespace engine {

class World;

struct SceneSummary {
  std::size_t objects = 0;
  std::size_t templates = 0;
  std::size_t components = 0;
  std::size_t materials = 0;
  std::size_t clips = 0;
};

struct SceneLoad {
  std::unique_ptr<World> world;        // null when there were problems
  std::vector<FieldProblem> problems;  // every problem found, with its JSON path
  SceneSummary summary;
  bool ok() const { return world != nullptr; }
};

// Builds a world from a scene document. On success the world has run its creation hooks (awake and
// enable) and is ready for its first frame; on failure no component hook has run.
SceneLoad loadScene(const Json& document, const Platform& platform, std::uint64_t seed,
                    const ComponentRegistry& registry = ComponentRegistry::global());
// Reads and parses the file first; a file that cannot be read or parsed is one problem at path "", and
// keys given twice in it are problems as well (see parseSceneText).
SceneLoad loadSceneFile(const std::filesystem::path& file, const Platform& platform, std::uint64_t seed,
                        const ComponentRegistry& registry = ComponentRegistry::global());

// Deepest nesting of arrays and objects in a scene text: well above the deepest tree of objects the
// loader builds (256 levels of children take about 520), well below what recursion over a document
// can afford.
inline constexpr std::size_t kMaxSceneTextDepth = 1024;
// Problems of one kind (the same message but for the names and numbers in it) shown before the rest
// are only counted.
inline constexpr std::size_t kProblemsShownPerKind = 20;

// Parses scene text in time linear in its length. A parsed JSON object keeps only the last of two
// equal keys, so keys given twice (two materials of one name, a field written twice) are found while
// parsing and added to `problems` with their paths (the first kProblemsShownPerKind of them, then
// their count). False, with the place of the error, when the text is not JSON, holds a number beyond
// the double range or nests deeper than kMaxSceneTextDepth.
bool parseSceneText(const std::string& text, Json& out, std::vector<FieldProblem>& problems);

// Validation only: builds the scene without starting it and returns its problems, which include every
// required reference (FieldVisitor::required) the scene leaves empty.
SceneLoad checkScene(const Json& document, const Platform& platform,
                     const ComponentRegistry& registry = ComponentRegistry::global());

// The problems to show: at most kProblemsShownPerKind of each kind, in their order, then one line per
// kind that was cut short with the number left out.
std::vector<FieldProblem> boundedProblems(const std::vector<FieldProblem>& problems);
// boundedProblems, one line each, led by its path.
std::string formatProblems(const std::vector<FieldProblem>& problems);

}  // namespace engine
