// The classifier is only ever given addresses as text here: nothing connects.
#include <gtest/gtest.h>

#include "common/address_filter.h"

namespace quillo::net {
namespace {

using enum AddressKind;

TEST(AddressFilter, ClassifiesEveryRangeAtItsEdges) {
  struct Case {
    const char* address;
    AddressKind kind;
  } cases[] = {
      {"0.0.0.0", Unspecified},
      {"0.255.255.255", Unspecified},
      {"1.0.0.0", Public},
      {"9.255.255.255", Public},
      {"10.0.0.0", Private},
      {"10.255.255.255", Private},
      {"11.0.0.0", Public},
      {"100.63.255.255", Public},
      {"100.64.0.0", SharedSpace},
      {"100.127.255.255", SharedSpace},
      {"100.128.0.0", Public},
      {"126.255.255.255", Public},
      {"127.0.0.1", Loopback},
      {"127.255.255.254", Loopback},
      {"128.0.0.0", Public},
      {"169.254.169.254", LinkLocal},
      {"169.255.0.0", Public},
      {"172.15.255.255", Public},
      {"172.16.0.0", Private},
      {"172.31.255.255", Private},
      {"172.32.0.0", Public},
      {"192.0.0.8", Reserved},
      {"192.0.2.1", Reserved},
      {"192.0.3.0", Public},
      {"192.167.255.255", Public},
      {"192.168.0.1", Private},
      {"192.169.0.0", Public},
      {"198.18.0.0", Reserved},
      {"198.19.255.255", Reserved},
      {"198.20.0.0", Public},
      {"203.0.113.7", Reserved},
      {"223.255.255.255", Public},
      {"224.0.0.1", Multicast},
      {"239.255.255.255", Multicast},
      {"240.0.0.1", Reserved},
      {"255.255.255.255", Reserved},
      {"93.184.216.34", Public},
      {"8.8.8.8", Public},
      // IPv6
      {"::", Unspecified},
      {"::1", Loopback},
      {"::2", Reserved},
      {"::ffff:127.0.0.1", Loopback},
      {"::ffff:10.1.2.3", Private},
      {"::ffff:169.254.1.1", LinkLocal},
      {"::ffff:0.0.0.0", Unspecified},
      {"::ffff:100.64.1.1", SharedSpace},
      {"::ffff:8.8.8.8", Public},
      {"64:ff9b::7f00:1", Loopback},
      {"64:ff9b::808:808", Public},
      {"64:ff9b:1::1", Private},
      {"2002:7f00:1::", Loopback},
      {"2002:c0a8:101::1", Private},
      {"2002:808:808::1", Public},
      {"fc00::1", UniqueLocal},
      {"fdff:ffff::1", UniqueLocal},
      {"fe00::1", Reserved},
      {"fe80::1", LinkLocal},
      {"febf:ffff::1", LinkLocal},
      {"fec0::1", Private},
      {"ff02::1", Multicast},
      {"2001:db8::1", Reserved},
      {"2001::1", Reserved},
      {"100::1", Reserved},
      {"4000::1", Reserved},
      {"2606:4700:4700::1111", Public},
      {"2a00:1450:4001::200e", Public},
  };
  for (const auto& c : cases) {
    const auto kind = classify_address_text(c.address);
    // Has to stop the test here, because the next line dereferences the result; a wrong kind only
    // gets reported and the loop goes on.
    ASSERT_TRUE(kind) << c.address;
    EXPECT_EQ(*kind, c.kind) << c.address << " is " << address_kind_name(*kind);
  }
}

TEST(AddressFilter, NamesAndHostNamesAreNotAddresses) {
  for (const char* text : {"", "localhost", "127.1", "0x7f000001", "2130706433", "[::1]", "1.2.3.4.5", "fe80::1%lo"})
    EXPECT_FALSE(classify_address_text(text)) << text;
}

TEST(AddressFilter, FiltersLetThroughOnlyWhatTheyName) {
  // The kinds are listed by hand, so a new one is covered only once it is added here.
  for (AddressKind kind :
       {Public, Unspecified, Loopback, Private, SharedSpace, LinkLocal, UniqueLocal, Multicast, Reserved}) {
    EXPECT_TRUE(peer_allowed(PeerFilter::Any, kind));
    // Comparing with the expected truth value checks refusals as well as passes: Loopback must
    // fail under Public and pass under PublicAndLoopback, while Private fails under both.
    EXPECT_EQ(peer_allowed(PeerFilter::Public, kind), kind == Public) << address_kind_name(kind);
    EXPECT_EQ(peer_allowed(PeerFilter::PublicAndLoopback, kind), kind == Public || kind == Loopback)
        << address_kind_name(kind);
  }
}

}  // namespace
}  // namespace quillo::net
