// meet_server.cpp - the meeting point's tables and limits (meet_server.h).
// Every table is a fixed array: registrations with two open-addressed
// indexes (by the host's address, by invite; keyed hashes, so that no
// sender can choose colliding keys), and the addresses' limits in a table of
// sets of MEET_SOURCE_WAYS places. Their pages are the system's zeros until
// first used, and a start clears only what was used (a fuzzer starts again
// for every case).
#include "meet_server.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include "siphash.h"

// Decides what each datagram gets: it is decoded, its sender checked for a penalty and a valid
// cookie, charged to the sender's limits, and then registers, looks up or leaves. Registrations
// live in one array that two hash indexes point into, so ending one must update both indexes, the
// sender's live count and the list of free places together. Expired registrations go when a
// request meets them or when the tick's sweep does. All state is global and unlocked, so calls
// belong on one thread, and meet_server_start must come first to draw the keys.
meet_counts meet_seen;

namespace {

enum { INDEX_SLOTS = 2 * MEET_MOST_REGISTRATIONS, NONE = -1 };
// An index's slot holds its registration's place + 1; 0 is empty.

// 48 bytes: the table is most of the meeting point's memory.
struct registration {
    uint64_t invite;
    long expires_ms;
    uint32_t host_ip; // as seen; 0: a free place
    uint16_t host_port;
    uint8_t lan_count;
    uint32_t lan_ip[MEET_MOST_LANS];
    uint16_t lan_port[MEET_MOST_LANS];
    meet_address host() const { return {host_ip, host_port}; }
};
// Guards the memory figure: a field added beyond the padding stops the build.
static_assert(sizeof(registration) == 48, "a registration's size");

// A token bucket: rate tokens a second, at most burst.
struct bucket {
    float tokens;
    long at_ms;
    // Refills for the time since the last call, then takes one token if there is one. The time
    // moves on even when refused, and the fraction is kept: at 10 a second, 0.4 tokens become 0.9
    // after 50 ms (refused) and 1.4 after 50 more, which leaves 0.4.
    bool take(long now, double rate, int burst)
    {
        double t = tokens + (now - at_ms) * rate / 1000.0;
        at_ms = now;
        tokens = (float)(t > burst ? burst : t);
        if (tokens < 1)
            return false;
        tokens -= 1;
        return true;
    }
};

// An address's limits.
struct source {
    uint32_t ip; // 0: a free place
    // Raised by do_register and lowered by end_registration.
    uint16_t live;
    uint16_t unknown;      // unknown invites since unknown_since
    long unknown_since;
    long ignored_until;
    long heard_ms;
    bucket requests, registers;
};

// Fixed, shared with nothing, never grown.
registration registrations[MEET_MOST_REGISTRATIONS];
int used_top;                                   // places ever used: [0, used_top)
// A stack, free_count high; do_register takes from it before it raises used_top.
int32_t free_places[MEET_MOST_REGISTRATIONS];   // places freed since
int free_count;
int32_t by_host[INDEX_SLOTS], by_invite[INDEX_SLOTS];
source sources[MEET_SOURCES];
// Lets a restart clear just these places. A replaced source enters its place again, so the list
// can hold duplicates.
int32_t sources_made[MEET_SOURCES]; // the places of sources made, until it is full
int made_count;
int sweep_at;

uint8_t cookie_key[16], index_key[16];
meet_address relay;
char relay_secret[256];
bool with_relay;

void draw(void *to, size_t n)
{
    if (getrandom(to, n, 0) != (ssize_t)n) {
        std::fprintf(stderr, "detonix-meet: the system gives no random bytes\n");
        std::abort(); // a known key would let anyone forge cookies
    }
}

uint64_t hash64(uint64_t key)
{
    uint8_t b[8];
    for (int i = 0; i < 8; i++)
        b[i] = (uint8_t)(key >> (8 * i));
    return siphash24(index_key, b, 8);
}

uint64_t host_key(meet_address a) { return (uint64_t)a.ip << 16 | a.port; }
// Slots hold no keys; they are read back from the registration, which must therefore stay filled
// in until it has left both indexes.
uint64_t key_of(const int32_t *index, int32_t e)
{
    return index == by_host ? host_key(registrations[e].host()) : registrations[e].invite;
}

// The registration of key, or NONE.
int32_t index_find(const int32_t *index, uint64_t key)
{
    size_t i = hash64(key) % INDEX_SLOTS;
    // The first empty slot proves the key absent, which holds because index_remove leaves no gap
    // inside a run.
    for (int probes = 0; probes < INDEX_SLOTS && index[i]; probes++) {
        if (key_of(index, index[i] - 1) == key)
            return index[i] - 1;
        i = (i + 1) % INDEX_SLOTS;
    }
    return NONE;
}

// Does not look for the key first: callers make sure it is not there, or a removal would leave the
// second entry behind.
void index_add(int32_t *index, uint64_t key, int32_t e)
{
    size_t i = hash64(key) % INDEX_SLOTS;
    for (int probes = 0; probes < INDEX_SLOTS && index[i]; probes++)
        i = (i + 1) % INDEX_SLOTS;
    index[i] = e + 1; // (never full: twice as many slots as registrations)
}

// Linear probing's removal: later entries of the run move back into the
// hole, so that no search stops short.
void index_remove(int32_t *index, uint64_t key)
{
    size_t i = hash64(key) % INDEX_SLOTS;
    int probes = 0;
    while (probes++ < INDEX_SLOTS && index[i] && key_of(index, index[i] - 1) != key)
        i = (i + 1) % INDEX_SLOTS;
    if (!index[i] || key_of(index, index[i] - 1) != key)
        return;
    size_t hole = i, j = i;
    for (probes = 0; probes < INDEX_SLOTS; probes++) {
        j = (j + 1) % INDEX_SLOTS;
        if (!index[j])
            break;
        size_t home = hash64(key_of(index, index[j] - 1)) % INDEX_SLOTS;
        // moves back unless its home lies cyclically in (hole, j]
        bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        // With the hole at 5 and an entry at 7, a home of 6 stays, as a search from 6 never
        // crosses 5; a home of 5 moves to 5 and the hole becomes 7. Past the end it works alike:
        // hole 131071, entry at 1, home 0 stays.
        if (!stays) {
            index[hole] = index[j];
            hole = j;
        }
    }
    index[hole] = 0;
}

// The address's limits; made (in place of the oldest of its set, one without
// live registrations or penalty first) when make and not there. NULL
// otherwise.
source *source_of(uint32_t ip, long now, bool make)
{
    // 16384 places make 2048 sets of 8, so set 3 covers places 24 to 31, and a search never looks
    // beyond its set.
    size_t set = hash64(ip) % (MEET_SOURCES / MEET_SOURCE_WAYS) * MEET_SOURCE_WAYS;
    source *oldest = nullptr;
    for (int w = 0; w < MEET_SOURCE_WAYS; w++) {
        source &s = sources[set + w];
        // A free place cannot match, since datagrams from ip 0 are turned away before they get
        // here.
        if (s.ip == ip)
            return &s;
        if (!make)
            continue;
        auto worth = [now](const source &x) { // what is lost when it goes
            return x.ip == 0 ? 0 : x.live > 0 || x.ignored_until > now ? 2 : 1;
        };
        // The lowest worth goes first; among equals, the one longest unheard.
        if (!oldest || worth(s) < worth(*oldest) ||
            (worth(s) == worth(*oldest) && s.heard_ms < oldest->heard_ms))
            oldest = &s;
    }
    if (!make)
        return nullptr;
    if (made_count < MEET_SOURCES)
        sources_made[made_count++] = (int32_t)(oldest - sources);
    *oldest = source();
    oldest->ip = ip;
    // Both buckets start full, so a new address can use its whole burst at once.
    oldest->requests = {(float)MEET_REQUEST_BURST, now};
    oldest->registers = {(float)MEET_REGISTERS_A_MINUTE, now};
    return oldest;
}

void end_registration(int32_t e, long now)
{
    registration &r = registrations[e];
    // Both removals need the registration's fields, so they come before it is cleared.
    index_remove(by_host, host_key(r.host()));
    index_remove(by_invite, r.invite);
    source *s = source_of(r.host_ip, now, false);
    // The address's source may have been replaced since it registered, so it can be absent, or
    // made anew with a count of 0 that must not wrap.
    if (s && s->live > 0)
        s->live--;
    r = registration();
    free_places[free_count++] = e;
    meet_seen.live--;
}

// Checks the time itself because the sweep may not have come round yet; callers never see a
// registration past its end.
int32_t live_registration(const int32_t *index, uint64_t key, long now)
{
    int32_t e = index_find(index, key);
    if (e != NONE && registrations[e].expires_ms <= now) {
        end_registration(e, now);
        meet_seen.expired++;
        return NONE;
    }
    return e;
}

// Returns 1 or 0 so that callers can pass it on as their count of replies; a message that does not
// encode is simply not sent.
int reply(meet_reply &out, meet_address to, const meet_message &m)
{
    out.to = to;
    out.size = meet_encode(m, out.bytes, sizeof out.bytes);
    return out.size > 0 ? 1 : 0;
}

meet_message answer_to(const meet_message &request, uint8_t kind)
{
    // Zeroed whole, so a field the caller does not set goes out as 0, such as a relay address when
    // there is none.
    meet_message m;
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    m.nonce = request.nonce;
    return m;
}

std::string address_text(meet_address a)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", a.ip >> 24, a.ip >> 16 & 255,
                  a.ip >> 8 & 255, a.ip & 255, a.port);
    return text;
}

