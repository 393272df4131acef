// siphash.cpp - SipHash-2-4 (siphash.h).
#include "siphash.h"

// Mixes the data into four 64-bit words, eight bytes at a time with two rounds each, then adds a
// closing word and four final rounds. No state is kept between calls.
uint64_t siphash24(const uint8_t key[16], const uint8_t *data, size_t n)
{
    auto rotl = [](uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    auto le64 = [](const uint8_t *p) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; i--)
            v = v << 8 | p[i];
        return v;
    };
    uint64_t k0 = le64(key), k1 = le64(key + 8);
    uint64_t v0 = k0 ^ 0x736f6d6570736575ull, v1 = k1 ^ 0x646f72616e646f6dull;
    uint64_t v2 = k0 ^ 0x6c7967656e657261ull, v3 = k1 ^ 0x7465646279746573ull;
    auto round = [&] {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    };
    size_t whole = n - n % 8;
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t m = le64(data + i);
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
    // The top byte holds n modulo 256, and the 0 to 7 leftover bytes fill in from the bottom. For
    // n = 10, data[8] takes bits 0 to 7 and data[9] bits 8 to 15.
    uint64_t last = (uint64_t)n << 56;
    for (size_t i = whole; i < n; i++)
        last |= (uint64_t)data[i] << (8 * (i - whole));
    v3 ^= last;
    round();
    round();
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 4; i++)
        round();
    return v0 ^ v1 ^ v2 ^ v3;
}
