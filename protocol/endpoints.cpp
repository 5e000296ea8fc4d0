/*
 * Joins base, path and player id into one request URL; the base loses its trailing slashes because
 * the paths begin with one.
 */
#include "protocol/endpoints.h"

namespace vt {

std::string RequestUrl(std::string_view base, std::string_view path, std::string_view encodedUserId) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string url;
  url.reserve(base.size() + path.size() + kUserIdKey.size() + encodedUserId.size() + 2);
  url += base;
  url += path;
  url += '?';
  url += kUserIdKey;
  url += '=';
  url += encodedUserId;
  return url;
}

}  // namespace vt
