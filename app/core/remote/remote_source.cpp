/*
 * Tells whether an address belongs to a local range, from a socket address or from text. Text is
 * parsed first and then takes the same path, so both forms agree.
 */
#include "core/remote/remote_source.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "core/remote/tcp_stream.h"

namespace nv {

namespace {

bool local_ipv4(const unsigned char b[4]) {
  return b[0] == 10 ||                                // private
         (b[0] == 100 && b[1] >= 64 && b[1] <= 127) ||  // carrier-grade NAT, many VPNs
         b[0] == 127 ||                                // loopback
         (b[0] == 169 && b[1] == 254) ||               // link-local
         (b[0] == 172 && b[1] >= 16 && b[1] <= 31) ||  // private
         (b[0] == 192 && b[1] == 168);                 // private
}

bool local_ipv6(const unsigned char b[16]) {
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(b, kMappedPrefix, 12) == 0) return local_ipv4(b + 12);
  static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (std::memcmp(b, kLoopback, 16) == 0) return true;
  // The masks keep the top 10 and 7 bits: 0xfebf gives 0xfe80 and 0xfd12 gives 0xfc00, both local,
  // but 0xfec0 stays 0xfec0.
  const unsigned group = (unsigned{b[0]} << 8) | b[1];
  return (group & 0xffc0) == 0xfe80 ||  // link-local
         (group & 0xfe00) == 0xfc00;    // unique local
}

}  // namespace

// The family selects the cast, so the reference must point into a full structure of that family.
bool is_local_network_address(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    return local_ipv4(reinterpret_cast<const unsigned char*>(&v4.sin_addr));
  }
  if (address.sa_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    return local_ipv6(reinterpret_cast<const unsigned char*>(&v6.sin6_addr));
  }
  return false;
}

bool is_local_network_address(std::string_view ip_literal) {
  auto a = parse_ip_literal(ip_literal, 0);
  return a && is_local_network_address(a->raw());
}

}  // namespace nv
