#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Asset.hpp"

namespace th {

// A sound in memory: 16-bit samples, one or two channels interleaved.
// Loaded from a PCM WAV file under assets/ (8 or 16 bits, mono or stereo,
// any rate); its name is the file name without folder or extension.
class AudioClip : public Asset {
public:
    std::string name;
    int channels = 1;
    int frequency = 44100;
    std::vector<int16_t> data;  // frames * channels values

    int samples() const { return channels > 0 ? static_cast<int>(data.size()) / channels : 0; }  // frames
    float length() const { return frequency > 0 ? static_cast<float>(samples()) / frequency : 0.0f; }

    // Null (and one logged line with the reason) when the file is missing or not a usable WAV.
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    // Reads a WAV file's bytes; null with `error` set when they are not one we can play.
    static std::shared_ptr<AudioClip> Decode(const std::string& bytes, const std::string& name, std::string& error);
    // A clip made by code (a generated beep, a test tone).
    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency, std::vector<int16_t> data);
};

}  // namespace th
