#pragma once
// Platform-internal: the six planes of a view-projection, for culling boxes.
#include <cmath>

#include "engine/math/Math.hpp"

namespace th::gl {

struct Frustum {
    Vector4 planes[6];  // normals point inwards

    bool Intersects(const Bounds& b) const {
        for (const Vector4& p : planes) {
            float d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
            float r = std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
            if (d + r < 0) return false;
        }
        return true;
    }
    // From a matrix into GL clip space (-w..w on every axis).
    static Frustum FromMatrix(const Matrix4x4& m) {
        auto row = [&](int r) { return Vector4(m(r, 0), m(r, 1), m(r, 2), m(r, 3)); };
        Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        Frustum f{{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2}};
        for (auto& p : f.planes) {
            float len = Vector3(p.x, p.y, p.z).magnitude();
            if (len > 1e-8f) p = p * (1.0f / len);
        }
        return f;
    }
};

}  // namespace th::gl
