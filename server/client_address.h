#pragma once
// Who is asking: the peer of the connection, or, when the peer is a proxy listed in the
// trusted_proxies setting, the client it names in X-Forwarded-For. Nobody else's
// X-Forwarded-For counts, so a client cannot name its way out of the rate limit.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace vt::server {

struct Address {
  bool v6 = false;  // an IPv4-mapped IPv6 address is kept as IPv4
  std::array<uint8_t, 16> bytes{};
  // The bytes that tell one client apart, as the key of the rate limit and the
  // per-address connection cap: the IPv4 address, or the IPv6 /64, which a single
  // client gets to itself.
  std::string Key() const;
  bool Loopback() const;
  bool operator==(const Address&) const = default;
};

std::optional<Address> ParseAddress(std::string_view text);
std::optional<Address> AddressOf(const sockaddr* sa);

class TrustedProxies {
 public:
  // An address ("10.1.2.3", "::1") or a network ("10.0.0.0/8", "fd00::/8"); false when
  // `entry` is neither.
  bool Add(std::string_view entry);
  bool Empty() const { return networks_.empty(); }
  bool Trusts(const Address& a) const;

 private:
  struct Network {
    Address base;
    int prefix;
  };
  std::vector<Network> networks_;
};

// The key of the client behind a chain of trusted proxies: X-Forwarded-For is read from
// the right, past every trusted hop, and stops at the first address that is not trusted.
// A hop may carry a port ("1.2.3.4:80", "[2001:db8::1]:443"). A hop that is no address
// at all was still written by the trusted proxy before it, so it is a client of its own,
// keyed by its text: never the proxy's key, which every client behind it would share.
std::string ClientKey(const Address& peer, std::string_view forwardedFor, const TrustedProxies& trusted);

}  // namespace vt::server
