// meet_fuzzer - libFuzzer over what anyone can send the meeting point:
// datagrams at its decoder and at its tables and limits, from a few
// senders, with or without their cookies, time passing (the case:
// meet_case.h). It stops at whatever a sanitizer reports and at any case
// that does not hold. tests/fuzz/run meet builds and runs it.
//
// With DETONIX_MAKE_SEEDS=DIR it writes its seeds instead: every kind of
// message alone, and a host's and a friend's exchanges.
#include "fuzz_entry.h"
#include "meet_case.h"
#include <cstdlib>

typedef std::vector<uint8_t> Bytes;

static Bytes bytes_of(const meet_message &m)
{
    uint8_t b[MEET_MOST_BYTES];
    int n = meet_encode(m, b, sizeof b);
    return n > 0 ? Bytes(b, b + n) : Bytes();
}

static meet_message message(uint8_t kind)
{
    meet_message m;
    std::memset(&m, 0, sizeof m);
    m.kind = kind;
    m.nonce = 0x01020304;
    m.invite = 1;
    m.lifetime = 30;
    m.seen = {0x5DB8D822, 61000};
    m.lan_count = 2;
    m.lans[0] = {0xC0A80102, 24380};
    m.lans[1] = {0x0A000002, 24380};
    if (kind == MEET_LOOKUP || kind == MEET_PEER)
        m.relayed = {0x7F000001, 50000};
    if (kind == MEET_FOUND) {
        m.turn = {0x7F000001, 3478};
        std::strcpy(m.turn_user, "1766188800:0a1b2c3d");
        std::strcpy(m.turn_password, "HtQdFGrza/zcWJ4l8YQZAfBMGyU=");
    }
    return m;
}

static void make_seeds(const char *dir)
{
    const uint8_t kinds[] = {MEET_REGISTER, MEET_LOOKUP, MEET_LEAVE,  MEET_COOKIE,
                             MEET_REGISTERED, MEET_FOUND, MEET_PEER, MEET_UNKNOWN};
    for (uint8_t kind : kinds) {
        write_meet_seed(dir, std::string("alone-") + (char)kind, {{0, bytes_of(message(kind))}});
        write_meet_seed(dir, std::string("cookie-") + (char)kind,
                        {{MEET_CASE_COOKIE, bytes_of(message(kind))}});
    }
    Bytes reg = bytes_of(message(MEET_REGISTER)), look = bytes_of(message(MEET_LOOKUP)),
          leave = bytes_of(message(MEET_LEAVE));
    const unsigned C = MEET_CASE_COOKIE, I = MEET_CASE_INVITE;
    write_meet_seed(dir, "host-and-friend",
                    {{0, reg}, {C, reg}, {4, look}, {4 | C | I, look}, {32 | C, reg}, {4 | C | I, look}});
    write_meet_seed(dir, "renew-expire",
                    {{C, reg}, {32 | C, reg}, {96 | 128 | C, reg}, {5 | C | I, look}, {96 | 128, leave}});
    write_meet_seed(dir, "leave-then-lookup", {{C, reg}, {C, leave}, {6 | C | I, look}});
    std::vector<meet_seed_datagram> four, guesses, flood;
    for (unsigned s = 0; s < 4; s++)
        four.push_back({s | C, reg});
    four.push_back({C, reg});
    write_meet_seed(dir, "four-ports-one-ip", four);
    for (int i = 0; i < 14; i++)
        guesses.push_back({5 | C, look});
    guesses.push_back({5 | C | I, look});
    write_meet_seed(dir, "guesses", guesses);
    flood.push_back({C, reg});
    for (int i = 0; i < 30; i++)
        flood.push_back({6 | C | I, look});
    flood.push_back({64 | 6 | C | I, look});
    write_meet_seed(dir, "lookup-flood", flood);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    seeds_if_asked(make_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n)
{
    return stop_unless_held("meet_fuzzer", meet_case(data, n));
}
