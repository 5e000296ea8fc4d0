/*
 * Turns scenario text into a list of commands, or into the first error with its line number. Parse
 * cuts the text into lines, Tokenize splits each line into words, and Check tests a command's
 * argument count and, where it matters, the form of its arguments. Nothing is run here. ToValue is
 * a separate step that gives a single word its type, and it shares its number tests with Check.
 */
#include "app/scenario/scenario_parser.h"

#include <charconv>
#include <cstdlib>
#include <map>

namespace vt::scenario {

// Splits on spaces, tabs and carriage returns, so files with Windows line ends work too. A blank
// line gives an empty list, while a pair of quotes with nothing between gives one empty word.
std::optional<std::vector<Token>> Tokenize(std::string_view line, std::string& error) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    Token t;
    if (line[i] == '"') {
      // Remembered because quotes change the meaning: a quoted 5 is text to IsInt, IsNumber and
      // ToValue.
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          // A backslash that ends the line leaves `closed` false, so it is reported as an
          // unterminated word.
          if (i >= line.size()) break;
          char e = line[i++];
          switch (e) {
            case '"': t.text += '"'; break;
            case '\\': t.text += '\\'; break;
            case 'n': t.text += '\n'; break;
            case 't': t.text += '\t'; break;
            default: error = std::string("unknown escape \\") + e; return std::nullopt;
          }
          continue;
        }
        t.text += c;
      }
      if (!closed) {
        error = "unterminated quoted word";
        return std::nullopt;
      }
      // Without this test, text right after a closing quote would silently become a word of its
      // own.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        error = "a quoted word must be followed by a space";
        return std::nullopt;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (line[i] == '"') {
          error = "a quote inside a word";
          return std::nullopt;
        }
        t.text += line[i++];
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

namespace {

bool IsInt(const Token& t) {
  if (t.quoted || t.text.empty()) return false;
  long long v;
  auto [p, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
  // The whole word must be used up, so "12x" fails. "+5" fails as well, since from_chars takes no
  // plus sign, and so does a value too large for long long.
  return ec == std::errc() && p == t.text.data() + t.text.size();
}

bool IsNumber(const Token& t) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  // strtod takes more forms than IsInt does: "1e3", "+5" and "0x10" all count as numbers.
  std::strtod(t.text.c_str(), &end);
  return end == t.text.c_str() + t.text.size();
}

bool IsOp(const std::string& s) {
  return s == "==" || s == "!=" || s == "<" || s == "<=" || s == ">" || s == ">=" || s == "~";
}

bool OneOf(const std::string& s, std::initializer_list<const char*> options) {
  for (auto* o : options)
    if (s == o) return true;
  return false;
}

// Checks a command's shape; returns an error message or "".
std::string Check(const Command& c) {
  const auto& w = c.words;
  // Needs at least one word, which Parse ensures by skipping blank lines.
  const std::string& n = w[0].text;
  const size_t argc = w.size() - 1;
  // These helpers return "" for success. The count is tested before a word is looked at, because
  // num and integer index `w` without a bounds check.
  auto need = [&](size_t k) -> std::string {
    return argc == k ? "" : n + " takes " + std::to_string(k) + " argument(s), got " + std::to_string(argc);
  };
  auto num = [&](size_t i) -> std::string { return IsNumber(w[i]) ? "" : "expected a number, got " + w[i].text; };
  auto integer = [&](size_t i) -> std::string { return IsInt(w[i]) ? "" : "expected an integer, got " + w[i].text; };
  std::string e;
  if (n == "seed") return !(e = need(1)).empty() ? e : integer(1);
  if (n == "pref-int") return !(e = need(2)).empty() ? e : integer(2);
  if (n == "pref-string") return need(2);
  if (n == "screen") {
    if (!(e = need(2)).empty()) return e;
    if (!(e = integer(1)).empty()) return e;
    return integer(2);
  }
  if (n == "splash") {
    if (!(e = need(1)).empty()) return e;
    return w[1].text == "never" ? "" : num(1);
  }
  if (n == "http") {
    // The count includes the endpoint and the behaviour, so "http ranking status 500 BODY" has
    // four arguments and its code is word 3.
    if (argc < 2) return "http takes an endpoint and a behaviour";
    if (!OneOf(w[1].text, {"name", "ranking"})) return "unknown endpoint " + w[1].text + " (name or ranking)";
    const std::string& b = w[2].text;
    if (b == "ok") return argc == 3 ? "" : "http ENDPOINT ok takes one body";
    if (b == "status") return argc == 4 ? integer(3) : "http ENDPOINT status takes a code and a body";
    if (b == "error" || b == "never") return argc == 2 ? "" : "http ENDPOINT " + b + " takes nothing more";
    if (b == "delay") return argc == 3 ? num(3) : "http ENDPOINT delay takes seconds";
    return "unknown http behaviour " + b;
  }
  if (n == "http-base") return need(1);
  if (n == "ads") {
    if (!(e = need(2)).empty()) return e;
    if (w[1].text == "init" || w[1].text == "load")
      return OneOf(w[2].text, {"ok", "fail"}) ? "" : "ads " + w[1].text + " takes ok or fail";
    if (w[1].text == "show")
      return OneOf(w[2].text, {"completed", "skipped", "fail", "never"}) ? ""
                                                                         : "ads show takes completed, skipped, fail or never";
    return "unknown ads setting " + w[1].text;
  }
  if (n == "review") return !(e = need(1)).empty() ? e : (OneOf(w[1].text, {"ok", "error"}) ? "" : "review takes ok or error");
  if (n == "share") return need(1);
  if (n == "start") return argc <= 1 ? "" : "start takes at most a scene name";
  if (n == "run") return !(e = need(1)).empty() ? e : num(1);
  if (n == "frames") return !(e = need(1)).empty() ? e : integer(1);
  if (n == "tap") {
    if (argc == 0) return "";
    if (argc != 2) return "tap takes nothing or X Y";
    return !(e = num(1)).empty() ? e : num(2);
  }
  if (n == "drag") {
    if (!(e = need(5)).empty()) return e;
    // The first argument that is not a number is the one reported.
    for (size_t i = 1; i <= 5; ++i)
      if (!(e = num(i)).empty()) return e;
    return "";
  }
  if (n == "press") return need(1);
  if (n == "key")
    return !(e = need(1)).empty() ? e
           : OneOf(w[1].text, {"back", "space", "enter", "up", "down", "left", "right", "tab"})
               ? ""
               : "key takes back, space, enter, up, down, left, right or tab";
  if (n == "pad") {
    // Two arguments that do not start with "stick" fall through to the general message below.
    if (argc == 2 && w[1].text == "stick")
      return OneOf(w[2].text, {"left", "right", "up", "down", "middle"}) ? ""
                                                                          : "pad stick takes left, right, up, down or middle";
    return argc == 1 && OneOf(w[1].text, {"a", "b", "up", "down", "left", "right"})
               ? ""
               : "pad takes a, b, up, down, left, right or stick DIRECTION";
  }
  if (n == "call") return argc >= 1 ? "" : "call takes a target";
  if (n == "set") return need(2);
  if (n == "dump") return argc <= 1 ? "" : "dump takes at most a label";
  if (n == "expect") {
    if (argc < 1) return "expect takes a kind";
    const std::string& k = w[1].text;
    if (k == "pref-int") return argc == 3 ? integer(3) : "expect pref-int takes KEY N";
    if (k == "pref-string") return argc == 3 ? "" : "expect pref-string takes KEY \"TEXT\"";
    if (k == "pref-absent") return argc == 2 ? "" : "expect pref-absent takes KEY";
    if (k == "text") return argc == 3 ? "" : "expect text takes Class.field \"TEXT\"";
    if (k == "active" || k == "inactive") return argc == 2 ? "" : "expect " + k + " takes Class.field";
    // In "expect field PATH OP VALUE" the kind is word 1, which makes the operator word 3. The
    // value may take any form.
    if (k == "field" || k == "dump") {
      if (argc != 4) return "expect " + k + " takes PATH OP VALUE";
      return IsOp(w[3].text) ? "" : "unknown comparison " + w[3].text;
    }
    if (k == "scene") return argc == 2 ? "" : "expect scene takes NAME";
    if (k == "log") return argc == 2 ? "" : "expect log takes \"TEXT\"";
    if (k == "cue") return argc == 3 ? integer(3) : "expect cue takes NAME N";
    return "unknown expectation " + k;
  }
  // A command that has no branch above is refused here, so a new one needs its shape added to this
  // function.
  return "unknown command " + n;
}

}  // namespace

