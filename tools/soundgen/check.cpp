/*
 * Writes the generated sound clips as WAV files and checks such files against their recipes,
 * against an optional reference directory and against the clip declarations of scenes. Both entry
 * points walk the same list of recipes, whose file names link a recipe, its file on disk and the
 * entry a scene looks up. Checking first reads every clip into a map keyed by file name, and the
 * scenes are checked last because they need that map. Problems are collected as text rather than
 * stopping the run, so one run reports as many as it can; an empty list means that every check
 * passed.
 */
#include "tools/soundgen/check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "tools/soundgen/synth.hpp"
#include "tools/soundgen/wav.hpp"

namespace soundgen {

namespace {

using Json = nlohmann::json;

// A clip counts as silent below this peak, and an effect's edges as clean below this level.
constexpr int kAudiblePeak = 3000;
// About 1 % of full scale (330 of 32767).
constexpr int kEdgeLevel = 330;
constexpr const char* kSoundsPrefix = "sounds/";

std::string fmtSeconds(double s) {
  std::ostringstream o;
  o << s << " s";
  return o.str();
}

// Checks one generated clip on its own: format, length, level, clean edges or a seamless loop.
void checkFile(const ClipRecipe& r, const WavData& w, const std::string& where, std::vector<std::string>& problems) {
  if (w.channels != 1) problems.push_back(where + ": " + std::to_string(w.channels) + " channels, expected mono");
  if (w.sampleRate != 22050 && w.sampleRate != 44100)
    problems.push_back(where + ": sample rate " + std::to_string(w.sampleRate) + ", expected 22050 or 44100");
  // The checks below treat one sample as one frame and compute a length from the rate, so they
  // need mono and a positive rate. Another positive rate is reported above but still checked
  // further.
  if (w.channels != 1 || w.sampleRate <= 0) return;
  // The expected count is worked out at the file's own rate, so the same recipe fits a 22050 and a
  // 44100 file.
  if (w.frames() != frameCount(r, w.sampleRate)) {
    problems.push_back(where + ": " + std::to_string(w.frames()) + " frames (" + fmtSeconds(w.seconds()) + "), expected " +
                       std::to_string(frameCount(r, w.sampleRate)) + " (" + fmtSeconds(r.seconds) + ")");
    return;
  }
  // front() and back() below need at least one sample.
  if (w.samples.empty()) return;
  int peak = 0;
  int largestStep = 0;
  for (std::size_t i = 0; i < w.samples.size(); ++i) {
    // Widened to int before abs, since the magnitude of the lowest 16-bit sample, 32768, does not
    // fit in 16 bits.
    peak = std::max(peak, std::abs(static_cast<int>(w.samples[i])));
    if (i > 0) largestStep = std::max(largestStep, std::abs(w.samples[i] - w.samples[i - 1]));
  }
  if (peak < kAudiblePeak) problems.push_back(where + ": nearly silent (peak " + std::to_string(peak) + ")");
  // Greater or equal also catches the lowest sample, whose magnitude is 32768.
  if (peak >= 32767) problems.push_back(where + ": clipped (peak at full scale)");
  const int first = w.samples.front(), last = w.samples.back();
  if (r.loop) {
    // The jump from the last sample back to the first must be no larger than any jump inside the clip.
    const int seam = std::abs(first - last);
    // With a last sample of 900 and a first of 100 the seam is 800, which passes if some step
    // inside is 800 or more.
    if (seam > largestStep)
      problems.push_back(where + ": the loop seam jumps by " + std::to_string(seam) + ", more than any step inside (" +
                         std::to_string(largestStep) + ")");
  } else if (std::abs(first) > kEdgeLevel || std::abs(last) > kEdgeLevel) {
    problems.push_back(where + ": does not start and end in silence (first " + std::to_string(first) + ", last " +
                       std::to_string(last) + ")");
  }
}

// The committed copy must match the regenerated clip sample by sample, within the tolerance.
void compareFile(const WavData& fresh, const WavData& committed, const std::string& where,
                 std::vector<std::string>& problems) {
  // Equal sizes are also what lets the loop below use one index for both clips.
  if (fresh.sampleRate != committed.sampleRate || fresh.channels != committed.channels ||
      fresh.samples.size() != committed.samples.size()) {
    problems.push_back(where + ": differs from the generator's output in format or length; regenerate the clips");
    return;
  }
  for (std::size_t i = 0; i < fresh.samples.size(); ++i) {
    // A difference equal to the tolerance still passes. Only the first larger one is reported, as
    // one changed sound can differ in thousands of samples.
    if (std::abs(fresh.samples[i] - committed.samples[i]) > kSampleTolerance) {
      problems.push_back(where + ": differs from the generator's output from frame " + std::to_string(i) +
                         "; regenerate the clips");
      return;
    }
  }
}

void checkScene(const std::filesystem::path& scene, const std::map<std::string, WavData>& clips,
                std::vector<std::string>& problems) {
  std::ifstream in(scene);
  if (!in) {
    problems.push_back(scene.string() + ": cannot be read");
    return;
  }
  // With exceptions turned off, a syntax error gives a discarded value, which the next line tests.
  Json doc = Json::parse(in, nullptr, false);
  if (doc.is_discarded()) {
    problems.push_back(scene.string() + ": not valid JSON");
    return;
  }
  // The order matters: each key is tested before it is read, and each value is known to be an
  // object before it is searched.
  if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_object() || !doc["assets"].contains("clips"))
    return;  // a scene without clips declares nothing to check
  const Json& declared = doc["assets"]["clips"];
  if (!declared.is_object()) {
    problems.push_back(scene.string() + " /assets/clips: expected an object of named clips");
    return;
  }
  for (auto it = declared.begin(); it != declared.end(); ++it) {
    const std::string where = scene.string() + " /assets/clips/" + it.key();
    const Json& c = it.value();
    if (!c.is_object() || !c.contains("file") || !c["file"].is_string() || !c.contains("length") ||
        !c["length"].is_number()) {
      problems.push_back(where + ": needs a \"file\" text and a \"length\" number");
      continue;
    }
    const std::string file = c["file"].get<std::string>();
    // rfind from position 0 can match only at the very start, so this is a starts-with test.
    if (file.rfind(kSoundsPrefix, 0) != 0) {
      problems.push_back(where + ": \"" + file + "\" is not under " + kSoundsPrefix + ", where the generated clips are");
      continue;
    }
    // The map is keyed by the name without the prefix, so "sounds/a.wav" is looked up as "a.wav".
    // A clip that could not be read is not in the map and is reported here too.
    auto found = clips.find(file.substr(std::string(kSoundsPrefix).size()));
    if (found == clips.end()) {
      problems.push_back(where + ": \"" + file + "\" is not one of the generated clips");
      continue;
    }
    const double length = c["length"].get<double>();
    // The length in the scene is compared with the file as read from disk, not with the recipe.
    if (std::abs(length - found->second.seconds()) > kLengthTolerance)
      problems.push_back(where + ": declares " + fmtSeconds(length) + ", the file lasts " + fmtSeconds(found->second.seconds()));
  }
}

}  // namespace

