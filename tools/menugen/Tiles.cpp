/*
 * Draws the button pictures in memory and returns them as PNG bytes next to their paths. For each
 * pixel, tile asks edge how far it lies from the rounded outline, and that one distance drives the
 * transparency, the rim and the gloss. The finished pixels go through the PNG writer, which hands
 * its output to appendPng.
 */
#include "Tiles.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace th::menugen {

namespace {
struct Rgb {
    float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

constexpr int kSize = 192;
constexpr float kRadius = 38;
constexpr float kRim = 6;

// Signed distance to the tile's rounded edge, negative inside.
float edge(float x, float y) {
    // Only past the straight sides do both ox and oy count, which rounds the corners. The centre
    // gives -58 - 38 = -96, the middle of a side 38 - 38 = 0.
    float h = kSize / 2.0f;
    float qx = std::fabs(x - h) - (h - kRadius), qy = std::fabs(y - h) - (h - kRadius);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - kRadius;
}

void appendPng(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string tile(Rgb top, Rgb bottom, Rgb rim) {
    std::vector<uint8_t> px(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float d = edge(fx, fy);
            // A ramp one pixel wide smooths the outline: opaque from half a pixel inside, half
            // covered at d = 0.
            float alpha = std::clamp(0.5f - d, 0.0f, 1.0f);
            float v = fy / kSize;  // 0 at the top
            Rgb c = mix(top, bottom, v);
            // A lighter rim inside the edge, darker along the bottom for depth.
            float rimT = std::clamp(1 - (-d - kRim) / 1.5f, 0.0f, 1.0f) * (d < 0 ? 1.0f : 0.0f);
            // The rim is full to 6 pixels deep and gone at 7.5. At 6.75, rimT is 0.5 and the blend
            // 0.4.
            c = mix(c, v > 0.8f ? mix(rim, bottom, 0.7f) : rim, rimT * 0.8f);
            // A soft gloss over the upper half.
            if (v < 0.46f && -d > kRim) c = mix(c, {1, 1, 1}, 0.16f * (1 - v / 0.46f) + 0.04f);
            uint8_t* p = &px[(y * kSize + x) * 4];
            // Clamp before the cast, as a float out of range has no defined byte value; adding 0.5
            // rounds to nearest, so 0.72 gives 184.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = static_cast<uint8_t>(alpha * 255 + 0.5f);
        }
    std::string png;
    stbi_write_png_to_func(appendPng, &png, kSize, kSize, 4, px.data(), kSize * 4);
    return png;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> LevelTiles() {
    return {
        {"textures/ui/level_done.png", tile({0.33f, 0.72f, 0.45f}, {0.13f, 0.42f, 0.27f}, {0.62f, 0.9f, 0.68f})},
        {"textures/ui/level_open.png", tile({1.0f, 0.72f, 0.3f}, {0.88f, 0.43f, 0.1f}, {1.0f, 0.88f, 0.6f})},
        {"textures/ui/level_locked.png", tile({0.3f, 0.36f, 0.4f}, {0.16f, 0.2f, 0.23f}, {0.46f, 0.53f, 0.58f})},
    };
}

}  // namespace th::menugen
