// The meeting point's fuzzer's corpus (tests/fuzz/meet_corpus): every case
// it kept goes through the same case again, under this suite's sanitizers,
// and must hold; and the case itself fails on what it names.
#include "fuzz/meet_case.h"
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(MeetCorpus, EveryCaseKeptHolds)
{
    std::string folder = std::string(NET_CORPORA) + "/meet_corpus";
    std::vector<std::string> files;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    ASSERT_GE(files.size(), 20u) << "the corpus is missing: " << folder;
    for (const std::string &path : files) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
        const char *wrong = meet_case(b.data(), b.size());
        EXPECT_EQ(wrong, nullptr) << path << ": " << wrong;
    }
    meet_server_start({0, 0}, nullptr);
}

} // namespace
