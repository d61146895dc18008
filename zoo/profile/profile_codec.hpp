#pragma once
// The profile file's text and its document, both ways, as the game reads and writes it: the text is
// the encrypted document, or plain XML that the game takes as it is. No files: `zoo profile` (app/)
// reads and writes them.
//
// A document is accepted only when the game could write it back: its encrypted text must fit the size
// the document store reads and writes (one limit for both), so a file is never taken in and then
// saved as one the next start refuses.
#include <cstddef>
#include <optional>
#include <string>

#include "engine/services/document_store.hpp"
#include "zoo/profile/profile_document.hpp"

namespace zoo::profilecodec {

// The size of the profile file's text for a document text of `plainBytes` bytes: Base64 of the
// cipher text, which PKCS7 pads to the next whole 16-byte block.
constexpr std::size_t savedSize(std::size_t plainBytes) { return ((plainBytes / 16 + 1) * 16 + 2) / 3 * 4; }

// Whether the document, written as the game writes it, fits `maxBytes`; the reason in `*error` if not.
bool fitsWhenSaved(const pugi::xml_document& doc, std::size_t maxBytes, std::string* error);

struct Decoded {
  XDocument doc;           // null when the text is neither
  bool encrypted = false;  // the text was the encrypted form
  std::string error;       // why it is neither
};

// Decrypted, else taken as plain XML; refused when it would not fit `maxBytes` when saved.
Decoded decode(const std::string& text, std::size_t maxBytes = engine::DocumentStore::kMaxDocumentBytes);

// Plain XML text as the profile file's text: the document, written again and encrypted. Nothing, with
// the reason, when the text is not XML, would not fit `maxBytes` or the cipher fails.
std::optional<std::string> encode(const std::string& xml, std::string& error,
                                  std::size_t maxBytes = engine::DocumentStore::kMaxDocumentBytes);

}  // namespace zoo::profilecodec
