// Which --host values count as loopback: everything else needs --allow-remote.
#include <gtest/gtest.h>

#include "apps/rgbcurves/serve/ListenAddress.h"

namespace {

using rgbcurves::serve::isLoopbackHost;
using rgbcurves::serve::urlAuthority;

// The whole 127.x.x.x range counts, as do both spellings of the IPv6 loopback. The wildcard
// addresses do not, since they listen on every interface, nor do names that merely begin like a
// loopback one, the IPv4-mapped form or an empty host.
TEST(ListenAddress, LoopbackIsOnlyThisMachine) {
  struct Case {
    const char *host;
    bool loopback;
  };
  const Case cases[] = {
      {"localhost", true},
      {"127.0.0.1", true},
      {"127.255.0.9", true},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"0.0.0.0", false},
      {"::", false},
      {"192.168.1.10", false},
      {"128.0.0.1", false},
      {"::ffff:127.0.0.1", false},
      {"localhost.example", false},
      {"127.0.0.1.example", false},
      {"example.com", false},
      {"", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(isLoopbackHost(c.host), c.loopback) << c.host;
}

// Without brackets the port's colon would be indistinguishable from those inside the address.
TEST(ListenAddress, IPv6AuthoritiesAreBracketed) {
  EXPECT_EQ(urlAuthority("127.0.0.1", 8080), "127.0.0.1:8080");
  EXPECT_EQ(urlAuthority("::1", 8080), "[::1]:8080");
  EXPECT_EQ(urlAuthority("localhost", 1), "localhost:1");
}

} // namespace
