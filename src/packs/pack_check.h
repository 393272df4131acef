// pack_check.h - a pack read once, under the password already handed over, as
// the library will read it: true when the library can load it whole (with at
// least `needed` objects) without reading past an end, allocating more than
// the file could fill or writing past what it allocated.
#ifndef PACK_CHECK_H
#define PACK_CHECK_H

#include <cstdint>

bool pack_is_whole(const char *file, int needed);
extern const char *pack_refusal; // what the last refused pack broke ("" if none)
// The largest block the library may allocate for the last pack checked:
// what its file can fill, and the library's own buffers.
extern int64_t pack_largest_block;

#endif
