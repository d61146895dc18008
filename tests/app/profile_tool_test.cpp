// `zoo profile show|decrypt|encrypt`, and the whole wallet flow of the runner script across restarts:
// the balance comes back from the encrypted file, the milestone events land in the analytics file in
// order, and `zoo profile show` prints the document of that data folder.
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/profile_tool.hpp"
#include "runner/runner.hpp"
#include "tests/zoo/profile_test_support.hpp"

using zoo::UserProfile;
namespace doc = zoo::profiledoc;

namespace {

// What one call of the tool produced. The streams are kept apart because the tests check the
// document on `out` and the messages on `err` separately.
struct ToolRun {
  int code;
  std::string out, err;
};

// Runs the tool in this process with string streams in place of the console. The options' braces
// hold, in order, the action, the data folder, the input file and the output file.
ToolRun tool(const zooapp::ProfileToolOptions& o) {
  std::ostringstream out, err;
  int code = zooapp::runProfileTool(o, out, err);
  return {code, out.str(), err.str()};
}

class ProfileToolTest : public profiletest::ProfileFixture {};

TEST_F(ProfileToolTest, ShowAndDecryptPrintTheDocumentTheGameSaved) {
  start();
  UserProfile::AddCoins(1234);
  profile->UpdateDressID(2);
  // Taken before stop(), while the live document can still be reached; the tool then has only the
  // saved files to work from.
  const std::string expected = doc::serialise(*profile->xdoc_userData);
  stop();
  // What a killed save left: a read command leaves it as it is.
  profiletest::writeFile(data.path / "UserData.xml.tmp", "half a save");

  ToolRun show = tool({"show", data.path, {}, {}});
  EXPECT_EQ(show.code, 0) << show.err;
  EXPECT_EQ(show.out, expected);
  EXPECT_EQ(profiletest::readFile(data.path / "UserData.xml.tmp"), "half a save") << "show changes nothing";

  // The same profile named directly as an input file, with no data folder, must give the same
  // text.
  ToolRun file = tool({"decrypt", {}, profileFile(), {}});
  EXPECT_EQ(file.code, 0) << file.err;
  EXPECT_EQ(file.out, expected);

  const auto out = data.path / "plain.xml";
  // With an output path the document goes to that file, and `out` must stay empty.
  ToolRun decrypt = tool({"decrypt", data.path, {}, out});
  EXPECT_EQ(decrypt.code, 0) << decrypt.err;
  EXPECT_TRUE(decrypt.out.empty());
  EXPECT_EQ(profiletest::readFile(out), expected);
}

TEST_F(ProfileToolTest, EncryptTurnsPlainXmlIntoAProfileTheGameReads) {
  // A folder that was played: its preferences hold a copy of the old profile's coins.
  start();
  // Differs from the 4321 written below, so a balance taken from the old copy would show.
  UserProfile::AddCoins(500);
  stop();
  auto d = profiletest::templateDocument();
  d->document_element().child("CoinValue").attribute("value").set_value("4321");
  const auto plain = data.path / "edited.xml";
  profiletest::writeFile(plain, doc::serialise(*d));

  ToolRun r = tool({"encrypt", data.path, plain, {}});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string bytes = profiletest::readFile(profileFile());
  // Checks the raw bytes on disk: plain XML copied across unencrypted would fail here.
  EXPECT_TRUE(zoo::DataEncryptor::TryDecrypt(bytes));
  start();
  EXPECT_EQ(UserProfile::CoinBalance(), 4321) << "the written file is the one meant, not the old copy";
  EXPECT_EQ(errors(), 0u);
}

TEST_F(ProfileToolTest, InputsThatAreNotProfilesGiveAClearErrorAndWriteNothing) {
  const auto bad = data.path / "bad.xml";
  profiletest::writeFile(bad, "\x01\x02 this is no profile");
  // Indented, a document nested this deep would print hundreds of megabytes.
  const auto deep = data.path / "deep.xml";
  // 10 000 opening and 10 000 closing tags make well-formed XML of only about 70 KB. Indenting
  // each line by its depth adds up to about 100 million indents, hence the limit on depth.
  std::string nested;
  for (int i = 0; i < 10000; ++i) nested += "<a>";
  for (int i = 0; i < 10000; ++i) nested += "</a>";
  profiletest::writeFile(deep, "<UserData>" + nested + "</UserData>");
  struct Case {
    const char* name;
    zooapp::ProfileToolOptions options;
    int code;
    const char* message;
  };
  // Code 1 stands for input that cannot be used, code 2 for options that are wrong in themselves.
  const Case cases[] = {
      {"show of a damaged file", {"show", {}, bad, {}}, 1, "neither an encrypted profile nor plain XML"},
      {"show of a document nested 10 000 deep", {"show", {}, deep, {}}, 1, "levels deep"},
      {"encrypt of a document nested 10 000 deep", {"encrypt", data.path, deep, {}}, 1, "levels deep"},
      {"show of a data folder without a profile", {"show", data.path / "empty", {}, {}}, 1, "UserData.xml"},
      {"encrypt of a file that is not XML", {"encrypt", data.path, bad, {}}, 1, "is not XML"},
      {"encrypt of a missing file", {"encrypt", data.path, data.path / "missing.xml", {}}, 1, "cannot read"},
      {"encrypt without a file", {"encrypt", data.path, {}, {}}, 2, "name the plain XML file"},
      {"an unknown action", {"print", data.path, {}, {}}, 2, "unknown action"},
  };
  // The cases share one data folder and the game is never started in it, so a profile found after
  // any case was written by the tool.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = tool(c.options);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(std::filesystem::exists(profileFile()));
  }
}

