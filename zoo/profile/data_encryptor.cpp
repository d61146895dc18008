/*
 * Turns text into AES-256 cipher text written as Base64, and back. Encrypting runs aes and then
 * toBase64; decrypting runs fromBase64, checks the block size and then runs aes. The Try functions
 * log a failure and return nullopt, while Encrypt and Decrypt fall back on their input. One mutex
 * guards the log pointer and the key, which is settled on first use and kept until resetStatics.
 * EncryptBase64 and DecryptBase64 use the Base64 step alone, without the key.
 */
#include "zoo/profile/data_encryptor.hpp"

#include <openssl/err.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/services/log.hpp"

#ifndef ZOO_PROFILE_KEY
#error "ZOO_PROFILE_KEY (the profile file's 32-character key) must be defined by the build"
#endif

namespace zoo {

namespace {

// AES-256 takes exactly 32 key bytes. EVP_CipherInit_ex gets only a pointer and cannot check the
// length, so both sources of the key are held to this size.
constexpr std::size_t kKeySize = 32;
constexpr const char* kKeyVariable = "ZOO_PROFILE_KEY";
static_assert(sizeof(ZOO_PROFILE_KEY) - 1 == kKeySize, "ZOO_PROFILE_KEY must be 32 characters");

std::mutex& stateMutex() {
  static std::mutex m;
  return m;
}
engine::Log* gLog = nullptr;
std::optional<std::string> gKey;  // resolved on first use

// Takes the mutex itself, so it must not be called with the mutex held. The pointer is copied
// under the lock and the message written after it is released.
void logError(const std::string& message) {
  engine::Log* log = nullptr;
  {
    std::lock_guard lock(stateMutex());
    log = gLog;
  }
  if (log) log->error(message);
  else std::fprintf(stderr, "ERROR %s\n", message.c_str());
}

// Takes no lock, unlike logError: key() calls it while holding the mutex, which is not recursive,
// and locking again would hang. Any other caller must hold the mutex too.
void logWarning(const std::string& message) {
  if (gLog) gLog->warning(message);
  else std::fprintf(stderr, "WARNING %s\n", message.c_str());
}

bool isUsableKey(std::string_view k) {
  if (k.size() != kKeySize) return false;
  // Accepts '!' to '~', so a space, a control character or a byte above 0x7e makes the key
  // unusable.
  for (char c : k)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// The key of this run: the environment's when it is usable, else the build's. Resolved once.
std::string key() {
  std::lock_guard lock(stateMutex());
  // Later changes to the environment variable have no effect until resetStatics clears gKey.
  if (!gKey) {
    const char* env = std::getenv(kKeyVariable);
    if (env && isUsableKey(env)) {
      gKey = std::string(env);
    } else {
      if (env) logWarning(std::string(kKeyVariable) + " is set but is not 32 printable ASCII characters; the build's key is used");
      gKey = std::string(ZOO_PROFILE_KEY);
    }
  }
  return *gKey;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The reason of the newest OpenSSL failure, or `fallback`.
std::string sslReason(const char* fallback) {
  // ERR_get_error removes the oldest entry, so the loop empties the queue and keeps the last
  // non-zero code.
  unsigned long e = ERR_get_error();
  unsigned long last = e;
  while (e != 0) {
    last = e;
    e = ERR_get_error();
  }
  if (last == 0) return fallback;
  std::array<char, 256> buf{};
  ERR_error_string_n(last, buf.data(), buf.size());
  return buf.data();
}

// AES-256-ECB with PKCS7 padding over all bytes in one final operation. Throws on failure.
std::string aes(std::string_view input, bool encrypt) {
  // OpenSSL counts lengths in int; the 32 held back keep the output size below within int as well.
  if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - 32))
    throw std::runtime_error("the text is too long");
  // Drops errors left on this thread by earlier calls, which sslReason could otherwise report as
  // the cause of a failure here.
  ERR_clear_error();
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error(sslReason("no cipher context"));
  std::string k = key();
  // The IV is null because ECB mode uses none.
  const int started = EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
                                        reinterpret_cast<const unsigned char*>(k.data()), nullptr, encrypt ? 1 : 0);
  OPENSSL_cleanse(k.data(), k.size());  // the context keeps its own schedule; no loose copy of the key
  // Checked only after the wipe, so the local key copy is cleared on failure too.
  if (started != 1) throw std::runtime_error(sslReason("the cipher does not start"));
  EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
  // Padding adds 1 to 16 bytes: 5 bytes become 16, and 16 become 32. The 32 spare bytes cover
  // this, and the resize below cuts the string to the bytes really written.
  std::string out(input.size() + 32, '\0');
  int n1 = 0, n2 = 0;
  if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n1,
                       reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) != 1)
    throw std::runtime_error(sslReason("the cipher failed"));
  // Writes behind the n1 bytes already produced. When decrypting, the padding is checked here, so
  // a wrong key usually shows up at this call and not before.
  if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) != 1)
    throw std::runtime_error(sslReason(encrypt ? "the cipher failed" : "bad decrypt"));
  out.resize(static_cast<std::size_t>(n1) + static_cast<std::size_t>(n2));
  return out;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// OpenSSL keeps state per thread, such as the error queue, so this must run on the thread whose
