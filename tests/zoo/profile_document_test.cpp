// The profile document and its file: creation from the template, SaveXML, plain and damaged files, the
// backup, owned lists and completeness checks, the character value pair, and the background writer.
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/services/document_store.hpp"
#include "profile_test_support.hpp"

using zoo::UserProfile;
using zoo::XDocument;
namespace doc = zoo::profiledoc;

namespace {

using profiletest::ProfileFixture;

class DocumentTest : public ProfileFixture {
 protected:
  // Writes the template, changed by `edit`, as the encrypted profile file, before the game starts.
  template <class Edit>
  void writeProfile(Edit edit) {
    XDocument d = profiletest::templateDocument();
    edit(d->document_element());
    profiletest::writeFile(profileFile(), zoo::DataEncryptor::Encrypt(doc::serialise(*d)));
  }
  static std::string ids(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += (s.empty() ? "" : ",") + std::to_string(i);
    return s;
  }
};

TEST_F(DocumentTest, FirstStartCreatesTheFileFromTheTemplate) {
  ASSERT_FALSE(std::filesystem::exists(profileFile()));
  start();
  const std::string bytes = fileBytes();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos);
  EXPECT_TRUE(zoo::DataEncryptor::fromBase64(bytes));
  auto tmpl = profiletest::templateDocument();
  auto onDisk = zoo::DataEncryptor::TryDecrypt(bytes);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(*onDisk, doc::serialise(*tmpl));
  ASSERT_TRUE(profile->xdoc_userData);
  EXPECT_EQ(doc::serialise(*profile->xdoc_userData), doc::serialise(*tmpl));
  EXPECT_EQ(UserProfile::CoinBalance(), doc::intAttribute(tmpl->document_element().child("CoinValue"), "value"));
  EXPECT_EQ(profile->DressID, doc::intAttribute(tmpl->document_element().child("PlayerDressID"), "value"));
  EXPECT_TRUE(world->keepScreenAwake);
}

TEST_F(DocumentTest, TheTemplateHoldsEverythingTheStoreNeeds) {
  auto tmpl = profiletest::templateDocument();
  ASSERT_TRUE(tmpl);
  pugi::xml_node root = tmpl->document_element();
  const std::pair<const char*, const char*> attributes[] = {
      {"CoinValue", "value"},         {"PlayerNetID", "value"},      {"PlayerNetID", "OwenedNets"},
      {"PlayerDressID", "value"},     {"PlayerDressID", "OwenedDresses"},
      {"DanceAnimationID", "value"},  {"DanceAnimationID", "OwenedAnimations"},
      {"PlayerCharacterID", "value"}, {"PlayerCharacterID", "OwenedCharacters"},
      {"CharacterValue", "value"},    {"CharacterValue", "subValue"}};
  for (auto [element, attribute] : attributes) {
    SCOPED_TRACE(std::string(element) + "/" + attribute);
    EXPECT_TRUE(root.child(element).attribute(attribute));
  }
  EXPECT_GE(doc::intAttribute(root.child("PlayerDressID"), "value").value_or(0), 1);
  EXPECT_GE(doc::intAttribute(root.child("PlayerCharacterID"), "value").value_or(0), 1);
  // One Power per store slot, numbered 1, 2, 3 ... in order, each with every attribute.
  auto powers = doc::descendants(root, "Power");
  ASSERT_FALSE(powers.empty());
  for (std::size_t i = 0; i < powers.size(); ++i) {
    EXPECT_EQ(doc::intAttribute(powers[i], "id"), static_cast<int>(i + 1));
    EXPECT_TRUE(doc::intAttribute(powers[i], "value"));
    EXPECT_TRUE(doc::intAttribute(powers[i], "PowerValue"));
    EXPECT_TRUE(powers[i].attribute("Desc"));
  }
}

