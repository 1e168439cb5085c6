/*
 * Turns a list of points into a flat ribbon of triangles that faces a given eye point.
 * WorldPositions supplies the points in world space, closed when looped, and both bounds and
 * BuildStrip start from it, so they agree on the shape. BuildStrip first measures the distance
 * along the line, then uses it to spread width, colour and the u coordinate evenly by length, not
 * by point index.
 */
#include "engine/render/LineRenderer.hpp"

#include "engine/scene/GameObject.hpp"

namespace th {

void LineRenderer::SetPosition(int i, Vector3 p) {
    if (i >= 0 && i < positionCount()) positions[i] = p;
}

Vector3 LineRenderer::GetPosition(int i) const { return i >= 0 && i < positionCount() ? positions[i] : Vector3::zero; }

std::vector<Vector3> LineRenderer::WorldPositions() const {
    std::vector<Vector3> w = positions;
    if (!useWorldSpace) {
        Matrix4x4 m = transform()->renderMatrix();
        for (auto& p : w) p = m.MultiplyPoint3x4(p);
    }
    // Four looped points give five entries and so four segments. Two points stay open, since
    // closing them would only draw the same segment twice.
    if (loop && w.size() > 2) w.push_back(w.front());
    return w;
}

Bounds LineRenderer::bounds() const {
    auto w = WorldPositions();
    if (w.empty()) return Bounds(transform()->position(), Vector3::zero);
    Bounds b(w[0], Vector3::zero);
    for (auto& p : w) b.Encapsulate(p);
    b.Expand(std::max(startWidth, endWidth) * widthMultiplier);
    return b;
}

void LineRenderer::BuildStrip(Vector3 eye, std::vector<detail::ImmediateVertex>& out) const {
    auto pts = WorldPositions();
    size_t n = pts.size();
    if (n < 2) return;
    std::vector<float> along(n, 0.0f);
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vector3::Distance(pts[i - 1], pts[i]);
    // When all points coincide the length is zero; dividing by 1 instead keeps t finite.
    float total = along[n - 1] > 1e-6f ? along[n - 1] : 1.0f;

    std::vector<Vector3> left(n), right(n);
    std::vector<Color> col(n);
    Vector3 lastSide = Vector3::right;
    for (size_t i = 0; i < n; ++i) {
        Vector3 a = pts[i > 0 ? i - 1 : i], b = pts[i + 1 < n ? i + 1 : i];
        // WorldPositions made the last point equal the first, so the real neighbours of both are
        // pts[n - 2] and pts[1].
        if (loop && (i == 0 || i == n - 1) && n > 2) {  // the seam of a loop bends like any other corner
            a = pts[n - 2];
            b = pts[1];
        }
        Vector3 tangent = (b - a).normalized();
        Vector3 side = Vector3::Cross(tangent, eye - pts[i]).normalized();
        if (side.sqrMagnitude() < 0.5f) side = lastSide;  // looking straight along the line
        lastSide = side;
        float t = along[i] / total;
        float half = Mathf::LerpUnclamped(startWidth, endWidth, t) * widthMultiplier * 0.5f;
        left[i] = pts[i] - side * half;
        right[i] = pts[i] + side * half;
        col[i] = Color::Lerp(startColor, endColor, t);
    }
    out.reserve(out.size() + (n - 1) * 6);
    for (size_t i = 0; i + 1 < n; ++i) {
        float u0 = along[i] / total, u1 = along[i + 1] / total;
        detail::ImmediateVertex a{left[i], {u0, 0}, col[i]}, b{right[i], {u0, 1}, col[i]};
        detail::ImmediateVertex c{left[i + 1], {u1, 0}, col[i + 1]}, d{right[i + 1], {u1, 1}, col[i + 1]};
        out.insert(out.end(), {a, c, d, a, d, b});
    }
}

TH_REGISTER(LineRenderer)

}  // namespace th
