// options.cpp - the command line: a table of options, each with its line in
// the usage that --help prints.
#include "options.h"
#include "choices.h"
#include "net_client.h"
#include "net_host.h"
#include "net_wire.h"
#include "net_meet.h"
#include "meet_wire.h"
#include "net_router.h"
#include <cstdio>
#include <cstring>

// Set by the option functions below and read once the whole command line is in. Each function
// stores what its option gave, and options_fit then judges the combination, so the options may
// come in any order.
bool windowed = false;
bool port_given = false;
bool no_router_given = false;

static bool take_window(const char *)
{
    windowed = true;
    return true;
}

static bool take_host(const char *)
{
    hosting = true;
    return true;
}

static bool take_no_router(const char *)
{
    ask_router = false;
    no_router_given = true;
    return true;
}

// A port: a number from `lowest` (1, or 0 for any free one) to 65535,
// nothing else.
static bool port_of(const char *s, int &port, int lowest = 1)
{
    long v = 0;
    for (const char *c = s; *c; c++) {
        // Testing v before the next digit is added keeps it from overflowing on a long run of
        // digits: v is at most 65535 here, so it grows to 655359 at most. For "999999", v is 99999
        // after five digits and the sixth is refused.
        if (*c < '0' || *c > '9' || v > 65535)
            return false;
        v = v * 10 + (*c - '0');
    }
    // The empty string needs its own test: it leaves v at 0, which would pass when `lowest` is 0.
    if (!*s || v < lowest || v > 65535)
        return false;
    port = (int)v;
    return true;
}

// (0: a host takes whichever port is free, and prints it)
static bool take_port(const char *value)
{
    int port;
    if (!port_of(value, port, 0))
        return false;
    // Whether this run hosts or joins may not be known yet, so both ports get the value. A later
    // --join HOST:PORT overwrites join_port, and a later --port overwrites the port of a --join.
    // The 0 accepted here is refused for a join in options_fit.
    host_port = join_port = port;
    port_given = true;
    return true;
}

// Why the last value an option did not take was wrong, when it says more
// than that it was not taken; "" otherwise.
static const char *not_taken = "";

// The join code, in capitals whichever way it is typed, dashes left out.
static bool take_code(const char *value)
{
    char code[JOIN_CODE_MAX + 1];
    if (!read_join_code(value, code)) {
        not_taken = "a code is letters and digits (dashes are left out), 16 at most";
        return false;
    }
    if (std::strlen(code) < JOIN_CODE_MIN) {
        not_taken = "a code has at least 6 letters and digits, so that it cannot be guessed";
        return false;
    }
    // Stored for both roles, as with the port. A code that gets here is never empty, so
    // options_fit can take a first character in host_code or join_code to mean that --code was
    // given.
    std::memcpy(host_code, code, sizeof code);
    std::memcpy(join_code, code, sizeof code);
    return true;
}

// HOST, HOST:PORT or [ADDRESS]:PORT; HOST a name or an address, never
// empty. An IPv6 address is taken, and marked: the game says it cannot
// reach it.
static bool take_join(const char *value)
{
    // `host` to `end` marks the name without copying it; `port` stays NULL when none is written,
    // and join_port then keeps its value.
    const char *host = value, *end, *port = NULL;
    if (*value == '[') {
        host = value + 1;
        end = std::strchr(host, ']');
        // After the bracket only the end or a colon may follow: "[::1]" and "[::1]:5000" pass,
        // "[::1]x" does not.
        if (!end || (end[1] && end[1] != ':'))
            return false;
        if (end[1] == ':')
            port = end + 2;
    } else {
        const char *colon = std::strchr(value, ':');
        // One colon parts host and port, as in "box:5000". Two or more without brackets, as in
        // "::1", can only be an address, so the whole value is the host and no port is read from
        // it.
        bool several = colon && std::strchr(colon + 1, ':');
        end = several || !colon ? value + std::strlen(value) : colon;
        if (colon && !several)
            port = colon + 1;
    }
    size_t n = (size_t)(end - host);
    // A host as long as the buffer is refused too, since the terminating zero needs a place.
    if (n == 0 || n >= sizeof join_host)
        return false;
    // Only printable ASCII without spaces passes.
    for (size_t i = 0; i < n; i++)
        if (host[i] <= ' ' || host[i] > '~')
            return false;
    // Checked before join_host is written, so a bad port leaves the earlier host in place. "box:"
    // fails here, its port being empty.
    if (port && !port_of(port, join_port))
        return false;
    std::memcpy(join_host, host, n);
    join_host[n] = 0;
    join_ipv6 = std::memchr(host, ':', n) != NULL;
    return true;
}

static bool take_invite(const char *value)
{
    if (invite_parse(value, join_invite))
        return true;
    not_taken = "an invite is 12 letters and digits, as the host shows it (K7Q2-X9AB-M4TR)";
    return false;
}

static bool take_meet(const char *value)
{
    if (take_meet_server(value))
        return true;
    not_taken = "a meeting point is HOST or HOST:PORT";
    return false;
}

