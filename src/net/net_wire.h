// net_wire.h - the network messages: plain structs, each encoded by one
// function and decoded by another that checks every read, every size and every
// value.
#ifndef NET_WIRE_H
#define NET_WIRE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "drawing.h"
#include "pack_digest.h"

enum {
    PROTOCOL_VERSION = 3,
    JOIN_CODE_MIN = 6,          // letters and digits a host's own code has at least
    JOIN_CODE_MAX = 16,         // letters and digits
    DEFAULT_CODE_LENGTH = 8,    // 40 bits: 8 of 32 letters and digits
    MOST_JOIN_BYTES = 3 + DIGEST_BYTES + 1 + JOIN_CODE_MAX, // the longest join
    MOST_CONTROLS_BYTES = 8,    // controls are this long, always
    // a frame's compressed steps: never more than its steps could take
    // compressed on their own (zlib's bound), so that every frame the
    // recorder keeps fits
    MOST_FRAME_PACKET = MOST_FRAME_STEPS + MOST_FRAME_STEPS / 1000 + 64,
    MOST_FRAME_MESSAGE = 10 + MOST_FRAME_PACKET, // a frame's message, with its head
    KNOCK_BYTES = 24,           // a knock, never shorter than its answer
    TICKET_BYTES = 9,
};
enum net_message {
    MSG_JOIN = 1, MSG_WELCOME, MSG_REFUSE, MSG_CONTROLS, MSG_FRAME, MSG_SOUND, MSG_ALIVE
};
enum refusal { REFUSED_CODE = 1, REFUSED_FULL, REFUSED_PACKS, REFUSED_PROTOCOL, REFUSED_AWAY };

// Reads that fail, and keep failing, once past the end.
struct wire_reader {
    const uint8_t *p;
    size_t left;
    bool ok;
    wire_reader(const uint8_t *p, size_t n) : p(p), left(n), ok(true) {}
    bool u8(unsigned &v);
    bool u16(unsigned &v);
    bool u32(uint32_t &v);
    bool s8(int &v);
    bool s16(int &v);
    bool take(const uint8_t *&at, size_t n); // n bytes, left where they are
};
struct wire_writer {
    std::vector<uint8_t> out;
    void u8(unsigned v);
    void u16(unsigned v);
    void u32(uint32_t v);
    void bytes(const void *data, size_t n);
};

// The frames a frame may be told against: the host keeps its last ones, and
// a client those it has, by number % KEPT_FRAMES.
enum { KEPT_FRAMES = 32 };
struct kept_frame {
    uint32_t number;
    int screen; // the front-end screen it is of (the host's)
    std::vector<uint8_t> steps;
};

struct join_msg {
    int version;
    uint8_t digest[DIGEST_BYTES];
    char code[JOIN_CODE_MAX + 1];
};
struct controls_msg {
    int x, y;         // -1, 0, 1: left/up, none, right/down
    unsigned buttons; // a bit each; bit 3 is the fourth button
    uint32_t seen;    // the newest frame the client has
};
struct frame_msg {
    uint32_t number;
    uint32_t base;       // the frame it is compressed against, 0 for none
    int screen;          // the front-end screen it is of (SCREEN_OTHER ..)
    const uint8_t *data; // the compressed steps, inside the packet
    size_t size;
};
struct sound_msg {
    int call; // a sound_call
    int num;
};

int message_type(const uint8_t *p, size_t n); // 0 for an empty message
bool join_code_valid(const char *code); // 1 to JOIN_CODE_MAX capitals and digits
// A code as a player types it (either case, dashes anywhere) in its one
// form: capitals and digits; false when anything else is left.
bool read_join_code(const char *typed, char code[JOIN_CODE_MAX + 1]);
// A code grouped for reading, four by four: "K7Q2-X9AB".
std::string grouped_code(const char *code);
void encode_join(wire_writer &w, const join_msg &m);
bool decode_join(const uint8_t *p, size_t n, join_msg &m); // another version: only that is read
void encode_welcome(wire_writer &w, int seat);
bool decode_welcome(const uint8_t *p, size_t n, int &seat);
void encode_refuse(wire_writer &w, int why);
bool decode_refuse(const uint8_t *p, size_t n, int &why);
void encode_controls(wire_writer &w, const controls_msg &m);
bool decode_controls(const uint8_t *p, size_t n, controls_msg &m);
void encode_frame(wire_writer &w, uint32_t number, uint32_t base, int screen, const uint8_t *data,
                  size_t n);
bool decode_frame(const uint8_t *p, size_t n, frame_msg &m);
void encode_sound(wire_writer &w, const sound_msg &m);
bool decode_sound(const uint8_t *p, size_t n, sound_msg &m);
// The host's word that it is there, when it has nothing else to send, with
// the newest frame it has.
void encode_alive(wire_writer &w, uint32_t newest);
bool decode_alive(const uint8_t *p, size_t n, uint32_t &newest);
// Before ENet's handshake, outside ENet: a client knocks at the host's port
// and gets a ticket, which its handshake must carry. The ticket proves that
// the client reads what is sent to its address; the answer is never larger
// than the knock. Neither starts as an ENet datagram to the host can.
bool is_knock_or_ticket(const uint8_t *p, size_t n);
void encode_knock(wire_writer &w);
bool decode_knock(const uint8_t *p, size_t n, int &version);
void encode_ticket(wire_writer &w, uint32_t ticket);
bool decode_ticket(const uint8_t *p, size_t n, uint32_t &ticket);
// The punches of a path found through a meeting point (see net_meet.h).
void encode_probe(wire_writer &w, bool answer, uint32_t nonce);
bool decode_probe(const uint8_t *p, size_t n, bool &answer, uint32_t &nonce);
// A frame's steps compressed against those of the frame it is told against
// (NULL: on their own), and back again.
bool squeeze_steps(const std::vector<uint8_t> &steps, const std::vector<uint8_t> *base,
                   std::vector<uint8_t> &out);
bool unsqueeze_steps(const uint8_t *data, size_t n, const std::vector<uint8_t> *base,
                     std::vector<uint8_t> &steps);

#endif