int do_register(meet_address from, const meet_message &q, source &s, long now, meet_reply out[2],
                char *note)
{
    // A renewal skips the share, the table and the registers bucket below; it has cost only its
    // request token.
    int32_t e = live_registration(by_host, host_key(from), now);
    if (e != NONE) {
        meet_seen.renewed++;
    } else {
        // The bucket is asked last, so a request refused for its share or a full table spends no
        // registration token.
        if (s.live >= MEET_LIVE_PER_ADDRESS || (free_count == 0 && used_top == MEET_MOST_REGISTRATIONS) ||
            !s.registers.take(now, MEET_REGISTERS_A_MINUTE / 60.0, MEET_REGISTERS_A_MINUTE)) {
            meet_seen.refused++;
            return 0;
        }
        uint64_t invite = 0;
        for (int tries = 0; tries < 8 && !invite; tries++) { // 2^60 invites: one try, in practice
            invite = invite_draw();
            // A draw that is already in use becomes 0 again, which sends the loop round for
            // another.
            if (index_find(by_invite, invite) != NONE)
                invite = 0;
        }
        if (!invite) {
            meet_seen.refused++;
            return 0;
        }
        e = free_count ? free_places[--free_count] : used_top++;
        registrations[e].host_ip = from.ip;
        registrations[e].host_port = from.port;
        registrations[e].invite = invite;
        index_add(by_host, host_key(from), e);
        index_add(by_invite, invite, e);
        s.live++;
        meet_seen.live++;
        meet_seen.registered++;
        if (note)
            std::snprintf(note, 128, "registered %s: %s", address_text(from).c_str(),
                          invite_text(invite).c_str());
    }
    registration &r = registrations[e];
    // New and renewed registrations both pass here: the end moves to 30 s from now and the LAN
    // addresses are replaced by the ones just sent.
    r.expires_ms = now + MEET_LIFETIME_S * 1000L;
    r.lan_count = (uint8_t)q.lan_count;
    for (int i = 0; i < q.lan_count; i++) {
        r.lan_ip[i] = q.lans[i].ip;
        r.lan_port[i] = q.lans[i].port;
    }
    meet_message m = answer_to(q, MEET_REGISTERED);
    m.invite = r.invite;
    m.lifetime = MEET_LIFETIME_S;
    m.seen = from;
    return reply(out[0], from, m);
}