TEST_F(DocumentTest, SaveXmlWritesAFileThatDecodesToTheSameDocument) {
  start();
  const char* documents[] = {
      R"(<UserData><CoinValue value="12" /></UserData>)",
      R"(<P><Power id="1" value="0" Desc="Dash &amp; &lt;Run&gt; &quot;fast&quot;" PowerValue="5" /></P>)",
      "<P><Power id=\"1\" value=\"0\" Desc=\"F\xC3\xBC\xC3\x9F\x65 der L\xC3\xB6wen\" PowerValue=\"5\" /></P>",
      R"(<A><B><C><Power id="3" value="1" Desc="deep" PowerValue="9" /></C></B>text<!-- gone --></A>)",
  };
  for (const char* xml : documents) {
    SCOPED_TRACE(xml);
    XDocument d = doc::parse(xml);
    ASSERT_TRUE(d);
    UserProfile::SaveXML(*d, UserProfile::userDataXMLName, true);
    XDocument back = fileDocument();
    ASSERT_TRUE(back);
    EXPECT_EQ(doc::serialise(*back), doc::serialise(*d));
  }
  // Without encryption the file holds the plain text.
  XDocument d = doc::parse(documents[0]);
  UserProfile::SaveXML(*d, UserProfile::userDataXMLName, false);
  EXPECT_EQ(fileBytes(), doc::serialise(*d));
}

TEST_F(DocumentTest, APlainXmlFileIsAcceptedAndEncryptedAtTheNextChange) {
  XDocument d = profiletest::templateDocument();
  d->document_element().child("CoinValue").attribute("value").set_value("321");
  const std::string plain = doc::serialise(*d);
  profiletest::writeFile(profileFile(), plain);
  start();
  EXPECT_EQ(UserProfile::CoinBalance(), 321);
  EXPECT_EQ(fileBytes(), plain);  // reading changes nothing
  UserProfile::AddCoins(1);
  const std::string bytes = fileBytes();
  EXPECT_NE(bytes, plain);
  auto decrypted = zoo::DataEncryptor::TryDecrypt(bytes);
  ASSERT_TRUE(decrypted);
  EXPECT_EQ(doc::intAttribute(doc::parse(*decrypted)->document_element().child("CoinValue"), "value"), 322);
}

TEST_F(DocumentTest, AFileThatDoesNotDecodeLeavesNoProfileAndStaysUntouched) {
  std::mt19937 rng(5);
  std::string random(2000, '\0');
  for (char& c : random) c = static_cast<char>(rng() & 0xff);
  std::string goodFile = zoo::DataEncryptor::Encrypt(doc::serialise(*profiletest::templateDocument()));
  const std::pair<const char*, std::string> files[] = {
      {"random bytes", random},
      {"Base64 that is no cipher text", zoo::DataEncryptor::toBase64("not a cipher text at all")},
      {"a profile file cut in half", goodFile.substr(0, goodFile.size() / 2)},
      {"an empty file", ""},
      {"XML without a root element", "<?xml version=\"1.0\"?>"},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    stop();
    profiletest::writeFile(profileFile(), bytes);
    start();
    EXPECT_FALSE(profile->xdoc_userData);
    EXPECT_EQ(UserProfile::CoinBalance(), 0);
    EXPECT_TRUE(UserProfile::PowerDetails().empty());
    EXPECT_EQ(profile->GetOwenedDressIDs(), "");
    EXPECT_EQ(profile->GetOwenedAnimationIDs(), "");
    EXPECT_EQ(profile->GetOwenedCharacterIDs(), "");
    EXPECT_EQ(profile->GetOwenedNetIDs(), "");
    EXPECT_FALSE(profile->CheckForAllDressPurchased());
    EXPECT_FALSE(profile->CheckForAllAnimationPurchased());
    EXPECT_FALSE(profile->CheckForAllCharacterPurchased());
    EXPECT_EQ(profile->GetCharacterValue(), 1);
    EXPECT_EQ(profile->GetCharacterMultiplierValue(), 1);
    EXPECT_GT(errors(), 0u);
    // Changes live in memory only; select-and-own does nothing.
    UserProfile::AddCoins(10);
    profile->SetPowerCount(1, 4);
    profile->UpdateDressID(2);
    profile->UpdateCharacterID();
    EXPECT_EQ(UserProfile::CoinBalance(), 10);
    EXPECT_EQ(profile->DressID, 0);
    stop();
    EXPECT_EQ(profiletest::readFile(profileFile()), bytes);
  }
}

TEST_F(DocumentTest, AMissingTemplateLeavesNoProfileAndWritesNoFile) {
  profiletest::TempDir emptyAssets;
  assetsDir = emptyAssets.path;
  start();
  EXPECT_FALSE(profile->xdoc_userData);
  EXPECT_TRUE(logHas("DataFiles/UserData"));
  UserProfile::AddCoins(10);
  stop();
  EXPECT_FALSE(std::filesystem::exists(profileFile()));
}

