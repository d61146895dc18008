// zoo_soundgen: writes the game's sound clips, lists them, or checks a folder of them.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/soundgen/check.hpp"
#include "tools/soundgen/synth.hpp"

namespace {

// Goes to standard output when asked for with --help, and to standard error after a problem line
// when usage() prints it.
const char* kUsage =
    "usage: zoo_soundgen --out DIR\n"
    "           write every clip into DIR (16-bit PCM mono WAV, 22050 Hz)\n"
    "       zoo_soundgen --list\n"
    "           print each clip's file, length and description\n"
    "       zoo_soundgen --check DIR [--scene FILE]... [--reference DIR]\n"
    "           check the clips in DIR; the clips every scene declares must be there with the declared\n"
    "           lengths, and the reference folder must hold the same clips\n";

// The result 2 marks a wrong command line; main returns 1 when the writing or the check itself
// fails, so a script can tell the two apart.
int usage(const std::string& problem) {
  std::cerr << "zoo_soundgen: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage("nothing to do");
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (args[0] == "--list") {
    if (args.size() != 1) return usage("--list takes no argument");
    for (const auto& r : soundgen::recipes())
      std::cout << r.file << "\t" << r.seconds << " s" << (r.loop ? "\tloop" : "") << "\t" << r.description << "\n";
    return 0;
  }
  if (args[0] == "--out") {
    // The count includes the mode itself, so 2 means --out and one folder.
    if (args.size() != 2) return usage("--out takes one folder");
    std::string error;
    if (!soundgen::writeClips(args[1], error)) {
      std::cerr << "zoo_soundgen: " << error << "\n";
      return 1;
    }
    std::cout << "wrote " << soundgen::recipes().size() << " clips into " << args[1] << "\n";
    return 0;
  }
  if (args[0] == "--check") {
    if (args.size() < 2) return usage("--check needs a folder");
    soundgen::CheckOptions options;
    options.dir = args[1];
    // Options follow the mode and the folder as name and value pairs. With --check DIR --scene
    // a.json --reference ref, i is 2 and then 4.
    for (std::size_t i = 2; i < args.size(); i += 2) {
      // Must come before args[i + 1] is read. A lone unknown name in last place is reported here
      // as needing a value.
      if (i + 1 >= args.size()) return usage(args[i] + " needs a value");
      // Scenes add up when the option is repeated, while a later --reference replaces the earlier
      // one.
      if (args[i] == "--scene") options.scenes.emplace_back(args[i + 1]);
      else if (args[i] == "--reference") options.reference = args[i + 1];
      else return usage("unknown option " + args[i]);
    }
    const auto problems = soundgen::checkClips(options);
    for (const auto& p : problems) std::cerr << p << "\n";
    // The summary below is printed when there are no problems at all.
    if (!problems.empty()) return 1;
    std::cout << "all " << soundgen::recipes().size() << " clips are valid";
    if (!options.scenes.empty()) std::cout << " and match " << options.scenes.size() << " scene(s)";
    if (!options.reference.empty()) std::cout << " and " << options.reference.string();
    std::cout << "\n";
    return 0;
  }
  return usage("unknown option " + args[0]);
}
