/*
 * Holds expected results as plain data: bodies of name answers and ranking answers beside the
 * values to be read from them, and a list of players for the round trip. Each list is a static
 * inside an inline function, so it is built on the first call, shared by all sources that include
 * it, and handed out as a const reference that callers may keep.
 */
#pragma once
// One table of web-service answers and what the game must read from them. The game's
// parser tests check every row; the service's tests check that what the service sends
// for the players below parses back into exactly those players.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::answer_cases {

struct NameCase {
  const char* name;
  std::string body;
  // False just for the bodies without a '|'. An empty name is still usable: "|gold" gives the name
  // "" and the skin "gold".
  bool usable;
  std::string wantName;
  std::string wantSkin;
};

inline const std::vector<NameCase>& NameCases() {
  // Names are cut at 15 UTF-16 units, not bytes: sixteen two-byte letters lose one, while 13
  // letters and a tiger make 13 + 2 = 15 and stay whole. The literal "A\xFF" "B" is in two pieces
  // because a hex escape takes every hex digit after it, and B is one.
  static const std::vector<NameCase> cases = {
      {"plain", "Lucas|base", true, "Lucas", "base"},
      {"space and line break removed", "Lucas 77|base\n", true, "Lucas77", "base"},
      {"inner space", "Big Boss|base", true, "BigBoss", "base"},
      {"tabs, CRLF and no-break space", "\tAn\xC2\xA0n\r\n|\tred\r\n", true, "Ann", "red"},
      {"no separator is ignored", "abc", false, "", ""},
      {"empty body is ignored", "", false, "", ""},
      {"only spaces is ignored", " \n\t", false, "", ""},
      {"empty name keeps skin", "|gold", true, "", "gold"},
      {"nothing after separator", "Ann|", true, "Ann", ""},
      {"further fields ignored", "Ann|gold|x|y", true, "Ann", "gold"},
      {"exactly 15 units stays", "ABCDEFGHIJKLMNO|base", true, "ABCDEFGHIJKLMNO", "base"},
      {"16 units cut to 15", "ABCDEFGHIJKLMNOP|base", true, "ABCDEFGHIJKLMNO", "base"},
      {"two-byte letters count one unit", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                          "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9|base",
       true, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
             "\xC3\xA9\xC3\xA9\xC3\xA9", "base"},
      // 14 letters then a tiger (a surrogate pair): the pair would be units 15 and 16.
      {"surrogate pair never split", "ABCDEFGHIJKLMN\xF0\x9F\x90\xAF|base", true, "ABCDEFGHIJKLMN", "base"},
      {"surrogate pair that fits stays", "ABCDEFGHIJKLM\xF0\x9F\x90\xAF|base", true,
       "ABCDEFGHIJKLM\xF0\x9F\x90\xAF", "base"},
      {"invalid UTF-8 replaced", "A\xFF" "B|base", true, "A\xEF\xBF\xBD" "B", "base"},
      {"truncated sequence replaced", "AB\xE2\x82|base", true, "AB\xEF\xBF\xBD", "base"},
      {"error page with separator is judged the same", "<p>err|or</p>", true, "<p>err", "or</p>"},
  };
  return cases;
}

// Points are text because they are shown as sent: "0012" keeps its zeros and "1e3" is not turned
// into a number.
struct Row {
  std::string name, points, skin;
};

struct RankingCase {
  const char* name;
  std::string body;
  // How many rows the ranking has to fill; want holds exactly this many entries in each case,
  // placeholders included.
  size_t rows;
  // True when the body has a '-', even if no row is asked for; without one every row keeps its
  // placeholder.
  bool counted;
  std::vector<Row> want;
  std::string position;
  // True exactly where position is "-". The position is the text before the '/' in the part after
  // the first '_', and it counts only if something follows the slash: "_7/1" gives 7, "_12/" and
  // "_12" give none.
  bool positionMissing;
};

