// Fuzz target: a runner script as `zoo run --script` reads it: split into words, checked line by line
// against the command table. Promise beyond the sanitizers': it throws nothing, and a script that
// does not parse says why.
#include <cstdint>
#include <string>
#include <vector>

#include "runner/script.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    std::vector<zoorun::ParseError> errors;
    auto script = zoorun::parseScript(text, errors);
    if (!script && errors.empty()) zoofuzz::broken("a script that does not parse says why");
  } catch (...) {
    zoofuzz::broken("parsing a script throws nothing");
  }
  return 0;
}
