#pragma once
// Which peers a fetch of an address taken from outside input (a sticker in a
// peer's message, a pasted link) may connect to. The check runs on the address
// a connection is about to use, so neither a DNS answer nor a redirect can steer
// such a fetch at this machine or its local network.
#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillo::net {

enum class AddressKind {
  Public,
  Unspecified,  // 0.0.0.0/8, ::
  Loopback,     // 127.0.0.0/8, ::1
  Private,      // 10/8, 172.16/12, 192.168/16, fec0::/10
  SharedSpace,  // 100.64.0.0/10 (carrier-grade NAT)
  LinkLocal,    // 169.254/16, fe80::/10
  UniqueLocal,  // fc00::/7
  Multicast,    // 224/4, ff00::/8
  Reserved,     // 240/4, broadcast, protocol, benchmarking and documentation ranges
};

// IPv6 forms that carry an IPv4 address (mapped, translated, 6to4) are judged by
// that IPv4 address.
AddressKind classify_address(const sockaddr* address);
// A numeric IPv4 or IPv6 address; nothing when the text is neither.
std::optional<AddressKind> classify_address_text(std::string_view text);
// "loopback", "private", ...: how an error names the kind.
std::string_view address_kind_name(AddressKind kind);
// The numeric text of an IPv4 or IPv6 socket address ("?" for another family).
std::string address_text(const sockaddr* address);

enum class PeerFilter {
  Any,                // the shell's own endpoints (update server, configured lines)
  Public,             // outside addresses in release builds
  PublicAndLoopback,  // outside addresses in local builds and tests (loopback servers)
};

bool peer_allowed(PeerFilter filter, AddressKind kind);

// The filter for addresses taken from outside input: a deployment setting of the
// build (QUILLO_ALLOW_LOOPBACK_FETCH, on for local builds and tests, off for
// release builds), never something a page can choose.
PeerFilter outside_fetch_filter();

}  // namespace quillo::net
