#pragma once
// Platform-internal: shapes, pictures and text in a UI object's own space,
// drawn into an ImGui draw list. Local coordinates are canvas units with y
// up; the painter maps them through the object's layout to ImGui's pixels.
#include <imgui.h>

#include <string>
#include <vector>

#include "engine/math/Math.hpp"
#include "engine/ui/RectTransform.hpp"

namespace th {

class UIPainter {
public:
    explicit UIPainter(ImDrawList* list);

    void SetMatrix(const UIMatrix& m) { m_ = m; }
    const UIMatrix& matrix() const { return m_; }
    ImVec2 P(Vector2 local) const;           // to ImGui pixels
    Vector2 ScreenToImGui(Vector2 s) const;  // screen pixels (y up) to ImGui pixels
    float pixelScale() const;                // ImGui pixels per local unit
    static ImU32 Col(Color c);
    ImDrawList* list() const { return list_; }

    void Fill(const std::vector<Vector2>& convex, ImU32 col);
    // A polygon that every ray from `center` crosses once (a pie, a star), as a fan.
    void FillFan(Vector2 center, const std::vector<Vector2>& rim, ImU32 col);
    void Stroke(const std::vector<Vector2>& pts, bool closed, ImU32 col, float width);
    void RoundRect(const Rect& r, float radius, ImU32 col);
    void RoundRectOutline(const Rect& r, float radius, ImU32 col, float width);
    void Ellipse(Vector2 c, Vector2 radii, ImU32 col);
    void Circle(Vector2 c, float r, ImU32 col) { Ellipse(c, {r, r}, col); }
    // An arc of a ring from angle a0 to a1 (radians, counter-clockwise from +x).
    void Arc(Vector2 c, float r, float a0, float a1, ImU32 col, float width);
    void Line(Vector2 a, Vector2 b, ImU32 col, float width);
    // A textured polygon fan (uv per point).
    void TexturedFan(ImTextureID tex, Vector2 center, Vector2 centerUv, const std::vector<Vector2>& rim,
                     const std::vector<Vector2>& rimUv, ImU32 col);
    // A rect whose colour runs from `top` to `bottom`.
    void GradientRect(const Rect& r, ImU32 top, ImU32 bottom);
    void TexturedQuad(ImTextureID tex, const Rect& r, Vector2 uvMin, Vector2 uvMax, ImU32 col);

    static std::vector<Vector2> RoundRectPoints(const Rect& r, float radius, int segmentsPerCorner);
    int Segments(float localRadius) const;

private:
    ImDrawList* list_;
    UIMatrix m_;
    float sx_ = 1, sy_ = 1, height_ = 0;
};

// The built-in sprite shapes ("builtin:NAME"), drawn to fill `r` in one colour.
// `fill` 0..1 sweeps round shapes (circle, ring) like a radial fill.
void DrawBuiltinShape(UIPainter& p, const std::string& name, const Rect& r, ImU32 col, float fill = 1,
                      float startAngle = 0, bool clockwise = true);

}  // namespace th
