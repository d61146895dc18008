/*
 * Turns script text into checked commands before anything is played. A line loses its comment, is
 * split into words, looked up in the command table and has its arguments checked. A bad line is
 * recorded and skipped, so one pass reports errors from the whole text, yet a single error means
 * no script is returned. Totals kept across the lines bound the frames and the snapshot names.
 */
#include "runner/script.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include "runner/commands.hpp"

namespace zoorun {

// A quote opens a quoted word only at the word's start: `a"b c"` gives `a"b` and `c"`, while `""`
// gives one empty word. On false, `words` and `quoted` hold what came before the open quote.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>* quoted) {
  words.clear();
  if (quoted) quoted->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          w += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          w += c;
        }
      }
      if (!closed) return false;
      words.push_back(w);
      if (quoted) quoted->push_back(true);
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
      words.push_back(w);
      if (quoted) quoted->push_back(false);
    }
  }
  return true;
}

namespace {

// The deepest nesting of brackets and braces in a word, outside the strings in it.
std::size_t nestingDepth(const std::string& word) {
  // `[{"a":"["}]` gives 2, as the bracket inside the string is not counted. A closer at depth 0 is
  // ignored, which keeps the unsigned depth from wrapping.
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char ch : word) {
    if (inString) {
      if (escaped) escaped = false;
      else if (ch == '\\') escaped = true;
      else if (ch == '"') inString = false;
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((ch == ']' || ch == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The frames a `wait` or `frames` line asks for (its argument has passed the command's check).
long long framesAsked(const Command& c) {
  // Seconds at 60 frames each, rounded to the nearest frame: `wait 0.51` is 30.6 and counts as 31.
  if (c.name == "wait") return std::llround(std::strtod(c.args[0].c_str(), nullptr) * 60.0);
  if (c.name == "frames") return std::strtoll(c.args[0].c_str(), nullptr, 10);
  return 0;
}

}  // namespace

// `errors` is added to, not cleared: entries already in it make the result empty even for a good
// text.
std::optional<Script> parseScript(const std::string& text, std::vector<ParseError>& errors) {
  Script s;
  long long frames = 0;
  std::set<std::string> snapshots;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // Strip a comment: a line starting with '#', or '#' followed by a blank later in the line (a tag
    // reference such as #Player is a '#' directly followed by the tag).
    std::string line;
    bool inQuote = false;
    bool escaped = false;  // the previous character inside quotes was an escaping backslash
    std::size_t first = raw.find_first_not_of(" \t");
    if (first != std::string::npos && raw[first] == '#') raw.clear();  // a whole-line comment
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char ch = raw[i];
      // An escaped quote must not end the quoted part. The backslash stays in `line` for
      // splitWords to resolve.
      if (inQuote && escaped) {
        escaped = false;
        line += ch;
        continue;
      }
      if (inQuote && ch == '\\') escaped = true;
      else if (ch == '"') inQuote = !inQuote;
      bool wordStart = i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t';
      // The mark must open a word, so the # in `a# b` is text. At the end of the line, or before
      // another # or a !, it starts a comment too.
      bool commentMark = ch == '#' && wordStart && (i + 1 >= raw.size() || raw[i + 1] == ' ' || raw[i + 1] == '\t' ||
                                                    raw[i + 1] == '#' || raw[i + 1] == '!');
      if (!inQuote && commentMark) break;
      line += ch;
    }
    std::vector<std::string> words;
    std::vector<bool> quoted;
    if (!splitWords(line, words, &quoted)) {
      errors.push_back({lineNo, "unterminated quote"});
      continue;
    }
    if (words.empty()) continue;
    Command c;
    c.line = lineNo;
    c.text = line;
    while (!c.text.empty() && (c.text.back() == ' ' || c.text.back() == '\t' || c.text.back() == '\r')) c.text.pop_back();
    std::string err;
    std::size_t nameWords = 0;
    c.entry = findCommand(words, nameWords, err);
    if (!c.entry) {
      errors.push_back({lineNo, err});
      continue;
    }
    c.name = std::string(c.entry->name);
    // `nameWords` is how many words the name took; `quoted` is cut at the same index so that it
    // stays parallel to `args`.
    c.args.assign(words.begin() + static_cast<std::ptrdiff_t>(nameWords), words.end());
    c.quoted.assign(quoted.begin() + static_cast<std::ptrdiff_t>(nameWords), quoted.end());
    // Has to come before the frame and snapshot limits below, which read args[0] without testing
    // that it exists.
    err = checkArguments(c);
    if (!err.empty()) {
      errors.push_back({lineNo, err});
      continue;
    }
    // Copying a value costs a level of the stack per level of nesting.
    if (std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) { return nestingDepth(a) > kMaxValueDepth; })) {
      errors.push_back({lineNo, "values may nest at most " + std::to_string(kMaxValueDepth) + " levels deep"});
      continue;
    }
    frames += framesAsked(c);
    if (frames > kMaxScriptFrames) {
      errors.push_back({lineNo, "the script asks for more than " + std::to_string(kMaxScriptFrames) +
                                    " frames (ten game days) in all"});
      frames = 0;  // reported once, at the line that passes the bound
      continue;
    }
    // Only a name not seen before counts towards the limit; taking a snapshot again under an old
    // name is free.
    if (c.name == "snapshot" && snapshots.insert(c.args[0]).second && snapshots.size() > kMaxSnapshots) {
      errors.push_back({lineNo, "a script may keep at most " + std::to_string(kMaxSnapshots) + " snapshots (names)"});
      continue;
    }
    s.commands.push_back(std::move(c));
  }
  if (!errors.empty()) return std::nullopt;
  return s;
}

std::optional<Script> loadScriptFile(const std::string& path, const std::string& who, std::ostream& err) {
  // Binary mode leaves the \r of a CRLF line in the text; splitWords treats it as a blank.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << who << ": cannot read the script " << path << "\n";
    return std::nullopt;
  }
  std::stringstream ss;
  // An empty file puts nothing into `ss` and parses to a script without commands, which is not an
  // error.
  ss << in.rdbuf();
  std::vector<ParseError> errors;
  auto parsed = parseScript(ss.str(), errors);
  if (!parsed)
    for (const auto& e : errors) err << path << ":" << e.line << ": " << e.reason << "\n";
  return parsed;
}

}  // namespace zoorun
