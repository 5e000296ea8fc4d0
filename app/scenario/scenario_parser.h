#pragma once
// Scenario files: one command a line, words separated by spaces, a word in double quotes
// may hold spaces (\" \\ \n \t escape a quote, a backslash, a line break and a tab);
// blank lines and lines starting with # are ignored. Parsing checks every line before
// anything runs, so a malformed file never half-runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/value.h"

namespace vt::scenario {

struct Token {
  std::string text;
  bool quoted = false;
};

struct Command {
  int line = 0;
  std::string source;  // the line as written
  std::vector<Token> words;
  const std::string& name() const { return words[0].text; }
};

struct ParseError {
  int line = 0;
  std::string message;
};

// Splits one line into words; nullopt (with `error`) on an unterminated quote or a bad escape.
std::optional<std::vector<Token>> Tokenize(std::string_view line, std::string& error);

// Parses and checks a whole file's text. On failure `error` names the first bad line.
std::optional<std::vector<Command>> Parse(std::string_view text, ParseError& error);

// A scenario value written as a word: integer, decimal, true/false, null, quoted string or bare word.
Value ToValue(const Token& t);

}  // namespace vt::scenario
