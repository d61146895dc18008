/*
 * Turns stored profile text into a document and XML text into stored text. Both directions parse
 * through profiledoc and then apply one size check, made on the re-serialised document rather than
 * on the text received, since indentation can change its length.
 */
#include "zoo/profile/profile_codec.hpp"

#include "zoo/profile/data_encryptor.hpp"

namespace zoo::profilecodec {

bool fitsWhenSaved(const pugi::xml_document& doc, std::size_t maxBytes, std::string* error) {
  // A 100-byte text pads to 112 bytes, which become 152 Base64 characters.
  const std::size_t size = savedSize(profiledoc::serialise(doc).size());
  if (size <= maxBytes) return true;
  if (error)
    *error = "saved, it would be " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
             " a profile file may hold";
  return false;
}

Decoded decode(const std::string& text, std::size_t maxBytes) {
  Decoded d;
  std::string decryptedError;
  if (auto plain = DataEncryptor::TryDecrypt(text)) {
    d.doc = profiledoc::parse(*plain, &decryptedError);
    d.encrypted = d.doc != nullptr;
  }
  if (!d.doc) {
    d.doc = profiledoc::parse(text, &d.error);
    // Only text that decrypted but failed to parse sets decryptedError, and that reason outranks
    // the plain parse's.
    if (!d.doc && !decryptedError.empty())
      d.error = "it decrypts, but " + decryptedError;
    else if (!d.doc && d.error.rfind("not XML", 0) == 0)
      d.error = "neither an encrypted profile nor plain XML (" + d.error + ")";
  }
  if (d.doc && !fitsWhenSaved(*d.doc, maxBytes, &d.error)) {
    d.doc.reset();
    // Keeps encrypted true only beside a document.
    d.encrypted = false;
  }
  return d;
}

std::optional<std::string> encode(const std::string& xml, std::string& error, std::size_t maxBytes) {
  XDocument doc = profiledoc::parse(xml, &error);
  if (!doc) {
    error = "is " + error;
    return std::nullopt;
  }
  if (!fitsWhenSaved(*doc, maxBytes, &error)) return std::nullopt;
  auto cipher = DataEncryptor::TryEncrypt(profiledoc::serialise(*doc));
  if (!cipher) error = "could not be encrypted";
  return cipher;
}

}  // namespace zoo::profilecodec
