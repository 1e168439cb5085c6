#pragma once
#include "engine/math/Math.hpp"
#include "engine/scene/Component.hpp"

namespace th {

class Canvas;

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct UIMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vector2 operator*(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    UIMatrix operator*(const UIMatrix& o) const;
    Vector2 MultiplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    UIMatrix Inverse() const;
    float scaleX() const { return std::sqrt(a * a + b * b); }
    float scaleY() const { return std::sqrt(c * c + d * d); }
    bool axisAligned() const { return std::fabs(b) < 1e-6f && std::fabs(c) < 1e-6f; }
    // Translate, then rotate counter-clockwise by `degrees`, then scale.
    static UIMatrix TRS(Vector2 t, float degrees, Vector2 s);
};

// Where a UI object lies: its rect in its own space (relative to its pivot,
// in canvas units) and the map from that space to screen pixels (y up).
struct UILayout {
    UIMatrix toScreen;
    Rect rect;
    Canvas* canvas = nullptr;
    bool Contains(Vector2 screenPoint) const;
};

// The 2D placement of a UI object, a component beside its Transform: the
// rect spans between the anchors (fractions of the parent's rect) grown by
// sizeDelta, and the pivot sits at anchoredPosition from the anchors'
// reference point. The Transform adds its rotation about Z and its scale;
// its position is not used. An object under a canvas without one fills its parent.
class RectTransform : public Component {
    TH_COMPONENT(RectTransform, Component)
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    Vector2 pivot{0.5f, 0.5f};

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("anchorMin", anchorMin);
        v.field("anchorMax", anchorMax);
        v.field("anchoredPosition", anchoredPosition);
        v.field("sizeDelta", sizeDelta);
        v.field("pivot", pivot);
    }

    // The rect in its own space (canvas units, origin at the pivot).
    Rect rect() const;
    // False when the object is not under a canvas.
    bool ComputeLayout(UILayout& out) const;
    // Bounds on the screen in pixels, y up; empty when not under a canvas.
    Rect screenRect() const;
    Vector2 screenCenter() const;
    // Lower left, upper left, upper right, lower right.
    void GetScreenCorners(Vector2 out[4]) const;
    bool ContainsScreenPoint(Vector2 p) const;
    // A screen point in this rect's own space (pivot at the origin).
    bool ScreenToLocal(Vector2 screenPoint, Vector2& local) const;

    // The layout of `child` inside a parent laid out as `parent`.
    static UILayout ChildLayout(const UILayout& parent, const Transform& child);
    // The layout of any object under a canvas (false when not under one).
    static bool LayoutOf(const Transform& t, UILayout& out);
};

}  // namespace th
