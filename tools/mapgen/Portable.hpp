#pragma once
#include <cmath>

// Trigonometry built from + - * / sqrt and floor, which IEEE arithmetic makes
// exact: the generated files come out the same whichever libm a machine picks
// (its FMA and vector variants can differ in the last bit, and one bit is
// enough to change a byte of the terrain).
namespace th::mapgen::portable {

inline constexpr double kPi = 3.141592653589793;

inline double Sin(double x) {
    x -= 2 * kPi * std::floor(x / (2 * kPi) + 0.5);  // -pi..pi
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    double x2 = x * x, term = x, sum = x;
    for (int k = 1; k <= 8; ++k) {
        term *= -x2 / ((2.0 * k) * (2.0 * k + 1));
        sum += term;
    }
    return sum;
}
inline double Cos(double x) { return Sin(x + kPi / 2); }
inline double Tan(double x) { return Sin(x) / Cos(x); }

inline double Atan(double x) {
    if (x > 1) return kPi / 2 - Atan(1 / x);
    if (x < -1) return -kPi / 2 - Atan(1 / x);
    // Two half-angle steps bring |x| under 0.2, where the series is quick.
    for (int k = 0; k < 2; ++k) x = x / (1 + std::sqrt(1 + x * x));
    double x2 = x * x, term = x, sum = x;
    for (int k = 1; k <= 10; ++k) {
        term *= -x2;
        sum += term / (2 * k + 1);
    }
    return 4 * sum;
}
inline double Atan2(double y, double x) {
    if (x > 0) return Atan(y / x);
    if (x < 0) return Atan(y / x) + (y >= 0 ? kPi : -kPi);
    return y > 0 ? kPi / 2 : y < 0 ? -kPi / 2 : 0;
}

inline float Deg(double radians) { return static_cast<float>(radians * (180 / kPi)); }
inline double Rad(float degrees) { return degrees * (kPi / 180); }
// Compass heading of a direction on the map plane: 0 along +z, 90 along +x, in 0..360.
inline float Yaw(float dx, float dz) {
    float yaw = Deg(Atan2(dx, dz));
    return yaw < 0 ? yaw + 360 : yaw;
}

}  // namespace th::mapgen::portable
