// pack_case.h - one case of the pack fuzzer, shared by the fuzzer and the
// unit test that replays its corpus: the bytes of a datafile (from "ALL."
// on), after one byte of flags, written as a pack without a password; and
// what the game does with a loaded pack's pictures and fonts in its first
// frames.
#ifndef PACK_CASE_H
#define PACK_CASE_H

#include "drawing.h"
#include "matris.h"
#include <allegro.h>
#include <cstddef>
#include <cstdint>
#include <string>

enum { CASE_PACKED = 1 }; // flag: the pack is compressed as a whole

// Writes the case as a pack at `path` (no password); false when it is empty.
inline bool write_case(const uint8_t *bytes, size_t size, const char *path)
{
    if (size < 1)
        return false;
    packfile_password(NULL);
    PACKFILE *f = pack_fopen(path, (bytes[0] & CASE_PACKED) ? F_WRITE_PACKED : F_WRITE_NOPACK);
    if (!f)
        return false;
    pack_fwrite(bytes + 1, (long)(size - 1), f);
    pack_fclose(f);
    return true;
}

// A pack's contents after the packfile header, as the library decodes them
// under `password` (NULL for none); empty when it cannot be opened.
inline std::string decoded_pack(const std::string &path, const char *password)
{
    packfile_password(password);
    PACKFILE *f = pack_fopen(path.c_str(), F_READ_PACKED);
    std::string raw;
    for (int c; f && (c = pack_getc(f)) != EOF;)
        raw += (char)c;
    if (f)
        pack_fclose(f);
    packfile_password(NULL);
    return raw;
}

// Draws every picture and font of a loaded datafile (nested ones too) into
// `into` (32-bit) as the game draws its own: pictures as translucent sprites
// through the game's own loop and the library's, and stretched onto a cell;
// fonts writing the game's longest text. Pictures the game's loader refuses
// (without pixels, or not of 32 bits) are left out.
inline void draw_as_the_game(DATAFILE *dat, BITMAP *into, int depth = 0)
{
    BITMAP *cell = create_bitmap_ex(32, CELL, CELL);
    for (DATAFILE *o = dat; o->type != DAT_END; o++) {
        if (o->type == DAT_FILE && depth < 32)
            draw_as_the_game((DATAFILE *)o->dat, into, depth + 1);
        if (o->type == DAT_BITMAP) {
            BITMAP *b = (BITMAP *)o->dat;
            if (b->w < 1 || b->h < 1 || bitmap_color_depth(b) != 32)
                continue;
            set_alpha_blender();
            trans_sprite(into, b, 3, 4);
            draw_trans_sprite(into, b, -2, -1);
            stretch_blit(b, cell, 0, 0, b->w, b->h, 0, 0, CELL, CELL);
        }
        if (o->type == DAT_FONT) {
            FONT *f = (FONT *)o->dat;
            textout_ex(into, f, "Round 12 Wining Score", 5, 5, makecol32(0, 0, 100), -1);
            text_length(f, "Round 12 Wining Score");
        }
    }
    destroy_bitmap(cell);
}

#endif
