// net_wire.cpp - the network messages, and the only code that reads or
// writes their bytes. Every message starts with its type; integers are
// big-endian. A decoder reads through a wire_reader, whose reads fail past
// the end, and checks every value before it fills the struct: a message that
// fails leaves nothing half-filled behind.
#include <cstring>
#include <memory>
#include <zlib.h>
#include "net_wire.h"
#include "drawing.h"
#include "joystick.h"
#include "main.h"
#include "sfx.h"

// ---------------------------------------------------------------- reading

bool wire_reader::u8(unsigned &v)
{
    if (!ok || left < 1)
        return ok = false;
    v = p[0];
    p += 1;
    left -= 1;
    return true;
}

bool wire_reader::u16(unsigned &v)
{
    if (!ok || left < 2)
        return ok = false;
    v = (unsigned)p[0] << 8 | p[1];
    p += 2;
    left -= 2;
    return true;
}

bool wire_reader::u32(uint32_t &v)
{
    if (!ok || left < 4)
        return ok = false;
    v = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    p += 4;
    left -= 4;
    return true;
}

bool wire_reader::s16(int &v)
{
    unsigned u;
    if (!u16(u))
        return false;
    v = (int16_t)u;
    return true;
}

bool wire_reader::s8(int &v)
{
    unsigned u;
    if (!u8(u))
        return false;
    v = (int8_t)u;
    return true;
}

bool wire_reader::take(const uint8_t *&at, size_t n)
{
    if (!ok || left < n)
        return ok = false;
    at = p;
    p += n;
    left -= n;
    return true;
}

// ---------------------------------------------------------------- writing

void wire_writer::u8(unsigned v) { out.push_back((uint8_t)v); }

void wire_writer::u16(unsigned v)
{
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

void wire_writer::u32(uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(v >> shift));
}

void wire_writer::bytes(const void *data, size_t n)
{
    const uint8_t *b = (const uint8_t *)data;
    out.insert(out.end(), b, b + n);
}

// --------------------------------------------------------------- messages

int message_type(const uint8_t *p, size_t n) { return n > 0 ? p[0] : 0; }

// A join code: 1 to JOIN_CODE_MAX capital letters and digits.
bool join_code_valid(const char *code)
{
    size_t n = std::strlen(code);
    if (n < 1 || n > JOIN_CODE_MAX)
        return false;
    for (size_t i = 0; i < n; i++)
        if (!((code[i] >= 'A' && code[i] <= 'Z') || (code[i] >= '0' && code[i] <= '9')))
            return false;
    return true;
}

bool read_join_code(const char *typed, char code[JOIN_CODE_MAX + 1])
{
    size_t n = 0;
    for (const char *c = typed; *c; c++) {
        if (*c == '-')
            continue;
        if (n == JOIN_CODE_MAX)
            return false;
        code[n++] = *c >= 'a' && *c <= 'z' ? (char)(*c - 'a' + 'A') : *c;
    }
    code[n] = 0;
    return join_code_valid(code);
}

std::string grouped_code(const char *code)
{
    std::string out;
    for (size_t i = 0; code[i]; i++) {
        if (i && i % 4 == 0)
            out += '-';
        out += code[i];
    }
    return out;
}

void encode_join(wire_writer &w, const join_msg &m)
{
    w.u8(MSG_JOIN);
    w.u16(m.version);
    w.bytes(m.digest, DIGEST_BYTES);
    size_t n = std::strlen(m.code);
    w.u8((unsigned)n);
    w.bytes(m.code, n);
}

// The version is read first and on its own: a join of another protocol is
// recognised as such whatever follows it.
bool decode_join(const uint8_t *p, size_t n, join_msg &m)
{
    wire_reader r(p, n);
    unsigned type, version, len;
    const uint8_t *digest, *code;
    if (!r.u8(type) || type != MSG_JOIN || !r.u16(version))
        return false;
    m = join_msg();
    m.version = (int)version;
    if (version != PROTOCOL_VERSION)
        return true;
    if (!r.take(digest, DIGEST_BYTES) || !r.u8(len) || len < 1 || len > JOIN_CODE_MAX ||
        !r.take(code, len) || r.left != 0)
        return false;
    std::memcpy(m.digest, digest, DIGEST_BYTES);
    std::memcpy(m.code, code, len);
    m.code[len] = 0;
    return join_code_valid(m.code);
}

