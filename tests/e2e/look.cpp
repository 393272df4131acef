// look - the end-to-end tests' quick eye: reads a binary PPM of 8 bits a
// channel (grab's pictures; "-" for standard input) and tells, of the whole
// picture or of the part WxH+X+Y (clipped to the picture, as the image tools
// crop):
//   look PPM histogram [WxH+X+Y]   "count (r,g,b)" a colour shown
//   look PPM at r,g,b WxH+X+Y      "n sx sy": how many pixels show exactly
//                                  that colour, and the sums of their columns
//                                  and rows counted from the part's corner
// A test looks at a screen many times a second while it waits; the image
// tools take tens of milliseconds to start for each look.
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

// A part of the picture, WxH+X+Y; the whole picture unless given.
struct Box {
    long x = 0, y = 0, w = 1L << 30, h = 1L << 30;
};

// The picture's rows up to the last one the box needs (a file's rows above
// its first are skipped over).
static bool read_ppm(const char *path, const Box &box, Picture &p)
{
    std::FILE *in = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
    if (!in)
        return false;
    int maxval = 0;
    bool ok = std::fscanf(in, "P6 %d %d %d", &p.w, &p.h, &maxval) == 3 && maxval == 255 &&
              p.w > 0 && p.h > 0 && p.w <= 16384 && p.h <= 16384 && std::fgetc(in) != EOF;
    if (ok) {
        const size_t row = (size_t)p.w * 3;
        long first = box.y < 0 ? 0 : box.y > p.h ? p.h : box.y;
        long end = box.y + box.h < first ? first : box.y + box.h > p.h ? p.h : box.y + box.h;
        p.rgb.resize(row * p.h);
        if (in != stdin && first > 0)
            ok = std::fseek(in, (long)(row * first), SEEK_CUR) == 0;
        else
            first = 0;
        const size_t size = row * (end - first);
        ok = ok && std::fread(&p.rgb[row * first], 1, size, in) == size;
    }
    if (in != stdin)
        std::fclose(in);
    return ok;
}

// The part of the picture the box names, clipped to it (empty when outside).
struct Part {
    int x0, y0, x1, y1;
};

static Part part_of(const Picture &p, const Box &box)
{
    Part part;
    part.x0 = box.x < 0 ? 0 : box.x > p.w ? p.w : (int)box.x;
    part.y0 = box.y < 0 ? 0 : box.y > p.h ? p.h : (int)box.y;
    part.x1 = box.x + box.w > p.w ? p.w : box.x + box.w < part.x0 ? part.x0 : (int)(box.x + box.w);
    part.y1 = box.y + box.h > p.h ? p.h : box.y + box.h < part.y0 ? part.y0 : (int)(box.y + box.h);
    return part;
}

int main(int argc, char **argv)
{
    unsigned r = 0, g = 0, b = 0;
    const bool histogram = argc >= 3 && argc <= 4 && std::strcmp(argv[2], "histogram") == 0;
    const bool at = argc == 5 && std::strcmp(argv[2], "at") == 0 &&
                    std::sscanf(argv[3], "%u,%u,%u", &r, &g, &b) == 3;
    const char *box_text = histogram && argc == 4 ? argv[3] : at ? argv[4] : NULL;
    Box box;
    if ((!histogram && !at) ||
        (box_text && std::sscanf(box_text, "%ldx%ld+%ld+%ld", &box.w, &box.h, &box.x, &box.y) != 4)) {
        std::fprintf(stderr, "usage: look PPM histogram [WxH+X+Y] | look PPM at r,g,b WxH+X+Y\n");
        return 2;
    }
    Picture p;
    if (!read_ppm(argv[1], box, p)) {
        std::fprintf(stderr, "look: cannot read %s\n", argv[1]);
        return 1;
    }
    const Part part = part_of(p, box);
    if (histogram) {
        std::map<unsigned, long> counts;
        for (int y = part.y0; y < part.y1; y++)
            for (int x = part.x0; x < part.x1; x++) {
                const unsigned char *c = &p.rgb[((size_t)y * p.w + x) * 3];
                counts[(unsigned)c[0] << 16 | c[1] << 8 | c[2]]++;
            }
        for (const auto &c : counts)
            std::printf("%ld (%u,%u,%u)\n", c.second, c.first >> 16, c.first >> 8 & 255,
                        c.first & 255);
        return 0;
    }
    long n = 0, sx = 0, sy = 0;
    for (int y = part.y0; y < part.y1; y++)
        for (int x = part.x0; x < part.x1; x++) {
            const unsigned char *c = &p.rgb[((size_t)y * p.w + x) * 3];
            if (c[0] == r && c[1] == g && c[2] == b) {
                n++;
                sx += x - part.x0;
                sy += y - part.y0;
            }
        }
    std::printf("%ld %ld %ld\n", n, sx, sy);
    return 0;
}
