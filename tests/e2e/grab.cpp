// grab - the end-to-end tests' camera: copies the X display's root window
// into a binary PPM file at once, so that a screenshot shows the screen as it
// was at the moment it was asked for (the image tools take their picture
// only after a slow start). Usage: grab OUT.ppm [WxH+X+Y], the part of the
// screen given (the whole screen unless given).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <vector>

// One colour channel of a pixel, from its mask, scaled to 0..255.
struct Channel {
    unsigned long mask;
    int shift = 0, bits = 0;
    explicit Channel(unsigned long m) : mask(m)
    {
        while (m && !(m & 1)) {
            m >>= 1;
            shift++;
        }
        while (m & 1) {
            m >>= 1;
            bits++;
        }
    }
    unsigned char of(unsigned long px) const
    {
        unsigned long v = (px & mask) >> shift;
        return bits >= 8 ? (unsigned char)(v >> (bits - 8))
                         : (unsigned char)(v * 255 / ((1ul << bits) - 1));
    }
};

int main(int argc, char **argv)
{
    int x = 0, y = 0, w = 0, h = 0;
    if ((argc != 2 && argc != 3) ||
        (argc == 3 && std::sscanf(argv[2], "%dx%d+%d+%d", &w, &h, &x, &y) != 4)) {
        std::fprintf(stderr, "usage: grab OUT.ppm [WxH+X+Y]\n");
        return 2;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        std::fprintf(stderr, "grab: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(d);
    XWindowAttributes attr;
    XGetWindowAttributes(d, root, &attr);
    if (argc == 2) {
        w = attr.width;
        h = attr.height;
    }
    XImage *img = XGetImage(d, root, x, y, w, h, AllPlanes, ZPixmap);
    if (!img) {
        std::fprintf(stderr, "grab: cannot read the screen\n");
        return 1;
    }
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const Channel r(img->red_mask), g(img->green_mask), b(img->blue_mask);
    std::fprintf(out, "P6\n%d %d\n255\n", img->width, img->height);
    // a row at a time; the pixels of a 32-bit screen read straight from the
    // image's bytes (XGetPixel takes a call for each), any other through it
    const bool plain = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
    std::vector<unsigned char> line((size_t)img->width * 3);
    for (int row = 0; row < img->height; row++) {
        const unsigned char *at = (const unsigned char *)img->data + (size_t)row * img->bytes_per_line;
        for (int column = 0; column < img->width; column++) {
            unsigned long px = plain ? (unsigned long)at[4 * column] | (unsigned long)at[4 * column + 1] << 8 |
                                           (unsigned long)at[4 * column + 2] << 16 |
                                           (unsigned long)at[4 * column + 3] << 24
                                     : XGetPixel(img, column, row);
            line[3 * column] = r.of(px);
            line[3 * column + 1] = g.of(px);
            line[3 * column + 2] = b.of(px);
        }
        std::fwrite(line.data(), 1, line.size(), out);
    }
    bool ok = std::fclose(out) == 0;
    XDestroyImage(img);
    XCloseDisplay(d);
    return ok ? 0 : 1;
}
