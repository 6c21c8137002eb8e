/*
 * Sorts a socket address, or the numeric text of one, into an address kind and decides whether a
 * peer filter lets that kind through. IPv4 addresses are compared in host byte order with a table
 * of special ranges. IPv6 addresses stay as bytes in network order and run through prefix tests
 * whose order matters; a form that carries an IPv4 address is handed back to the IPv4 table.
 * Nothing here keeps state between calls, so they may come in any order.
 */
#include "common/address_filter.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>

#ifndef QUILLO_ALLOW_LOOPBACK_FETCH
// A build that does not set the macro gets the strict filter, which refuses loopback.
#define QUILLO_ALLOW_LOOPBACK_FETCH 0
#endif

namespace quillo::net {
namespace {

// The base is in host byte order and must have no bits set below the prefix, or the masked
// comparison in classify_v4 could not match it.
struct Range4 {
  std::uint32_t base;
  int prefix;
  AddressKind kind;
};

// Each part is widened to unsigned before the shift, since 240 << 24 does not fit a signed int.
// v4(10, 0, 0, 0) gives 0x0A000000.
constexpr std::uint32_t v4(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

// The ranges do not overlap, so the first match is the sole match and their order is free.
constexpr Range4 kRanges4[] = {
    {v4(0, 0, 0, 0), 8, AddressKind::Unspecified},     {v4(10, 0, 0, 0), 8, AddressKind::Private},
    {v4(100, 64, 0, 0), 10, AddressKind::SharedSpace}, {v4(127, 0, 0, 0), 8, AddressKind::Loopback},
    {v4(169, 254, 0, 0), 16, AddressKind::LinkLocal},  {v4(172, 16, 0, 0), 12, AddressKind::Private},
    {v4(192, 0, 0, 0), 24, AddressKind::Reserved},     {v4(192, 0, 2, 0), 24, AddressKind::Reserved},
    {v4(192, 88, 99, 0), 24, AddressKind::Reserved},   {v4(192, 168, 0, 0), 16, AddressKind::Private},
    {v4(198, 18, 0, 0), 15, AddressKind::Reserved},    {v4(198, 51, 100, 0), 24, AddressKind::Reserved},
    {v4(203, 0, 113, 0), 24, AddressKind::Reserved},   {v4(224, 0, 0, 0), 4, AddressKind::Multicast},
    {v4(240, 0, 0, 0), 4, AddressKind::Reserved},  // 255.255.255.255 included
};

AddressKind classify_v4(std::uint32_t address) {
  for (const Range4& range : kRanges4) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.prefix);
    if ((address & mask) == range.base) return range.kind;
  }
  // Public is what remains, so a special range missing from the table would count as public.
  return AddressKind::Public;
}

std::uint32_t v4_at(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// There is no length check: the prefix must not be longer than the 16 address bytes the callers
// pass.
bool starts_with(const unsigned char* bytes, std::initializer_list<unsigned char> prefix) {
  return std::memcmp(bytes, prefix.begin(), prefix.size()) == 0;
}

// Takes the 16 bytes in network order. The narrow prefixes come first, because the last test calls
// whatever lies outside 2000::/3 reserved, which would swallow the mapped and NAT64 forms.
AddressKind classify_v6(const unsigned char* b) {
  static constexpr unsigned char kZeros[12] = {};
  if (std::memcmp(b, kZeros, 12) == 0) {  // ::/96
    const std::uint32_t tail = v4_at(b + 12);
    if (tail == 0) return AddressKind::Unspecified;
    if (tail == 1) return AddressKind::Loopback;
    return AddressKind::Reserved;  // IPv4-compatible, long deprecated
  }
  if (std::memcmp(b, kZeros, 10) == 0 && b[10] == 0xff && b[11] == 0xff) return classify_v4(v4_at(b + 12));  // mapped
  if (starts_with(b, {0x00, 0x64, 0xff, 0x9b}) && std::memcmp(b + 4, kZeros, 8) == 0)  // 64:ff9b::/96, NAT64
    return classify_v4(v4_at(b + 12));
  if (starts_with(b, {0x00, 0x64, 0xff, 0x9b, 0x00, 0x01})) return AddressKind::Private;  // 64:ff9b:1::/48, local NAT64
  if (starts_with(b, {0x01, 0x00}) && std::memcmp(b + 2, kZeros, 6) == 0) return AddressKind::Reserved;  // 100::/64
  // The third byte may be 0 or 1, so 2001:1ff:: is reserved while 2001:200:: goes on to the later
  // tests.
  if (starts_with(b, {0x20, 0x01}) && b[2] <= 0x01) return AddressKind::Reserved;  // 2001::/23 (Teredo included)
  if (starts_with(b, {0x20, 0x01, 0x0d, 0xb8})) return AddressKind::Reserved;      // documentation
  if (starts_with(b, {0x20, 0x02})) return classify_v4(v4_at(b + 2));              // 6to4
  if ((b[0] & 0xfe) == 0xfc) return AddressKind::UniqueLocal;
  // The mask keeps the top two bits of the second byte, so this covers fe80 to febf and the next
  // test fec0 to feff.
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return AddressKind::LinkLocal;
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return AddressKind::Private;  // site-local, deprecated
  if (b[0] == 0xff) return AddressKind::Multicast;
  if ((b[0] & 0xe0) != 0x20) return AddressKind::Reserved;  // outside global unicast 2000::/3
  return AddressKind::Public;
}

}  // namespace

AddressKind classify_address(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return classify_v4(ntohl(in->sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6)
    return classify_v6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr);
  return AddressKind::Reserved;  // no other family is ever a fetch's peer
}

std::optional<AddressKind> classify_address_text(std::string_view text) {
  // inet_pton needs text that ends in a NUL, which a string_view does not promise.
  const std::string copy(text);
  in_addr address4{};
  if (inet_pton(AF_INET, copy.c_str(), &address4) == 1) return classify_v4(ntohl(address4.s_addr));
  in6_addr address6{};
  if (inet_pton(AF_INET6, copy.c_str(), &address6) == 1) return classify_v6(address6.s6_addr);
  return std::nullopt;
}

std::string_view address_kind_name(AddressKind kind) {
  switch (kind) {
    case AddressKind::Public:
      return "public";
    case AddressKind::Unspecified:
      return "unspecified";
    case AddressKind::Loopback:
      return "loopback";
    case AddressKind::Private:
      return "private";
    case AddressKind::SharedSpace:
      return "shared (carrier-grade NAT)";
    case AddressKind::LinkLocal:
      return "link-local";
    case AddressKind::UniqueLocal:
      return "unique local";
    case AddressKind::Multicast:
      return "multicast";
    case AddressKind::Reserved:
      return "reserved";
  }
  return "reserved";
}

std::string address_text(const sockaddr* address) {
  // Sized for the longest IPv6 text with its NUL; the question mark stays for another family.
  char text[INET6_ADDRSTRLEN] = "?";
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

bool peer_allowed(PeerFilter filter, AddressKind kind) {
  switch (filter) {
    case PeerFilter::Any:
      return true;
    case PeerFilter::Public:
      return kind == AddressKind::Public;
    case PeerFilter::PublicAndLoopback:
      return kind == AddressKind::Public || kind == AddressKind::Loopback;
  }
  // A value outside the enumerators is refused.
  return false;
}

PeerFilter outside_fetch_filter() {
  return QUILLO_ALLOW_LOOPBACK_FETCH ? PeerFilter::PublicAndLoopback : PeerFilter::Public;
}

}  // namespace quillo::net