int do_lookup(meet_address from, const meet_message &q, source &s, long now, meet_reply out[2])
{
    int32_t e = live_registration(by_invite, q.invite, now);
    if (e == NONE) {
        meet_seen.unknown++;
        // A fixed window that opens with an unknown invite at least 60 s after the last window
        // opened, not a sliding one.
        if (now - s.unknown_since >= 60000) {
            s.unknown_since = now;
            s.unknown = 0;
        }
        // Ten unknown invites in a window are answered; the eleventh gets nothing and starts the
        // 600 s penalty.
        if (++s.unknown > MEET_UNKNOWN_A_MINUTE) {
            s.ignored_until = now + MEET_IGNORED_MS;
            return 0;
        }
        meet_message m = answer_to(q, MEET_UNKNOWN);
        m.invite = q.invite;
        return reply(out[0], from, m);
    }
    const registration &r = registrations[e];
    meet_message found = answer_to(q, MEET_FOUND);
    found.seen = r.host();
    found.lan_count = r.lan_count;
    for (int i = 0; i < r.lan_count; i++)
        found.lans[i] = {r.lan_ip[i], r.lan_port[i]};
    // Uses the wall clock, not now, because the relay checks the credentials' expiry against Unix
    // time. When they cannot be made, turn stays zero and the answer goes out without a relay.
    if (with_relay &&
        meet_credentials(relay_secret, (long)time(nullptr), nullptr, found.turn_user,
                         found.turn_password))
        found.turn = relay;
    meet_message peer = answer_to(q, MEET_PEER);
    peer.seen = from;
    peer.lan_count = q.lan_count;
    std::memcpy(peer.lans, q.lans, sizeof peer.lans);
    peer.relayed = q.relayed;
    meet_seen.found++;
    int n = reply(out[0], from, found);
    // The peer message goes into the place after found, or into out[0] if found did not encode, so
    // the count always covers exactly the filled places.
    return n + reply(out[n], r.host(), peer);
}

} // namespace