// The usage lists the rows in this order. A row with a value name makes read_options consume the
// next argument as well.
const game_option options[] = {
    {"--window", NULL, "play in a window of 1024 x 768 instead of full screen", take_window},
    {"--host", NULL, "host a network game: friends join it from their machines", take_host},
    {"--join", "HOST[:PORT]", "join the network game hosted at HOST (IPv4: [ADDRESS]:PORT too)",
     take_join},
    {"--code", "CODE", "the join code: the one the host gave, or a host's own (6 at least)",
     take_code},
    {"--invite", "CODE", "join the game of this invite, through the meeting point", take_invite},
    {"--meet", "HOST[:PORT]",
     "the meeting point of invites (UDP 24381 unless given); with --host: get an invite",
     take_meet},
    {"--no-router", NULL, "host without asking the home router to open the port (a LAN party)",
     take_no_router},
    {"--port", "N", "the UDP port of a network game (24380 unless given; 0: any free one)",
     take_port},
    {"--help", NULL, "show this help and end", NULL},
    {NULL, NULL, NULL, NULL},
};

static void usage(std::FILE *out, const game_option *table)
{
    std::fputs("Usage: detonix [OPTION]...\n"
               "A local multiplayer arena game for one screen: up to eight fighters lay\n"
               "bombs on a 21 x 15 arena until one of them reaches the winning score.\n"
               "Without options it plays full screen on the primary monitor.\n\n",
               out);
    for (const game_option *o = table; o->name; o++) {
        // A longer name and value would be cut to fit; beyond 20 characters they push the help
        // text out of its column.
        char left[64];
        std::snprintf(left, sizeof left, "%s%s%s", o->name, o->value ? " " : "",
                      o->value ? o->value : "");
        std::fprintf(out, "  %-20s %s\n", left, o->help);
    }
    // Compares addresses: a caller's own table gets the usage without this closing text.
    if (table == options)
        std::fputs("\nThe meeting point may also be set once: DETONIX_MEET=HOST[:PORT], or the\n"
                   "line \"meet = HOST[:PORT]\" in ~/.config/detonix/settings. A friend joins\n"
                   "by invite on the first path that answers, else through the meeting\n"
                   "point's relay, which sees the game's traffic: it is not encrypted.\n",
                   out);
}

// Anything the table does not take: what it was, then the usage.
static bool refuse(int &status, const game_option *table)
{
    // Callers print the cause first; the constant false lets them return this call directly.
    usage(stderr, table);
    status = 2;
    return false;
}

bool read_options(int argc, char **argv, int &status, const game_option *table)
{
    for (int i = 1; i < argc; i++) {
        const game_option *o = table;
        // Names must match whole, so "--port=5000" is unknown.
        while (o->name && std::strcmp(o->name, argv[i]) != 0)
            o++;
        if (!o->name) {
            std::fprintf(stderr, "detonix: unknown option '%s'\n", argv[i]);
            return refuse(status, table);
        }
        // Ends the run at once: arguments after --help are not looked at, but a wrong one before
        // it has already been refused.
        if (!o->take) {
            usage(stdout, table);
            status = 0;
            return false;
        }
        const char *value = NULL;
        if (o->value) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "detonix: %s needs a %s\n", o->name, o->value);
                return refuse(status, table);
            }
            // The next argument is the value whatever it looks like: in "--port --host", "--host"
            // goes to take_port, which refuses it.
            value = argv[++i];
        }
        // Cleared so that a refusal without a reason of its own prints none left from an earlier
        // call.
        not_taken = "";
        if (!o->take(value)) {
            std::fprintf(stderr, "detonix: %s does not take '%s'%s%s\n", o->name,
                         value ? value : "", *not_taken ? ": " : "", not_taken);
            return refuse(status, table);
        }
    }
    return true;
}

bool options_fit(int &status)
{
    // Noted before the lookup below, which can fill meet_server from elsewhere; afterwards a
    // --meet could not be told from a found setting.
    bool meet_given = meet_server[0] != 0;
    if (hosting || join_invite)
        find_meet_server(find_choices_folder());
    // The first match wins, so only one fault is reported. Later tests lean on earlier ones: once
    // an invite has passed its own, the join tests concern a plain --join.
    const char *wrong = hosting && join_host[0]         ? "--host and --join do not go together"
                        : join_invite && (hosting || join_host[0])
                            ? "--invite goes with neither --host nor --join"
                        : join_invite && (host_code[0] || port_given)
                            ? "--invite stands for the address and the code: no --code or --port"
                        : join_invite && !meet_server[0]
                            ? "--invite needs a meeting point: --meet HOST[:PORT], DETONIX_MEET or the "
                              "settings file's \"meet = HOST[:PORT]\""
                        : meet_given && !hosting && !join_invite ? "--meet is for --host and --invite"
                        : join_host[0] && !join_code[0] ? "--join needs the host's --code"
                        : join_host[0] && join_port == 0 ? "--join needs the host's own port, not 0"
                        : !hosting && !join_host[0] && (host_code[0] || port_given)
                            ? "--code and --port are for --host and --join"
                        : !hosting && no_router_given ? "--no-router is for --host"
                                                      : NULL;
    if (!wrong)
        return true;
    std::fprintf(stderr, "detonix: %s\n", wrong);
    return refuse(status, options);
}
