/*
 * Converts between float signals and WAV bytes, and moves those bytes to and from disk. On the way
 * out, samples pass through Quantize, EncodeWav and WriteFileBytes; on the way in, through
 * ReadFileBytes, DecodeWav and ToSignal. Header fields are assembled byte by byte, lowest first,
 * so the layout does not depend on the host's byte order. Decoding and file access report failure
 * by returning false.
 */
#include "soundgen/Wav.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace th::sound {

namespace {

// Only the low 16 bits are kept: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

uint32_t Get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

}  // namespace

std::vector<int16_t> Quantize(const Signal& x) {
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        // 1.0 becomes 32767 and -1.0 becomes -32767. Louder samples are clamped before the cast,
        // because converting an out-of-range double to int16_t is undefined.
        double v = std::round(static_cast<double>(x[i]) * 32767.0);
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm, int rate) {
    std::vector<uint8_t> b;
    const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
    b.reserve(44 + data);
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 44 header bytes minus 8 gives 36, plus the
    // samples.
    Put32(b, 36 + data);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: one channel of two bytes, so both must change if the
    // layout does.
    Put32(b, static_cast<uint32_t>(rate) * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, data);
    for (int16_t s : pcm) Put16(b, static_cast<uint16_t>(s));
    return b;
}

Signal WavData::ToSignal() const {
    Signal s(pcm.size());
    // Dividing by 32768 maps the lowest value to exactly -1. Quantize scales by 32767, so a round
    // trip comes back very slightly quieter.
    for (size_t i = 0; i < pcm.size(); ++i) s[i] = static_cast<float>(pcm[i] / 32768.0);
    return s;
}

bool DecodeWav(const std::vector<uint8_t>& bytes, WavData& out, std::string& error) {
    // Clears results from an earlier call. After a failure the format fields may already be
    // filled, so check the return value first.
    out = WavData{};
    const size_t n = bytes.size();
    if (n < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
        error = "not a RIFF/WAVE file";
        return false;
    }
    bool haveFmt = false;
    size_t pos = 12;
    while (pos + 8 <= n) {
        std::string tag(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos) + 4);
        size_t size = Get32(&bytes[pos + 4]);
        const uint8_t* body = &bytes[pos + 8];
        // Comparing with the bytes left avoids adding an untrusted size to pos; the loop condition
        // ensures the subtraction cannot wrap.
        if (size > n - pos - 8) {
            error = "chunk '" + tag + "' runs past the end of the file";
            return false;
        }
        if (tag == "fmt ") {
            if (size < 16) {
                error = "fmt chunk too short";
                return false;
            }
            if (Get16(body) != 1) {
                error = "not PCM (format " + std::to_string(Get16(body)) + ")";
                return false;
            }
            out.channels = static_cast<int>(Get16(body + 2));
            out.rate = static_cast<int>(Get32(body + 4));
            out.bits = static_cast<int>(Get16(body + 14));
            if (out.channels < 1 || out.rate <= 0 || (out.bits != 8 && out.bits != 16)) {
                error = "unsupported layout: " + std::to_string(out.channels) + " channels, " +
                        std::to_string(out.bits) + " bits, " + std::to_string(out.rate) + " Hz";
                return false;
            }
            haveFmt = true;
        } else if (tag == "data") {
            if (!haveFmt) {
                error = "data chunk before fmt chunk";
                return false;
            }
            const size_t frame = static_cast<size_t>(out.channels) * (out.bits / 8);
            // Integer division drops an incomplete last frame.
            const size_t frames = size / frame;
            out.pcm.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                const uint8_t* p = body + i * frame;
                // 8-bit WAV samples are unsigned around 128: 0 becomes -32768 and 255 becomes
                // 32512. Reading at the frame start picks the first channel.
                out.pcm[i] = out.bits == 16 ? static_cast<int16_t>(Get16(p)) : static_cast<int16_t>((p[0] - 128) << 8);
            }
            return true;
        }
        pos += 8 + size + (size & 1);  // chunks are padded to even length
    }
    error = haveFmt ? "no data chunk" : "no fmt chunk";
    return false;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, and the flush brings out write
        // errors while they can still stop it. The temporary file sits beside the target, so the
        // rename stays in one directory.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.flush();
        if (!f) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace th::sound
