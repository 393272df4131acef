// The command line: what each option does, --help's usage on standard output
// with status 0, and anything else refused with the usage on standard error
// and status 2, before the game starts.
#include "harness.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct Outcome {
    bool goes_on;
    int status;
    std::string out, err;
};

Outcome read(std::vector<std::string> words, const game_option *table = options)
{
    words.insert(words.begin(), "detonix");
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    Outcome o{false, -1, "", ""};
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
    windowed = false;
    Outcome none = read({});
    EXPECT_TRUE(none.goes_on);
    EXPECT_FALSE(windowed);
    Outcome window = read({"--window"});
    EXPECT_TRUE(window.goes_on);
    EXPECT_TRUE(windowed);
    EXPECT_EQ(none.out + none.err + window.out + window.err, "");
}

TEST(Options, HelpPrintsTheUsageOfEveryOptionAndEnds)
{
    for (auto words : std::vector<std::vector<std::string>>{{"--help"}, {"--window", "--help"}}) {
        Outcome help = read(words);
        EXPECT_FALSE(help.goes_on);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(has(help.out, "Usage: detonix [OPTION]...")) << help.out;
        for (const game_option *o = options; o->name; o++)
            EXPECT_TRUE(has(help.out, std::string("  ") + o->name + " ") && has(help.out, o->help))
                << o->name << " is missing from the usage:\n"
                << help.out;
        EXPECT_EQ(help.err, "");
    }
}

TEST(Options, AnythingElseIsRefusedWithTheUsage)
{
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
bool take_port(const char *value)
{
    port = value;
    return port.find_first_not_of("0123456789") == std::string::npos;
}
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
    EXPECT_TRUE(has(read({"--help"}, WITH_A_VALUE).out, "  --port PORT "));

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
    hosting = false;
    port_given = false;
    host_port = join_port = NET_DEFAULT_PORT;
    host_code[0] = join_code[0] = join_host[0] = 0;
}

TEST(Options, TheNetworkOptionsTakeOnlyWhatTheyMean)
{
    no_network();
    Outcome host = read({"--host", "--port", "4000", "--code", "k7q2x"});
    ASSERT_TRUE(host.goes_on) << host.err;
    EXPECT_TRUE(hosting);
    EXPECT_EQ(host_port, 4000);
    EXPECT_STREQ(host_code, "K7Q2X") << "the code in capitals, however typed";

    no_network();
    Outcome join = read({"--join", "game.example:4001", "--code", "AB12"});
    ASSERT_TRUE(join.goes_on) << join.err;
    EXPECT_STREQ(join_host, "game.example");
    EXPECT_EQ(join_port, 4001);
    EXPECT_STREQ(join_code, "AB12");
    no_network();
    ASSERT_TRUE(read({"--join", "10.0.0.7", "--code", "AB12"}).goes_on);
    EXPECT_STREQ(join_host, "10.0.0.7");
    EXPECT_EQ(join_port, NET_DEFAULT_PORT);

    const std::vector<std::vector<std::string>> wrong = {
        {"--port", "0"},          {"--port", "65536"},
        {"--port", "80a"},        {"--port", "-1"},
        {"--port", ""},           {"--code", "K7-Q2"},
        {"--code", ""},           {"--code", "ABCDEFGHIJKLMNOPQ"},
        {"--join", ":4000"},      {"--join", "host:"},
        {"--join", "host:70000"}, {"--join", "a host"},
    };
    for (const auto &words : wrong) {
        no_network();
        Outcome o = read(words);
        EXPECT_FALSE(o.goes_on) << words[0] << " '" << words[1] << "'";
        EXPECT_EQ(o.status, 2) << words[0] << " '" << words[1] << "'";
        EXPECT_TRUE(has(o.err, "does not take")) << o.err;
    }
    no_network();
}

// Options that do not go together: status 2, why, and the usage.
TEST(Options, TheNetworkOptionsGoTogetherOrNotAtAll)
{
    const struct {
        std::vector<std::string> words;
        const char *why;
    } cases[] = {
        {{"--host", "--join", "h", "--code", "A1"}, "--host and --join do not go together"},
        {{"--join", "h"}, "--join needs the host's --code"},
        {{"--code", "A1"}, "--code and --port are for --host and --join"},
        {{"--port", "5000", "--window"}, "--code and --port are for --host and --join"},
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
    for (auto words :
         std::vector<std::vector<std::string>>{{},
                                               {"--host"},
                                               {"--host", "--code", "A1", "--port", "5000"},
                                               {"--join", "h", "--code", "A1"}}) {
        no_network();
        ASSERT_TRUE(read(words).goes_on);
        int status = -1;
        EXPECT_TRUE(options_fit(status));
    }
    no_network();
}

} // namespace