// All or nothing: one bad line gives nullopt, and the commands before it are dropped.
std::optional<std::vector<Command>> Parse(std::string_view text, ParseError& error) {
  std::vector<Command> out;
  int lineNo = 0;
  size_t pos = 0;
  // Equality lets empty text through for one pass, which gives an empty list. After "run 1\n", six
  // characters long, pos is 6 and a last blank line ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    size_t first = line.find_first_not_of(" \t\r");
    // A # starts a comment only as the first character that is not blank; further along it is part
    // of a word. Skipped lines still count in lineNo.
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    std::string err;
    auto words = Tokenize(line, err);
    if (!words) {
      error = {lineNo, err};
      return std::nullopt;
    }
    // The line is copied, so the command does not depend on `text` staying alive.
    Command c{lineNo, std::string(line), std::move(*words)};
    if (c.words[0].quoted) {
      error = {lineNo, "a command cannot be quoted"};
      return std::nullopt;
    }
    if (std::string msg = Check(c); !msg.empty()) {
      error = {lineNo, msg};
      return std::nullopt;
    }
    out.push_back(std::move(c));
    if (end == text.size()) break;
  }
  return out;
}

// The order of the tests sets the type: a quoted word stays text, 5 becomes an integer and 5.0 a
// double. An integer too large for 64 bits fails IsInt and becomes a double, so stoll does not
// overflow. Other bare words become a Word, distinct from quoted text.
Value ToValue(const Token& t) {
  if (t.quoted) return t.text;
  if (IsInt(t)) return static_cast<int64_t>(std::stoll(t.text));
  if (IsNumber(t)) return std::strtod(t.text.c_str(), nullptr);
  if (t.text == "true") return true;
  if (t.text == "false") return false;
  if (t.text == "null") return std::monostate{};
  return Word{t.text};
}

}  // namespace vt::scenario
