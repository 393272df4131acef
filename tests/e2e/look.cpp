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

// The picture's rows up to the last one a look needs (a file's rows above
// the first needed are skipped over).
static bool read_ppm(const char *path, Picture &p, int first_row, int end_row)
{
    std::FILE *in = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
    if (!in)
        return false;
    int maxval = 0;
    bool ok = std::fscanf(in, "P6 %d %d %d", &p.w, &p.h, &maxval) == 3 && maxval == 255 &&
              p.w > 0 && p.h > 0 && p.w <= 16384 && p.h <= 16384 && std::fgetc(in) != EOF;
    if (ok) {
        const size_t row = (size_t)p.w * 3;
        first_row = first_row < 0 ? 0 : first_row > p.h ? p.h : first_row;
        end_row = end_row < first_row ? first_row : end_row > p.h ? p.h : end_row;
        p.rgb.resize(row * p.h);
        if (in != stdin && first_row > 0)
            ok = std::fseek(in, (long)(row * first_row), SEEK_CUR) == 0;
        else
            first_row = 0;
        const size_t size = row * (end_row - first_row);
        ok = ok && std::fread(&p.rgb[row * first_row], 1, size, in) == size;
    }
    if (in != stdin)
        std::fclose(in);
    return ok;
}

// The rows a box names (all of them without one).
static void rows_of(const char *box, int &first, int &end)
{
    int w, h, x, y;
    first = 0;
    end = 1 << 30;
    if (box && std::sscanf(box, "%dx%d+%d+%d", &w, &h, &x, &y) == 4) {
        first = y;
        end = y + h;
    }
}

// The part of the picture a box names, clipped to it (empty when outside).
struct Part {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

static bool part_of(const Picture &p, const char *box, Part &part)
{
    int w = p.w, h = p.h, x = 0, y = 0;
    if (box && std::sscanf(box, "%dx%d+%d+%d", &w, &h, &x, &y) != 4)
        return false;
    part.x0 = x < 0 ? 0 : x;
    part.y0 = y < 0 ? 0 : y;
    part.x1 = x + w > p.w ? p.w : x + w;
    part.y1 = y + h > p.h ? p.h : y + h;
    if (part.x1 < part.x0)
        part.x1 = part.x0;
    if (part.y1 < part.y0)
        part.y1 = part.y0;
    return true;
}

int main(int argc, char **argv)
{
    Picture p;
    Part part;
    int first, end;
    if (argc >= 3 && argc <= 4 && std::strcmp(argv[2], "histogram") == 0) {
        rows_of(argc == 4 ? argv[3] : NULL, first, end);
        if (!read_ppm(argv[1], p, first, end) || !part_of(p, argc == 4 ? argv[3] : NULL, part)) {
            std::fprintf(stderr, "look: cannot read %s\n", argv[1]);
            return 1;
        }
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
    unsigned r, g, b;
    if (argc == 5 && std::strcmp(argv[2], "at") == 0 &&
        std::sscanf(argv[3], "%u,%u,%u", &r, &g, &b) == 3) {
        rows_of(argv[4], first, end);
        if (!read_ppm(argv[1], p, first, end) || !part_of(p, argv[4], part)) {
            std::fprintf(stderr, "look: cannot read %s\n", argv[1]);
            return 1;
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
    std::fprintf(stderr, "usage: look PPM histogram [WxH+X+Y] | look PPM at r,g,b WxH+X+Y\n");
    return 2;
}
