#pragma once
// Pictures for the banner tests: real PNGs of one colour, and a small file
// whose header claims a huge picture.
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

namespace th::test {

// A PNG of one colour.
inline std::string Png(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
    std::string out;
    stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                           &out, w, h, 3, px.data(), w * 3);
    return out;
}

inline uint32_t Crc32(const std::string& bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// A small file whose PNG header claims width x height pixels.
inline std::string PngHeaderClaiming(uint32_t width, uint32_t height) {
    auto be = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be(static_cast<uint32_t>(data.size())) + type + data + be(Crc32(type + data));
    };
    std::string ihdr = be(width) + be(height) + std::string{8, 2, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", std::string(64, '\0')) +
           chunk("IEND", "");
}

}  // namespace th::test
