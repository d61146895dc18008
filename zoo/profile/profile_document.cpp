/*
 * Parses, writes and copies profile XML and reads the numbers and id lists in its attributes. Text
 * becomes a document in parse, which yields one only if it has a root and passes the depth check.
 * Attributes and list pieces both go through parseInt, so they follow the same number rules.
 */
#include "zoo/profile/profile_document.hpp"

#include <charconv>
#include <limits>
#include <sstream>

namespace zoo::profiledoc {

namespace {

// Whether an element below `root` lies more than `limit` levels deep (root = 1). Walks without
// recursion and stops at the first one.
bool depthAbove(const pugi::xml_node& root, int limit) {
  int depth = 1;  // of `n`; only elements have children, so only they add levels
  pugi::xml_node n = root;
  for (;;) {
    if (pugi::xml_node child = n.first_child()) {
      n = child;
      ++depth;
    } else {
      // Climbs until a node has an unvisited sibling. Reaching root means the whole subtree was
      // seen, so root's own siblings are never entered.
      while (n != root && !n.next_sibling()) {
        n = n.parent();
        --depth;
      }
      if (n == root) return false;
      n = n.next_sibling();
    }
    // Text nodes count in depth but are not tested, so text inside an element at level 8 passes
    // while an element at level 9 fails.
    if (n.type() == pugi::node_element && depth > limit) return true;
  }
}

}  // namespace

XDocument parse(std::string_view text, std::string* error) {
  auto doc = std::make_unique<pugi::xml_document>();
  // load_buffer works on its own copy, so the viewed text need not outlive the call.
  pugi::xml_parse_result r = doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    if (error) *error = std::string("not XML: ") + r.description() + " at offset " + std::to_string(r.offset);
    return nullptr;
  }
  if (!doc->document_element()) {
    if (error) *error = "not XML: no root element";
    return nullptr;
  }
  if (depthAbove(doc->document_element(), kMaxElementDepth)) {
    if (error)
      *error = "elements nest more than " + std::to_string(kMaxElementDepth) + " levels deep; a profile is shallower";
    return nullptr;
  }
  return doc;
}

std::string serialise(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

XDocument copy(const pugi::xml_document& doc) {
  auto out = std::make_unique<pugi::xml_document>();
  out->reset(doc);
  return out;
}

std::optional<int> parseInt(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes a minus but no plus; without this test "+-5" would read as -5.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Leftover characters refuse "12a", and a value such as 2147483648 fails through ec.
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<int> intAttribute(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return std::nullopt;
  return parseInt(a.value());
}

int clampToInt(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// One more than the commas: "" gives 1, "1,2" gives 2 and "1," also gives 2.
int pieceCount(std::string_view list) {
  int n = 1;
  for (char c : list)
    if (c == ',' && n < std::numeric_limits<int>::max()) ++n;
  return n;
}

// Whole pieces are compared as numbers, so 1 is not found in "12,3", while " 03" matches 3;
// unreadable pieces are passed over.
bool listHas(std::string_view list, int id) {
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    std::string_view piece = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (auto v = parseInt(piece); v && *v == id) return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

std::string appendId(std::string_view list, int id) {
  if (list.empty()) return std::to_string(id);
  return std::string(list) + "," + std::to_string(id);
}

std::vector<pugi::xml_node> descendants(const pugi::xml_node& root, const char* name) {
  std::vector<pugi::xml_node> out;
  // Depth first, in document order, without recursion (a deep document cannot exhaust the stack).
  pugi::xml_node n = root.first_child();
  while (n) {
    // A match is still descended into, so nested matches are returned as well. The handles point
    // into the document, which must outlive them.
    if (n.type() == pugi::node_element && std::string_view(n.name()) == name) out.push_back(n);
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return out;
}

}  // namespace zoo::profiledoc
