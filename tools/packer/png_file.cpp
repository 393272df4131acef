// png_file.cpp - PNG files through libpng.
#include "png_file.h"
#include <cstdio>
#include <png.h>
#include <vector>

// Copies a 32-bit bitmap into an RGBA PNG row by row, one row buffer serving the whole picture.
bool save_png(const char *path, BITMAP *bmp)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row((size_t)bmp->w * 4);
    // libpng reports an error by jumping back here, where ok becomes false and control falls
    // through to the cleanup; row is built before the jump point, so it is still destroyed
    // normally.
    bool ok = info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, bmp->w, bmp->h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (int y = 0; y < bmp->h; y++) {
            for (int x = 0; x < bmp->w; x++) {
                int c = getpixel(bmp, x, y);
                png_byte *p = &row[(size_t)x * 4];
                p[0] = getr32(c), p[1] = getg32(c), p[2] = getb32(c), p[3] = geta32(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first so the file is closed on failure too.
    return std::fclose(f) == 0 && ok;
}