bool writeClips(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A directory that already exists is not an error.
  if (ec) {
    error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  // Stops at the first clip that fails; the files written before it stay on disk.
  for (const ClipRecipe& r : recipes())
    if (!writeWav(dir / r.file, renderClip(r), kSampleRate, error)) return false;
  return true;
}

std::vector<std::string> checkClips(const CheckOptions& options) {
  std::vector<std::string> problems;
  std::map<std::string, WavData> clips;
  for (const ClipRecipe& r : recipes()) {
    std::string error;
    auto w = readWav(options.dir / r.file, error);
    if (!w) {
      problems.push_back(error);
      // The clip is left out of the map, but the remaining recipes are still checked.
      continue;
    }
    checkFile(r, *w, (options.dir / r.file).string(), problems);
    if (!options.reference.empty()) {
      auto committed = readWav(options.reference / r.file, error);
      if (!committed) problems.push_back(error);
      else compareFile(*w, *committed, (options.reference / r.file).string(), problems);
    }
    // The clip is moved into the map, so the comparison with the reference has to come before
    // this.
    clips.emplace(r.file, std::move(*w));
  }
  if (!options.reference.empty()) {
    // A sound file the generator does not make would be an asset of unknown origin.
    std::error_code ec;
    // If the directory cannot be opened, the iterator equals the end, the loop body never runs,
    // and the error is reported after it.
    for (const auto& entry : std::filesystem::directory_iterator(options.reference, ec)) {
      if (entry.path().extension() != ".wav") continue;
      const std::string name = entry.path().filename().string();
      // begin() and end() come from two separate calls, so recipes() has to return the same
      // container each time.
      bool known = std::any_of(recipes().begin(), recipes().end(), [&](const ClipRecipe& r) { return r.file == name; });
      if (!known) problems.push_back(entry.path().string() + ": not made by the generator");
    }
    if (ec) problems.push_back("cannot list " + options.reference.string() + ": " + ec.message());
  }
  for (const auto& scene : options.scenes) checkScene(scene, clips, problems);
  return problems;
}

}  // namespace soundgen
