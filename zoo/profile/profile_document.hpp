#pragma once
// The profile document: a small XML document (one root element, whose name is not read) and the helpers
// its operations share: parsing and writing its text, 32-bit numbers in attributes, owned-id lists and the
// walk over its `Power` elements.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace zoo {

// A parsed document, or none (null).
using XDocument = std::unique_ptr<pugi::xml_document>;

namespace profiledoc {

// Deepest nesting of elements, the root counting as 1. The template nests three levels (the root, the
// powers' group, a power); eight leave room for grouping powers further. Deeper nesting is no profile:
// indented text grows with the square of the depth, so such a document could not be written back.
inline constexpr int kMaxElementDepth = 8;

// Parses XML text into a document with a root element that nests at most kMaxElementDepth levels;
// none with the reason in `*error`. No entity or external reference is resolved.
XDocument parse(std::string_view text, std::string* error = nullptr);

// The document as indented XML text without an XML declaration.
std::string serialise(const pugi::xml_document& doc);

// A whole copy of a document.
XDocument copy(const pugi::xml_document& doc);

// A decimal 32-bit signed number, with optional surrounding white space and sign; nullopt when the text
// is anything else or out of range.
std::optional<int> parseInt(std::string_view text);
// The attribute's value as parseInt reads it; nullopt when the attribute is missing or not a number.
std::optional<int> intAttribute(const pugi::xml_node& node, const char* name);

// A wide sum clamped to the 32-bit range.
int clampToInt(std::int64_t v);

// Owned lists: ids in decimal joined by "," in the order they were acquired.
// The number of pieces when the text is split at "," (an empty text is one piece).
int pieceCount(std::string_view list);
// Whether one of the pieces reads as `id`.
bool listHas(std::string_view list, int id);
// The list with `id` appended (an empty list becomes just the id).
std::string appendId(std::string_view list, int id);

// Every element named `name` below `root` (at any depth), in document order.
std::vector<pugi::xml_node> descendants(const pugi::xml_node& root, const char* name);

}  // namespace profiledoc
}  // namespace zoo
