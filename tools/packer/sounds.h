// sounds.h - the game's sounds, synthesised in code as WAV file images.
#ifndef PACKER_SOUNDS_H
#define PACKER_SOUNDS_H

#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

Bytes explosion_sound();
Bytes bomb_laid_sound();
Bytes celebration_sound();
Bytes bonus_sound();
Bytes title_music();
Bytes round_music();

#endif
