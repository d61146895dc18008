// The profile cipher: a known-answer check against the openssl command, failures that return their
// input, the "/"-free variant, the plain Base64 pair, and the key from the environment.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/services/log.hpp"
#include "profile_test_support.hpp"

using zoo::DataEncryptor;

namespace {

// Exactly 32 characters, one byte each, which fills the 256 bits of an AES-256 key; hex() turns it
// into the 64 digits that openssl's -K takes.
constexpr const char* kTestKey = "01234567890123456789012345678901";

// Runs the cipher with a known key from the environment and its failures logged to `log`.
class CipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied before useKey calls setenv, which may invalidate the pointer from
    // getenv. An unset variable leaves `saved` empty, so TearDown unsets it again instead of
    // leaving an empty string behind.
    const char* old = std::getenv("ZOO_PROFILE_KEY");
    if (old) saved = old;
    useKey(kTestKey);
  }
  void TearDown() override {
    if (saved) ::setenv("ZOO_PROFILE_KEY", saved->c_str(), 1);
    else ::unsetenv("ZOO_PROFILE_KEY");
    DataEncryptor::resetStatics();
  }
  void useKey(const char* key) {
    if (key) ::setenv("ZOO_PROFILE_KEY", key, 1);
    else ::unsetenv("ZOO_PROFILE_KEY");
    // The reset comes after the environment change, so that no state from the previous key carries
    // over, and before SetLog, so that the log is attached to the fresh state.
    DataEncryptor::resetStatics();
    DataEncryptor::SetLog(&log);
  }
  bool logContains(const std::string& part) const {
    for (const auto& l : log.lines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }

  engine::Log log;
  std::optional<std::string> saved;
};

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The bytes are read as unsigned because a negative char would index before the table. Byte 0xC3
  // gives digits[12] and digits[3], so "c3".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The output of a command, or nullopt when it fails.
std::optional<std::string> run(const std::string& command) {
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The pipe has been read to its end by now. pclose waits for the command and returns its status,
  // so partial output of a failing command is dropped.
  if (::pclose(p) != 0) return std::nullopt;
  return out;
}

TEST_F(CipherTest, EncryptAgreesWithTheOpensslCommandBothWays) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "the openssl command is not installed";
  profiletest::TempDir dir;
  // The fourth text spells its letter e as \x65, since a plain e after \x9F would be read as one
  // more hex digit of that escape.
  const std::string texts[] = {
      "",
      "a",
      "0123456789abcdef",  // exactly one block: a whole block of padding follows
      "F\xC3\xBC\xC3\x9F\x65 und L\xC3\xB6wen",
      profiletest::readFile(profiletest::sourceDir() / "assets" / "DataFiles" / "UserData.xml"),
  };
  // ECB takes no IV, so equal key and text give equal output and the two results can be compared
  // directly. -A keeps the Base64 on one line, also when -d is added below.
  const std::string enc = "openssl enc -aes-256-ecb -K " + hex(kTestKey) + " -A -base64";
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    const auto plainFile = dir.path / "plain";
    profiletest::writeFile(plainFile, text);
    auto expected = run(enc + " -in " + plainFile.string());
    ASSERT_TRUE(expected);
    while (!expected->empty() && expected->back() == '\n') expected->pop_back();
    EXPECT_EQ(DataEncryptor::Encrypt(text), *expected);
    EXPECT_EQ(DataEncryptor::Decrypt(*expected), text);

    const auto cipherFile = dir.path / "cipher";
    profiletest::writeFile(cipherFile, DataEncryptor::Encrypt(text));
    // A failed command yields nullopt, which equals no string, so it fails this check too.
    EXPECT_EQ(run(enc + " -d -in " + cipherFile.string()), text);
  }
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
}

