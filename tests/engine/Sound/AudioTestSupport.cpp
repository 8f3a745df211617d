/*
 * Turns sample data into compressed sound images in memory and decodes Ogg images back to samples.
 * EncodeMp3 sends one mono buffer through LAME in a single encode followed by a flush. EncodeOgg
 * pulls floats from a callback, drives them through the Vorbis analysis chain and collects the
 * finished Ogg pages with Append. DecodeOgg reads such an image through vorbisfile into
 * interleaved 16-bit samples. The functions share no state, so tests may call them in any order.
 */
#include "tests/engine/Sound/AudioTestSupport.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <lame/lame.h>

#include <cstdio>
#include <cstdlib>

namespace audiotest {

std::vector<uint8_t> EncodeMp3(long rate, const std::vector<int16_t>& samples) {
    lame_global_flags* flags = lame_init();
    lame_set_num_channels(flags, 1);
    lame_set_mode(flags, MONO);
    lame_set_in_samplerate(flags, int(rate));
    lame_set_out_samplerate(flags, int(rate));
    lame_set_brate(flags, 128);
    lame_set_quality(flags, 5);
    lame_init_params(flags);
    // Room for 1.25 bytes per sample plus a fixed reserve, so even very short input leaves space
    // for the flush: 1152 samples give 1440 + 14400 = 15840 bytes.
    std::vector<uint8_t> out(samples.size() * 5 / 4 + 7200 * 2);
    std::vector<short> pcm(samples.begin(), samples.end());
    const int written =
        lame_encode_buffer(flags, pcm.data(), pcm.data(), int(pcm.size()), out.data(), int(out.size()));
    // The flush appends behind the bytes already written and may use only the capacity left after
    // them.
    const int flushed =
        written < 0 ? 0 : lame_encode_flush(flags, out.data() + written, int(out.size()) - written);
    lame_close(flags);
    // A failed encode yields an empty image; a failed flush keeps what was encoded before it.
    out.resize(written < 0 ? 0 : size_t(written) + size_t(flushed < 0 ? 0 : flushed));
    return out;
}

namespace {
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

std::vector<uint8_t> EncodeOgg(int channels, long rate, long frames,
                               const std::function<float(long, int)>& sample) {
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet header, commentPacket, codebook;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebook);
    std::vector<uint8_t> out;
    ogg_page page;
    // Flushing, unlike pageout, forces out partly filled pages, so the three headers are complete
    // before audio begins on a fresh page.
    while (ogg_stream_flush(&stream, &page))
        Append(out, page);
    long written = 0;
    bool ended = false;
    while (!ended) {
        const long chunk = frames - written < 1024 ? frames - written : 1024;
        if (chunk > 0) {
            float** buffers = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (long i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c)
                    buffers[c][i] = sample(written + i, c);
            vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
            written += chunk;
        } else {
            // Writing zero frames tells libvorbis the input is over. The final packet then carries
            // the end mark that sets `ended`; without it the outer loop would not finish.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    // The block goes before the dsp state it was set up from, and the dsp state before its info.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<int16_t> DecodeOgg(const std::vector<uint8_t>& image) {
    std::vector<int16_t> samples;
    FILE* file = fmemopen(const_cast<uint8_t*>(image.data()), image.size(), "rb");
    OggVorbis_File vf;
    if (!file || ov_open(file, &vf, nullptr, 0) != 0) return samples;
    char buffer[4096];
    int bitstream = 0;
    long count;
    // The arguments ask for little-endian, 2-byte, signed samples. Both the end of the stream (0)
    // and an error (negative) end the loop.
    while ((count = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0) {
        const size_t old = samples.size();
        samples.resize(old + size_t(count) / 2);
        std::memcpy(samples.data() + old, buffer, size_t(count));
    }
    // ov_clear also closes the FILE, which vorbisfile took over when ov_open succeeded.
    ov_clear(&vf);
    return samples;
}

} // namespace audiotest
