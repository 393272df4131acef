// audio_level - loudness of a stretch of a raw sound capture, window by window.
//
//   audio_level FILE FROM TO WINDOW_MS
//
// FILE holds what the mixer played as SDL's disk driver writes it: 44100
// frames a second, each two 16-bit signed little-endian samples (left,
// right). From byte FROM to byte TO (rounded to whole frames, clipped to the
// file) it prints one line per window: its start in seconds after FROM, the
// root mean square of its samples and their largest magnitude, both on the
// 0..32768 scale of a sample.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: audio_level FILE FROM TO WINDOW_MS\n");
        return 2;
    }
    const long RATE = 44100, FRAME = 4;
    long from = std::atol(argv[2]) / FRAME * FRAME, to = std::atol(argv[3]) / FRAME * FRAME;
    long window = RATE * std::atol(argv[4]) / 1000;
    FILE *f = std::fopen(argv[1], "rb");
    if (!f || window <= 0) {
        std::fprintf(stderr, "audio_level: cannot read %s\n", argv[1]);
        return 2;
    }
    if (from < 0)
        from = 0;
    std::fseek(f, from, SEEK_SET);
    std::vector<short> frame(2 * window);
    for (long at = from; at + window * FRAME <= to; at += window * FRAME) {
        if (std::fread(frame.data(), FRAME, window, f) != (size_t)window)
            break;
        double sum = 0;
        int peak = 0;
        for (short s : frame) {
            sum += (double)s * s;
            peak = std::abs(s) > peak ? std::abs(s) : peak;
        }
        std::printf("%.3f %.0f %d\n", (double)(at - from) / (RATE * FRAME),
                    std::sqrt(sum / frame.size()), peak);
    }
    std::fclose(f);
    return 0;
}
