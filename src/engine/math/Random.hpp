#pragma once
#include <cstdint>
#include "engine/math/Quaternion.hpp"

namespace th {

// Seedable xorshift128 generator. Random is the process-wide stream that
// game code draws from; Rng is a private stream for tools and tests.
class Rng {
public:
    explicit Rng(uint32_t seed = 0) { Seed(seed); }
    void Seed(uint32_t seed);
    uint32_t Next();
    float value();                      // [0, 1]
    float Range(float a, float b);      // both ends included
    int Range(int a, int b);            // b excluded; a when b <= a

private:
    uint32_t s_[4]{};
};

struct Random {
    static void InitState(uint32_t seed);
    static float value();
    static float Range(float a, float b);
    static int Range(int a, int b);
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Quaternion rotation();
    static Rng& stream();
};

}  // namespace th