void meet_server_start(meet_address turn, const char *turn_secret)
{
    // Entries are taken out one by one under the old index_key, so this must run before a new key
    // is drawn; afterwards their slots could not be found.
    for (int32_t e = 0; e < used_top; e++) {
        if (registrations[e].host_ip) {
            index_remove(by_host, host_key(registrations[e].host()));
            index_remove(by_invite, registrations[e].invite);
        }
        registrations[e] = registration();
    }
    used_top = free_count = 0;
    // A full list may have missed places, so then the whole table is cleared.
    if (made_count < MEET_SOURCES)
        for (int i = 0; i < made_count; i++)
            sources[sources_made[i]] = source();
    else
        for (source &s : sources)
            s = source();
    made_count = 0;
    sweep_at = 0;
    meet_seen = meet_counts();
    draw(cookie_key, sizeof cookie_key); // (the indexes are empty: a new key for them too)
    draw(index_key, sizeof index_key);
    with_relay = turn.ip != 0 && turn_secret;
    relay = with_relay ? turn : meet_address{0, 0};
    std::snprintf(relay_secret, sizeof relay_secret, "%s", with_relay ? turn_secret : "");
}

uint64_t meet_server_cookie(meet_address from, long now_ms)
{
    // 4 bytes of ip, 2 of port and 8 of the minute's number, lowest byte first.
    uint8_t m[14];
    long minute = now_ms / MEET_COOKIE_MS;
    for (int i = 0; i < 4; i++)
        m[i] = (uint8_t)(from.ip >> (8 * i));
    m[4] = (uint8_t)from.port;
    m[5] = (uint8_t)(from.port >> 8);
    for (int i = 0; i < 8; i++)
        m[6 + i] = (uint8_t)((uint64_t)minute >> (8 * i));
    uint64_t c = siphash24(cookie_key, m, sizeof m);
    return c ? c : 1; // 0 is "none yet"
}

