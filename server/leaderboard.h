#pragma once
// The public leaderboard: a small HTML page of the top players and the same as JSON.
// The page carries no script and loads nothing but its own stylesheet and the game's icon
// (served from the binary, see FaviconPng), and the stylesheet is built
// once from the skin catalogue (one class per skin), so the Content-Security-Policy can
// forbid everything else, inline styles included.
#include <string>
#include <string_view>
#include <vector>

#include "server/board.h"
#include "server/escape.h"
#include "server/skins.h"

namespace vt::server {

inline constexpr size_t kLeaderboardRows = 100;
inline constexpr const char* kPageSecurityPolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The game's icon as PNG bytes, built into the program from assets/icons.
std::string_view FaviconPng();

class LeaderboardPage {
 public:
  explicit LeaderboardPage(std::vector<SkinLook> looks);
  const std::string& Stylesheet() const { return css_; }
  // `players` is everyone on the board, of whom `top` are the first.
  std::string Html(const std::vector<RankedPlayer>& top, size_t players) const;
  static std::string Json(const std::vector<RankedPlayer>& top);

 private:
  // The swatch class of a skin id; skins outside the catalogue get the plain one.
  std::string_view ClassOf(std::string_view skin) const;

  std::vector<SkinLook> looks_;
  std::vector<std::string> classes_;
  std::string css_;
};

}  // namespace vt::server
