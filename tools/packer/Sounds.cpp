/*
 * Makes sounds from short descriptions: tones are added into a buffer of doubles, turned into
 * 16-bit samples, then wrapped as WAV or encoded as Ogg Vorbis. Effects and songs share the same
 * tone code and differ in how they are parsed and packed. Adding into the buffer, not overwriting
 * it, is what lets a song's channels sound together. Each sound starts its own noise generator
 * from the fixed seed, so its bytes do not depend on what was made before it.
 */
#include "tools/packer/Sounds.h"

#include <numbers>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace packer {

namespace {

constexpr int kOggSerial = 0x56454C4D; // fixed, so the stream's bytes never change

// Appends the low bytes of value, least significant first, whatever the machine's byte order:
// 0x1234 in 2 bytes becomes 0x34, 0x12.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A fixed-seed generator for noise.
struct SoundNoise {
    uint32_t state = 0x1234567u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        // Takes the upper 24 bits, since the low bits of such a generator repeat after a short
        // run. The result lies in -1 to just under 1.
        return (state >> 8) / double(1u << 24) * 2 - 1;
    }
};

bool WaveKnown(const std::string& wave) {
    return wave == "square" || wave == "triangle" || wave == "saw" || wave == "sine" || wave == "noise";
}

// One sample of a wave at phase 0..1.
double WaveAt(const std::string& wave, double phase, SoundNoise& noise) {
    if (wave == "square") return phase < 0.5 ? 1 : -1;
    // Climbs from -1 at phase 0 to 1 at 0.5, then falls back; 0.25 and 0.75 both give 0.
    if (wave == "triangle") return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    if (wave == "saw") return 2 * phase - 1;
    if (wave == "noise") return noise.Next();
    // What is left is the sine. Names are checked with WaveKnown before they come here, as an
    // unknown one would also end up as a sine.
    return sin(2 * std::numbers::pi * phase);
}

// A tone of `count` samples sliding from one frequency to another, with a short attack and a decay.
void AddTone(std::vector<double>& mix, size_t start, size_t count, const std::string& wave, double from,
             double to, double volume, SoundNoise& noise) {
    // The buffer only ever grows, and new samples start at 0, so tones already in it are kept.
    if (mix.size() < start + count) mix.resize(start + count, 0.0);
    // A tenth of the tone plus one sample, but at most 110 samples, about 5 ms: a tone of 500
    // samples rises over 51. Starting from 0 avoids a click.
    const size_t attack = std::min<size_t>(count / 10 + 1, kSoundRate / 200);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / count;
        // After the attack the level follows a straight line and ends near 0.3 of the volume, not
        // at silence.
        const double envelope = i < attack ? double(i) / attack : 1.0 - 0.7 * t;
        mix[start + i] += WaveAt(wave, phase, noise) * envelope * volume;
        // The phase is carried on from sample to sample, so a changing frequency bends the pitch
        // without a jump in the wave. The frequency moves in a straight line: from 400 to 800 Hz
        // it is 600 halfway.
        phase = std::fmod(phase + (from + (to - from) * t) / kSoundRate, 1.0);
    }
}

std::vector<int16_t> ToSamples(const std::vector<double>& mix) {
    std::vector<int16_t> samples;
    // Channels added together can pass 1, and the clamp cuts them off there. The largest result is
    // 32000, which fits 16 bits.
    for (double value : mix)
        samples.push_back(int16_t(std::lround(std::clamp(value, -1.0, 1.0) * 32000)));
    return samples;
}

// "C4", "F#3", "Bb2" as a frequency; 0 when the name is not a note.
double NoteFrequency(const std::string& name) {
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0;
    int semitone = semitones[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#')
        ++semitone, ++at;
    else if (name[at] == 'b')
        --semitone, ++at;
    // Exactly one octave digit must be left. "C#" passes the length check above but is refused
    // here, before name[at] is read past its last letter.
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return 0;
    // Octaves start at C, with C4 as 60 and A4 as 69. F#3 has semitone 6, so 12 * 4 + 6 = 54,
    // about 185 Hz. A flat on C goes to -1 and so reaches the B of the octave below.
    const int midi = 12 * (name[at] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

bool EncodeVorbis(const std::vector<int16_t>& samples, std::vector<uint8_t>& out, std::string& error) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kSoundRate, 0.1f) != 0) {
        // Only info has been set up so far, so it is all there is to clear.
        vorbis_info_clear(&info);
        error = "the Vorbis encoder refused its settings";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kOggSerial);
    ogg_page page;
    ogg_packet packet;
    auto writePage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    // A Vorbis stream has to open with these three packets in this order.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing puts the headers out at once, so the audio starts on a page of its own, as the
    // format asks.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();
    const size_t chunk = 4096;
    for (size_t at = 0; at <= samples.size(); at += chunk) {
        const size_t count = std::min(chunk, samples.size() - at);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (size_t i = 0; i < count; ++i)
                buffer[0][i] = samples[at + i] / 32768.0f;
        }
        vorbis_analysis_wrote(&dsp, int(count)); // 0 marks the end
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    writePage();
            }
        }
        if (count == 0) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();
    // Taken down in the reverse of the order they were set up: the block belongs to dsp, and dsp
    // refers to info, which therefore goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

} // namespace

