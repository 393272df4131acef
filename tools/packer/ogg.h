// ogg.h - music compressed to Ogg Vorbis, so the sound pack stays small and
// loads fast; the game streams it from memory.
#ifndef PACKER_OGG_H
#define PACKER_OGG_H

#include "sounds.h"

// A 16-bit PCM WAV image as an Ogg Vorbis image of the same length in
// samples (quality -0.1..1); empty when the WAV cannot be read.
Bytes ogg_from_wav(const Bytes &wav, float quality);

#endif
