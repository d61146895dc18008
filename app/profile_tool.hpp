#pragma once
// `zoo profile show|decrypt|encrypt`: the profile file for support and for players moving saves.
//   show     prints the decoded profile document of the data folder (or of FILE)
//   decrypt  writes its plain XML to standard output, or to --out FILE
//   encrypt  turns the plain XML FILE into a profile file: --out FILE, or the data folder's profile
//            (the file it replaces is kept as its backup)
// The key is the game's (the build's, or ZOO_PROFILE_KEY in the environment); it is never printed.
// The files are read and written here; the text and document of a profile are zoo/profile's.
#include <filesystem>
#include <iosfwd>
#include <string>

namespace zooapp {

struct ProfileToolOptions {
  std::string action;              // "show", "decrypt" or "encrypt"
  std::filesystem::path dataDir;   // the data folder; empty: the default one
  std::filesystem::path file;      // the input file; empty: the data folder's profile (show, decrypt)
  std::filesystem::path out;       // the output file; empty: see above
};

// Returns the process exit code: 0 on success, 1 when the input does not decode or a write fails,
// 2 for a wrong use.
int runProfileTool(const ProfileToolOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zooapp
