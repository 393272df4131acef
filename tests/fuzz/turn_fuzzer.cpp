// turn_fuzzer - libFuzzer over what a relay (or anyone who reaches the
// client's relay socket) can send the client: its STUN answers and its
// ChannelData. A case fails on a sanitizer's report, and when a decoded
// message holds more than its bytes could: a channel's datagram past the
// end, a realm or nonce longer than the standard allows, an address
// without a port. tests/fuzz/run turn builds and runs it.
//
// With DETONIX_MAKE_SEEDS=DIR it writes its seeds instead: a request of
// each kind as the client sends them (the answers share their layout), an
// error answer with its realm and nonce, and ChannelData.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "fuzz_entry.h"
#include "net_turn.h"

static void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "turn_fuzzer: %s\n", what);
        std::abort();
    }
}

static void seed(const char *dir, const std::string &name, const std::vector<uint8_t> &bytes)
{
    if (FILE *f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

static void make_seeds(const char *dir)
{
    const uint16_t methods[] = {0x003, 0x004, 0x008, 0x009, 0x103, 0x113, 0x109};
    for (uint16_t method : methods) {
        turn_request q = turn_request();
        q.method = method;
        q.lifetime = 600;
        q.peer.sin_family = AF_INET;
        q.peer.sin_port = htons(24380);
        q.peer.sin_addr.s_addr = htonl(0x64300002);
        q.channel = TURN_CHANNEL;
        q.user = "1766188800:tester";
        q.realm = "lab";
        q.nonce = "f0e1d2c3b4a5";
        q.key = turn_key(q.user, q.realm, "secret");
        seed(dir, "message-" + std::to_string(method), stun_encode(q));
    }
    uint8_t data[32] = {'D', 'T', 'N', 'X', 'p'}, out[40];
    size_t n = channel_wrap(TURN_CHANNEL, data, sizeof data, out, sizeof out);
    seed(dir, "channel-data", std::vector<uint8_t>(out, out + n));
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    seeds_if_asked(make_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    stun_message m;
    if (stun_decode(data, size, m)) {
        check(size >= 20 && size % 4 == 0, "a message whose length is not its size");
        check(m.realm.size() <= 763 && m.nonce.size() <= 763, "a realm or nonce too long");
        check(m.relayed.sin_port || !m.relayed.sin_addr.s_addr, "a relayed address without a port");
        check(m.error >= 0 && m.error < 800, "an error code out of range");
    }
    uint16_t channel;
    const uint8_t *at;
    size_t length;
    if (channel_unwrap(data, size, channel, at, length)) {
        check(channel >= 0x4000 && channel <= 0x7FFF, "not a channel number");
        check(at == data + 4 && length <= size - 4, "a datagram past the end");
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < length; i++) // (read every byte it hands on)
            sum = (uint8_t)(sum + at[i]);
    }
    return 0;
}
