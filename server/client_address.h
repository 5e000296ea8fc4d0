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
  // The bytes that tell this address apart (4 or 16), as the rate limiter's key.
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

// The client behind a chain of trusted proxies: X-Forwarded-For is read from the right,
// past every trusted hop, and stops at the first address that is not trusted. An entry
// that is not an address ends the walk at the hop before it.
Address ClientBehind(const Address& peer, std::string_view forwardedFor, const TrustedProxies& trusted);

}  // namespace vt::server
