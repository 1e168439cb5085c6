/*
 * Turns WAV bytes into interleaved 16-bit samples and shares loaded clips by path. Load first
 * looks for a living clip in its cache, then reads the file and hands the bytes to Decode, which
 * walks the chunks, checks the format and converts the samples. Create bypasses both the cache and
 * the parser, and repairs its arguments where Decode would refuse them.
 */
#include "engine/audio/AudioClip.hpp"

#include <map>
#include <mutex>

#include "engine/base/Log.hpp"

namespace th {

namespace {
// Little-endian, whatever the machine's order. Going through uint8_t keeps a byte of 0x80 or more
// from sign-extending over the higher ones. The caller makes sure that four bytes exist at `at`.
uint32_t u32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// "sounds/hit.wav" gives "hit"; just the last extension goes, so "a.b.wav" gives "a.b".
std::string stem(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string f = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = f.find_last_of('.');
    return dot == std::string::npos ? f : f.substr(0, dot);
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& b, const std::string& name, std::string& error) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return nullptr;
    }
    int format = -1, channels = 0, rate = 0, bits = 0;
    size_t dataAt = 0, dataSize = 0;
    bool haveData = false;
    // Chunks follow one another, each padded to an even size.
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        size_t size = u32(b, at + 4);
        size_t body = at + 8;
        // Cannot wrap below zero: the loop condition guarantees that the eight header bytes fit.
        size_t avail = b.size() - body;
        if (id == "fmt ") {
            if (size < 16 || avail < 16) {
                error = "the format chunk is cut short";
                return nullptr;
            }
            format = u16(b, body);
            channels = u16(b, body + 2);
            rate = static_cast<int>(u32(b, body + 4));
            bits = u16(b, body + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
            if (format == 0xFFFE && size >= 40 && avail >= 40) format = u16(b, body + 24);
        } else if (id == "data") {
            dataAt = body;
            // Streamed files may leave the size open: take what is there.
            dataSize = std::min(size, avail);
            haveData = true;
        }
        // A chunk that claims more than is left must be the last one.
        if (size > avail) break;
        // The pad byte is not part of the size: a body at 20 with size 5 puts the next chunk at
        // 26.
        at = body + size + (size & 1);
    }
    // Checked after the walk, so the format chunk may also come after the data.
    if (format < 0) {
        error = "no format chunk";
        return nullptr;
    }
    if (format != 1) {
        error = "unsupported sample format " + std::to_string(format) + " (only PCM)";
        return nullptr;
    }
    if (channels < 1 || channels > 2) {
        error = "unsupported channel count " + std::to_string(channels) + " (mono or stereo)";
        return nullptr;
    }
    if (bits != 8 && bits != 16) {
        error = "unsupported " + std::to_string(bits) + "-bit samples (8 or 16)";
        return nullptr;
    }
    if (rate < 1000 || rate > 384000) {
        error = "unsupported sample rate " + std::to_string(rate);
        return nullptr;
    }
    if (!haveData) {
        error = "no data chunk";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->channels = channels;
    clip->frequency = rate;
    size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
    // Rounds down to whole frames: 1003 bytes of 16-bit stereo are 250 frames, and the last 3
    // bytes are dropped.
    size_t frames = dataSize / frameBytes;
    clip->data.resize(frames * channels);
    for (size_t i = 0; i < clip->data.size(); ++i) {
        // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        if (bits == 8) clip->data[i] = static_cast<int16_t>((static_cast<uint8_t>(b[dataAt + i]) - 128) << 8);
        else clip->data[i] = static_cast<int16_t>(u16(b, dataAt + 2 * i));
    }
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency, std::vector<int16_t> data) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->channels = channels < 1 ? 1 : (channels > 2 ? 2 : channels);
    c->frequency = frequency > 0 ? frequency : 44100;
    c->data = std::move(data);
    // Cuts an incomplete last frame: 5 values in stereo become 4.
    c->data.resize(c->data.size() - c->data.size() % c->channels);
    return c;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<AudioClip>> cache;
    // Held through reading and decoding, so two threads asking for the same path get one clip.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(path); it != cache.end())
        if (auto c = it->second.lock()) return c;
    std::string bytes, error;
    if (!Assets::ReadText(path, bytes)) return nullptr;
    auto clip = Decode(bytes, stem(path), error);
    if (!clip) {
        Debug::LogError("AudioClip " + path + ": " + error);
        return nullptr;
    }
    clip->path = path;
    // A weak entry: the clip is freed with its last user, and the next Load reads the file again.
    // Failures are not stored, so they are retried.
    cache[path] = clip;
    return clip;
}

}  // namespace th
