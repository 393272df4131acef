// The command line: what each option does, --help's usage on standard output
// with status 0, and anything else refused with the usage on standard error
// and status 2, before the game starts.
#include "harness.h"
#include "meet_wire.h"
#include "net_meet.h"
#include "net_router.h"
#include "net_client.h"
#include "net_host.h"
#include "net_link.h"
#include "options.h"
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// What one run of read_options gave: its answer, the exit status it set, and what it wrote on each
// stream. The status has a meaning when goes_on is false; a run that goes on may leave it at the
// -1 that read() puts there.
struct Outcome {
    bool goes_on;
    int status;
    std::string out, err;
};

Outcome read(std::vector<std::string> words, const game_option *table = options)
{
    // The reader gets its words as main would, the program's name first, so the test's own words
    // start at index 1.
    words.insert(words.begin(), "detonix");
    std::vector<char *> argv;
    // The pointers lead into the strings of words, so words must not grow or change until
    // read_options has returned. An empty word still gives a pointer to its ending zero, which is
    // how the "" cases reach the reader. No null pointer follows the last word: only the count
    // says where they end.
    for (std::string &w : words)
        argv.push_back(&w[0]);
    // No test expects -1, so a 0 or a 2 found later must have been set by read_options.
    Outcome o{false, -1, "", ""};
    // Both streams are caught only round the call. Each capture must be ended before returning, or
    // the next one could not start and the tests' own messages would be swallowed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    o.goes_on = read_options((int)argv.size(), argv.data(), o.status, table);
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(Options, TheGameStartsFullScreenOrInAWindow)
{
    // windowed is a global that outlives a test, so it is cleared first; otherwise the check after
    // the empty command line could see an earlier --window.
    windowed = false;
    Outcome none = read({});
    EXPECT_TRUE(none.goes_on);
    EXPECT_FALSE(windowed);
    Outcome window = read({"--window"});
    EXPECT_TRUE(window.goes_on);
    EXPECT_TRUE(windowed);
    // The four texts are joined so that one comparison catches output on either stream in either
    // run.
    EXPECT_EQ(none.out + none.err + window.out + window.err, "");
}

TEST(Options, HelpPrintsTheUsageOfEveryOptionAndEnds)
{
    // The second command line shows that a good option before --help does not keep the usage from
    // being printed.
    for (auto words : std::vector<std::vector<std::string>>{{"--help"}, {"--window", "--help"}}) {
        Outcome help = read(words);
        EXPECT_FALSE(help.goes_on);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(has(help.out, "Usage: detonix [OPTION]...")) << help.out;
        // The entry with a null name ends the table. Each name is looked for with two spaces
        // before and one after, so that it cannot be found as a mere part of a longer word.
        for (const game_option *o = options; o->name; o++)
            EXPECT_TRUE(has(help.out, std::string("  ") + o->name + " ") && has(help.out, o->help))
                << o->name << " is missing from the usage:\n"
                << help.out;
        EXPECT_TRUE(has(help.out, "DETONIX_MEET") && has(help.out, "not encrypted")) << help.out;
        EXPECT_EQ(help.err, "");
    }
}

TEST(Options, AnythingElseIsRefusedWithTheUsage)
{
    // The refused word must come last in each case, since the checks take it from words.back().
    // The cases are a real name with letters added, one with a dash missing, one with no dashes, a
    // bad word after a good one, and an empty word.
    for (auto words : std::vector<std::vector<std::string>>{
             {"--windowed"}, {"-window"}, {"window"}, {"--window", "--frobnicate"}, {""}}) {
        windowed = false;
        Outcome o = read(words);
        EXPECT_FALSE(o.goes_on) << words.back();
        EXPECT_EQ(o.status, 2) << words.back();
        EXPECT_TRUE(has(o.err, "detonix: unknown option '" + words.back() + "'\n")) << o.err;
        EXPECT_TRUE(has(o.err, "Usage: detonix")) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

// Options that take a value (the network's, later) take the next word.
std::string port;
// Stores the value before judging it, so port holds "fifty" even though that value is refused.
// Returning false is what makes the reader report "does not take".
bool take_port(const char *value)
{
    port = value;
    return port.find_first_not_of("0123456789") == std::string::npos;
}
// The second field names the value an option takes and is null for one that takes none; the last
// is the function handed that value. The closing entry of nulls ends the table and must stay last.
const game_option WITH_A_VALUE[] = {
    {"--port", "PORT", "the port to listen on", take_port},
    {"--help", NULL, "show this help and end", NULL},
    {NULL, NULL, NULL, NULL},
};

TEST(Options, AValueIsTheNextWord)
{
    Outcome given = read({"--port", "5000"}, WITH_A_VALUE);
    EXPECT_TRUE(given.goes_on);
    EXPECT_EQ(port, "5000");
    // The usage is built from the table passed in, and an option with a value shows that value's
    // name after its own.
    EXPECT_TRUE(has(read({"--help"}, WITH_A_VALUE).out, "  --port PORT "));

    // With --port as the last word there is no next word to take, which is reported differently
    // from a value that is refused.
    Outcome missing = read({"--port"}, WITH_A_VALUE);
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(has(missing.err, "detonix: --port needs a PORT\n")) << missing.err;
    Outcome wrong = read({"--port", "fifty"}, WITH_A_VALUE);
    EXPECT_FALSE(wrong.goes_on);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(has(wrong.err, "detonix: --port does not take 'fifty'\n")) << wrong.err;
}

} // namespace

namespace
{

// The network's options as the game reads them, back to none.
void no_network()
{
    // Reading options only changes the globals that the words name, so each case starts here; a
    // hosting left true, say, would make a later --join clash with it. A new network option needs
    // its global reset here too.
    hosting = false;
    port_given = no_router_given = false;
    // Asking the router is the default, so the reset state is true and --no-router is what turns
    // it off.
    ask_router = true;
    host_port = join_port = NET_DEFAULT_PORT;
    // A zero in the first place makes each of these an empty string, which stands for not given.
    host_code[0] = join_code[0] = join_host[0] = meet_server[0] = 0;
    join_ipv6 = false;
    join_invite = 0;
}

TEST(Options, TheNetworkOptionsTakeOnlyWhatTheyMean)
{
    no_network();
    Outcome host = read({"--host", "--port", "4000", "--code", "k7q2-x9ab"});
    ASSERT_TRUE(host.goes_on) << host.err;
    EXPECT_TRUE(hosting);
    EXPECT_EQ(host_port, 4000);
    EXPECT_STREQ(host_code, "K7Q2X9AB") << "the code in capitals, however typed, without its dash";
    no_network();
    // Port 0 is a valid choice for a host, so the number cannot show whether --port was used;
    // port_given does.
    ASSERT_TRUE(read({"--host", "--port", "0"}).goes_on);
    EXPECT_EQ(host_port, 0) << "a host on any free port";
    EXPECT_TRUE(port_given);

    no_network();
    Outcome join = read({"--join", "game.example:4001", "--code", "AB12CD"});
    ASSERT_TRUE(join.goes_on) << join.err;
    EXPECT_STREQ(join_host, "game.example");
    EXPECT_EQ(join_port, 4001);
    EXPECT_STREQ(join_code, "AB12CD");

    // HOST, HOST:PORT, [ADDRESS]:PORT; an IPv6 address is taken, marked as one
    const struct {
        const char *typed, *host;
        int port;
        bool ipv6;
    } joins[] = {
        {"10.0.0.7", "10.0.0.7", NET_DEFAULT_PORT, false},
        {"[10.0.0.7]:4002", "10.0.0.7", 4002, false},
        {"[10.0.0.7]", "10.0.0.7", NET_DEFAULT_PORT, false},
        {"::1", "::1", NET_DEFAULT_PORT, true},
        {"[::1]:4003", "::1", 4003, true},
        {"fe80::1", "fe80::1", NET_DEFAULT_PORT, true},
    };
    for (const auto &j : joins) {
        no_network();
        ASSERT_TRUE(read({"--join", j.typed, "--code", "AB12CD"}).goes_on) << j.typed;
        EXPECT_STREQ(join_host, j.host) << j.typed;
        EXPECT_EQ(join_port, j.port) << j.typed;
        EXPECT_EQ(join_ipv6, j.ipv6) << j.typed;
    }

    // Each pair is refused on its value alone, before any question of which options go together.
    // 65536 is one past the largest 16-bit port; "K7-Q2" leaves four characters once its dash is
    // dropped, under the six needed; the long code has seventeen letters.
    const std::vector<std::vector<std::string>> wrong = {
        {"--port", "00x"},        {"--port", "65536"},
        {"--port", "80a"},        {"--port", "-1"},
        {"--port", ""},           {"--code", "K7-Q2"},
        {"--code", ""},           {"--code", "ABCDEFGHIJKLMNOPQ"},
        {"--code", "K7Q2X"},      {"--code", "K7Q2X9_"},
        {"--join", ":4000"},      {"--join", "host:"},
        {"--join", "host:70000"}, {"--join", "a host"},
        {"--join", "[::1"},       {"--join", "[::1]4000"},
        {"--join", "[]:4000"},    {"--join", "[::1]:"},
    };
    for (const auto &words : wrong) {
        no_network();
        Outcome o = read(words);
        EXPECT_FALSE(o.goes_on) << words[0] << " '" << words[1] << "'";
        EXPECT_EQ(o.status, 2) << words[0] << " '" << words[1] << "'";
        EXPECT_TRUE(has(o.err, "does not take")) << o.err;
    }
    // a code too short to be safe says so
    no_network();
    Outcome short_code = read({"--host", "--code", "K7Q2X"});
    EXPECT_EQ(short_code.status, 2);
    EXPECT_TRUE(has(short_code.err, "at least 6 letters and digits")) << short_code.err;
    no_network();
}

// Options that do not go together: status 2, why, and the usage.
TEST(Options, TheNetworkOptionsGoTogetherOrNotAtAll)
{
    // Every option here is good by itself, so read() must accept the words; it is options_fit,
    // called afterwards on the globals, that refuses the combination.
    const struct {
        std::vector<std::string> words;
        const char *why;
    } cases[] = {
        {{"--host", "--join", "h", "--code", "A1B2C3"}, "--host and --join do not go together"},
        {{"--join", "h"}, "--join needs the host's --code"},
        {{"--code", "A1B2C3"}, "--code and --port are for --host and --join"},
        {{"--port", "5000", "--window"}, "--code and --port are for --host and --join"},
        {{"--join", "h", "--code", "A1B2C3", "--port", "0"}, "--join needs the host's own port, not 0"},
        {{"--no-router"}, "--no-router is for --host"},
        {{"--join", "h", "--code", "A1B2C3", "--no-router"}, "--no-router is for --host"},
    };
    for (const auto &c : cases) {
        no_network();
        ASSERT_TRUE(read(c.words).goes_on);
        int status = -1;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(options_fit(status)) << c.why;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2);
        EXPECT_TRUE(has(err, c.why)) << err;
        EXPECT_TRUE(has(err, "Usage: detonix")) << err;
    }
    // Combinations that fit, the empty command line among them. Port 0 with --join passes here
    // because the address brings its own port, 5000; in the refused cases above nothing replaced
    // the 0.
    for (auto words :
         std::vector<std::vector<std::string>>{{},
                                               {"--host"},
                                               {"--host", "--code", "A1B2C3", "--port", "5000"},
                                               {"--host", "--port", "0"},
                                               {"--port", "0", "--join", "h:5000", "--code", "A1B2C3"},
                                               {"--host", "--no-router"},
                                               {"--join", "h", "--code", "A1B2C3"}}) {
        no_network();
        ASSERT_TRUE(read(words).goes_on);
        int status = -1;
        EXPECT_TRUE(options_fit(status));
    }
    no_network();
    ASSERT_TRUE(read({"--host"}).goes_on);
    EXPECT_TRUE(ask_router) << "a host asks its router unless told not to";
    no_network();
    ASSERT_TRUE(read({"--host", "--no-router"}).goes_on);
    EXPECT_FALSE(ask_router);
    no_network();
    // This has to follow no_network, which sets ask_router back to true.
    ask_router = false; // (as every test's host: its traffic stays here)
}

// An invite stands for the address and the code; the meeting point comes
// from --meet, else DETONIX_MEET, else the settings file beside the choices.
TEST(Options, AnInviteAndItsMeetingPoint)
{
    no_network();
    // The invite is kept as a number, so it is compared through invite_text, which writes it in
    // capitals and in groups of four whatever way it was typed.
    Outcome invite = read({"--invite", "k7q2-x9ab-m4tr", "--meet", "meet.example:4000"});
    ASSERT_TRUE(invite.goes_on) << invite.err;
    EXPECT_EQ(invite_text(join_invite), "K7Q2-X9AB-M4TR");
    EXPECT_STREQ(meet_server, "meet.example:4000");
    int status = -1;
    EXPECT_TRUE(options_fit(status));

    // The invites have eleven characters, thirteen, and twelve with a 0 at the end. --meet is
    // stricter than --join: it refuses a bare "::1", and port 0 as well.
    for (auto words : std::vector<std::vector<std::string>>{
             {"--invite", "K7Q2-X9AB-M4T"}, {"--invite", "K7Q2-X9AB-M4TRS"},
             {"--invite", "K7Q2-X9AB-M4T0"}, {"--meet", ""}, {"--meet", "h:"},
             {"--meet", "h:0"}, {"--meet", "a b"}, {"--meet", "::1"}, {"--meet", ":24381"}}) {
        no_network();
        Outcome o = read(words);
        EXPECT_FALSE(o.goes_on) << words[0] << " '" << words[1] << "'";
        EXPECT_EQ(o.status, 2);
    }

    // The first three cases carry --meet so that a lacking meeting point cannot be the reason for
    // the refusal. The last one is refused only if neither the environment nor a settings file
    // names one, which the lines below arrange.
    const struct {
        std::vector<std::string> words;
        const char *why;
    } apart[] = {
        {{"--invite", "K7Q2X9ABM4TR", "--host", "--meet", "m"}, "--invite goes with neither"},
        {{"--invite", "K7Q2X9ABM4TR", "--join", "h", "--code", "A1B2C3", "--meet", "m"},
         "--invite goes with neither"},
        {{"--invite", "K7Q2X9ABM4TR", "--code", "A1B2C3", "--meet", "m"}, "no --code or --port"},
        {{"--meet", "m"}, "--meet is for --host and --invite"},
        {{"--invite", "K7Q2X9ABM4TR"}, "--invite needs a meeting point"},
    };
    std::string folder = testing::TempDir() + "options-settings";
    // The folders may remain from an earlier run, so the results of mkdir are not checked; a
    // settings file left there is removed, since it would supply a meeting point.
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/detonix").c_str(), 0700);
    std::string settings = folder + "/detonix/settings";
    unlink(settings.c_str());
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards was
    // serves only to tell whether the variable had been set at all.
    const char *was = std::getenv("XDG_CONFIG_HOME");
    std::string config_before = was ? was : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    unsetenv("DETONIX_MEET");
    for (const auto &c : apart) {
        no_network();
        ASSERT_TRUE(read(c.words).goes_on);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(options_fit(status)) << c.why;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2);
        EXPECT_TRUE(has(err, c.why)) << err;
    }

    // set once: in the settings file, or the environment before it
    std::ofstream(settings) << "# mine\nmeet =  file.example:5000 \n";
    // The temporary stream closed at the end of its statement, so the file is complete by now. Its
    // comment line and the spaces round the value must not end up in meet_server.
    no_network();
    ASSERT_TRUE(read({"--invite", "K7Q2X9ABM4TR"}).goes_on);
    EXPECT_TRUE(options_fit(status));
    EXPECT_STREQ(meet_server, "file.example:5000");
    // The settings file stays in place, so this shows the environment winning over it; below,
    // --meet has to win over both.
    setenv("DETONIX_MEET", "env.example", 1);
    no_network();
    ASSERT_TRUE(read({"--invite", "K7Q2X9ABM4TR"}).goes_on);
    EXPECT_TRUE(options_fit(status));
    EXPECT_STREQ(meet_server, "env.example");
    // Clearing meet_server matters here: a value left from the case before would look like one
    // already given.
    no_network();
    ASSERT_TRUE(read({"--invite", "K7Q2X9ABM4TR", "--meet", "option.example"}).goes_on);
    EXPECT_TRUE(options_fit(status));
    EXPECT_STREQ(meet_server, "option.example");
    unsetenv("DETONIX_MEET");
    if (was)
        setenv("XDG_CONFIG_HOME", config_before.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    unlink(settings.c_str());
    no_network();
}

} // namespace
