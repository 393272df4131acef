// siphash.h - SipHash-2-4, the keyed hash of the host's tickets and of the
// meeting point's cookies: a stranger who does not know the key cannot make
// one, and cannot learn the key from those it is sent.
#ifndef SIPHASH_H
#define SIPHASH_H

#include <cstddef>
#include <cstdint>

// SipHash-2-4 of n bytes under a 16-byte key.
uint64_t siphash24(const uint8_t key[16], const uint8_t *data, size_t n);

#endif
