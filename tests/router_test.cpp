// The router's door: which outer addresses no one on the internet reaches.
#include "net_router.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace
{

TEST(Router, AnOuterAddressIsPrivateOrSharedByItsRange)
{
    const struct {
        const char *address;
        bool unreachable;
    } cases[] = {
        {"8.8.8.8", false},        {"203.0.113.7", false},    {"100.63.255.255", false},
        {"100.64.0.0", true},      {"100.127.255.255", true}, {"100.128.0.0", false},
        {"10.0.0.1", true},        {"9.255.255.255", false},  {"11.0.0.0", false},
        {"172.15.255.255", false}, {"172.16.0.0", true},      {"172.31.255.255", true},
        {"172.32.0.0", false},     {"192.168.1.1", true},     {"192.169.0.1", false},
        {"169.254.3.4", true},     {"127.0.0.1", true},       {"0.0.0.0", true},
        {"224.0.0.1", true},       {"223.255.255.255", false},
    };
    for (const auto &c : cases) {
        in_addr a;
        // A row that does not parse ends the test here, since `a` would be read unset below.
        ASSERT_EQ(inet_pton(AF_INET, c.address, &a), 1);
        // s_addr is passed as inet_pton leaves it, in network byte order.
        EXPECT_EQ(private_or_shared(a.s_addr), c.unreachable) << c.address;
    }
}

TEST(Router, ThereIsAlwaysAnAddressForTheSameNetwork)
{
    std::vector<std::string> here = lan_addresses();
    // An empty list would otherwise pass, as the loop would check nothing.
    ASSERT_FALSE(here.empty());
    for (const std::string &ip : here) {
        in_addr a;
        EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &a), 1) << ip;
    }
}

} // namespace
