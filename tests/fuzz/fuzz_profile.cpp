// Fuzz target: the profile file as the game reads it at start, and what the player then does with the
// profile. The input is the file's content; a line "#backup" splits off the content of its backup.
//
// Promises checked beyond what the sanitizers see: no hook throws; a profile that loaded is written
// back as a file that decodes again; a file that did not load is left as it was.
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/core/world.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "zoo/profile/profile_codec.hpp"
#include "zoo/profile/user_profile.hpp"

namespace {

namespace fs = std::filesystem;

zoofuzz::GameServices& env() {
  static zoofuzz::GameServices e("profile");
  return e;
}

void write(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zoofuzz::GameServices& e = env();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kBackup = "\n#backup\n";
  const std::size_t split = input.find(kBackup);
  const std::string_view file = input.substr(0, split);

  // Every input starts from a folder holding only what it names.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(e.dir, ec))
    if (entry.path().filename().string().rfind(zoo::UserProfile::userDataXMLName, 0) == 0) fs::remove_all(entry.path(), ec);
  const fs::path profileFile = e.dir / zoo::UserProfile::userDataXMLName;
  write(profileFile, file);
  if (split != std::string_view::npos)
    write(e.dir / engine::DocumentStore::backupName(zoo::UserProfile::userDataXMLName), input.substr(split + kBackup.size()));
  e.services->log.clear();

  bool loaded = false;
  {
    engine::World world(e.services->platform());
    auto* profile = world.createObject("UserProfile")->addComponent<zoo::UserProfile>();
    loaded = profile->xdoc_userData != nullptr;
    // What the wallet and the store do with a profile.
    zoo::UserProfile::AddCoins(250);
    zoo::UserProfile::DeductCoins(100);
    profile->SetPowerCount(1, 3);
    profile->UpdateDressID(2);
    profile->UpdateAnimationID(11);
    profile->UpdateCharacterID();
    (void)profile->GetOwenedDressIDs();
    (void)profile->CheckForAllDressPurchased();
    (void)profile->CheckForAllAnimationPurchased();
    (void)profile->GetCharacterValue();
    world.quit();
    if (world.exceptionCount() != 0) zoofuzz::broken("no hook of the profile throws");
  }
  e.services->documents->flush();
  const std::string after = read(profileFile);
  if (loaded) {
    if (!zoo::profilecodec::decode(after).doc) zoofuzz::broken("a loaded profile is written back as one that decodes");
  } else if (after != file) {
    zoofuzz::broken("a profile file that does not load is left as it was");
  }
  return 0;
}
