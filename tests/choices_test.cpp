// The choices kept between runs: what a side selection and a winning-score
// screen confirm comes back at the next start, and every damaged file gives
// the defaults with one line on standard error. The harness keeps them in a
// folder of the test process, empty before each test.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "harness.h"
#include "choices.h"
#include "joystick.h"
#include "select_scene.h"

namespace {

namespace fs = std::filesystem;

// Choices compared, and shown, as their file's text.
std::string str(const choices &c) { return format_choices(c); }

std::string file_path() { return choices_folder + "/choices"; }

void write_file(const std::string &text)
{
    fs::create_directories(choices_folder);
    std::ofstream(file_path(), std::ios::binary) << text;
}

std::string read_file()
{
    std::ifstream in(file_path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// kept_choices after load_choices, and what it printed on standard error.
std::string load_and_tell()
{
    testing::internal::CaptureStderr();
    load_choices();
    return testing::internal::GetCapturedStderr();
}

int lines(const std::string &text)
{
    int n = 0;
    for (char ch : text)
        n += ch == '\n';
    return n;
}

// Not the defaults: four people, two computer players, 7, "Random".
const choices SOME = {
    {3, 0, 8, 4, 4, 5, 4, 4}, {false, false, false, true, false, false, true, false}, 7, true};

const char VALID[] = "winning-score 7\n"
                     "start-positions random\n"
                     "sides 3 0 8 4 4 5 4 4\n"
                     "computers 0 0 0 1 0 0 1 0\n";

TEST(Choices, FirstStartOffersTheDefaults)
{
    std::string said = load_and_tell();
    EXPECT_EQ(str(kept_choices), str(default_choices));
    EXPECT_EQ(lines(said), 1) << said;
    // every side 4, a score of 3, "Regular"
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(default_choices.side[i], 4);
        EXPECT_FALSE(default_choices.computer[i]);
    }
    EXPECT_EQ(default_choices.winingscore, 3);
    EXPECT_FALSE(default_choices.randompos);
}

TEST(Choices, AFileReadsBackAsWritten)
{
    choices read = default_choices;
    std::string why;
    ASSERT_TRUE(parse_choices(format_choices(SOME), read, why)) << why;
    EXPECT_EQ(str(read), str(SOME));
    ASSERT_TRUE(parse_choices(VALID, read, why)) << why;
    EXPECT_EQ(str(read), str(SOME));

    // what a person editing it may leave: comments, blank lines, spaces,
    // the lines in another order, line ends of another system
    const char *looser[] = {
        "# mine\n\ncomputers 0 0 0 1 0 0 1 0\nsides 3 0 8 4 4 5 4 4\n"
        "start-positions   random\n\twinning-score 7",
        "winning-score 07\r\nstart-positions random\r\nsides 3 0 8 4 4 5 4 4\r\n"
        "computers 0 0 0 1 0 0 1 0\r\n",
    };
    for (const char *text : looser) {
        read = default_choices;
        EXPECT_TRUE(parse_choices(text, read, why)) << text << ": " << why;
        EXPECT_EQ(str(read), str(SOME)) << text;
    }
}

// Each damaged file: the defaults, one line on standard error, and no crash.
TEST(Choices, ADamagedFileGivesTheDefaultsAndOneLine)
{
    std::string padded = VALID;
    while (padded.size() <= 4096)
        padded += "# a comment that makes the file larger than a choices file can be\n";
    std::string binary(64, '\0');
    for (size_t i = 0; i < binary.size(); i++)
        binary[i] = (char)(i * 37);
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"binary", binary},
        {"a NUL inside", std::string(VALID).insert(5, 1, '\0')},
        {"text of another kind", "[choices]\nscore=7\n"},
        {"larger than 4096 bytes", padded},
        {"score 0", "winning-score 0\nstart-positions random\nsides 3 0 8 4 4 5 4 4\n"
                    "computers 0 0 0 1 0 0 1 0\n"},
        {"score 21", "winning-score 21\nstart-positions random\nsides 3 0 8 4 4 5 4 4\n"
                     "computers 0 0 0 1 0 0 1 0\n"},
        {"score far too large", "winning-score 99999999999999999999\nstart-positions random\n"
                                "sides 3 0 8 4 4 5 4 4\ncomputers 0 0 0 1 0 0 1 0\n"},
        {"score negative", "winning-score -3\nstart-positions random\nsides 3 0 8 4 4 5 4 4\n"
                           "computers 0 0 0 1 0 0 1 0\n"},
        {"score not a number", "winning-score 7x\nstart-positions random\n"
                               "sides 3 0 8 4 4 5 4 4\ncomputers 0 0 0 1 0 0 1 0\n"},
        {"no such mode", "winning-score 7\nstart-positions sideways\nsides 3 0 8 4 4 5 4 4\n"
                         "computers 0 0 0 1 0 0 1 0\n"},
        {"side 9", "winning-score 7\nstart-positions random\nsides 3 0 9 4 4 5 4 4\n"
                   "computers 0 0 0 1 0 0 1 0\n"},
        {"side -1", "winning-score 7\nstart-positions random\nsides 3 0 -1 4 4 5 4 4\n"
                    "computers 0 0 0 1 0 0 1 0\n"},
        {"two places on one side", "winning-score 7\nstart-positions random\n"
                                   "sides 3 0 8 4 4 3 4 4\ncomputers 0 0 0 1 0 0 1 0\n"},
        {"seven sides", "winning-score 7\nstart-positions random\nsides 3 0 8 4 4 5 4\n"
                        "computers 0 0 0 1 0 0 1 0\n"},
        {"nine sides", "winning-score 7\nstart-positions random\nsides 3 0 8 4 4 5 4 4 4\n"
                       "computers 0 0 0 1 0 0 1 0\n"},
        {"computer flag 2", "winning-score 7\nstart-positions random\nsides 3 0 8 4 4 5 4 4\n"
                            "computers 0 0 0 2 0 0 1 0\n"},
        {"a computer with a side", "winning-score 7\nstart-positions random\n"
                                   "sides 3 0 8 4 4 5 4 4\ncomputers 0 0 1 0 0 0 1 0\n"},
        {"a computer in place 1", "winning-score 7\nstart-positions random\n"
                                  "sides 4 0 8 4 4 5 4 4\ncomputers 1 0 0 0 0 0 1 0\n"},
        {"no sides", "winning-score 7\nstart-positions random\ncomputers 0 0 0 1 0 0 1 0\n"},
        {"a choice twice", std::string(VALID) + "winning-score 5\n"},
        {"a line that is no choice", std::string(VALID) + "volume 11\n"},
        {"cut off mid-line", std::string(VALID, 50)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kept_choices = SOME;
        write_file(c.text);
        std::string said = load_and_tell();
        EXPECT_EQ(str(kept_choices), str(default_choices));
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_NE(said.find(file_path()), std::string::npos) << said;
    }
}

// What stands in the file's place, other than a file, and a file far larger
// than any choices file (only its beginning is read).
TEST(Choices, WhatIsNoChoicesFileGivesTheDefaultsAndOneLine)
{
    fs::create_directories(choices_folder);
    const struct {
        const char *name;
        void (*make)(const std::string &path);
    } cases[] = {
        {"a folder", [](const std::string &p) { fs::create_directory(p); }},
        {"a FIFO nobody writes to", [](const std::string &p) { mkfifo(p.c_str(), 0600); }},
        {"a link to itself", [](const std::string &p) { fs::create_symlink(p, p); }},
        {"a link to a device", [](const std::string &p) { fs::create_symlink("/dev/zero", p); }},
        {"a gigabyte", [](const std::string &p) {
             std::ofstream(p) << VALID;
             fs::resize_file(p, 1u << 30);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file_path());
        c.make(file_path());
        kept_choices = SOME;
        alarm(30); // a read that waits for a writer ends the test program
        std::string said = load_and_tell();
        alarm(0);
        EXPECT_EQ(str(kept_choices), str(default_choices));
        EXPECT_EQ(lines(said), 1) << said;
    }
    fs::remove_all(file_path());
}

TEST(Choices, ConfirmedChoicesAreKeptAndOfferedAtTheNextStart)
{
    for (int i = 0; i < 8; i++) {
        backup_player[i] = SOME.side[i];
        backup_playertypes[i] = SOME.computer[i];
    }
    // as a match starts: the computer players hold their sides by now
    player[3] = 2;
    player[6] = 1;
    winingscore = 7;
    randompos = true;
    ASSERT_TRUE(keep_choices());
    EXPECT_EQ(str(kept_choices), str(SOME));
    EXPECT_EQ(read_file(), format_choices(SOME));
    // no file but the choices is left beside it
    int files = 0;
    for (const auto &entry : fs::directory_iterator(choices_folder))
        files += entry.path().filename() != "choices" ? 1000 : 1;
    EXPECT_EQ(files, 1);
    EXPECT_EQ(fs::status(choices_folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // the next start
    kept_choices = default_choices;
    winingscore = 3;
    randompos = false;
    EXPECT_EQ(load_and_tell(), "");
    EXPECT_EQ(str(kept_choices), str(SOME));

    // kept again, replaced whole
    backup_player[0] = 6;
    winingscore = 1;
    ASSERT_TRUE(keep_choices());
    kept_choices = default_choices;
    load_and_tell();
    EXPECT_EQ(kept_choices.side[0], 6);
    EXPECT_EQ(kept_choices.winingscore, 1);
}

TEST(Choices, AWriteThatFailsMidwayKeepsThePreviousChoices)
{
    write_file(VALID);
    for (int i = 0; i < 8; i++)
        backup_player[i] = 4;
    backup_player[0] = 1;
    winingscore = 12;
    // in a process of its own that may write no more than 40 bytes a file:
    // the new file is cut off after the second line
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {40, 40};
        setrlimit(RLIMIT_FSIZE, &limit);
        int out = open("/dev/null", O_WRONLY);
        dup2(out, 2);
        _exit(keep_choices() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "keep_choices reports the failure";
    EXPECT_EQ(read_file(), VALID);
    int files = 0;
    for (const auto &entry : fs::directory_iterator(choices_folder))
        files += entry.path().filename() != "choices" ? 1000 : 1;
    EXPECT_EQ(files, 1) << "the cut-off file is removed";
    load_and_tell();
    EXPECT_EQ(str(kept_choices), str(SOME));
}

TEST(Choices, EverySideSelectionOffersTheKeptChoices)
{
    kept_choices = {
        {1, 2, 3, 5, 6, 7, 4, 4}, {false, false, false, false, false, false, false, true}, 9, false};
    // only the stick of place 3 (seat 0) is there: the sides kept for places
    // 4 to 6 are not offered, nobody could steer them
    ASSERT_EQ(take_remote_seat(), 0);
    prepare_select_scene();
    const int offered[8] = {1, 2, 3, 4, 4, 4, 4, 4};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(player[i], offered[i]) << "place " << i + 1;
        EXPECT_EQ(playertypes[i], i == 7) << "place " << i + 1;
    }
    EXPECT_EQ(winingscore, 9);
}

TEST(Choices, NowhereToKeepThemKeepsNothing)
{
    choices_folder = "";
    std::string said = load_and_tell();
    EXPECT_EQ(str(kept_choices), str(default_choices));
    EXPECT_EQ(lines(said), 1) << said;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(keep_choices());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Choices, TheFolderComesFromTheEnvironment)
{
    const char *saved_config = getenv("XDG_CONFIG_HOME");
    const char *saved_home = getenv("HOME");
    std::string config = saved_config ? saved_config : "", home = saved_home ? saved_home : "";
    const struct {
        const char *config, *home, *folder;
    } cases[] = {
        {"/x/conf", "/home/p", "/x/conf/detonix"},
        {NULL, "/home/p", "/home/p/.config/detonix"},
        {"", "/home/p", "/home/p/.config/detonix"},
        {"conf", "/home/p", "/home/p/.config/detonix"}, // relative: not used
        {NULL, NULL, ""},
        {NULL, "", ""},
        {"conf", "home", ""},
    };
    for (const auto &c : cases) {
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(find_choices_folder(), c.folder)
            << (c.config ? c.config : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
    saved_config ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    saved_home ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST(Choices, MissingFoldersAreMadeForThePlayerOnly)
{
    choices_folder = choices_folder + "/deeper/still";
    ASSERT_TRUE(keep_choices());
    EXPECT_TRUE(fs::is_regular_file(file_path()));
    EXPECT_EQ(fs::status(choices_folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

} // namespace