inline const std::vector<RankingCase>& RankingCases() {
  // What a row shows when no entry fills it. A missing field and an empty one differ: "A" reads as
  // A, "-", "base", but "A||" reads as A with empty points and skin.
  const Row p{"-", "-", "base"};
  static const std::vector<RankingCase> cases = {
      {"two rows", "Ann|120|base-Bo|95|base_7/1", 2, true,
       {{"Ann", "120", "base"}, {"Bo", "95", "base"}}, "7", false},
      {"whitespace removed everywhere", " Ann | 120 |base -\nBo|95|gold\r\n_ 7 / 1 \n", 2, true,
       {{"Ann", "120", "base"}, {"Bo", "95", "gold"}}, "7", false},
      {"extra entries ignored", "A|3|x-B|2|y-C|1|z_1/3", 2, true, {{"A", "3", "x"}, {"B", "2", "y"}}, "1", false},
      {"empty field 1 means no position", "A|3|x-B|2|y_12/", 2, true, {{"A", "3", "x"}, {"B", "2", "y"}}, "-", true},
      {"no slash means no position", "A|3|x-B|2|y_12", 2, true, {{"A", "3", "x"}, {"B", "2", "y"}}, "-", true},
      {"no player part", "A|3|x-B|2|y", 2, true, {{"A", "3", "x"}, {"B", "2", "y"}}, "-", true},
      {"further parts ignored", "A|3|x-B|2|y_4/9_junk_more", 2, true, {{"A", "3", "x"}, {"B", "2", "y"}}, "4", false},
      {"no dash is not a ranking", "A|3|x_1/3", 1, false, {p}, "-", true},
      {"empty body is not a ranking", "", 3, false, {p, p, p}, "-", true},
      {"error page without dash", "<h1>Not Found</h1>", 2, false, {p, p}, "-", true},
      {"fewer entries keep placeholders", "A|3|x-B|2|y_1/3", 4, true, {{"A", "3", "x"}, {"B", "2", "y"}, p, p}, "1", false},
      {"empty entries keep placeholders", "A|3|x--_-/", 3, true, {{"A", "3", "x"}, p, p}, "-", true},
      {"short entries read defaults", "A-B|7_2/7", 2, true, {{"A", "-", "base"}, {"B", "7", "base"}}, "2", false},
      {"present empty fields stay empty", "A||-|5|_1/1", 2, true, {{"A", "", ""}, {"", "5", ""}}, "1", false},
      {"points shown as sent", "A|0012|x-B|1e3|y_01/x", 2, true, {{"A", "0012", "x"}, {"B", "1e3", "y"}}, "01", false},
      {"long names cut in every row", "ABCDEFGHIJKLMNOP|1|x-ABCDEFGHIJKLMN\xF0\x9F\x90\xAF|1|x_1/1", 2, true,
       {{"ABCDEFGHIJKLMNO", "1", "x"}, {"ABCDEFGHIJKLMN", "1", "x"}}, "1", false},
      {"invalid UTF-8 replaced", "A\xC3|1|x-B|2|y_1/1", 2, true, {{"A\xEF\xBF\xBD", "1", "x"}, {"B", "2", "y"}}, "1", false},
      {"zero rows", "A|1|x-B|2|y_3/4", 0, true, {}, "3", false},
  };
  return cases;
}

// Players as the service stores them; each must come back unchanged through the
// service's answers and the game's parsers.
struct Player {
  std::string id;
  // Already in the form the name parser leaves: no whitespace, at most 15 units and none of the
  // separators | - _ /. A name that broke this could not come back unchanged.
  std::string name;
  int32_t points;
  std::string skin;
};

inline const std::vector<Player>& RoundTripPlayers() {
  // The points are all different, so a ranking of these players has no ties, but the list is not
  // sorted by them: p-low with 1 stands before p-marks with 900.
  static const std::vector<Player> players = {
      {"p-ascii", "Lucas77", 1500, "base"},
      {"p-fifteen", "ABCDEFGHIJKLMNO", 1400, "base"},
      {"p-accents", "Zo\xC3\xAB" "Ren\xC3\xA9" "e", 1300, "base"},
      {"p-cjk", "\xE6\x9D\x8E\xE5\xB0\x8F\xE9\xBE\x8D", 1200, "red"},
      {"p-emoji", "\xF0\x9F\x90\xAF" "Tiger", 1100, "gold"},
      {"p-low", "Unlucky", 1, "base"},
      {"p-marks", "O'Neil,Jr.<b>", 900, "base"},
      {"p.zero:1", "Nobody", 0, "base"},
  };
  return players;
}

}  // namespace vt::answer_cases
