/*
 * Turns script text into a list of checked commands, or into a list of errors with their line
 * numbers. Text flows from loadScriptFile into parseScript, which cuts comments off each line, has
 * splitWords break the rest into words and passes the resulting command to checkCommand. The
 * checks cover form only: command name, argument count, number syntax and operators. Whether a
 * reference names an existing object is not looked at here. A single bad line makes the parse
 * yield no script, so a caller never gets a partial one.
 */
#include "app/script.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <map>
#include <sstream>

namespace zooapp {

// Splits on blanks, with a double quote at the start of a word opening a quoted word. `quoted`,
// when given, runs parallel to `words` and lets a caller tell `"5"` from `5`. A quoted word ends
// at its closing quote, so `"a"b` gives two words, and `""` gives one empty word. Returns false on
// an unclosed quote, with the words before it left in `words`.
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
        // A backslash makes the next character literal, whatever it is: `\"` gives a quote and
        // `\n` gives the letter n, not a line break.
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

// True only if the whole string is one finite number. With allowSign false a leading plus is
// refused, but a minus still passes, so callers that want no negatives must test for it
// themselves.
bool isNumber(const std::string& s, bool allowSign = true) {
  if (s.empty()) return false;
  std::string t = s;
  // std::from_chars accepts a minus but not a plus, so the plus has to come off first.
  if (t[0] == '+') {
    if (!allowSign) return false;
    t = t.substr(1);
  }
  double d = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  // from_chars reads "nan" and "inf" too; no command takes those.
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(d);
}

// The end-pointer test rejects trailing text: `2.5` stops at the dot and fails. A value too large
// for long long fails through `ec`.
bool isCount(const std::string& s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && v >= 0;
}

// Inclusive bounds on the argument count, not counting the command name.
struct Shape {
  std::size_t minArgs, maxArgs;
};

// The table of known commands, built on the first call. A new command needs an entry here, or
// checkCommand rejects it as unknown; scriptHelp is separate text to be updated by hand.
const std::map<std::string, Shape>& shapes() {
  static const std::map<std::string, Shape> m{
      {"wait", {1, 1}},       {"frames", {1, 1}},     {"stick", {2, 2}},      {"release", {0, 0}},
      {"pinch", {1, 1}},      {"tap", {2, 2}},        {"teleport", {1, 1}},   {"press", {2, 3}},
      {"click", {1, 1}},      {"set", {2, 2}},        {"activate", {1, 1}},   {"deactivate", {1, 1}},
      {"pause", {0, 0}},      {"resume", {0, 0}},     {"quit", {0, 0}},       {"restart", {0, 0}},
      {"clock", {1, 1}},      {"dump", {1, 2}},       {"expect", {3, 4}},     {"echo", {0, 64}},
      {"screen", {2, 2}},
  };
  return m;
}

// Returns an empty string for a well-formed command, otherwise the reason. The count test must
// stay ahead of the per-command tests, because they index `a[0]` and `a[1]` without looking at the
// size.
std::string checkCommand(const Command& c) {
  auto it = shapes().find(c.name);
  if (it == shapes().end()) return "unknown command '" + c.name + "'";
  std::size_t n = c.args.size();
  if (n < it->second.minArgs || n > it->second.maxArgs) {
    std::string want = it->second.minArgs == it->second.maxArgs
                           ? std::to_string(it->second.minArgs)
                           : std::to_string(it->second.minArgs) + " to " + std::to_string(it->second.maxArgs);
    return "'" + c.name + "' takes " + want + " argument(s), got " + std::to_string(n);
  }
  const auto& a = c.args;
  if (c.name == "wait" && (!isNumber(a[0], false) || a[0][0] == '-')) return "wait needs seconds, 0 or more";
  if (c.name == "frames" && !isCount(a[0])) return "frames needs a whole number, 0 or more";
  if ((c.name == "stick" || c.name == "tap" || c.name == "screen") && (!isNumber(a[0]) || !isNumber(a[1])))
    return c.name + " needs two numbers";
  if (c.name == "pinch" && !isNumber(a[0])) return "pinch needs a distance in screen units";
  // The sign is mandatory: `+1.5` passes, while `5` is refused.
  if (c.name == "clock" && !((a[0][0] == '+' || a[0][0] == '-') && isNumber(a[0])))
    return "clock needs +HOURS or -HOURS";
  if (c.name == "press" && a[1].find('.') == std::string::npos) return "press needs Component.Method";
  // The dot must come after the last colon, so `A.b:Comp` is refused although it contains both
  // characters.
  if (c.name == "set" && (a[0].rfind(':') == std::string::npos || a[0].find('.', a[0].rfind(':')) == std::string::npos))
    return "set needs REF:Component.field VALUE";
  if (c.name == "dump") {
    static const char* services[] = {"prefs", "log", "analytics", "notifications", "vibration", "audio"};
    bool service = false;
    for (const char* s : services) service |= a[0] == s;
    if (service && a.size() > 1) return "dump " + a[0] + " takes no further argument";
  }
  if (c.name == "expect") {
    static const char* ops[] = {"==", "!=", "<", "<=", ">", ">="};
    static const char* counters[] = {"log.count", "analytics.count", "components.count", "audio.count",
                                     "vibration.count"};
    bool counter = false;
    for (const char* k : counters) counter |= a[0] == k;
    // Counters take an extra text argument, so four arguments must go with a counter and three
    // with any other value: `log.count "saved" == 1` has four, `#Player.active == true` has three.
    if (counter != (a.size() == 4)) return "expect " + a[0] + (counter ? " needs \"TEXT\" OP LITERAL" : " takes OP LITERAL");
    // Counting from the end finds the operator in both forms, at index 1 of three arguments or
    // index 2 of four.
    const std::string& opWord = a[a.size() - 2];
    bool ok = false;
    for (const char* op : ops) ok |= opWord == op;
    if (!ok) return "expect needs an operator: == != < <= > >=";
  }
  return {};
}

}  // namespace

