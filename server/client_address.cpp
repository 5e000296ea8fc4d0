/*
 * Turns socket addresses and textual addresses into one form and picks the key that stands for a
 * client. Text and sockaddr input both end in an Address, with IPv4-mapped IPv6 folded to IPv4, so
 * later comparisons see one family per client. ClientKey starts from the peer and reads the
 * forwarded header only when the peer matches a listed network, then steps leftwards hop by hop.
 * The network list must be filled through Add before keys are asked for, since an empty list
 * trusts nobody.
 */
#include "server/client_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

namespace vt::server {
namespace {

constexpr std::array<uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

Address FromV6(const uint8_t* b) {
  Address a;
  if (std::memcmp(b, kMappedPrefix.data(), kMappedPrefix.size()) == 0) {
    std::memcpy(a.bytes.data(), b + 12, 4);
  } else {
    a.v6 = true;
    std::memcpy(a.bytes.data(), b, 16);
  }
  return a;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string Address::Key() const { return std::string(reinterpret_cast<const char*>(bytes.data()), v6 ? 8 : 4); }

bool Address::Loopback() const {
  if (!v6) return bytes[0] == 127;
  static constexpr std::array<uint8_t, 16> kOne = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return bytes == kOne;
}

std::optional<Address> ParseAddress(std::string_view text) {
  text = Trim(text);
  // The length limit leaves at least one zero byte in buf, which inet_pton needs because a
  // string_view has no terminator.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  char buf[INET6_ADDRSTRLEN] = {};
  std::memcpy(buf, text.data(), text.size());
  Address a;
  if (inet_pton(AF_INET, buf, a.bytes.data()) == 1) return a;
  uint8_t b[16];
  if (inet_pton(AF_INET6, buf, b) == 1) return FromV6(b);
  return std::nullopt;
}

std::optional<Address> AddressOf(const sockaddr* sa) {
  if (!sa) return std::nullopt;
  if (sa->sa_family == AF_INET) {
    Address a;
    std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
    return a;
  }
  if (sa->sa_family == AF_INET6)
    return FromV6(reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr));
  return std::nullopt;
}

bool TrustedProxies::Add(std::string_view entry) {
  entry = Trim(entry);
  size_t slash = entry.find('/');
  auto base = ParseAddress(entry.substr(0, slash));
  if (!base) return false;
  int width = base->v6 ? 128 : 32;
  // Without a slash the full width stays, so the entry matches a single address.
  int prefix = width;
  if (slash != std::string_view::npos) {
    std::string_view p = entry.substr(slash + 1);
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), prefix);
    // The number must use up all the text after the slash: "/8x" and "/" are refused, as is "/33"
    // on IPv4. The range also keeps Trusts inside the 16 bytes.
    if (ec != std::errc() || end != p.data() + p.size() || p.empty() || prefix < 0 || prefix > width) return false;
  }
  networks_.push_back({*base, prefix});
  return true;
}

bool TrustedProxies::Trusts(const Address& a) const {
  for (const auto& n : networks_) {
    if (n.base.v6 != a.v6) continue;
    int full = n.prefix / 8, rest = n.prefix % 8;
    if (std::memcmp(n.base.bytes.data(), a.bytes.data(), full) != 0) continue;
    if (rest) {
      uint8_t mask = static_cast<uint8_t>(0xff << (8 - rest));
      if ((n.base.bytes[full] & mask) != (a.bytes[full] & mask)) continue;
    }
    return true;
  }
  return false;
}

namespace {

// An address as a proxy may write it in X-Forwarded-For: bare, in brackets, or with a port.
std::optional<Address> ParseHop(std::string_view hop) {
  hop = Trim(hop);
  // The bare form goes first, so the colons of "::1" are not taken for a port separator.
  if (auto a = ParseAddress(hop)) return a;
  if (hop.starts_with('[')) {
    size_t close = hop.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = hop.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    auto a = ParseAddress(hop.substr(1, close - 1));
    return a && a->v6 ? a : std::nullopt;
  }
  size_t colon = hop.find(':');
  // Exactly one colon can split address from port; with more, the text is ambiguous without
  // brackets.
  if (colon == std::string_view::npos || hop.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
  auto a = ParseAddress(hop.substr(0, colon));
  return a && !a->v6 ? a : std::nullopt;
}

}  // namespace

std::string ClientKey(const Address& peer, std::string_view forwardedFor, const TrustedProxies& trusted) {
  Address client = peer;
  if (!trusted.Trusts(peer)) return client.Key();
  while (!forwardedFor.empty()) {
    size_t comma = forwardedFor.rfind(',');
    std::string_view entry = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
    auto hop = ParseHop(entry);
    // The key of an address is 4 or 8 bytes; this one is longer, so it never meets one.
    if (!hop) return "unparsed hop " + std::string(Trim(entry).substr(0, 64));
    client = *hop;
    if (!trusted.Trusts(client)) break;
  }
  return client.Key();
}

}  // namespace vt::server
