// net_turn.h - a small client of a TURN relay (the standard STUN/TURN
// messages over UDP, long-term credentials), and the client's shim: when no
// path to the host answers, the client's ENet sends to a socket on
// 127.0.0.1 whose datagrams go to the relay as ChannelData (4 bytes of
// framing) and come back unwrapped. The game's datagrams cross the relay
// unchanged; the host sees the relay's address as the client's.
#ifndef NET_TURN_H
#define NET_TURN_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>
#include <netinet/in.h>

enum {
    TURN_ANSWER_MS = 2000,      // a relay that does not answer in this time is none
    TURN_REFRESH_MS = 240000,   // the allocation and the channel kept alive this often
    TURN_CHANNEL = 0x4000,      // the one channel: to the host
    TURN_MOST_DATAGRAM = 4096,
};

// --- the messages (exposed for tests and the fuzzer)

struct stun_message {
    uint16_t type;             // method and class, as on the wire
    uint8_t transaction[12];
    int error;                 // ERROR-CODE, 0 when none
    std::string realm, nonce;
    sockaddr_in relayed, mapped; // XOR-RELAYED-ADDRESS, XOR-MAPPED-ADDRESS (sin_port 0: none)
    uint32_t lifetime;
};

// The long-term key: MD5 of "user:realm:password".
std::string turn_key(const std::string &user, const std::string &realm,
                     const std::string &password);
// A request of `method` (Allocate, CreatePermission, ChannelBind, Refresh)
// with its attributes, signed with `key` when realm and nonce are known.
struct turn_request {
    uint16_t method;
    uint8_t transaction[12];
    std::string user, realm, nonce, key;
    uint32_t lifetime;         // Allocate, Refresh (~0u: none)
    sockaddr_in peer;          // CreatePermission, ChannelBind (sin_port 0: none)
    uint16_t channel;          // ChannelBind (0: none)
};
std::vector<uint8_t> stun_encode(const turn_request &r);
// A STUN message from the relay: header, length and attributes checked;
// false for anything else (nothing half-filled).
bool stun_decode(const uint8_t *in, size_t size, stun_message &m);
// ChannelData: channel number, then the datagram.
size_t channel_wrap(uint16_t channel, const uint8_t *in, size_t size, uint8_t *out, size_t room);
bool channel_unwrap(const uint8_t *in, size_t size, uint16_t &channel, const uint8_t *&data,
                    size_t &length);

// --- an allocation, and the shim in front of it

struct turn_relay {
    int socket = -1;           // towards the relay
    sockaddr_in server = {};
    std::string user, password, realm, nonce, key;
    sockaddr_in relayed = {};  // the relay's address for us: what the host sees
    sockaddr_in peer = {};     // the host, once bound
    // the shim
    int local = -1;            // 127.0.0.1, where the client's ENet sends
    sockaddr_in game = {};     // the client's ENet socket, once it has sent
    std::thread pump;
    std::atomic<bool> stopping{false};
    std::atomic<long> bytes_out{0}, bytes_in{0}; // on the relay's side, framing included
    std::string failure;       // why it stopped, when it did
};

// Allocates a relay (two round trips: the relay's nonce, then the signed
// request). Empty on success, else what went wrong, for the player.
std::string turn_allocate(turn_relay &r, const sockaddr_in &server, const std::string &user,
                          const std::string &password);
// Binds the channel to the host (which also lets it send to us).
std::string turn_bind(turn_relay &r, const sockaddr_in &peer);
// Opens the shim and starts its thread; the address to hand ENet.
std::string turn_start_shim(turn_relay &r, sockaddr_in &local);
// Stops the thread, frees the allocation (a Refresh of lifetime 0), closes.
void turn_stop(turn_relay &r);
// A datagram straight to the host through the relay (before the shim runs),
// and one from it; -1 when nothing came within ms.
bool turn_send(turn_relay &r, const uint8_t *data, size_t size);
int turn_receive(turn_relay &r, uint8_t *out, size_t room, int ms);

#endif
