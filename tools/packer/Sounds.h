#pragma once
// The generators of the game's stand-in sounds: a small synthesiser for effects (16-bit, 22,050 Hz,
// mono WAV) and songs rendered from note lists and encoded as Ogg Vorbis, with fixed seeds so the
// bytes are the same on every run.
//
//   gen=synth:<wave>,<from Hz>,<to Hz>,<seconds>   one tone sliding in pitch, attack and decay;
//                                                 wave: square, triangle, saw, sine or noise
//   gen=song:<name>                               assets/music/<name>.txt:
//       tempo <beats a minute>
//       channel <wave> <volume 0-1>               then notes: <name><octave> <beats> (C4 1, F#3 0.5),
//                                                 R <beats> a rest; channels play together

#include <cstdint>
#include <string>
#include <vector>

namespace packer {

constexpr int kSoundRate = 22050;

// A RIFF WAVE file of 16-bit mono samples.
std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, int rate);

// The effect's WAV bytes; false with a message on a fault.
bool SynthesiseEffect(const std::string& argument, std::vector<uint8_t>& wav, std::string& error);
// The song's Ogg Vorbis bytes from its note list; false with a message on a fault.
bool RenderSong(const std::string& path, std::vector<uint8_t>& ogg, std::string& error);

} // namespace packer
