// Tests of runner scripts: every malformed line is reported with its line number and reason before
// anything runs; comments, quoted words and '#Tag' words split as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script.hpp"

namespace apptest {
namespace {

using Words = std::vector<std::string>;

// One row of the malformed-line table: a single script line together with text that the parser's
// reason must contain.
struct BadLine {
  // Owned text, not a pointer, because two rows are built by concatenation, such as 1025 '['
  // followed by 1025 ']'; a pointer into such a temporary would dangle.
  std::string line;
  // Matched with find, so a row may give only the start: "wait needs seconds, 0 or more" also
  // matches a reason that goes on with "(at most 86400, a game day)".
  const char* reason;  // a piece of the reason
};

// Each row must lead to exactly one error, so give a new row a single fault. Several rows sit just
// past a limit: 86400.5 seconds against 86400, 5184001 frames against 5184000 (86400 seconds at 60
// frames each), and 1025 nested brackets against 1024.
const BadLine kBadLines[] = {
    {"jump 3", "unknown command 'jump'"},
    {"Wait 1", "unknown command 'Wait'"},
    {"wait", "'wait' takes 1 argument(s), got 0"},
    {"wait 1 2", "'wait' takes 1 argument(s), got 2"},
    {"wait -1", "wait needs seconds, 0 or more"},
    {"wait +1", "wait needs seconds, 0 or more"},
    {"wait soon", "wait needs seconds, 0 or more"},
    {"wait 1s", "wait needs seconds, 0 or more"},
    {"wait nan", "wait needs seconds, 0 or more"},
    {"wait inf", "wait needs seconds, 0 or more"},
    {"frames 2.5", "frames needs a whole number"},
    {"frames -3", "frames needs a whole number"},
    {"frames", "'frames' takes 1 argument(s), got 0"},
    {"stick 1", "'stick' takes 2 argument(s), got 1"},
    {"stick left 0", "stick needs two numbers"},
    {"tap 1 nan", "tap needs two numbers"},
    {"screen 100 x", "screen needs two numbers"},
    {"pinch far", "pinch needs a distance"},
    {"pinch -inf", "pinch needs a distance"},
    {"release now", "'release' takes 0 argument(s), got 1"},
    {"pause 1", "'pause' takes 0 argument(s), got 1"},
    {"clock 3", "clock needs +HOURS or -HOURS"},
    {"clock +", "clock needs +HOURS or -HOURS"},
    {"clock +x", "clock needs +HOURS or -HOURS"},
    {"clock +inf", "clock needs +HOURS or -HOURS"},
    {"teleport", "'teleport' takes 1 argument(s), got 0"},
    {"press Pen", "'press' takes 2 to 3 argument(s), got 1"},
    {"press Pen Gadget", "press needs Component.Method"},
    {"press Pen Gadget.Add 1 2", "'press' takes 2 to 3 argument(s), got 4"},
    {"set Pen.count 3", "set needs REF:Component.field VALUE"},
    {"set Pen:Gadget 3", "set needs REF:Component.field VALUE"},
    {"set Pen:Gadget.count", "'set' takes 2 argument(s), got 1"},
    {"dump", "'dump' takes 1 to 2 argument(s), got 0"},
    {"dump prefs extra", "dump prefs takes no further argument"},
    {"dump log all", "dump log takes no further argument"},
    {"expect Pen.active true", "'expect' takes 3 to 4 argument(s), got 2"},
    {"expect Pen.active = true", "expect needs an operator"},
    {"expect Pen.active => true", "expect needs an operator"},
    {"expect log.count \"hi\" equals 1", "expect needs an operator"},
    {"expect log.count == 1", "expect log.count needs \"TEXT\" OP LITERAL"},
    {"expect analytics.count == 1", "expect analytics.count needs \"TEXT\" OP LITERAL"},
    {"expect Pen.active == true extra", "expect Pen.active takes OP LITERAL"},
    {"wait 1e300", "wait needs seconds, 0 or more (at most 86400, a game day)"},
    {"wait 1000000001", "wait needs seconds, 0 or more"},
    {"wait 1e9", "wait needs seconds, 0 or more (at most 86400, a game day)"},
    {"wait 86400.5", "wait needs seconds, 0 or more (at most 86400, a game day)"},
    {"frames 1000000000000", "frames needs a whole number, 0 or more (at most 5184000, a game day)"},
    {"frames 5184001", "frames needs a whole number, 0 or more (at most 5184000, a game day)"},
    {"set Keeper:PlayerController.PlayerSpeed " + std::string(1025, '[') + std::string(1025, ']'),
     "values may nest at most 1024 levels deep"},
    {"expect Pen.count == " + std::string(5000, '{') + std::string(5000, '}'), "values may nest at most 1024 levels deep"},
    {"stick 1e300 0", "stick needs two numbers"},
    {"screen 1e7 960", "screen needs two numbers"},
    {"tap 0 -1e9", "tap needs two numbers"},
    {"touch", "unknown command 'touch' (touch down, touch move, touch up)"},
    {"touch down 1", "'touch down' takes 2 argument(s), got 1"},
    {"touch move x 1", "touch move needs two numbers"},
    {"touch up 1", "'touch up' takes 0 argument(s), got 1"},
    {"drag Pen", "'drag' takes 2 argument(s), got 1"},
    {"prefs", "unknown command 'prefs' (prefs set, prefs delete, prefs flush)"},
    {"prefs get k", "unknown command 'prefs get' (prefs set, prefs delete, prefs flush)"},
    {"prefs set k", "'prefs set' takes 2 to 3 argument(s), got 1"},
    {"prefs set int k 1.5", "prefs set int needs a whole number"},
    {"prefs set int k 3000000000", "prefs set int needs a whole number"},
    {"prefs set k 3000000000", "3000000000 does not fit an int"},
    {"prefs set float k nan", "prefs set float needs a number"},
    {"prefs set bool k 1", "prefs set takes int, float or string before KEY VALUE, not 'bool'"},
    {"prefs delete", "'prefs delete' takes 1 argument(s), got 0"},
    {"allow-errors \"a\" \"b\"", "'allow-errors' takes 0 to 1 argument(s), got 2"},
    {"expect Pen.active == $", "'$' needs a VALUE after it"},
    {"echo \"open", "unterminated quote"},
    {"expect log.count \"open == 1", "unterminated quote"},
};

// Parses every row as a small script of its own, so one row's errors cannot hide or add to
// another's.
TEST(Script, MalformedLinesAreReportedWithTheirReason) {
  for (const BadLine& c : kBadLines) {
    SCOPED_TRACE(c.line);
    std::vector<zoorun::ParseError> errors;
    // The valid "wait 1" in front puts the bad line second, which shows that the reported number
    // is counted and not simply 1. It also shows that one bad line is enough for the whole script
    // to be refused.
    EXPECT_FALSE(zoorun::parseScript(std::string("wait 1\n") + c.line + "\n", errors));
    EXPECT_EQ(errors.size(), 1u);
    // EXPECT_EQ does not stop the test, so an empty list must be skipped before errors[0] is read;
    // the remaining rows still run.
    if (errors.empty()) continue;
    EXPECT_EQ(errors[0].line, 2);
    EXPECT_NE(errors[0].reason.find(c.reason), std::string::npos) << errors[0].reason;
  }
}

// What a whole script asks for is bounded too: the frames of all its waits, and the snapshots it keeps.
TEST(Script, TheFramesAndTheSnapshotsOfAWholeScriptAreBounded) {
  struct Case {
    std::string script;
    int badLine;  // 0: the script is taken
  };
  std::string tenDays, elevenDays, sixteen, seventeen, oneNameAgain;
  // The first ten lines go to tenDays and the eleventh alone to elevenDays, which is not complete
  // until tenDays is put in front of it below.
  for (int i = 1; i <= 11; ++i) (i <= 10 ? tenDays : elevenDays) += "wait 86400\n";
  elevenDays = tenDays + elevenDays;
  // Same split as above: s1 to s16 go to sixteen, and s17 alone to seventeen until the next
  // statement joins them.
  for (int i = 1; i <= 17; ++i) (i <= 16 ? sixteen : seventeen) += "snapshot s" + std::to_string(i) + "\n";
  seventeen = sixteen + seventeen;
  // Forty snapshots under one name pass although seventeen different names do not, so the bound is
  // on distinct names and not on the number of snapshot commands.
  for (int i = 1; i <= 40; ++i) oneNameAgain += "snapshot same\n";
  const Case cases[] = {{tenDays, 0}, {elevenDays, 11}, {tenDays + "frames 60\n", 11}, {sixteen, 0},
                        {seventeen, 17}, {oneNameAgain, 0}};
  for (const Case& c : cases) {
    // Only the start of the script goes into the trace, since a script here can run to forty
    // lines.
    SCOPED_TRACE(c.script.substr(0, 40));
    std::vector<zoorun::ParseError> errors;
    const bool parsed = zoorun::parseScript(c.script, errors).has_value();
    EXPECT_EQ(parsed, c.badLine == 0);
    // A script that is taken has no error to look at, so the checks below are for refused ones
    // only.
    if (c.badLine == 0) continue;
    // Unlike the EXPECT checks, this one leaves the test when it fails, which keeps errors[0] from
    // being read out of an empty list; the cases after it are then not run.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, c.badLine);
  }
}

TEST(Script, EveryErrorOfAScriptIsReportedWithItsLineNumber) {
  // Comments and blank lines count as lines.
  const char* text =
      "# a script\n"
      "\n"
      "wait 1\n"
      "jump\n"
      "   # indented comment\n"
      "frames x\n"
      "frames 2\n"
      "expect Pen.active ~ true\n";
  std::vector<zoorun::ParseError> errors;
  EXPECT_FALSE(zoorun::parseScript(text, errors));
  std::vector<int> lines;
  // Collecting the numbers first lets one comparison check how many errors there are, their lines
  // and their order.
  for (const auto& e : errors) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<int>{4, 6, 8}));
}

