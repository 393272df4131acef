// png_file.h - pictures written as PNG files, for the desktop rather than the packs.
#ifndef PACKER_PNG_FILE_H
#define PACKER_PNG_FILE_H

#include <allegro.h>

// Writes a 32-bit picture with its alpha channel; false when the file cannot
// be written. The file holds no time stamp: the same picture gives the same
// bytes.
bool save_png(const char *path, BITMAP *bmp);

#endif