TEST_F(ProfileToolTest, ShowFallsBackToTheBackupAndNamesPlainFiles) {
  start();
  UserProfile::AddCoins(10);  // the backup now holds the created profile
  // Read before stop(), while the services are still up.
  auto backup = services->documents->readBackup(UserProfile::userDataXMLName);
  ASSERT_TRUE(backup);
  stop();
  profiletest::writeFile(profileFile(), "damaged");
  ToolRun r = tool({"show", data.path, {}, {}});
  EXPECT_EQ(r.code, 0) << r.err;
  // The stored backup is decoded and serialised again, to compare it in the form the tool prints.
  // Falling back still exits with 0; only `err` tells of it.
  EXPECT_EQ(r.out, doc::serialise(*profiletest::decodeText(*backup)));
  EXPECT_NE(r.err.find("using its backup"), std::string::npos);

  const auto plain = data.path / "plain.xml";
  profiletest::writeFile(plain, "<UserData><CoinValue value=\"1\"/></UserData>");
  ToolRun p = tool({"show", {}, plain, {}});
  EXPECT_EQ(p.code, 0);
  EXPECT_NE(p.err.find("plain XML"), std::string::npos);
}

// The runner script of the wallet flow, on a data folder this test reads afterwards.
TEST(ProfileRunnerTest, TheWalletScriptSurvivesRestartsAndLeavesItsTraces) {
  // This is a plain TEST with no fixture, so it registers the components itself, before the
  // session loads a scene that uses them.
  engine::registerEngineComponents();
  zoo::registerComponents();
  profiletest::TempDir data;
  const auto root = profiletest::sourceDir();
  std::vector<zoorun::ParseError> problems;
  auto script = zoorun::parseScript(profiletest::readFile(root / "tests" / "scenarios" / "profile_wallet.zoo"), problems);
  ASSERT_TRUE(script);
  std::ostringstream out, err;
  {
    // The block ends the session's life before the files it wrote are read below.
    zoorun::SessionOptions o;
    o.scene = root / "tests" / "scenarios" / "scenes" / "profile.json";
    o.dataDir = data.path;
    o.assetsDir = root / "assets";
    zoorun::Session session(o);
    std::string sceneProblems;
    ASSERT_TRUE(session.start(sceneProblems)) << sceneProblems;
    zoorun::ScriptRunner runner(session, out, err);
    EXPECT_EQ(runner.run(*script), 0) << err.str();
    session.quit();
  }
  // Every milestone event of the three runs, in the order they were sent.
  std::vector<std::string> money;
  std::istringstream lines(profiletest::readFile(data.path / "analytics.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    // Each line must be a JSON document of its own; parse throws on a malformed or blank one,
    // which fails the test.
    auto j = nlohmann::json::parse(line);
    if (j.contains("strings") && !j["strings"].empty()) {
      std::string s = j["strings"][0];
      // rfind from position 0 can match only at the start, so this is a prefix test.
      if (s.rfind("Money_", 0) == 0) money.push_back(s);
    }
  }
  // Comparing whole vectors checks order and count too: losing the second "Money_1000" would fail.
  EXPECT_EQ(money, (std::vector<std::string>{"Money_1000", "Money_1000", "Money_2500"}));

  ToolRun show = tool({"show", data.path, {}, {}});
  ASSERT_EQ(show.code, 0) << show.err;
  auto shown = doc::parse(show.out);
  ASSERT_TRUE(shown);
  EXPECT_EQ(doc::intAttribute(shown->document_element().child("CoinValue"), "value"), 6480);
  EXPECT_EQ(doc::intAttribute(shown->document_element().child("PlayerDressID"), "value"), 3);
  // "OwenedDresses" is the attribute's spelling in the document. Under any other spelling the
  // lookup finds nothing and gives an empty string, not "1,3".
  EXPECT_STREQ(shown->document_element().child("PlayerDressID").attribute("OwenedDresses").value(), "1,3");
}

}  // namespace
