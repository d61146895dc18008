#pragma once
// The profile file's text cipher: AES-256 in ECB mode with PKCS7 padding, written as Base64 text.
//
// The key is 32 characters whose bytes are the 32 key bytes. It comes from the build configuration
// (ZOO_PROFILE_KEY); the environment variable ZOO_PROFILE_KEY overrides it at run time when it holds
// exactly 32 printable ASCII characters (otherwise a warning, without the value, is logged and the
// build's key is used). The key is never logged, shown or written anywhere.
//
// Every operation catches its own failures: it logs the failure's message as an error (never the key,
// never the text) and returns its input unchanged.
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Log;
}

namespace zoo {

class DataEncryptor {
 public:
  // Base64 of AES-256-ECB-PKCS7 of the bytes of the text, no line breaks.
  static std::string Encrypt(const std::string& toEncrypt);
  // The inverse of Encrypt.
  static std::string Decrypt(const std::string& toDecrypt);
  // Encrypt, then every "/" replaced by "#".
  static std::string GetEncryptedString(const std::string& toEncrypt);
  // Base64 of the bytes of the text, no cipher.
  static std::string EncryptBase64(const std::string& toEncrypt);
  // The inverse of EncryptBase64.
  static std::string DecryptBase64(const std::string& toDecrypt);

  // Like Decrypt, but tells a failure apart from a text that decrypts to itself: nullopt on failure
  // (after logging it, as Decrypt does).
  static std::optional<std::string> TryDecrypt(const std::string& toDecrypt);
  // Like Encrypt, with nullopt on failure in place of the unchanged text.
  static std::optional<std::string> TryEncrypt(const std::string& toEncrypt);

  // Frees what the cipher library keeps for the calling thread (its error queue). A thread of ours
  // that is not the game's calls it after its work: the library does not always free it when such a
  // thread ends. The next use on that thread sets it up again.
  static void ReleaseThreadState();

  // Where failures are logged; null writes them to standard error. The profile component sets its
  // world's log.
  static void SetLog(engine::Log* log);
  // Stops logging to `log` if it is the current one (its owner is going away).
  static void ReleaseLog(engine::Log* log);
  // Forgets the resolved key and the log, so the next use reads the environment again.
  static void resetStatics();

  // The standard Base64 codec (RFC 4648 alphabet with "+" and "/", "=" fill). Decoding skips ASCII
  // white space and refuses anything else that is not Base64; nullopt then.
  static std::string toBase64(std::string_view bytes);
  static std::optional<std::string> fromBase64(std::string_view text);
};

}  // namespace zoo
