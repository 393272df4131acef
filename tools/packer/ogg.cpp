// ogg.cpp - music compressed to Ogg Vorbis with libvorbisenc.
#include "ogg.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vorbis/vorbisenc.h>

namespace {

// Turns a 16-bit PCM WAV held in memory into an Ogg Vorbis image, also in memory. read_wav unpacks
// the samples into Pcm as floats, ogg_from_wav feeds them to the encoder block by block, and
// append_page collects the finished pages. The three header packets go in before the audio, and
// the end of the stream has to be signalled before the last pages are collected.
struct Pcm {
    int rate = 0, channels = 0;
    std::vector<float> samples; // interleaved, -1..1
};

unsigned u16(const unsigned char *p) { return p[0] | p[1] << 8; }
unsigned long u32(const unsigned char *p) { return u16(p) | (unsigned long)u16(p + 2) << 16; }

// Walks the RIFF chunks and skips unknown ones. "fmt " has to come before "data", because the data
// branch checks the bits and channels it set; what follows "data" is not read.
bool read_wav(const Bytes &wav, Pcm &pcm)
{
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) || std::memcmp(&wav[8], "WAVE", 4))
        return false;
    size_t at = 12;
    int bits = 0;
    while (at + 8 <= wav.size()) {
        const unsigned char *chunk = &wav[at];
        size_t len = u32(chunk + 4);
        if (at + 8 + len > wav.size())
            return false;
        if (!std::memcmp(chunk, "fmt ", 4) && len >= 16) {
            if (u16(chunk + 8) != 1)
                return false; // only plain PCM
            pcm.channels = (int)u16(chunk + 10);
            pcm.rate = (int)u32(chunk + 12);
            bits = (int)u16(chunk + 22);
        } else if (!std::memcmp(chunk, "data", 4)) {
            if (bits != 16 || pcm.channels < 1)
                return false;
            // The cast to short restores the sign, so 0x8000 becomes -1.0 and 0x4000 becomes 0.5.
            // An odd last byte is dropped.
            for (size_t i = 0; i + 1 < len; i += 2)
                pcm.samples.push_back((short)u16(chunk + 8 + i) / 32768.0f);
            return true;
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    return false;
}

// The page only points into the stream's own buffers, so it is copied before the next libogg call.
void append_page(Bytes &out, const ogg_page &page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

Bytes ogg_from_wav(const Bytes &wav, float quality)
{
    Pcm pcm;
    if (!read_wav(wav, pcm))
        return Bytes();

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality)) {
        vorbis_info_clear(&info);
        return Bytes();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    Bytes out;
    ogg_packet head, head_comment, head_code;
    vorbis_analysis_headerout(&dsp, &comment, &head, &head_comment, &head_code);
    ogg_stream_packetin(&stream, &head);
    ogg_stream_packetin(&stream, &head_comment);
    ogg_stream_packetin(&stream, &head_code);
    ogg_page page;
    // Flush, not pageout, so that the headers get pages of their own and the audio starts on a
    // fresh one, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page))
        append_page(out, page);

    // Every frame is handed over, then the end of the stream: only then does
    // the encoder give out its last blocks, and the stream holds the whole
    // piece, so a loop of it joins where the music does.
    const size_t frames = pcm.samples.size() / pcm.channels, step = 1024;
    for (size_t at = 0;; at += step) {
        // 2500 frames go in as 1024, 1024 and 452; the next round has n = 0, which ends the
        // stream.
        size_t n = at < frames ? std::min(step, frames - at) : 0;
        if (n > 0) {
            float **buf = vorbis_analysis_buffer(&dsp, (int)n);
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < pcm.channels; c++)
                    buf[c][i] = pcm.samples[(at + i) * pcm.channels + c];
        }
        vorbis_analysis_wrote(&dsp, (int)n); // 0: the end of the stream
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, NULL);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    append_page(out, page);
            }
        }
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page))
        append_page(out, page);

    // Torn down in reverse order, as dsp still refers to info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
