/*
 * Works out where interface objects lie on the screen. LayoutOf finds the canvas above an object,
 * starts from the canvas rect and scale, and applies ChildLayout once for each level down to the
 * object. The other queries (corners, bounds, centre, hit test, local point) read the resulting
 * rect and matrix. Nothing is cached, so each query walks the parents again and sees the current
 * values.
 */
#include "engine/ui/RectTransform.hpp"

#include <vector>

#include "engine/scene/GameObject.hpp"
#include "engine/ui/Canvas.hpp"

namespace th {

TH_REGISTER(RectTransform)

UIMatrix UIMatrix::operator*(const UIMatrix& o) const {
    // The product applies `o` first and then this matrix, which is why parent maps stand on the
    // left.
    UIMatrix r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

UIMatrix UIMatrix::Inverse() const {
    float det = a * d - b * c;
    UIMatrix r;
    if (std::fabs(det) < 1e-12f) return UIMatrix{0, 0, 0, 0, 0, 0};  // a collapsed rect contains nothing
    float k = 1.0f / det;
    r.a = d * k;
    r.b = -b * k;
    r.c = -c * k;
    r.d = a * k;
    // The inverse has to undo the move after the scale: for scale 2 and tx 10, a becomes 0.5 and
    // tx -5, so x = 10 maps back to 0.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

UIMatrix UIMatrix::TRS(Vector2 t, float degrees, Vector2 s) {
    float rad = degrees * Mathf::Deg2Rad;
    float cs = std::cos(rad), sn = std::sin(rad);
    return UIMatrix{cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

bool UILayout::Contains(Vector2 p) const {
    Vector2 l = toScreen.Inverse() * p;
    // Tested in the rect's own space, so rotated rects work too. Points on the edges count as
    // inside, and a rect without positive width and height contains nothing.
    return l.x >= rect.xMin() && l.x <= rect.xMax() && l.y >= rect.yMin() && l.y <= rect.yMax() && rect.width > 0 &&
           rect.height > 0;
}

UILayout RectTransform::ChildLayout(const UILayout& parent, const Transform& child) {
    Vector2 aMin{0, 0}, aMax{1, 1}, pos, sd, piv{0.5f, 0.5f};
    if (const auto* rt = child.gameObject()->GetComponent<RectTransform>()) {
        aMin = rt->anchorMin;
        aMax = rt->anchorMax;
        pos = rt->anchoredPosition;
        sd = rt->sizeDelta;
        piv = rt->pivot;
    }
    const Rect& p = parent.rect;
    // In a 1000 x 500 parent starting at (0, 0), anchors (0, 0) to (1, 0) span (1000, 0). A
    // sizeDelta of (-20, 80) makes the size 980 x 80, and pivot (0.5, 0) with no offset lands at
    // (500, 0), so the rect runs from -490 to 490 and from 0 to 80.
    Vector2 refMin = p.min() + Vector2::Scale(p.size(), aMin);
    Vector2 refMax = p.min() + Vector2::Scale(p.size(), aMax);
    Vector2 span = refMax - refMin;
    Vector2 size = span + sd;
    Vector2 pivotAt = refMin + Vector2::Scale(span, piv) + pos;
    UILayout out;
    out.canvas = parent.canvas;
    out.rect = Rect(-size.x * piv.x, -size.y * piv.y, size.x, size.y);
    Vector3 s = child.localScale();
    float angle = child.localRotation() == Quaternion::identity ? 0.0f : child.localEulerAngles().z;
    out.toScreen = parent.toScreen * UIMatrix::TRS(pivotAt, angle, {s.x, s.y});
    return out;
}

bool RectTransform::LayoutOf(const Transform& t, UILayout& out) {
    std::vector<const Transform*> chain;
    int root = -1;
    for (const Transform* p = &t; p; p = p->parent()) {
        chain.push_back(p);
        // Overwritten on the way up, so the topmost canvas wins and a nested one is laid out like
        // any other child.
        if (p->gameObject()->GetComponent<Canvas>()) root = static_cast<int>(chain.size()) - 1;
    }
    if (root < 0) return false;
    Canvas* canvas = chain[root]->gameObject()->GetComponent<Canvas>();
    float s = canvas->scaleFactor();
    out.canvas = canvas;
    out.toScreen = UIMatrix::TRS({0, 0}, 0, {s, s});
    Vector2 size = canvas->size();
    out.rect = Rect(0, 0, size.x, size.y);
    // The chain starts at the object, so counting down goes from parent to child. For the canvas
    // object itself the loop does not run and the result is the canvas rect.
    for (int i = root - 1; i >= 0; --i) out = ChildLayout(out, *chain[i]);
    return true;
}

Rect RectTransform::rect() const {
    UILayout l;
    if (LayoutOf(*transform(), l)) return l.rect;
    // Without a canvas there is no parent rect for the anchors, so sizeDelta alone gives the size.
    return Rect(-sizeDelta.x * pivot.x, -sizeDelta.y * pivot.y, sizeDelta.x, sizeDelta.y);
}

bool RectTransform::ComputeLayout(UILayout& out) const { return LayoutOf(*transform(), out); }

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
    UILayout l;
    if (!LayoutOf(*transform(), l)) {
        for (int i = 0; i < 4; ++i) out[i] = Vector2();
        return;
    }
    const Rect& r = l.rect;
    out[0] = l.toScreen * Vector2(r.xMin(), r.yMin());
    out[1] = l.toScreen * Vector2(r.xMin(), r.yMax());
    out[2] = l.toScreen * Vector2(r.xMax(), r.yMax());
    out[3] = l.toScreen * Vector2(r.xMax(), r.yMin());
}

Rect RectTransform::screenRect() const {
    Vector2 c[4];
    GetScreenCorners(c);
    Vector2 mn = c[0], mx = c[0];
    // Rotation can make any corner the outermost, so all four are compared: a 100 x 100 square
    // turned by 45 degrees has bounds about 141 wide.
    for (auto& p : c) {
        mn = Vector2::Min(mn, p);
        mx = Vector2::Max(mx, p);
    }
    return Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
}

Vector2 RectTransform::screenCenter() const {
    UILayout l;
    if (!LayoutOf(*transform(), l)) return {};
    return l.toScreen * l.rect.center();
}

bool RectTransform::ContainsScreenPoint(Vector2 p) const {
    UILayout l;
    return LayoutOf(*transform(), l) && l.Contains(p);
}

// `local` is left untouched when this returns false.
bool RectTransform::ScreenToLocal(Vector2 p, Vector2& local) const {
    UILayout l;
    if (!LayoutOf(*transform(), l)) return false;
    local = l.toScreen.Inverse() * p;
    return true;
}

}  // namespace th
