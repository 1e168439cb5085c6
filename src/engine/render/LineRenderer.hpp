#pragma once
#include <vector>

#include "engine/render/Renderer.hpp"
#include "engine/render/internal/RenderBackend.hpp"

namespace th {

// A strip through its positions that always turns its face to the camera
// (ropes, cables, guide lines). Width and colour run from start to end.
class LineRenderer : public Renderer {
    TH_COMPONENT(LineRenderer, Renderer)
    std::vector<Vector3> positions;
    bool useWorldSpace = true;  // else positions are in the object's local space
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1;
    Color startColor = Color::white;
    Color endColor = Color::white;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("positions", positions);
        v.field("useWorldSpace", useWorldSpace);
        v.field("loop", loop);
        v.field("startWidth", startWidth);
        v.field("endWidth", endWidth);
        v.field("widthMultiplier", widthMultiplier);
        v.field("startColor", startColor);
        v.field("endColor", endColor);
    }
    LineRenderer() { shadowCastingMode = ShadowCastingMode::Off; }

    int positionCount() const { return static_cast<int>(positions.size()); }
    void setPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    void SetPosition(int i, Vector3 p);
    Vector3 GetPosition(int i) const;
    void SetPositions(const std::vector<Vector3>& p) { positions = p; }
    void SetWidth(float start, float end) {
        startWidth = start;
        endWidth = end;
    }
    void SetColors(Color start, Color end) {
        startColor = start;
        endColor = end;
    }

    Kind kind() const override { return Kind::Line; }
    Bounds bounds() const override;
    // World positions of the points (the local ones through the transform).
    std::vector<Vector3> WorldPositions() const;
    // Triangles of the strip as seen from `eye`.
    void BuildStrip(Vector3 eye, std::vector<detail::ImmediateVertex>& out) const;
};

}  // namespace th