void encode_welcome(wire_writer &w, int seat)
{
    w.u8(MSG_WELCOME);
    w.u8((unsigned)seat);
}

bool decode_welcome(const uint8_t *p, size_t n, int &seat)
{
    wire_reader r(p, n);
    unsigned type, s;
    if (!r.u8(type) || type != MSG_WELCOME || !r.u8(s) || r.left != 0 || s >= SEATS)
        return false;
    seat = (int)s;
    return true;
}

void encode_refuse(wire_writer &w, int why)
{
    w.u8(MSG_REFUSE);
    w.u8((unsigned)why);
}

bool decode_refuse(const uint8_t *p, size_t n, int &why)
{
    wire_reader r(p, n);
    unsigned type, v;
    if (!r.u8(type) || type != MSG_REFUSE || !r.u8(v) || r.left != 0 || v < REFUSED_CODE ||
        v > REFUSED_AWAY)
        return false;
    why = (int)v;
    return true;
}

void encode_controls(wire_writer &w, const controls_msg &m)
{
    w.u8(MSG_CONTROLS);
    w.u8((unsigned)(m.x & 0xFF));
    w.u8((unsigned)(m.y & 0xFF));
    w.u8(m.buttons);
    w.u32(m.seen);
}

bool decode_controls(const uint8_t *p, size_t n, controls_msg &m)
{
    wire_reader r(p, n);
    unsigned type, buttons;
    int x, y;
    uint32_t seen;
    if (!r.u8(type) || type != MSG_CONTROLS || !r.s8(x) || !r.s8(y) || !r.u8(buttons) ||
        !r.u32(seen) || r.left != 0 || x < -1 || x > 1 || y < -1 || y > 1)
        return false;
    m.x = x;
    m.y = y;
    m.buttons = buttons;
    m.seen = seen;
    return true;
}

void encode_frame(wire_writer &w, uint32_t number, uint32_t base, int screen, const uint8_t *data,
                  size_t n)
{
    w.u8(MSG_FRAME);
    w.u32(number);
    w.u32(base);
    w.u8((unsigned)screen);
    w.bytes(data, n);
}

// The frame's compressed bytes stay where they are, in the packet.
bool decode_frame(const uint8_t *p, size_t n, frame_msg &m)
{
    wire_reader r(p, n);
    unsigned type, screen;
    uint32_t number, base;
    if (!r.u8(type) || type != MSG_FRAME || !r.u32(number) || !r.u32(base) || !r.u8(screen) ||
        number == 0 || base >= number || screen >= SCREEN_KINDS || r.left < 1 ||
        r.left > MOST_FRAME_PACKET)
        return false;
    m.number = number;
    m.base = base;
    m.screen = (int)screen;
    m.data = r.p;
    m.size = r.left;
    return true;
}

void encode_sound(wire_writer &w, const sound_msg &m)
{
    w.u8(MSG_SOUND);
    w.u8((unsigned)m.call);
    w.u8((unsigned)m.num);
}

// The effects and the music there are, and no other sound.
bool decode_sound(const uint8_t *p, size_t n, sound_msg &m)
{
    wire_reader r(p, n);
    unsigned type, call, num;
    if (!r.u8(type) || type != MSG_SOUND || !r.u8(call) || !r.u8(num) || r.left != 0)
        return false;
    if (call == PLAY_SOUND             ? num >= SOUND_EFFECTS
        : call == PLAY_MUSIC || call == STOP_MUSIC ? num >= MUSIC_PIECES
                                                   : true)
        return false;
    m.call = (int)call;
    m.num = (int)num;
    return true;
}

void encode_alive(wire_writer &w, uint32_t newest)
{
    w.u8(MSG_ALIVE);
    w.u32(newest);
}

bool decode_alive(const uint8_t *p, size_t n, uint32_t &newest)
{
    wire_reader r(p, n);
    unsigned type;
    uint32_t v;
    if (!r.u8(type) || type != MSG_ALIVE || !r.u32(v) || r.left != 0)
        return false;
    newest = v;
    return true;
}

// ------------------------------------------------- knocks, outside ENet

// "DTNX", then 'k' and the protocol version (and nothing, up to the knock's
// length), or 'T' and the ticket. As an ENet datagram, "DT" would be one
// compressed for peer 1108: no host of ours has such a peer, or compresses.
static const uint8_t KNOCK_MAGIC[4] = {'D', 'T', 'N', 'X'};