std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int rate) {
    std::vector<uint8_t> out;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // What follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for the data
    // chunk's head, then the samples.
    Put(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, 16, 4);
    Put(out, 1, 2); // PCM
    Put(out, 1, 2); // mono
    Put(out, uint32_t(rate), 4);
    // Bytes a second, 44100 at a rate of 22050; then the 2 bytes of one sample frame and its 16
    // bits.
    Put(out, uint32_t(rate * 2), 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, dataBytes, 4);
    for (int16_t sample : samples)
        Put(out, uint16_t(sample), 2);
    return out;
}

bool SynthesiseEffect(const std::string& argument, std::vector<uint8_t>& wav, std::string& error) {
    std::vector<std::string> parts;
    std::stringstream stream(argument);
    for (std::string part; std::getline(stream, part, ',');)
        parts.push_back(part);
    // With the wrong number of parts these stay 0 and parts is not indexed. atof also gives 0 for
    // text that is no number, so the check below refuses both cases.
    const double from = parts.size() == 4 ? atof(parts[1].c_str()) : 0;
    const double to = parts.size() == 4 ? atof(parts[2].c_str()) : 0;
    const double seconds = parts.size() == 4 ? atof(parts[3].c_str()) : 0;
    if (parts.size() != 4 || !WaveKnown(parts[0]) || from <= 0 || to <= 0 || seconds <= 0 || seconds > 10) {
        error = "\"synth\" is <wave>,<from Hz>,<to Hz>,<seconds up to 10>";
        return false;
    }
    std::vector<double> mix;
    SoundNoise noise;
    AddTone(mix, 0, size_t(seconds * kSoundRate), parts[0], from, to, 0.6, noise);
    wav = WavFile(ToSamples(mix), kSoundRate);
    return true;
}

bool RenderSong(const std::string& path, std::vector<uint8_t>& ogg, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the note list " + path;
        return false;
    }
    double tempo = 120;
    std::string wave;
    double volume = 0;
    size_t at = 0; // the current channel's position in samples
    std::vector<double> mix;
    SoundNoise noise;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        // Returns false, so a fault can be reported and the function left in one statement. The
        // line number counts from 1.
        auto fail = [&](const std::string& message) {
            error = path + ":" + std::to_string(number) + ": " + message;
            return false;
        };
        std::stringstream words(line);
        std::string word;
        while (words >> word) {
            // Only a word that begins with # starts a comment, so the sharp in F#3 is left alone.
            if (word[0] == '#') break; // a comment to the line's end
            if (word == "tempo") {
                if (!(words >> tempo) || tempo <= 0) return fail("\"tempo\" needs beats a minute");
            } else if (word == "channel") {
                if (!(words >> wave >> volume) || !WaveKnown(wave))
                    return fail("\"channel\" is <wave> <volume>");
                // Back to the song's start: this channel's notes are added over those of the
                // channels before it. The tempo is not reset.
                at = 0;
            } else {
                double beats = 0;
                const double frequency = NoteFrequency(word);
                // Both a rest and a word that is no note have frequency 0, so the rest is told
                // apart by its name.
                if (!(words >> beats) || beats <= 0 || (word != "R" && frequency == 0))
                    return fail("\"" + word + "\" is not a note and its beats");
                if (wave.empty()) return fail("notes come after a \"channel\" line");
                // At tempo 120 one beat is half a second, 11025 samples. A fraction of a sample is
                // cut off.
                const size_t count = size_t(beats * 60.0 / tempo * kSoundRate);
                if (word != "R") AddTone(mix, at, count, wave, frequency, frequency, volume, noise);
                at += count;
                // AddTone has already made room for a note; this gives a rest its silence, even at
                // the end of the song.
                if (mix.size() < at) mix.resize(at, 0.0);
            }
        }
    }
    if (mix.empty()) {
        error = path + " has no notes";
        return false;
    }
    return EncodeVorbis(ToSamples(mix), ogg, error);
}

} // namespace packer
