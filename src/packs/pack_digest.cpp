// pack_digest.cpp - the digest of the packs that both ends of a network
// game must share.
#include <cstdio>
#include "pack_digest.h"
#include "pack_layout.h"

// The packs' bytes as the game reads them from its folder.
void packs_digest(uint8_t digest[DIGEST_BYTES])
{
    uint64_t h = 1469598103934665603ull; // FNV-1a, over every file in turn
    for (const pack_file &pack : packs) {
        FILE *f = std::fopen(pack.file, "rb");
        unsigned char chunk[65536];
        size_t n;
        while (f && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            for (size_t i = 0; i < n; i++)
                h = (h ^ chunk[i]) * 1099511628211ull;
        if (f)
            std::fclose(f);
        h = (h ^ 0xFF) * 1099511628211ull; // where one file ends
    }
    for (int i = 0; i < DIGEST_BYTES; i++)
        digest[i] = (uint8_t)(h >> (8 * i));
}