// Each case is a script of one line that must give one command, compared by name, words and quote
// flags.
TEST(Script, CommentsQuotesAndTagWords) {
  struct Case {
    const char* line;
    const char* name;
    Words args;
    // One flag for each entry of args, in the same order. It keeps a quoted "42" distinct from a
    // bare 42 once the quotes themselves are gone from the word.
    std::vector<bool> quoted;
  } cases[] = {
      {"wait 1 # trailing comment", "wait", {"1"}, {false}},
      {"frames 2 ## two marks", "frames", {"2"}, {false}},
      {"frames 2 #! a mark", "frames", {"2"}, {false}},
      {"frames 3\t# after a tab", "frames", {"3"}, {false}},
      {"frames 4 #", "frames", {"4"}, {false}},
      // A '#' directly followed by a name is a tag reference, not a comment.
      {"expect #Crew.exists == true", "expect", {"#Crew.exists", "==", "true"}, {false, false, false}},
      {"activate #Crew # then a comment", "activate", {"#Crew"}, {false}},
      {"echo a#b", "echo", {"a#b"}, {false}},
      // Inside quotes nothing is a comment; quotes group words and \" and \\ escape.
      {"echo \"a # b\"", "echo", {"a # b"}, {true}},
      {"echo \"say \\\"hi\\\" # here\"", "echo", {"say \"hi\" # here"}, {true}},
      {"echo \"C:\\\\\" # a comment after an escaped backslash", "echo", {"C:\\"}, {true}},
      {"set \"Main Camera:Camera.orthographicSize\" 12",
       "set",
       {"Main Camera:Camera.orthographicSize", "12"},
       {true, false}},
      {"set Pen:Gadget.label \"42\"", "set", {"Pen:Gadget.label", "42"}, {false, true}},
      {"expect log.count \"two  spaces\" == 1",
       "expect",
       {"log.count", "two  spaces", "==", "1"},
       {false, true, false, false}},
      {"echo \"\"", "echo", {""}, {true}},
      {"  wait 0.5\r", "wait", {"0.5"}, {false}},
      // A family's name is two words.
      {"prefs set int k 5", "prefs set", {"int", "k", "5"}, {false, false, false}},
      {"prefs  delete\tk", "prefs delete", {"k"}, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<zoorun::ParseError> errors;
    auto script = zoorun::parseScript(c.line, errors);
    // The reason is printed only if there is one, because a failed parse might have left errors
    // empty.
    EXPECT_TRUE(script) << (errors.empty() ? "" : errors[0].reason);
    // Guards the access to commands[0] below; the test for a missing script comes first, as
    // script-> may not be used without one.
    if (!script || script->commands.size() != 1) {
      ADD_FAILURE() << "not one command";
      continue;
    }
    const zoorun::Command& cmd = script->commands[0];
    EXPECT_EQ(cmd.line, 1);
    EXPECT_EQ(cmd.name, c.name);
    // For "prefs set int k 5" the first two words form the name, so args holds only "int", "k" and
    // "5".
    EXPECT_EQ(cmd.args, c.args);
    EXPECT_EQ(cmd.quoted, c.quoted);
  }
}

// A script with nothing to run is still a valid one: the result holds a script with no commands,
// and is not the empty result that a malformed script gives.
TEST(Script, CommentsAndBlankLinesMakeNoCommands) {
  std::vector<zoorun::ParseError> errors;
  auto script =
      zoorun::parseScript("# only\n\n   \n\t# comments\n#Tag at the start of a line is a comment too\n", errors);
  ASSERT_TRUE(script);
  EXPECT_TRUE(script->commands.empty());
  EXPECT_TRUE(errors.empty());
}

TEST(Script, ACommandKeepsItsLineAndTextWithoutTheComment) {
  std::vector<zoorun::ParseError> errors;
  auto script = zoorun::parseScript("\n\nexpect Pen.active == true   # why\n", errors);
  ASSERT_TRUE(script);
  // Both ASSERT checks must pass before commands[0] is read; with EXPECT the test would go on and
  // read an element that may not exist.
  ASSERT_EQ(script->commands.size(), 1u);
  EXPECT_EQ(script->commands[0].line, 3);
  EXPECT_EQ(script->commands[0].text, "expect Pen.active == true");
}

}  // namespace
}  // namespace apptest
