#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "Portable.hpp"
#include "engine/math/Vector.hpp"

namespace th::mapgen {

// Square grid of samples over the map, sample (0, 0) at world (origin, origin)
// and (res - 1, res - 1) at the far corner; i runs along x, j along z.
struct Grid {
    int res = 0;
    float origin = 0, size = 0;
    std::vector<float> v;

    Grid() = default;
    Grid(int resolution, float originXZ, float sideLength, float fill = 0)
        : res(resolution), origin(originXZ), size(sideLength), v(static_cast<size_t>(resolution) * resolution, fill) {}

    float step() const { return size / (res - 1); }
    float& at(int i, int j) { return v[static_cast<size_t>(j) * res + i]; }
    float at(int i, int j) const { return v[static_cast<size_t>(j) * res + i]; }
    Vector2 world(int i, int j) const { return {origin + i * step(), origin + j * step()}; }

    // Bilinear, clamped to the edges.
    float Sample(float x, float z) const {
        float fx = std::clamp((x - origin) / step(), 0.0f, res - 1.0f);
        float fz = std::clamp((z - origin) / step(), 0.0f, res - 1.0f);
        int i = std::min(static_cast<int>(fx), res - 2), j = std::min(static_cast<int>(fz), res - 2);
        float tx = fx - i, tz = fz - j;
        float a = at(i, j) + (at(i + 1, j) - at(i, j)) * tx;
        float b = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * tx;
        return a + (b - a) * tz;
    }
    // Steepest slope in degrees at a point, from central differences over one step.
    float SlopeDeg(float x, float z) const {
        float e = step();
        float dx = (Sample(x + e, z) - Sample(x - e, z)) / (2 * e);
        float dz = (Sample(x, z + e) - Sample(x, z - e)) / (2 * e);
        return portable::Deg(portable::Atan(std::sqrt(dx * dx + dz * dz)));
    }
};

}  // namespace th::mapgen
