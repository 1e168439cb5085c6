/*
 * Gives grid cells whole-number arithmetic, exact equality and a hash, so they can serve as keys
 * in unordered containers. Conversions cross to the float Vector2 and back: vector2() widens each
 * component, while the rounding constructor is explicit, so a float position never turns into a
 * cell unnoticed.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "engine/math/Math.hpp"

namespace th {

// A cell of a grid: two whole numbers.
struct Vector2i {
    int32_t x = 0, y = 0;

    constexpr Vector2i() = default;
    constexpr Vector2i(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    // Each component rounded to the nearest whole number, halves to even.
    explicit Vector2i(Vector2 v)
        : x(static_cast<int32_t>(std::nearbyint(v.x))), y(static_cast<int32_t>(std::nearbyint(v.y))) {}

    static constexpr Vector2i zero() { return {0, 0}; }
    static constexpr Vector2i one() { return {1, 1}; }

    // 0 is x; any other index is y.
    int32_t operator[](int i) const { return i == 0 ? x : y; }
    int32_t& operator[](int i) { return i == 0 ? x : y; }

    Vector2 vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }
    Vector2i perp() const { return {y, x}; }
    // Summed in 32 bits, so the total must not exceed 2147483647: (30000, 30000) gives 1800000000,
    // which still fits.
    int32_t sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }
    int32_t manhattanMagnitude() const { return std::abs(x) + std::abs(y); }

    friend constexpr Vector2i operator+(Vector2i a, Vector2i b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2i operator-(Vector2i a, Vector2i b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2i operator*(Vector2i a, int32_t k) { return {a.x * k, a.y * k}; }
    // A float factor yields a float vector and so keeps fractions: (3, 1) * 0.5f is (1.5, 0.5).
    friend Vector2 operator*(Vector2i a, float k) { return a.vector2() * k; }
    friend Vector2 operator+(Vector2i a, Vector2 b) { return a.vector2() + b; }
    friend constexpr bool operator==(Vector2i a, Vector2i b) { return a.x == b.x && a.y == b.y; }

    std::string ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
    friend std::ostream& operator<<(std::ostream& o, Vector2i v) { return o << v.ToString(); }
};

}  // namespace th

template <>
struct std::hash<th::Vector2i> {
    // Equal cells hash alike, as unordered containers require. Different cells may collide, as (1,
    // 2) and (2, 1) both give 3; operator== then tells them apart.
    size_t operator()(th::Vector2i v) const noexcept { return static_cast<size_t>(static_cast<uint32_t>(v.x ^ v.y)); }
};
