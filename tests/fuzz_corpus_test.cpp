// The pack fuzzer's corpus (tests/fuzz/corpus): every case it kept goes
// through the pack check again; each must get the verdict its name gives
// (accepts-* or refuses-*), and each pack the check accepts must load in
// the library's own loader and draw as the game draws its pictures and
// fonts, in a process of its own, so that a crash fails only that case.
#include "fuzz/pack_case.h"
#include "harness.h"
#include "pack_check.h"
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

std::vector<std::string> corpus()
{
    std::vector<std::string> files;
    if (DIR *d = opendir(FUZZ_CORPUS)) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(e->d_name);
        closedir(d);
    }
    return files;
}

// The library's loader and the game's drawing on the pack at `path`, in a
// child: true when it loaded and drew.
bool loads_and_draws(const std::string &path)
{
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(30);
        DATAFILE *dat = load_datafile(path.c_str());
        if (!dat)
            _exit(1);
        BITMAP *frame = create_bitmap_ex(32, 630, 450);
        draw_as_the_game(dat, frame);
        unload_datafile(dat);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FuzzCorpus, EveryCaseGetsItsVerdictAndWhatIsAcceptedLoads)
{
    std::vector<std::string> files = corpus();
    ASSERT_GE(files.size(), 10u) << "the corpus is missing: " << FUZZ_CORPUS;
    ScratchDir dir;
    int accepted = 0;
    for (const std::string &name : files) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(FUZZ_CORPUS) + "/" + name, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        std::string bytes = all.str();
        ASSERT_TRUE(write_case((const uint8_t *)bytes.data(), bytes.size(), "case.dat"));
        packfile_password(NULL);
        bool whole = pack_is_whole("case.dat", 0);
        bool want = name.compare(0, 8, "accepts-") == 0;
        ASSERT_TRUE(want || name.compare(0, 8, "refuses-") == 0) << "a name without a verdict";
        EXPECT_EQ(whole, want) << (whole ? "accepted" : pack_refusal);
        if (whole) {
            accepted++;
            EXPECT_TRUE(loads_and_draws("case.dat")) << "accepted, but the library failed on it";
        }
    }
    RecordProperty("cases", (int)files.size());
    RecordProperty("accepted", accepted);
    EXPECT_GT(accepted, 0);
}

} // namespace
