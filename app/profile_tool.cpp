#include "app/profile_tool.hpp"

#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "engine/services/document_store.hpp"
#include "engine/services/log.hpp"
#include "engine/services/paths.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/profile/data_encryptor.hpp"
#include "zoo/profile/profile_codec.hpp"
#include "zoo/profile/user_profile.hpp"

namespace zooapp {

namespace {

using zoo::DataEncryptor;
using zoo::UserProfile;
using zoo::profilecodec::Decoded;
using zoo::profilecodec::decode;

// A store on the folder of `file`, for reading and writing it by its plain name.
struct FileInFolder {
  std::filesystem::path folder;
  std::string name;
};
// A bare name has no parent path, so "UserData.xml" becomes the folder "." and that name.
FileInFolder split(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  return {folder, file.filename().string()};
}

// A file named on the command line, read whole (a profile is small; a huge file is not one).
std::optional<std::string> readInput(const std::filesystem::path& file, std::string& error) {
  // The same limit as the document store's, so a named file is held to the size that a stored one
  // may have.
  constexpr std::uintmax_t kMaxBytes = engine::DocumentStore::kMaxDocumentBytes;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "no such file";
    return std::nullopt;
  }
  // On failure file_size returns the largest value and sets ec, so the comparison is already true;
  // ec then decides which message is given.
  if (std::filesystem::file_size(file, ec) > kMaxBytes || ec) {
    error = ec ? ec.message() : "larger than the " + std::to_string(kMaxBytes) + " bytes a profile file may hold";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open the file";
    return std::nullopt;
  }
  std::ostringstream ss;
  if (std::filesystem::file_size(file, ec) > 0) ss << in.rdbuf();
  if (in.bad()) {
    error = "cannot read the file";
    return std::nullopt;
  }
  return ss.str();
}

// Writes through a store on the target's folder instead of a plain stream, so a file named by
// --out is saved in the same way as the data folder's profile.
bool write(const std::filesystem::path& file, const std::string& text, engine::Log& log, std::ostream& err) {
  FileInFolder f = split(file);
  if (!engine::DocumentStore::isSafeName(f.name)) {
    err << "zoo profile: cannot write to " << file.string() << ": not a usable file name\n";
    return false;
  }
  engine::DocumentStore store(f.folder, log);
  std::string error;
  if (!store.saveNow(f.name, text, &error)) {
    err << "zoo profile: cannot write " << file.string() << ": " << error << "\n";
    return false;
  }
  return true;
}

// Declared ahead because runProfileTool calls it; the definition is in the reopened unnamed
// namespace below.
int runTool(const ProfileToolOptions& o, engine::Log& log, std::ostream& out, std::ostream& err);

}  // namespace

int runProfileTool(const ProfileToolOptions& o, std::ostream& out, std::ostream& err) {
  engine::Log log;
  // The cipher holds a pointer to this local log, so it has to be released before the function
  // returns and the log is destroyed.
  DataEncryptor::SetLog(&log);
  int code = runTool(o, log, out, err);
  DataEncryptor::ReleaseLog(&log);
  // Warnings (a refused key in the environment, a backup not kept) reach the user; the cipher's errors
  // are already told as the reason of a failure.
  for (const auto& line : log.lines())
    if (line.level == engine::LogLevel::Warning) err << "zoo profile: warning: " << line.text << "\n";
  return code;
}

namespace {

int runTool(const ProfileToolOptions& o, engine::Log& log, std::ostream& out, std::ostream& err) {
  const std::filesystem::path dataDir = o.dataDir.empty() ? engine::defaultDataDir() : o.dataDir;
  const std::string name = UserProfile::userDataXMLName;

  if (o.action == "encrypt") {
    if (o.file.empty()) {
      err << "zoo profile encrypt: name the plain XML file to encrypt\n";
      return 2;
    }
    std::string error;
    auto text = readInput(o.file, error);
    if (!text) {
      err << "zoo profile encrypt: cannot read " << o.file.string() << ": " << error << "\n";
      return 1;
    }
    auto cipher = zoo::profilecodec::encode(*text, error);
    if (!cipher) {
      err << "zoo profile encrypt: " << o.file.string() << " " << error << "\n";
      return 1;
    }
    const std::filesystem::path target = o.out.empty() ? dataDir / name : o.out;
    if (!write(target, *cipher, log, err)) return 1;
    err << "zoo profile: wrote " << target.string() << "\n";
    // The preferences beside a profile keep a copy of its coins, which a start takes over a file that
    // differs from it (a save cut short). A profile written by hand is the one meant: the copy goes.
    const std::filesystem::path prefsFile = target.parent_path() / "prefs.sqlite";
    std::error_code ec;
    if (target.filename() == name && std::filesystem::is_regular_file(prefsFile, ec)) {
      engine::Prefs prefs;
      prefs.setLockWait(0.5);
      if (prefs.open(prefsFile, log) && prefs.hasKey(UserProfile::kProfileCoinsKey)) {
        prefs.deleteKey(UserProfile::kProfileCoinsKey);
        if (!prefs.flush())
          err << "zoo profile: the copy of the coins in " << prefsFile.string()
              << " could not be removed; the game may take it over the new file\n";
      }
    }
    return 0;
  }

  if (o.action != "show" && o.action != "decrypt") {
    err << "zoo profile: unknown action '" << o.action << "' (show, decrypt or encrypt)\n";
    return 2;
  }

  Decoded d;
  std::string source;
  if (!o.file.empty()) {
    std::string error;
    auto text = readInput(o.file, error);
    if (!text) {
      err << "zoo profile: cannot read " << o.file.string() << ": " << error << "\n";
      return 1;
    }
    d = decode(*text);
    source = o.file.string();
  } else {
    // A read: the folder is left exactly as it is (a killed save's leftovers too).
    engine::DocumentStore::Options readOnly;
    readOnly.tidy = false;
    engine::DocumentStore store(dataDir, log, readOnly);
    source = (dataDir / name).string();
    std::string error;
    if (auto text = store.read(name, &error)) d = decode(*text);
    else d.error = error;
    if (!d.doc) {
      std::string backupError;
      if (auto backup = store.readBackup(name, &backupError)) {
        Decoded b = decode(*backup);
        if (b.doc) {
          err << "zoo profile: " << source << " does not decode (" << d.error << "); using its backup\n";
          d = std::move(b);
          source = (dataDir / engine::DocumentStore::backupName(name)).string();
        }
      }
    }
  }
  if (!d.doc) {
    err << "zoo profile: " << source << ": " << d.error << "\n";
    return 1;
  }
  if (!d.encrypted) err << "zoo profile: " << source << " holds plain XML; the game encrypts it at its next save\n";
  const std::string xml = zoo::profiledoc::serialise(*d.doc);
  if (o.action == "decrypt" && !o.out.empty()) {
    if (!write(o.out, xml, log, err)) return 1;
    err << "zoo profile: wrote " << o.out.string() << "\n";
    return 0;
  }
  out << xml;
  return 0;
}

}  // namespace
}  // namespace zooapp
