#pragma once
#include <cstdint>

namespace th::mapgen {

// Fractal gradient noise over the map plane, seeded so that different uses
// (hills, tree clusters, splat patches) do not line up.
class Noise {
public:
    explicit Noise(uint32_t seed);
    // About -1..1; `wavelength` in metres is the size of the largest features.
    float Fbm(float x, float z, float wavelength, int octaves = 4, float gain = 0.5f) const;
    // Sharp-crested ridges, 0..1.
    float Ridged(float x, float z, float wavelength, int octaves = 4) const;

private:
    float ox_[8], oz_[8];
};

}  // namespace th::mapgen
