#include "zoo/profile/profile_codec.hpp"

#include "zoo/profile/data_encryptor.hpp"

namespace zoo::profilecodec {

Decoded decode(const std::string& text) {
  Decoded d;
  if (auto plain = DataEncryptor::TryDecrypt(text)) {
    d.doc = profiledoc::parse(*plain, &d.error);
    d.encrypted = d.doc != nullptr;
    if (d.doc) return d;
  }
  d.doc = profiledoc::parse(text, &d.error);
  if (!d.doc) d.error = "neither an encrypted profile nor plain XML (" + d.error + ")";
  return d;
}

std::optional<std::string> encode(const std::string& xml, std::string& error) {
  XDocument doc = profiledoc::parse(xml, &error);
  if (!doc) {
    error = "is " + error;
    return std::nullopt;
  }
  auto cipher = DataEncryptor::TryEncrypt(profiledoc::serialise(*doc));
  if (!cipher) error = "could not be encrypted";
  return cipher;
}

}  // namespace zoo::profilecodec
