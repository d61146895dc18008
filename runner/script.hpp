#pragma once
// Runner scripts: one command a line, '#' starts a comment. Parsing checks every line against the
// command table before anything runs; a malformed line stops the run with its line number and reason.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zoorun {

struct CommandEntry;

struct Command {
  int line = 0;
  std::string text;               // the line as written, without comment
  std::string name;               // the command's name: one word, or two ("prefs set")
  std::vector<std::string> args;  // words after it; quoted words keep their text without the quotes
  std::vector<bool> quoted;       // for each argument: whether it was written in quotes
  const CommandEntry* entry = nullptr;  // its entry of the command table
  bool isQuoted(std::size_t i) const { return i < quoted.size() && quoted[i]; }
};

struct ParseError {
  int line;
  std::string reason;
};

struct Script {
  std::vector<Command> commands;
};

// Splits a line into words; "quoted text" is one word (\" and \\ escape). Returns false on an
// unterminated quote.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>* quoted = nullptr);

// Parses and checks a whole script (argument counts and forms of every command).
std::optional<Script> parseScript(const std::string& text, std::vector<ParseError>& errors);

// Reads and parses a script file. On failure prints the reasons to `err` (prefixed with `who`, e.g.
// "zoo run") and returns nothing: the caller exits 2.
std::optional<Script> loadScriptFile(const std::string& path, const std::string& who, std::ostream& err);

}  // namespace zoorun