// Carries on after a bad line so that one run reports them all, at most one error per line.
// `errors` must be empty on entry, since any entry in it makes the result nullopt. Empty text
// gives a valid script with no commands.
std::optional<Script> parseScript(const std::string& text, std::vector<ParseError>& errors) {
  Script s;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // Strip a comment: a line starting with '#', or '#' followed by a blank later in the line (a tag
    // reference such as #Player is a '#' directly followed by the tag).
    std::string line;
    // Quote state is tracked here as well as in splitWords because comments are cut first; without
    // it `echo "a # b"` would lose its end.
    bool inQuote = false;
    bool escaped = false;  // the previous character inside quotes was an escaping backslash
    std::size_t first = raw.find_first_not_of(" \t");
    if (first != std::string::npos && raw[first] == '#') raw.clear();  // a whole-line comment
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char ch = raw[i];
      if (inQuote && escaped) {
        escaped = false;
        line += ch;
        continue;
      }
      if (inQuote && ch == '\\') escaped = true;
      else if (ch == '"') inQuote = !inQuote;
      bool wordStart = i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t';
      // `##` and `#!` start a comment too. `teleport #Player # go` is cut to `teleport #Player `,
      // since the first mark is followed by a letter.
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
    c.name = words[0];
    c.args.assign(words.begin() + 1, words.end());
    // Skips the command name's flag as the line above skips the name, so `quoted[i]` describes
    // `args[i]`.
    c.quoted.assign(quoted.begin() + 1, quoted.end());
    std::string err = checkCommand(c);
    if (!err.empty()) {
      errors.push_back({lineNo, err});
      continue;
    }
    s.commands.push_back(std::move(c));
  }
  if (!errors.empty()) return std::nullopt;
  return s;
}

// Reports problems to `err`, opening failures prefixed with `who` and parse errors with path and
// line, and returns nullopt for both.
std::optional<Script> loadScriptFile(const std::string& path, const std::string& who, std::ostream& err) {
  // Binary mode may leave a carriage return at line ends; splitWords treats it as a blank and
  // parseScript trims it from the stored text.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << who << ": cannot read the script " << path << "\n";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<ParseError> errors;
  auto parsed = parseScript(ss.str(), errors);
  if (!parsed)
    for (const auto& e : errors) err << path << ":" << e.line << ": " << e.reason << "\n";
  return parsed;
}

// Returns a string literal, so the pointer stays valid and must not be freed. The raw literal ends
// at the first closing parenthesis directly followed by a double quote, so the help text must not
// contain that pair.
const char* scriptHelp() {
  return R"(Script commands (one a line, '# ' starts a comment):
  wait SECONDS            play that many seconds (60 frames a second)
  frames N                play N frames
  stick X Y               a finger goes down on the joystick and drags so its input becomes (X, Y)
  release                 the finger lifts
  pinch DELTA             two fingers move DELTA screen units apart (together when negative) over one frame
  tap X Y                 a pointer press and release at a screen point
  teleport REF            the keeper (tag "Player") stands at that object's x and z
  press REF Comp.Method [ARG]   call a method of a component's callable table, as a button would
  click REF               click the UI button REF if it is active and interactable
  set REF:Comp.field VALUE   set a field (VALUE as JSON, or a bare word as text); Comp.enabled
                          enables or disables the component
  activate REF | deactivate REF
  pause | resume | quit | restart   app events; restart quits and starts again on the same data folder
  clock +HOURS            move the wall clock (also -HOURS)
  screen W H              resize the screen
  dump REF [Comp] | dump prefs|log|analytics|notifications|vibration|audio
  expect VALUE OP LITERAL with OP in == != < <= > >=; VALUE is REF:Comp.field[.sub|[i]],
                          REF.active, REF.activeInHierarchy, REF.exists, REF.position.x|y|z,
                          REF.rotation.x|y|z, REF.childCount, prefs.KEY, log.count "TEXT",
                          analytics.count "NAME", components.count "Comp", audio.count "CLIP"
                          (plays of a clip), vibration.count "KIND" or "pulse MS"
  echo TEXT               print a line
References: Name, A/B/C (path from a root), #Tag, @Comp.field[i], %Comp.
)";
}

}  // namespace zooapp
