#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "soundgen/Dsp.hpp"

namespace th::sound {

// 16-bit PCM mono, the only format the generator writes.
std::vector<int16_t> Quantize(const Signal& x);
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm, int rate);

struct WavData {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<int16_t> pcm;  // channel 0 only
    Signal ToSignal() const;    // as floats in [-1, 1)
};

// Reads a PCM WAV (8 or 16 bit). On bad data returns false with `error` set.
bool DecodeWav(const std::vector<uint8_t>& bytes, WavData& out, std::string& error);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace th::sound
