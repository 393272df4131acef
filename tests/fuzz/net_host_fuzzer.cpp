// net_host_fuzzer - libFuzzer over what anyone can send a host: datagrams at
// its gate, messages at its decoders (the case: net_case.h). It stops at
// whatever a sanitizer reports and at any case that does not hold.
// tests/fuzz/run net_host builds and runs it.
//
// With DETONIX_MAKE_SEEDS=DIR it writes its seeds instead: what a client
// sends, from the knock to its controls, as the peer (joined or not) and as
// a stranger.
#include "fuzz_entry.h"
#include "net_case.h"
#include "net_link.h"
#include "net_wire.h"
#include <cstdio>
#include <cstdlib>
#include <string>

typedef std::vector<uint8_t> Bytes;

static void seed(const char *dir, const std::string &name, unsigned flags, const Bytes &bytes)
{
    write_seed(dir, name + "-" + std::to_string(flags), flags, bytes);
}

// A datagram of one command: a header (to peer 0, or to no peer), the
// command's fixed part and its payload.
static Bytes datagram(unsigned command, unsigned channel, unsigned sequence, Bytes fixed,
                      const Bytes &payload, bool handshake = false)
{
    Bytes d = {handshake ? (uint8_t)0x8F : (uint8_t)0x80, handshake ? (uint8_t)0xFF : (uint8_t)0,
               0x12, 0x34, (uint8_t)command, (uint8_t)channel, (uint8_t)(sequence >> 8),
               (uint8_t)sequence};
    d.insert(d.end(), fixed.begin(), fixed.end());
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

static void make_seeds(const char *dir)
{
    wire_writer knock;
    encode_knock(knock);
    join_msg j = join_msg();
    j.version = PROTOCOL_VERSION;
    std::memcpy(j.code, "K7Q2X9AB", 9);
    wire_writer join, controls;
    encode_join(join, j);
    encode_controls(controls, {1, -1, 0, 9});
    Bytes connect(sizeof(ENetProtocolConnect) - 4, 0);
    connect[6] = 0x05; // an MTU of 1400
    connect[7] = 0x78;
    connect[10] = 0x80; // a window of 32768
    connect[15] = NET_CHANNELS;
    connect[40] = 0xDE; // a ticket made up (the case gives the right one when asked)
    connect[41] = 0xAD;
    uint16_t n = (uint16_t)join.out.size(), m = (uint16_t)controls.out.size();
    const struct {
        const char *name;
        Bytes bytes;
    } seeds[] = {
        {"knock", knock.out},
        {"handshake",
         datagram(ENET_PROTOCOL_COMMAND_CONNECT | 0x80, 0xFF, 1, connect, {}, true)},
        {"join", datagram(ENET_PROTOCOL_COMMAND_SEND_RELIABLE | 0x80, 0, 1,
                          {(uint8_t)(n >> 8), (uint8_t)n}, join.out)},
        {"controls", datagram(ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE, 1, 0,
                              {0, 1, (uint8_t)(m >> 8), (uint8_t)m}, controls.out)},
        {"ping", datagram(ENET_PROTOCOL_COMMAND_PING | 0x80, 0xFF, 2, {}, {})},
        {"ack", datagram(ENET_PROTOCOL_COMMAND_ACKNOWLEDGE, 0xFF, 1, {0, 1, 0, 0}, {})},
        {"leave", datagram(ENET_PROTOCOL_COMMAND_DISCONNECT | 0x80, 0xFF, 3, {0, 0, 0, 0}, {})},
        {"join-message", join.out},
        {"controls-message", controls.out},
    };
    for (const auto &s : seeds)
        for (unsigned flags = 0; flags < 16; flags++)
            seed(dir, s.name, flags, s.bytes);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    seeds_if_asked(make_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n)
{
    return stop_unless_held("net_host_fuzzer", host_case(data, n));
}