int meet_server_datagram(meet_address from, const uint8_t *data, int size, long now,
                         meet_reply out[2], char note[128])
{
    if (note)
        note[0] = 0;
    meet_seen.datagrams++;
    meet_message q;
    if (from.ip == 0 || from.port == 0 || !meet_decode(data, size, q) || !meet_is_request(q.kind)) {
        meet_seen.malformed++;
        return 0;
    }
    // Looks without making, so a sender that has not yet shown a cookie takes no place in the
    // table.
    source *s = source_of(from.ip, now, false);
    if (s && s->ignored_until > now) {
        meet_seen.ignored++;
        return 0;
    }
    // Trying the previous minute too keeps a cookie from failing at the turn: one made at 119999
    // ms belongs to minute 1 and holds until 179999, so a cookie lasts between one and two
    // minutes.
    if (q.cookie != meet_server_cookie(from, now) &&
        q.cookie != meet_server_cookie(from, now - MEET_COOKIE_MS)) {
        meet_message m = answer_to(q, MEET_COOKIE);
        m.cookie = meet_server_cookie(from, now);
        meet_seen.cookies++;
        return reply(out[0], from, m); // 18 bytes: no request is shorter
    }
    // The cookie shows that the sender receives at this address, so now it may take a place,
    // possibly another's.
    if (!s)
        s = source_of(from.ip, now, true);
    s->heard_ms = now;
    if (!s->requests.take(now, MEET_REQUESTS_A_SECOND, MEET_REQUEST_BURST)) {
        meet_seen.limited++;
        return 0;
    }
    switch (q.kind) {
    case MEET_REGISTER:
        return do_register(from, q, *s, now, out, note);
    case MEET_LOOKUP:
        return do_lookup(from, q, *s, now, out);
    default: { // MEET_LEAVE
        // Searches without the expiry check, so a registration past its time but not yet swept
        // counts as left, not expired.
        int32_t e = index_find(by_host, host_key(from));
        if (e != NONE) {
            // Written before the registration ends, since that clears the invite.
            if (note)
                std::snprintf(note, 128, "left %s: %s", address_text(from).c_str(),
                              invite_text(registrations[e].invite).c_str());
            end_registration(e, now);
            meet_seen.left++;
        }
        return 0;
    }
    }
}

void meet_server_tick(long now)
{
    // The bound by used_top keeps a small table from being walked twice in a call, and an empty
    // one from reaching the modulo by zero. A full table of 65536 takes 64 calls to go round.
    for (int i = 0; i < MEET_SWEEP_STEP && i < used_top; i++) {
        registration &r = registrations[sweep_at];
        if (r.host_ip != 0 && r.expires_ms <= now) {
            end_registration(sweep_at, now);
            meet_seen.expired++;
        }
        sweep_at = (sweep_at + 1) % used_top;
    }
}

size_t meet_server_bytes()
{
    return sizeof registrations + sizeof free_places + sizeof by_host + sizeof by_invite +
           sizeof sources + sizeof sources_made;
}

bool meet_credentials(const char *secret, long unix_now, const char *name,
                      char user[MEET_MOST_CREDENTIAL + 1], char password[MEET_MOST_CREDENTIAL + 1])
{
    char drawn[9];
    if (!name) {
        uint8_t b[4];
        draw(b, sizeof b);
        std::snprintf(drawn, sizeof drawn, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
        name = drawn;
    }
    // The name is valid for a day: at 1000000 it starts with "1086400:". A user too long for its
    // buffer is refused rather than cut, as the password is computed over exactly this text.
    int n = std::snprintf(user, MEET_MOST_CREDENTIAL + 1, "%ld:%s", unix_now + 86400, name);
    if (n < 0 || n > MEET_MOST_CREDENTIAL)
        return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (!HMAC(EVP_sha1(), secret, (int)std::strlen(secret), (const unsigned char *)user, (size_t)n,
              digest, &digest_size))
        return false;
    // Base64 writes 4 characters for every 3 bytes begun, plus a terminator; the 20 bytes of SHA-1
    // become 28 characters.
    unsigned char text[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    int length = EVP_EncodeBlock(text, digest, (int)digest_size);
    if (length <= 0 || length > MEET_MOST_CREDENTIAL)
        return false;
    // The extra byte copies the terminator that EVP_EncodeBlock wrote but did not count.
    std::memcpy(password, text, (size_t)length + 1);
    return true;
}