TEST_F(DocumentTest, ADamagedFileFallsBackToItsBackupAndIsKeptAside) {
  start();
  const int created = UserProfile::CoinBalance();
  UserProfile::AddCoins(100);  // the file now holds created + 100, its backup the created profile
  stop();
  const std::string garbage = "\x01\x02 not a profile \xff";
  profiletest::writeFile(profileFile(), garbage);
  start();
  ASSERT_TRUE(profile->xdoc_userData);
  // The backup's document, with the coins the preferences saved beside the zoo's progress.
  EXPECT_EQ(UserProfile::CoinBalance(), created + 100);
  EXPECT_TRUE(logHas("its backup is used"));
  std::vector<std::filesystem::path> aside;
  for (const auto& e : std::filesystem::directory_iterator(data.path))
    if (e.path().filename().string().rfind("UserData.xml.corrupt-", 0) == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(profiletest::readFile(aside[0]), garbage);
  // The next change writes the profile again; the good backup is not replaced by the damaged file.
  UserProfile::AddCoins(5);
  EXPECT_EQ(storedCoins(), created + 105);
  auto backup = services->documents->readBackup(UserProfile::userDataXMLName);
  ASSERT_TRUE(backup);
  EXPECT_TRUE(profiletest::decodeText(*backup));
  restart();
  EXPECT_EQ(UserProfile::CoinBalance(), created + 105);
}

// The backup is for a file that is there and does not decode: a deleted profile file is a new
// profile. The backup left beside it may be the only copy of the player's progress, and the new
// file's next save would make the template its backup: it is kept aside first, and the log says so.
TEST_F(DocumentTest, ADeletedFileIsCreatedAgainFromTheTemplateAndItsBackupIsKeptAside) {
  XDocument kept = profiletest::templateDocument();
  kept->document_element().child("CoinValue").attribute("value").set_value("977580");
  const std::string backupName = engine::DocumentStore::backupName(UserProfile::userDataXMLName);
  const std::pair<const char*, std::string> backups[] = {
      {"a good backup", zoo::DataEncryptor::Encrypt(doc::serialise(*kept))},
      {"a damaged backup", "damaged"},
  };
  auto tmpl = profiletest::templateDocument();
  const int templateCoins = doc::intAttribute(tmpl->document_element().child("CoinValue"), "value").value();
  for (const auto& [name, bytes] : backups) {
    SCOPED_TRACE(name);
    stop();
    for (const auto& e : std::filesystem::directory_iterator(data.path)) std::filesystem::remove_all(e.path());
    profiletest::writeFile(data.path / backupName, bytes);
    start();
    ASSERT_TRUE(profile->xdoc_userData);
    EXPECT_EQ(UserProfile::CoinBalance(), templateCoins);
    EXPECT_EQ(storedCoins(), templateCoins) << "the file is there again";
    EXPECT_TRUE(logHas("is missing but its backup is there")) << "the player is told";
    UserProfile::AddCoins(1);
    EXPECT_EQ(storedCoins(), templateCoins + 1);
    UserProfile::AddCoins(1);  // a second save: the template file becomes the backup
    restart();
    EXPECT_EQ(UserProfile::CoinBalance(), templateCoins + 2);
    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(data.path))
      if (e.path().filename().string().rfind(backupName + ".corrupt-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u) << "the old backup is kept";
    EXPECT_EQ(profiletest::readFile(aside[0]), bytes);
  }
}

// The profile file is written by its own writer, the zoo's progress by the preferences' flush: a kill
// between the two leaves them from different moments (a pad paid, the coins not deducted, or the
// other way). The coins are mirrored into the preferences with the progress, and a restart that finds
// the file apart from that copy takes it; a profile made from the template does not take an old copy.
TEST_F(DocumentTest, AProfileFileApartFromThePreferencesTakesTheCoinsSavedWithTheProgress) {
  start();
  const int created = UserProfile::CoinBalance();
  UserProfile::AddCoins(100);
  const std::string before = fileBytes();
  UserProfile::DeductCoins(30);  // a purchase: the preferences hold what was bought
  stop();
  EXPECT_EQ(storedCoins(), created + 70);
  profiletest::writeFile(profileFile(), before);  // the profile's last save did not reach the disk
  start();
  EXPECT_EQ(UserProfile::CoinBalance(), created + 70);
  EXPECT_TRUE(logHas("the profile's last save did not reach the disk"));
  EXPECT_EQ(errors(), 0u);
  restart();
  EXPECT_EQ(UserProfile::CoinBalance(), created + 70);
  EXPECT_EQ(storedCoins(), created + 70) << "the file was brought in line";

  // A new profile from the template after the file is gone: its own coins, and they are mirrored.
  stop();
  std::filesystem::remove(profileFile());
  std::filesystem::remove(data.path / engine::DocumentStore::backupName(UserProfile::userDataXMLName));
  start();
  EXPECT_EQ(UserProfile::CoinBalance(), created);
  restart();
  EXPECT_EQ(UserProfile::CoinBalance(), created);
}

// A CoinValue no wallet holds (out of the 32-bit range, NaN, thousands of digits) is damage: the
// backup is used, else the value is clamped with a warning. The session's coin changes are stored.
TEST_F(DocumentTest, AnOutOfRangeCoinValueIsDamageTheBackupElseAClampedValue) {
  const std::string backupName = engine::DocumentStore::backupName(UserProfile::userDataXMLName);
  const struct {
    std::string value;
    int clamped;
  } cases[] = {
      {"2147483648", std::numeric_limits<int>::max()},
      {"1e308", std::numeric_limits<int>::max()},
      {"nan", 0},
      {std::string(5000, '7'), std::numeric_limits<int>::max()},
      {"-99999999999", std::numeric_limits<int>::min()},
  };
  for (const auto& c : cases) {
    for (const bool withBackup : {true, false}) {
      SCOPED_TRACE(c.value.substr(0, 20) + (withBackup ? ", with a backup" : ", without a backup"));
      stop();
      for (const auto& e : std::filesystem::directory_iterator(data.path)) std::filesystem::remove_all(e.path());
      writeProfile([&](pugi::xml_node root) { root.child("CoinValue").attribute("value").set_value(c.value.c_str()); });
      if (withBackup) {
        XDocument good = profiletest::templateDocument();
        good->document_element().child("CoinValue").attribute("value").set_value("977580");
        profiletest::writeFile(data.path / backupName, zoo::DataEncryptor::Encrypt(doc::serialise(*good)));
      }
      start();
      ASSERT_TRUE(profile->xdoc_userData);
      const int expected = withBackup ? 977580 : c.clamped;
      EXPECT_EQ(UserProfile::CoinBalance(), expected);
      EXPECT_TRUE(logHas(withBackup ? "its backup is used" : "it is taken as"));
      UserProfile::DeductCoins(10);
      EXPECT_EQ(storedCoins(), doc::clampToInt(std::int64_t{expected} - 10)) << "the coin change is stored";
      EXPECT_FALSE(logHas("the coin change is not stored"));
    }
  }
}

// The damaged file is set aside and the backup's document written in its place at once, so an app
// killed before its next change still finds that profile, and the backup stays the good one.
TEST_F(DocumentTest, AProfileRecoveredFromItsBackupIsWrittenBackBeforeAnyChange) {
  start();
  const int created = UserProfile::CoinBalance();
  UserProfile::AddCoins(100);
  stop();
  profiletest::writeFile(profileFile(), "damaged");
  start();
  ASSERT_EQ(UserProfile::CoinBalance(), created + 100);  // the preferences' copy of the coins
  EXPECT_EQ(storedCoins(), created + 100);
  auto backup = services->documents->readBackup(UserProfile::userDataXMLName);
  ASSERT_TRUE(backup);
  auto fromBackup = profiletest::decodeText(*backup);
  ASSERT_TRUE(fromBackup);
  EXPECT_EQ(doc::intAttribute(fromBackup->document_element().child("CoinValue"), "value"), created);
  restart();
  EXPECT_EQ(UserProfile::CoinBalance(), created + 100);
  EXPECT_FALSE(logHas("does not decode")) << "the second start reads the written-back file";
}

// The profile format is shallow and small. A file that nests deeper than it can, or whose document
// the game could not write back within the size the store reads, is damage: the backup is used, as for
// any file that does not decode, and such a document is never written.
TEST_F(DocumentTest, AProfileDeeperOrLargerThanTheFormatAllowsIsTakenForDamage) {
  auto deep = [] {
    // Written without indentation, as a hand-made file would be (indented it would be 267 MB).
    std::string xml = doc::serialise(*profiletest::templateDocument());
    std::string nest;
    for (int i = 0; i < 10000; ++i) nest += "<Nest>";
    for (int i = 0; i < 10000; ++i) nest += "</Nest>";
    xml.insert(xml.rfind("</UserData>"), nest);
    return zoo::DataEncryptor::Encrypt(xml);
  };
  auto large = [] {
    // Plain XML just under the store's read limit, whose encrypted form would be a third larger.
    XDocument d = profiletest::templateDocument();
    const std::size_t desc = engine::DocumentStore::kMaxDocumentBytes * 7 / 8;
    d->document_element().child("Powers").first_child().attribute("Desc").set_value(std::string(desc, 'x').c_str());
    return doc::serialise(*d);
  };
  const std::pair<const char*, std::string> files[] = {
      {"elements nested 10 000 deep", deep()},
      {"plain XML that could not be written back", large()},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    stop();
    for (const auto& e : std::filesystem::directory_iterator(data.path)) std::filesystem::remove_all(e.path());
    start();
    const int created = UserProfile::CoinBalance();
    UserProfile::AddCoins(100);  // the backup now holds the created profile
    stop();
    ASSERT_LE(bytes.size(), engine::DocumentStore::kMaxDocumentBytes);
    profiletest::writeFile(profileFile(), bytes);
    start();
    ASSERT_TRUE(profile->xdoc_userData);
    EXPECT_EQ(UserProfile::CoinBalance(), created + 100);  // the preferences' copy of the coins
    EXPECT_TRUE(logHas("its backup is used"));
    EXPECT_TRUE(logHas("levels deep") || logHas("more than the")) << "the reason is told";
    UserProfile::AddCoins(1);
    EXPECT_EQ(storedCoins(), created + 101);
    EXPECT_LE(fileBytes().size(), 4096u);
  }
}

// Right at the limit a document still loads: a power grouped several levels below the root counts.
TEST_F(DocumentTest, APowerAsDeepAsTheFormatAllowsIsLoaded) {
  writeProfile([](pugi::xml_node root) {
    pugi::xml_node n = root;
    for (int depth = 2; depth < doc::kMaxElementDepth; ++depth) n = n.append_child("Group");
    pugi::xml_node power = n.append_child("Power");
    for (const char* a : {"id", "value", "PowerValue"}) power.append_attribute(a).set_value("9");
    power.append_attribute("Desc").set_value("Deep");
  });
  start();
  ASSERT_TRUE(profile->xdoc_userData);
  EXPECT_EQ(profile->GetPowerCount(9), 9);
  EXPECT_EQ(errors(), 0u);
}

// The disk fills while the player earns: the newest profile stays queued and is written once there is
// room again, at the latest when the app quits; nothing the player saw is lost.
TEST_F(DocumentTest, CoinsEarnedWhileTheDiskIsFullAreSavedOnceThereIsRoom) {
  start();
  const int created = UserProfile::CoinBalance();
  UserProfile::AddCoins(100);
  ASSERT_EQ(storedCoins(), created + 100);
  const auto blocker = data.path / "UserData.xml.tmp";
  std::filesystem::create_directory(blocker);
  UserProfile::AddCoins(500);
  services->documents->flush();
  EXPECT_EQ(errors(), 1u);
  std::filesystem::remove(blocker);
  stop();
  start();
  EXPECT_EQ(UserProfile::CoinBalance(), created + 600);
}

// A profile file that is a symbolic link is not the game's to follow or replace: no profile is loaded,
// the reason is logged, and the link and the file it points to stay as they were.
TEST_F(DocumentTest, ASymlinkedProfileIsRefusedAndLeftAsItIs) {
  profiletest::TempDir elsewhere;
  const std::string content = zoo::DataEncryptor::Encrypt(doc::serialise(*profiletest::templateDocument()));
  const auto target = elsewhere.write("UserData.xml", content);
  // A backup beside it changes nothing: the link is no damaged file to recover from.
  profiletest::writeFile(data.path / engine::DocumentStore::backupName(UserProfile::userDataXMLName), content);
  std::filesystem::create_symlink(target, profileFile());
  start();
  EXPECT_FALSE(profile->xdoc_userData);
  EXPECT_TRUE(logHas("symbolic link"));
  EXPECT_GT(errors(), 0u);
  UserProfile::AddCoins(10);
  stop();
  EXPECT_TRUE(std::filesystem::is_symlink(profileFile()));
  EXPECT_EQ(profiletest::readFile(target), content);
}

// Temporary files of a save killed half-way are gone after the next start.
TEST_F(DocumentTest, LeftoversOfAKilledSaveAreCleanedAtStart) {
  start();
  stop();
  profiletest::writeFile(data.path / "UserData.xml.tmp", "half");
  profiletest::writeFile(data.path / "UserData.xml.bak.tmp", "half");
  start();
  EXPECT_TRUE(profile->xdoc_userData);
  EXPECT_FALSE(std::filesystem::exists(data.path / "UserData.xml.tmp"));
  EXPECT_FALSE(std::filesystem::exists(data.path / "UserData.xml.bak.tmp"));
}

// ---- owned items --------------------------------------------------------------------------------

TEST_F(DocumentTest, SelectAndOwnAppendsANewIdOnceAndSelectsIt) {
  struct Case {
    const char* name;
    const char* element;
    const char* attribute;
    const char* owned;
    void (UserProfile::*update)(int);
    std::string (UserProfile::*get)() const;
    int UserProfile::*field;
    int id;
    const char* expected;
  };
  const Case cases[] = {
      {"dress 3 with dress 1 owned", "PlayerDressID", "OwenedDresses", "1", &UserProfile::UpdateDressID,
       &UserProfile::GetOwenedDressIDs, &UserProfile::DressID, 3, "1,3"},
      {"animation 1 with animation 11 owned", "DanceAnimationID", "OwenedAnimations", "11",
       &UserProfile::UpdateAnimationID, &UserProfile::GetOwenedAnimationIDs, &UserProfile::AnimationID, 1, "11,1"},
      {"character 4 with character 1 owned", "PlayerCharacterID", "OwenedCharacters", "1",
       static_cast<void (UserProfile::*)(int)>(&UserProfile::UpdateCharacterID), &UserProfile::GetOwenedCharacterIDs,
       &UserProfile::CharacterID, 4, "1,4"},
      {"net 2 already owned", "PlayerNetID", "OwenedNets", "1,2", &UserProfile::UpdateNetID,
       &UserProfile::GetOwenedNetIDs, &UserProfile::NetID, 2, "1,2"},
      {"an owned id in the middle of the list", "PlayerDressID", "OwenedDresses", "1,4,2", &UserProfile::UpdateDressID,
       &UserProfile::GetOwenedDressIDs, &UserProfile::DressID, 4, "1,4,2"},
      {"an empty list becomes the id alone", "PlayerDressID", "OwenedDresses", "", &UserProfile::UpdateDressID,
       &UserProfile::GetOwenedDressIDs, &UserProfile::DressID, 5, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stop();
    writeProfile([&](pugi::xml_node root) { root.child(c.element).attribute(c.attribute).set_value(c.owned); });
    start();
    UserProfile& p = *profile;
    EXPECT_EQ((p.*c.get)(), c.owned);
    for (int round = 0; round < 2; ++round) {  // the second call leaves the list as it is
      (p.*c.update)(c.id);
      EXPECT_EQ((p.*c.get)(), c.expected);
      EXPECT_EQ(p.*c.field, c.id);
    }
    XDocument onDisk = fileDocument();
    ASSERT_TRUE(onDisk);
    pugi::xml_node el = onDisk->document_element().child(c.element);
    EXPECT_STREQ(el.attribute(c.attribute).value(), c.expected);
    EXPECT_EQ(doc::intAttribute(el, "value"), c.id);
  }
}

TEST_F(DocumentTest, CompletenessCountsTheOwnedPieces) {
  struct Case {
    const char* name;
    const char* element;
    const char* attribute;
    std::string owned;
    bool (UserProfile::*check)() const;
    bool complete;
  };
  const Case cases[] = {
      {"eleven animations", "DanceAnimationID", "OwenedAnimations", ids(1, 11), &UserProfile::CheckForAllAnimationPurchased, true},
      {"ten animations", "DanceAnimationID", "OwenedAnimations", ids(1, 10), &UserProfile::CheckForAllAnimationPurchased, false},
      {"four characters", "PlayerCharacterID", "OwenedCharacters", "2,1,4,3", &UserProfile::CheckForAllCharacterPurchased, true},
      {"three characters", "PlayerCharacterID", "OwenedCharacters", ids(1, 3), &UserProfile::CheckForAllCharacterPurchased, false},
      {"as many dresses as the character has textures", "PlayerDressID", "OwenedDresses", ids(1, 12), &UserProfile::CheckForAllDressPurchased, true},
      {"one dress fewer", "PlayerDressID", "OwenedDresses", ids(1, 11), &UserProfile::CheckForAllDressPurchased, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stop();
    writeProfile([&](pugi::xml_node root) {
      root.child(c.element).attribute(c.attribute).set_value(c.owned.c_str());
      root.child("PlayerCharacterID").attribute("value").set_value("2");
    });
    start();
    // Character 2 has twelve dress textures, character 1 only two.
    profile->CharacterTexturesList = {{1, {"a", "b"}}, {2, std::vector<std::string>(12, "t")}};
    UserProfile& p = *profile;
    EXPECT_EQ((p.*c.check)(), c.complete);
  }
}

TEST_F(DocumentTest, DressesAreCompleteOnlyForASelectedCharacterWithTextures) {
  writeProfile([&](pugi::xml_node root) { root.child("PlayerDressID").attribute("OwenedDresses").set_value("1,2"); });
  start();
  profile->CharacterTexturesList = {{1, {"a", "b"}}};
  const std::pair<int, bool> cases[] = {{1, true}, {2, false}, {0, false}, {-5, false}};
  for (auto [character, complete] : cases) {
    SCOPED_TRACE(character);
    profile->CharacterID = character;
    EXPECT_EQ(profile->CheckForAllDressPurchased(), complete);
  }
}

TEST_F(DocumentTest, TheCharacterValuePairRunsThroughTwelveStates) {
  start();
  ASSERT_EQ(profile->GetCharacterValue(), 1);
  ASSERT_EQ(profile->GetCharacterMultiplierValue(), 1);
  const std::pair<int, int> expected[] = {{1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1},
                                          {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}, {1, 1}};
  for (const auto& [value, sub] : expected) {
    profile->UpdateCharacterID();
    EXPECT_EQ(profile->GetCharacterValue(), value);
    EXPECT_EQ(profile->GetCharacterMultiplierValue(), sub);
  }
  profile->UpdateCharacterID();
  restart();
  EXPECT_EQ(profile->GetCharacterValue(), 1);
  EXPECT_EQ(profile->GetCharacterMultiplierValue(), 2);
}

// ---- the writer ---------------------------------------------------------------------------------

TEST_F(DocumentTest, ABurstOfCoinChangesCostsAboutOneWriteAnInterval) {
  start();
  services->documents->flush();
  const auto writesBefore = services->documents->writeCount();
  const auto began = std::chrono::steady_clock::now();
  constexpr int kChanges = 300;
  for (int i = 0; i < kChanges; ++i) UserProfile::AddCoins(1);
  const auto elapsed = std::chrono::steady_clock::now() - began;
  const int balance = UserProfile::CoinBalance();
  services->documents->flush();
  const auto writes = services->documents->writeCount() - writesBefore;
  // One write at once, then at most one per 100 ms interval while the burst lasts, and the last one.
  const auto intervals = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  EXPECT_LE(writes, static_cast<std::uint64_t>(intervals + 2));
  EXPECT_LT(writes, static_cast<std::uint64_t>(kChanges));
  EXPECT_EQ(storedCoins(), balance);
}

TEST_F(DocumentTest, PauseAndQuitWaitForTheWriter) {
  start();
  UserProfile::AddCoins(1);
  UserProfile::AddCoins(1);  // queued behind the first write's rest
  world->setPaused(true);
  // Read the file directly: the pause must have written it.
  auto paused = profiletest::decodeText(profiletest::readFile(profileFile()));
  ASSERT_TRUE(paused);
  EXPECT_EQ(doc::intAttribute(paused->document_element().child("CoinValue"), "value"), UserProfile::CoinBalance());
  world->setPaused(false);
  UserProfile::AddCoins(1);
  UserProfile::AddCoins(1);
  const int balance = UserProfile::CoinBalance();
  world->quit();
  auto quit = profiletest::decodeText(profiletest::readFile(profileFile()));
  ASSERT_TRUE(quit);
  EXPECT_EQ(doc::intAttribute(quit->document_element().child("CoinValue"), "value"), balance);
}

}  // namespace