// state is to be freed.
void DataEncryptor::ReleaseThreadState() { OPENSSL_thread_stop(); }

void DataEncryptor::SetLog(engine::Log* log) {
  std::lock_guard lock(stateMutex());
  gLog = log;
}

void DataEncryptor::ReleaseLog(engine::Log* log) {
  std::lock_guard lock(stateMutex());
  // Clears the pointer only if it is still this log, so a late release cannot detach a newer one
  // set in between.
  if (gLog == log) gLog = nullptr;
}

void DataEncryptor::resetStatics() {
  std::lock_guard lock(stateMutex());
  gLog = nullptr;
  gKey.reset();
}

std::string DataEncryptor::toBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from turning negative and spilling ones into the other
    // bits.
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  // One or two bytes are left over. "A" (0x41) gives the sextets 16 and 16, hence "QQ=="; "AB"
  // gives "QUI=".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> DataEncryptor::fromBase64(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    digits += c;
  }
  // Counted after white space is dropped, so wrapped lines are accepted. Empty text passes and
  // decodes to an empty string, not nullopt.
  if (digits.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(digits.size() / 4 * 3);
  for (std::size_t i = 0; i < digits.size(); i += 4) {
    bool last = i + 4 == digits.size();
    int pad = 0;
    // Padding counts only in the last group: "QQ==" has pad 2 and yields one byte, "QUI=" has pad
    // 1 and yields two. In "Q===" the second '=' from the left of the padding is within pad, but
    // the first is not and is rejected below.
    if (last && digits[i + 3] == '=') pad = digits[i + 2] == '=' ? 2 : 1;
    int s[4];
    for (int j = 0; j < 4; ++j) {
      if (j >= 4 - pad) {
        s[j] = 0;
        continue;
      }
      s[j] = sextet(digits[i + j]);
      if (s[j] < 0) return std::nullopt;  // also a '=' anywhere but the end
    }
    unsigned v = (static_cast<unsigned>(s[0]) << 18) | (static_cast<unsigned>(s[1]) << 12) |
                 (static_cast<unsigned>(s[2]) << 6) | static_cast<unsigned>(s[3]);
    out += static_cast<char>((v >> 16) & 0xff);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
    if (pad < 1) out += static_cast<char>(v & 0xff);
  }
  return out;
}

std::optional<std::string> DataEncryptor::TryEncrypt(const std::string& toEncrypt) {
  try {
    return toBase64(aes(toEncrypt, true));
  } catch (const std::exception& e) {
    // Unwinding has already released the lock taken in key(), so logError can take it again.
    logError(std::string("DataEncryptor.Encrypt: ") + e.what());
    return std::nullopt;
  }
}

std::string DataEncryptor::Encrypt(const std::string& toEncrypt) {
  auto cipher = TryEncrypt(toEncrypt);
  return cipher ? *cipher : toEncrypt;
}

std::optional<std::string> DataEncryptor::TryDecrypt(const std::string& toDecrypt) {
  try {
    auto bytes = fromBase64(toDecrypt);
    if (!bytes) throw std::runtime_error("the text is not Base64");
    // Padding makes even an empty text one full block of 16 bytes, so empty data cannot come from
    // TryEncrypt.
    if (bytes->empty() || bytes->size() % 16 != 0)
      throw std::runtime_error("the data is not a whole number of cipher blocks");
    return aes(*bytes, false);
  } catch (const std::exception& e) {
    logError(std::string("DataEncryptor.Decrypt: ") + e.what());
    return std::nullopt;
  }
}

std::string DataEncryptor::Decrypt(const std::string& toDecrypt) {
  auto plain = TryDecrypt(toDecrypt);
  return plain ? *plain : toDecrypt;
}

std::string DataEncryptor::GetEncryptedString(const std::string& toEncrypt) {
  std::string s = Encrypt(toEncrypt);
  // The result has no '/'. fromBase64 does not know '#', so each one must be turned back into '/'
  // before Decrypt can read the text.
  for (char& c : s)
    if (c == '/') c = '#';
  return s;
}

std::string DataEncryptor::EncryptBase64(const std::string& toEncrypt) {
  try {
    return toBase64(toEncrypt);
  } catch (const std::exception& e) {
    logError(std::string("DataEncryptor.EncryptBase64: ") + e.what());
    return toEncrypt;
  }
}

std::string DataEncryptor::DecryptBase64(const std::string& toDecrypt) {
  auto bytes = fromBase64(toDecrypt);
  if (!bytes) {
    logError("DataEncryptor.DecryptBase64: the text is not Base64");
    return toDecrypt;
  }
  return *bytes;
}

}  // namespace zoo
