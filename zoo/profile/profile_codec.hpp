#pragma once
// The profile file's text and its document, both ways, as the game reads and writes it: the text is
// the encrypted document, or plain XML that the game takes as it is. No files: `zoo profile` (app/)
// reads and writes them.
#include <optional>
#include <string>

#include "zoo/profile/profile_document.hpp"

namespace zoo::profilecodec {

struct Decoded {
  XDocument doc;           // null when the text is neither
  bool encrypted = false;  // the text was the encrypted form
  std::string error;       // why it is neither
};

// Decrypted, else taken as plain XML.
Decoded decode(const std::string& text);

// Plain XML text as the profile file's text: the document, written again and encrypted. Nothing, with
// the reason, when the text is not XML or the cipher fails.
std::optional<std::string> encode(const std::string& xml, std::string& error);

}  // namespace zoo::profilecodec
