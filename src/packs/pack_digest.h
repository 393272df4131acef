// pack_digest.h - the packs' digest: a client joins a host only with the
// same packs (the join carries it).
#ifndef PACK_DIGEST_H
#define PACK_DIGEST_H

#include <cstdint>

enum { DIGEST_BYTES = 8 };

void packs_digest(uint8_t digest[DIGEST_BYTES]); // of the packs in the working folder

#endif
