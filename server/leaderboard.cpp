/*
 * Renders the ranking as an HTML page and as JSON, and builds the stylesheet the page links to.
 * The constructor fixes one class per skin and appends its rule to the sheet; Html() later puts
 * those class names on the swatches. Rows come out in the order given, with the rank each player
 * carries, and nothing changes the members after construction.
 */
#include "server/leaderboard.h"

#include <fmt/format.h>

namespace vt::server {

LeaderboardPage::LeaderboardPage(std::vector<SkinLook> looks) : looks_(std::move(looks)) {
  // The grey background in .sw is the fallback swatch. The skin rules appended below have the same
  // specificity, so they override it only because they come later in the sheet.
  css_ =
      // Names come in any script: the browser takes each character from the first font
      // of the list that has it, the same fonts the game falls back to.
      ":root{color-scheme:light;--names:'DejaVu Sans','Noto Sans','Noto Sans CJK JP','Noto Sans Arabic',"
      "'Noto Sans Hebrew','Noto Sans Devanagari',Symbola,'Noto Color Emoji',Verdana,sans-serif}"
      "body{margin:0;font-family:var(--names);background:linear-gradient(#4fc3f7,#b3e5fc);"
      "color:#1a2a3a;min-height:100vh}"
      "main{max-width:40rem;margin:0 auto;padding:1rem}"
      "h1{font-family:Comfortaa,var(--names);text-align:center;color:#fff;"
      "text-shadow:0 2px 0 #0d47a1;font-size:2rem;margin:.5rem 0 1rem}"
      "table{width:100%;border-collapse:collapse;background:#fff;border-radius:1rem;overflow:hidden;"
      "box-shadow:0 .3rem .8rem rgba(0,0,0,.2)}"
      "th,td{padding:.5rem .6rem;text-align:left}"
      "th{background:#0288d1;color:#fff;font-size:.85rem;text-transform:uppercase}"
      "tbody tr:nth-child(even){background:#f1f8fe}"
      "td.rank,td.points{font-weight:bold;font-variant-numeric:tabular-nums}"
      "td.points,th.points{text-align:right}"
      "td.name{word-break:break-all}"
      "tbody tr:nth-child(-n+3) td.rank{color:#f9a825}"
      ".sw{display:inline-block;width:1.4rem;height:1.4rem;border-radius:50%;vertical-align:middle;"
      "border:2px solid #fff;box-shadow:0 0 0 1px #90a4ae;background:#9e9e9e}"
      "p.empty,p.players{text-align:center;color:#fff;font-size:1.2rem}"
      "p.players{margin:0 0 1rem;text-shadow:0 1px 0 #0d47a1}"
      "@media (max-width:30rem){th,td{padding:.4rem .3rem}h1{font-size:1.5rem}}";
  for (size_t i = 0; i < looks_.size(); ++i) {
    // Numbering by position means an id need not be a legal CSS name: the third look gets k2.
    // ClassOf() relies on classes_[i] matching looks_[i].
    classes_.push_back(fmt::format("k{}", i));
    // Colours were checked to be "#rrggbb" when the catalogue was read.
    css_ += fmt::format(".{}{{background:linear-gradient(135deg,{} 50%,{} 50%)}}", classes_.back(), looks_[i].hull,
                        looks_[i].turret);
  }
}

// The first look with this id wins. The view points into classes_, so it must not outlive the
// page; "plain" has no rule of its own, which leaves the grey of .sw.
std::string_view LeaderboardPage::ClassOf(std::string_view skin) const {
  for (size_t i = 0; i < looks_.size(); ++i)
    if (looks_[i].id == skin) return classes_[i];
  return "plain";
}

std::string LeaderboardPage::Html(const std::vector<RankedPlayer>& top, size_t players) const {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Vortank leaderboard</title><link rel=\"stylesheet\" href=\"/leaderboard.css\">"
      "<link rel=\"icon\" type=\"image/png\" href=\"/favicon.png\"></head>\n"
      "<body><main><h1>Vortank leaderboard</h1>\n";
  if (players > 0) out += fmt::format("<p class=\"players\">{} player{}</p>\n", players, players == 1 ? "" : "s");
  if (top.empty()) {
    out += "<p class=\"empty\">No players yet.</p>\n";
  } else {
    out +=
        "<table><thead><tr><th>#</th><th>Skin</th><th>Name</th><th class=\"points\">Points</th></tr></thead>"
        "<tbody>\n";
    for (const auto& p : top) {
      // The class is k plus a number or "plain", so it goes in unescaped, unlike the skin and
      // name.
      out += fmt::format(
          "<tr><td class=\"rank\">{}</td><td><span class=\"sw {}\" title=\"{}\"></span></td>"
          "<td class=\"name\">{}</td><td class=\"points\">{}</td></tr>\n",
          p.rank, ClassOf(p.skin), HtmlEscape(p.skin), HtmlEscape(p.name), p.points);
    }
    out += "</tbody></table>\n";
  }
  out += "</main></body></html>\n";
  return out;
}

std::string LeaderboardPage::Json(const std::vector<RankedPlayer>& top) {
  std::string out = "{\"players\":[";
  for (size_t i = 0; i < top.size(); ++i) {
    const auto& p = top[i];
    if (i) out += ',';
    // Doubled braces are fmt's way to print one. JsonString() brings its own quotes, so none stand
    // around the name and skin here.
    out += fmt::format("{{\"rank\":{},\"name\":{},\"points\":{},\"skin\":{}}}", p.rank, JsonString(p.name), p.points,
                       JsonString(p.skin));
  }
  out += "]}\n";
  return out;
}

}  // namespace vt::server
