/*
 * Float RGBA colour with per-channel arithmetic, where alpha is treated like the other channels in
 * every operator. Nothing clamps results to 0..1, so sums and differences can leave that range.
 */
#pragma once
#include <cstdint>
#include "engine/math/Vector.hpp"

namespace th {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static const Color white, black, clear, red, green, blue, yellow, gray, cyan, magenta;

    // Clamping t stops extrapolation: t = 1.5 returns y. With r going from 0.2 to 0.6, t = 0.25
    // gives 0.3.
    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // From 8-bit channels, e.g. Color::Rgb(0x3a, 0x5f, 0x2c).
    static constexpr Color Rgb(int r, int g, int b, int a = 255) {
        // The float divisor avoids integer division, which would turn 128 into 0 instead of about
        // 0.502. Inputs aren't range-checked.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static Color HSVToRGB(float h, float s, float v);
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    uint32_t ToRGBA32() const;  // a in the high byte, r in the low byte (ImGui's layout)

    // Alpha scales too, so white * 0.5f is half transparent, not just darker.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // The tolerance absorbs rounding, but makes equality non-transitive, so it is unsuitable for
    // keys or ordering.
    bool operator==(Color o) const {
        return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f && std::fabs(b - o.b) < 1e-5f &&
               std::fabs(a - o.a) < 1e-5f;
    }
    bool operator!=(Color o) const { return !(*this == o); }
    explicit operator Vector4() const { return {r, g, b, a}; }
};

// Defined outside the class because Color is incomplete inside its own body; inline allows
// inclusion in several source files.
inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::clear{0, 0, 0, 0};
inline constexpr Color Color::red{1, 0, 0, 1};
inline constexpr Color Color::green{0, 1, 0, 1};
inline constexpr Color Color::blue{0, 0, 1, 1};
inline constexpr Color Color::yellow{1, 0.92156863f, 0.015686275f, 1};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1};
inline constexpr Color Color::cyan{0, 1, 1, 1};
inline constexpr Color Color::magenta{1, 0, 1, 1};

}  // namespace th