bool is_knock_or_ticket(const uint8_t *p, size_t n)
{
    return n >= 5 && std::memcmp(p, KNOCK_MAGIC, 4) == 0;
}

void encode_knock(wire_writer &w)
{
    size_t start = w.out.size();
    w.bytes(KNOCK_MAGIC, 4);
    w.u8('k');
    w.u16(PROTOCOL_VERSION);
    w.out.resize(start + KNOCK_BYTES, 0);
}

bool decode_knock(const uint8_t *p, size_t n, int &version)
{
    wire_reader r(p, n);
    const uint8_t *magic;
    unsigned kind, v;
    if (n != KNOCK_BYTES || !r.take(magic, 4) || std::memcmp(magic, KNOCK_MAGIC, 4) != 0 ||
        !r.u8(kind) || kind != 'k' || !r.u16(v))
        return false;
    version = (int)v;
    return true;
}

void encode_ticket(wire_writer &w, uint32_t ticket)
{
    w.bytes(KNOCK_MAGIC, 4);
    w.u8('T');
    w.u32(ticket);
}

bool decode_ticket(const uint8_t *p, size_t n, uint32_t &ticket)
{
    wire_reader r(p, n);
    const uint8_t *magic;
    unsigned kind;
    uint32_t v;
    if (!r.take(magic, 4) || std::memcmp(magic, KNOCK_MAGIC, 4) != 0 || !r.u8(kind) ||
        kind != 'T' || !r.u32(v) || r.left != 0)
        return false;
    ticket = v;
    return true;
}

// Probes, the punches of a path found through a meeting point: "DTNX", 'p'
// or its answer 'q', and a nonce. An answer is no larger than its probe.
void encode_probe(wire_writer &w, bool answer, uint32_t nonce)
{
    w.bytes(KNOCK_MAGIC, 4);
    w.u8(answer ? 'q' : 'p');
    w.u32(nonce);
}

bool decode_probe(const uint8_t *p, size_t n, bool &answer, uint32_t &nonce)
{
    wire_reader r(p, n);
    const uint8_t *magic;
    unsigned kind;
    uint32_t v;
    if (!r.take(magic, 4) || std::memcmp(magic, KNOCK_MAGIC, 4) != 0 || !r.u8(kind) ||
        (kind != 'p' && kind != 'q') || !r.u32(v) || r.left != 0)
        return false;
    answer = kind == 'q';
    nonce = v;
    return true;
}

// ----------------------------------------------- a frame's steps, squeezed

// zlib, with the steps of the frame it is told against as the dictionary:
// what two frames share costs next to nothing.
bool squeeze_steps(const std::vector<uint8_t> &steps, const std::vector<uint8_t> *base,
                   std::vector<uint8_t> &out)
{
    static z_stream z;
    static bool ready = deflateInit(&z, Z_BEST_SPEED) == Z_OK;
    if (!ready || deflateReset(&z) != Z_OK)
        return false;
    if (base && deflateSetDictionary(&z, base->data(), (uInt)base->size()) != Z_OK)
        return false;
    out.resize(deflateBound(&z, (uLong)steps.size()) + 16);
    z.next_in = (Bytef *)steps.data();
    z.avail_in = (uInt)steps.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return false;
    out.resize(out.size() - z.avail_out);
    return true;
}

// The steps again, never more than MOST_FRAME_STEPS bytes of them; false
// for bytes that do not make exactly one whole stream (or that need another
// dictionary than the one given).
bool unsqueeze_steps(const uint8_t *data, size_t n, const std::vector<uint8_t> *base,
                     std::vector<uint8_t> &steps)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return false;
    // room for the largest, made once a thread and never cleared: only
    // what a frame fills is copied out
    static thread_local std::unique_ptr<uint8_t[]> room(new uint8_t[MOST_FRAME_STEPS]);
    z.next_in = (Bytef *)data;
    z.avail_in = (uInt)n;
    z.next_out = room.get();
    z.avail_out = (uInt)MOST_FRAME_STEPS;
    int r = inflate(&z, Z_FINISH);
    if (r == Z_NEED_DICT && base &&
        inflateSetDictionary(&z, base->data(), (uInt)base->size()) == Z_OK)
        r = inflate(&z, Z_FINISH);
    bool whole = r == Z_STREAM_END && z.avail_in == 0;
    steps.assign(room.get(), room.get() + (whole ? MOST_FRAME_STEPS - z.avail_out : 0));
    inflateEnd(&z);
    return whole;
}
