// The network fuzzers' corpora (tests/fuzz/net_host_corpus,
// net_client_corpus and meet_corpus): every case they kept goes through the
// same case again, under this suite's sanitizers, and must hold.
#include "fuzz/meet_case.h"
#include "fuzz/net_case.h"
#include "harness.h"
#include "net_gate.h"
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// A folder that can't be opened gives an empty list, which replay() turns into a failure. Names
// with a leading dot are left out, "." and ".." among them; the order is whatever readdir gives.
std::vector<std::string> cases(const std::string &folder)
{
    std::vector<std::string> files;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

// A file that can't be opened reads as no bytes, the same as an empty one.
std::vector<uint8_t> bytes_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// one returns nullptr when a case holds, else the text of what went wrong. ASSERT_GE leaves only
// this function, so what a test calls after replay() still runs.
void replay(const char *corpus, const char *(*one)(const uint8_t *, size_t))
{
    std::vector<std::string> files = cases(std::string(NET_CORPORA) + "/" + corpus);
    ASSERT_GE(files.size(), 20u) << "the corpus is missing: " << corpus;
    for (const std::string &path : files) {
        std::vector<uint8_t> b = bytes_of(path);
        const char *wrong = one(b.data(), b.size());
        EXPECT_EQ(wrong, nullptr) << path << ": " << wrong;
    }
}

TEST(NetCorpus, EveryDatagramAndMessageKeptForTheHostHolds)
{
    replay("net_host_corpus", host_case);
    gate_close();
}

TEST(NetCorpus, EveryMessageKeptForTheClientHolds)
{
    client_case_setup();
    replay("net_client_corpus", client_case);
}

TEST(NetCorpus, EveryDatagramKeptForTheMeetingPointHolds)
{
    replay("meet_corpus", meet_case);
    meet_server_start({0, 0}, nullptr); // its tables emptied
}

} // namespace