TEST_F(CipherTest, DecryptLogsAFailureAndReturnsItsInput) {
  useKey("99999999999999999999999999999999");
  // Encrypted under the other key, before useKey switches back to the test key.
  const std::string otherKeysCipher = DataEncryptor::Encrypt("a profile written with another key");
  useKey(kTestKey);
  const std::pair<const char*, std::string> cases[] = {
      {"plain XML", "<UserData><CoinValue value=\"5\" /></UserData>"},
      {"not Base64", "abc$"},
      {"Base64 of the wrong length", "QUJ"},
      {"Base64 of bytes that are not whole blocks", DataEncryptor::toBase64("abc")},
      {"Base64 of nothing", ""},
      {"a cipher text of another key", otherKeysCipher},
  };
  for (const auto& [name, input] : cases) {
    SCOPED_TRACE(name);
    log.clear();
    EXPECT_EQ(DataEncryptor::Decrypt(input), input);
    EXPECT_FALSE(DataEncryptor::TryDecrypt(input));
    // One error comes from Decrypt and one from TryDecrypt.
    ASSERT_EQ(log.count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(logContains("DataEncryptor.Decrypt: "));
    EXPECT_FALSE(logContains(kTestKey));
    // An empty string is found in every line, so the search would report a leak for the empty
    // input.
    if (!input.empty()) {
      EXPECT_FALSE(logContains(input));
    }
  }
}

TEST_F(CipherTest, GetEncryptedStringNeverContainsASlash) {
  int withSlash = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string text = "profile text " + std::to_string(i);
    const std::string plain = DataEncryptor::Encrypt(text);
    std::string expected = plain;
    for (char& c : expected)
      if (c == '/') c = '#';
    // The comparison adds 1 for each cipher text that had a slash; the check after the loop keeps
    // the test from passing without a single replacement.
    withSlash += plain != expected;
    const std::string s = DataEncryptor::GetEncryptedString(text);
    EXPECT_EQ(s.find('/'), std::string::npos);
    EXPECT_EQ(s, expected);
  }
  EXPECT_GT(withSlash, 0) << "no cipher text had a '/' to replace";
}

TEST_F(CipherTest, ThePlainBase64PairFollowsTheStandard) {
  // The last vector covers the slash: 0xFFFEFD splits into the 6-bit values 63, 63, 59 and 61,
  // which are "//79".
  const std::pair<const char*, const char*> vectors[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
  for (auto [plain, encoded] : vectors) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(DataEncryptor::EncryptBase64(plain), encoded);
    EXPECT_EQ(DataEncryptor::DecryptBase64(encoded), plain);
  }
  EXPECT_EQ(DataEncryptor::DecryptBase64("Zm9v\r\nYmFy\n"), "foobar");  // line breaks are skipped
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
  // In order: an incomplete group of four, a letter after padding, a character outside the
  // alphabet, padding alone, and data after a padded group.
  for (const char* bad : {"Zm9", "Zm=v", "Zm9v!", "====", "Zg==Zg=="}) {
    SCOPED_TRACE(bad);
    log.clear();
    EXPECT_EQ(DataEncryptor::DecryptBase64(bad), bad);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
  }
}

TEST_F(CipherTest, AnEnvironmentKeyIsUsedOnlyWhenItHas32Characters) {
  const std::string text = "<UserData />";
  useKey(nullptr);
  const std::string withBuildKey = DataEncryptor::Encrypt(text);
  useKey(kTestKey);
  const std::string withTestKey = DataEncryptor::Encrypt(text);
  // If both keys gave the same text, the comparisons with withBuildKey below could not show which
  // key was used.
  ASSERT_NE(withBuildKey, withTestKey);
  EXPECT_EQ(DataEncryptor::Decrypt(withTestKey), text);

  // These have 31 characters, 33 characters, 32 with a space among them, and none. The third shows
  // that the right length alone is not enough.
  const char* refused[] = {"0123456789012345678901234567890", "012345678901234567890123456789012",
                           "0123456789012345 678901234567890", ""};
  for (const char* key : refused) {
    SCOPED_TRACE(std::string("\"") + key + "\"");
    // Cleared before the key changes, so the one expected warning counts whether it is logged
    // while the key is set or at the first use.
    log.clear();
    useKey(key);
    EXPECT_EQ(DataEncryptor::Encrypt(text), withBuildKey);
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u);
    if (*key) {
      EXPECT_FALSE(logContains(key));
    }
  }
}

}  // namespace
