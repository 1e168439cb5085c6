/*
 * Sums octaves of Perlin noise, each finer and weaker than the last, sampled at offsets drawn from
 * the seed, so equal seeds give equal noise.
 */
#include "Noise.hpp"

#include <cmath>

#include "engine/math/Mathf.hpp"
#include "engine/math/Random.hpp"

namespace th::mapgen {

Noise::Noise(uint32_t seed) {
    Rng rng(seed);
    for (int i = 0; i < 8; ++i) {
        ox_[i] = rng.Range(0.0f, 200.0f);
        oz_[i] = rng.Range(0.0f, 200.0f);
    }
}

float Noise::Fbm(float x, float z, float wavelength, int octaves, float gain) const {
    float sum = 0, amp = 1, norm = 0, f = 1.0f / wavelength;
    for (int i = 0; i < octaves && i < 8; ++i) {
        sum += amp * (Mathf::PerlinNoise(x * f + ox_[i], z * f + oz_[i]) * 2 - 1);
        norm += amp;
        amp *= gain;
        f *= 2.03f;  // not exactly 2, so octaves do not share lattice lines
    }
    // Dividing by the summed weights keeps the range whatever the octave count, which must be at
    // least 1.
    return sum / norm;
}

float Noise::Ridged(float x, float z, float wavelength, int octaves) const {
    float sum = 0, amp = 1, norm = 0, f = 1.0f / wavelength;
    for (int i = 0; i < octaves && i < 8; ++i) {
        // The crest lies where the noise crosses 0.5, giving 1; squaring narrows it.
        float n = 1 - std::fabs(Mathf::PerlinNoise(x * f + oz_[i], z * f + ox_[i]) * 2 - 1);
        sum += amp * n * n;
        norm += amp;
        amp *= 0.5f;
        f *= 2.03f;
    }
    return sum / norm;
}

}  // namespace th::mapgen
