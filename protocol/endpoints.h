#pragma once
// Where the game's two requests go and how the player is named in them.
#include <array>
#include <string>
#include <string_view>

namespace vt {

inline constexpr std::string_view kNamePath = "/Vortank/randomName.php";
inline constexpr std::string_view kRankingPath = "/Vortank/ranking.php";
// The query key of the player's id in both requests.
inline constexpr std::string_view kUserIdKey = "userId";

// The endpoints by the short names that scenario files and the headless HTTP stand-in
// use ("http name ok ...").
struct Endpoint {
  std::string_view name;
  std::string_view path;
};
inline constexpr std::array<Endpoint, 2> kEndpoints = {{{"name", kNamePath}, {"ranking", kRankingPath}}};

// `base` without its trailing slashes, then `path`, then "?userId=" and the id, which the
// caller has percent-encoded already (a stored id with '&', '#' or '/' must not rewrite
// the request).
std::string RequestUrl(std::string_view base, std::string_view path, std::string_view encodedUserId);

}  // namespace vt
