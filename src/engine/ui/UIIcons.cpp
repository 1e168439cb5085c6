// The built-in sprite shapes: plain shapes that fill their rect, and the
// HUD's icons drawn in a square frame from -1 to 1 (y up) in the sprite's
// colour, with a darker shade of it where an icon needs a second tone.
#include <cmath>
#include <functional>

#include "engine/ui/Sprite.hpp"
#include "engine/ui/internal/UIPainter.hpp"

namespace th {

namespace {

// The drawing context handed to a shape. DrawBuiltinShape fills it by position, so the order of
// the fields matters, and turn stays at 0 until a shape sets it. h is half the shorter side: in a
// 200 x 100 rect it is 50, and the point (1, 0) lies 50 to the right of the centre c.
struct Icon {
    UIPainter& p;
    Rect r;
    ImU32 col, dark;
    // Used by the circle and ring shapes only: the filled fraction, and the angle in degrees where
    // the sweep begins.
    float fill, start;
    bool clockwise;
    Vector2 c;
    float h;
    float turn = 0;  // radians the icon is turned by

    // Turns the point counter-clockwise, scales it by h and moves it to the centre. With a turn of
    // 90 degrees (1, 0) becomes (0, 1), so a shape pointing right points up.
    Vector2 V(float x, float y) const {
        float cs = std::cos(turn), sn = std::sin(turn);
        return {c.x + (x * cs - y * sn) * h, c.y + (x * sn + y * cs) * h};
    }
    // The points must form a convex outline, since they go to Fill; their direction does not
    // matter.
    void poly(std::initializer_list<Vector2> pts, ImU32 k) const {
        std::vector<Vector2> v;
        for (Vector2 q : pts) v.push_back(V(q.x, q.y));
        p.Fill(v, k);
    }
    void box(float x0, float y0, float x1, float y1, float radius, ImU32 k) const {
        // An upright box is scaled first, so RoundRect can choose the corner detail by its size on
        // screen.
        if (turn == 0) {
            p.RoundRect(Rect::MinMaxRect(c.x + x0 * h, c.y + y0 * h, c.x + x1 * h, c.y + y1 * h), radius * h, k);
            return;
        }
        // A turned box is no longer a Rect, so its outline is built in icon units with four steps
        // per corner and every point is then turned by V.
        auto pts = UIPainter::RoundRectPoints(Rect::MinMaxRect(x0, y0, x1, y1), radius, 4);
        for (auto& q : pts) q = V(q.x, q.y);
        p.Fill(pts, k);
    }
    void boxOutline(float x0, float y0, float x1, float y1, float radius, float width, ImU32 k) const {
        p.RoundRectOutline(Rect::MinMaxRect(c.x + x0 * h, c.y + y0 * h, c.x + x1 * h, c.y + y1 * h), radius * h, k,
                           width * h);
    }
    void disc(float x, float y, float radius, ImU32 k) const { p.Circle(V(x, y), radius * h, k); }
    void line(float x0, float y0, float x1, float y1, float width, ImU32 k) const {
        // A thick segment as a quad, so its ends are square and it turns with the icon.
        Vector2 a = V(x0, y0), b = V(x1, y1);
        // n is perpendicular to the segment and half the width long, so the quad reaches equally
        // far to both sides of the line from a to b.
        Vector2 d = (b - a).normalized();
        Vector2 n(-d.y * width * h * 0.5f, d.x * width * h * 0.5f);
        p.Fill({a + n, b + n, b - n, a - n}, k);
    }
    // Angles are in degrees, counter-clockwise from the right. The centre turns through V, and the
    // ends turn by adding turn to both angles.
    void arc(float x, float y, float radius, float a0deg, float a1deg, float width, ImU32 k) const {
        p.Arc(V(x, y), radius * h, (a0deg * Mathf::Deg2Rad) + turn, (a1deg * Mathf::Deg2Rad) + turn, k, width * h);
    }
    // An open line through the points, joined by the painter at each bend, which separate line
    // calls would not do.
    void stroke(std::initializer_list<Vector2> pts, float width, ImU32 k) const {
        std::vector<Vector2> v;
        for (Vector2 q : pts) v.push_back(V(q.x, q.y));
        p.Stroke(v, false, k, width * h);
    }
    // Outer and inner points alternate from the top. Five points give 11 rim entries, 36 degrees
    // apart, the last repeating the first so that the fan closes. It has to be a fan because a
    // star is not convex.
    void star(int points, float outer, float inner, ImU32 k) const {
        std::vector<Vector2> rim;
        for (int i = 0; i <= points * 2; ++i) {
            float a = Mathf::PI / 2 + Mathf::PI * i / points;
            float rr = (i % 2) ? inner : outer;
            rim.push_back(V(std::cos(a) * rr, std::sin(a) * rr));
        }
        p.FillFan(V(0, 0), rim, k);
    }
};

// Points right; the other directions set turn and draw the same shape. The shaft runs 0.1 into the
// head so that no gap shows between them.
void arrow(const Icon& i) {
    i.box(-0.85f, -0.2f, 0.1f, 0.2f, 0.06f, i.col);
    i.poly({{0.0f, 0.72f}, {0.9f, 0.0f}, {0.0f, -0.72f}}, i.col);
}
void chevron(const Icon& i) { i.stroke({{-0.25f, 0.65f}, {0.38f, 0.0f}, {-0.25f, -0.65f}}, 0.24f, i.col); }

using DrawFn = std::function<void(Icon&)>;
// One entry of the shape table; the name is the key that DrawBuiltinShape compares.
struct Shape {
    const char* name;
    bool square;  // drawn in a square frame (icons) rather than stretched over the rect
    DrawFn draw;
};

// The table is built on first use and kept. A shape may change its Icon, for example its turn,
// because DrawBuiltinShape makes a new one for each call.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> list = {
        {"circle", false, [](Icon& i) {
             Vector2 radii(i.r.width * 0.5f, i.r.height * 0.5f);
             // A whole circle goes through the convex fill and gets smooth edges; a partial one
             // needs the fan, because a sweep of more than half a turn is not convex.
             if (i.fill >= 1) {
                 i.p.Ellipse(i.r.center(), radii, i.col);
                 return;
             }
             std::vector<Vector2> rim;
             // A full turn would have 96 steps, so a quarter has 24. The two radii are applied
             // separately, which lets the sweep stretch with the rect.
             int n = std::max(2, static_cast<int>(96 * i.fill));
             for (int k = 0; k <= n; ++k) {
                 float a = (i.start + (i.clockwise ? -360.0f : 360.0f) * i.fill * k / n) * Mathf::Deg2Rad;
                 rim.push_back(i.r.center() + Vector2(std::cos(a) * radii.x, std::sin(a) * radii.y));
             }
             i.p.FillFan(i.r.center(), rim, i.col);
         }},
        {"ring", false, [](Icon& i) {
             // The stroke is 7% of the shorter side and its path lies half a stroke inside the
             // edge: for a side of 100 the width is 7 and the radius 46.5, so the outer edge is at
             // 50.
             float t = Mathf::Min(i.r.width, i.r.height) * 0.07f;
             float rad = Mathf::Min(i.r.width, i.r.height) * 0.5f - t * 0.5f;
             float a0 = i.start * Mathf::Deg2Rad;
             float sweep = 2 * Mathf::PI * Mathf::Clamp01(i.fill) * (i.clockwise ? -1.0f : 1.0f);
             i.p.Arc(i.r.center(), rad, a0, a0 + sweep, i.col, t);
         }},
        {"pill", false, [](Icon& i) { i.p.RoundRect(i.r, Mathf::Min(i.r.width, i.r.height) * 0.5f, i.col); }},
        {"gloss", false, [](Icon& i) {
             // A highlight over the upper half of a pill or a panel.
             Rect g(i.r.x + i.r.width * 0.05f, i.r.y + i.r.height * 0.52f, i.r.width * 0.9f, i.r.height * 0.4f);
             // With y up the band lies between 52% and 92% of the rect's height. Half the shorter
             // side as radius rounds its ends fully.
             i.p.RoundRect(g, Mathf::Min(g.width, g.height) * 0.5f, i.col);
         }},
        {"gradient", false, [](Icon& i) { i.p.GradientRect(i.r, i.col, i.col & ~IM_COL32_A_MASK); }},
        {"shadow", false, [](Icon& i) {
             // Soft edges: rings of falling alpha around the rect.
             ImU32 a = (i.col >> IM_COL32_A_SHIFT) & 0xFF;
             float radius = Mathf::Min(i.r.width, i.r.height) * 0.25f;
             const int steps = 6;
             float grow = Mathf::Min(i.r.width, i.r.height) * 0.08f;
             // From the largest rect to the smallest. Each is translucent and covers the ones
             // before it, so the shade builds up towards the middle and thins out at the rim.
             for (int k = steps; k >= 1; --k) {
                 float g = grow * k / steps;
                 // Each layer gets the alpha divided by about 4.2 and cut to a whole number: 255
                 // gives 60. An alpha below 5 gives 0, and the shadow disappears.
                 ImU32 c = (i.col & ~IM_COL32_A_MASK) | (static_cast<ImU32>(a / (steps * 0.7f)) << IM_COL32_A_SHIFT);
                 Rect rr(i.r.x - g, i.r.y - g, i.r.width + 2 * g, i.r.height + 2 * g);
                 i.p.RoundRect(rr, radius + g, c);
             }
         }},
        {"triangle", true, [](Icon& i) { i.poly({{-0.9f, -0.78f}, {0.9f, -0.78f}, {0.0f, 0.85f}}, i.col); }},
        {"arrow_right", true, [](Icon& i) { arrow(i); }},
        {"arrow_up", true, [](Icon& i) { i.turn = Mathf::PI / 2; arrow(i); }},
        {"arrow_left", true, [](Icon& i) { i.turn = Mathf::PI; arrow(i); }},
        {"arrow_down", true, [](Icon& i) { i.turn = -Mathf::PI / 2; arrow(i); }},
        {"chevron_right", true, [](Icon& i) { chevron(i); }},
        {"chevron_up", true, [](Icon& i) { i.turn = Mathf::PI / 2; chevron(i); }},
        {"chevron_left", true, [](Icon& i) { i.turn = Mathf::PI; chevron(i); }},
        {"chevron_down", true, [](Icon& i) { i.turn = -Mathf::PI / 2; chevron(i); }},
        {"wheel", true, [](Icon& i) {
             // The hub is drawn after the rim and spokes to cover the spokes' inner ends, and the
             // dark centre comes last, on top of it.
             i.arc(0, 0, 0.82f, 0, 360, 0.2f, i.col);
             i.line(-0.78f, 0.06f, 0.0f, -0.02f, 0.2f, i.col);
             i.line(0.78f, 0.06f, 0.0f, -0.02f, 0.2f, i.col);
             i.line(0.0f, -0.8f, 0.0f, 0.0f, 0.22f, i.col);
             i.disc(0, 0, 0.27f, i.col);
             i.disc(0, 0, 0.12f, i.dark);
         }},
        {"pedal_gas", true, [](Icon& i) {
             i.box(-0.42f, -0.95f, 0.42f, 0.95f, 0.2f, i.col);
             // Six treads, 0.25 apart, from -0.62 to 0.63, which is nearly centred on the plate.
             for (int k = 0; k < 6; ++k) {
                 float y = -0.62f + k * 0.25f;
                 i.line(-0.22f, y, 0.22f, y, 0.09f, i.dark);
             }
         }},
        {"pedal_brake", true, [](Icon& i) {
             i.box(-0.9f, -0.62f, 0.9f, 0.62f, 0.22f, i.col);
             for (int k = 0; k < 4; ++k) {
                 float y = -0.36f + k * 0.24f;
                 i.line(-0.62f, y, 0.62f, y, 0.09f, i.dark);
             }
         }},
        {"horn", true, [](Icon& i) {
             // The parts overlap slightly, so no seams show between them. The two arcs share a
             // centre and differ only in radius.
             i.box(-0.92f, -0.17f, -0.52f, 0.17f, 0.05f, i.col);
             i.poly({{-0.56f, -0.17f}, {0.12f, -0.62f}, {0.12f, 0.62f}, {-0.56f, 0.17f}}, i.col);
             i.box(0.1f, -0.64f, 0.24f, 0.64f, 0.04f, i.col);
             i.arc(0.22f, 0, 0.44f, -38, 38, 0.1f, i.col);
             i.arc(0.22f, 0, 0.7f, -38, 38, 0.1f, i.col);
         }},
        {"lights", true, [](Icon& i) {
             // A headlamp with its beams to the left.
             std::vector<Vector2> d;
             // A half circle from bottom to top, closed by a flat back at x = 0.05. The outline
             // stays convex, as Fill needs, and its points pass through V here because they go
             // straight to the painter.
             for (int k = 0; k <= 24; ++k) {
                 float a = -Mathf::PI / 2 + Mathf::PI * k / 24;
                 d.push_back(i.V(0.2f + std::cos(a) * 0.62f, std::sin(a) * 0.62f));
             }
             d.push_back(i.V(0.05f, 0.62f));
             d.push_back(i.V(0.05f, -0.62f));
             i.p.Fill(d, i.col);
             for (int k = 0; k < 4; ++k) {
                 // Four parallel beams at 0.48, 0.16, -0.16 and -0.48, each dropping by 0.14
                 // towards its left end.
                 float y = 0.48f - k * 0.32f;
                 i.line(-0.95f, y - 0.14f, -0.2f, y, 0.12f, i.col);
             }
         }},
        {"camera", true, [](Icon& i) {
             i.box(-0.3f, 0.35f, 0.3f, 0.7f, 0.1f, i.col);
             i.box(-0.92f, -0.62f, 0.92f, 0.52f, 0.16f, i.col);
             // The smaller disc over the dark one leaves a dark ring between radius 0.25 and 0.4.
             i.disc(0, -0.05f, 0.4f, i.dark);
             i.disc(0, -0.05f, 0.25f, i.col);
             i.disc(0.62f, 0.3f, 0.08f, i.dark);
         }},
        {"gear", true, [](Icon& i) {
             for (int k = 0; k < 8; ++k) {
                 // Each tooth is drawn through a copy with its own turn, so i itself stays
                 // unturned. The teeth start at 0.5, inside the disc of radius 0.66 that follows,
                 // so they join it without a gap.
                 Icon t = i;
                 t.turn = k * Mathf::PI / 4;
                 t.box(-0.16f, 0.5f, 0.16f, 0.95f, 0.05f, i.col);
             }
             i.disc(0, 0, 0.66f, i.col);
             i.disc(0, 0, 0.26f, i.dark);
         }},
        {"lock", true, [](Icon& i) {
             // The shackle's half circle and legs come first; the legs reach down to 0, below the
             // body's top at 0.15, and the body covers their ends.
             i.arc(0, 0.22f, 0.4f, 0, 180, 0.17f, i.col);
             i.line(-0.4f, 0.24f, -0.4f, 0.0f, 0.17f, i.col);
             i.line(0.4f, 0.24f, 0.4f, 0.0f, 0.17f, i.col);
             i.box(-0.66f, -0.92f, 0.66f, 0.15f, 0.14f, i.col);
             i.disc(0, -0.3f, 0.13f, i.dark);
             i.line(0, -0.34f, 0, -0.62f, 0.1f, i.dark);
         }},
        {"unlock", true, [](Icon& i) {
             // The same shackle moved 0.4 to the right and raised. Its left leg at x = 0 still
             // enters the body, while the right one stops at 0.2, above the body's top and outside
             // its side, so the lock looks open.
             i.arc(0.4f, 0.42f, 0.4f, 0, 180, 0.17f, i.col);
             i.line(0.8f, 0.44f, 0.8f, 0.2f, 0.17f, i.col);
             i.line(0.0f, 0.44f, 0.0f, 0.0f, 0.17f, i.col);
             i.box(-0.66f, -0.92f, 0.66f, 0.15f, 0.14f, i.col);
             i.disc(0, -0.3f, 0.13f, i.dark);
             i.line(0, -0.34f, 0, -0.62f, 0.1f, i.dark);
         }},
        {"coin", true, [](Icon& i) {
             i.disc(0, 0, 0.92f, i.col);
             i.arc(0, 0, 0.72f, 0, 360, 0.09f, i.dark);
             // The sweep from 50 to 310 degrees leaves an opening of 100 degrees on the right.
             i.arc(0, 0, 0.34f, 50, 310, 0.15f, i.dark);
         }},
        {"fuel", true, [](Icon& i) {
             i.box(-0.72f, -0.92f, 0.62f, 0.52f, 0.14f, i.col);
             i.box(-0.6f, 0.48f, 0.02f, 0.78f, 0.08f, i.col);
             i.poly({{0.22f, 0.5f}, {0.5f, 0.92f}, {0.68f, 0.8f}, {0.5f, 0.46f}}, i.col);
             i.line(-0.45f, -0.62f, 0.35f, 0.22f, 0.1f, i.dark);
             i.line(-0.45f, 0.22f, 0.35f, -0.62f, 0.1f, i.dark);
         }},
        {"wrench", true, [](Icon& i) {
             // Set before anything is drawn, since each call reads turn as it runs. The icon is
             // laid out upright and leans 45 degrees clockwise, which puts its head at the upper
             // right.
             i.turn = -Mathf::PI / 4;
             i.box(-0.15f, -0.95f, 0.15f, 0.32f, 0.15f, i.col);
             // 420 is 60 degrees past a full turn: the arc runs 300 degrees through the bottom and
             // leaves the jaw open between 60 and 120, in line with the handle.
             i.arc(0, 0.55f, 0.3f, 120, 420, 0.24f, i.col);
         }},
        {"pause", true, [](Icon& i) {
             i.box(-0.58f, -0.78f, -0.16f, 0.78f, 0.1f, i.col);
             i.box(0.16f, -0.78f, 0.58f, 0.78f, 0.1f, i.col);
         }},
        {"play", true, [](Icon& i) { i.poly({{-0.55f, -0.82f}, {0.85f, 0.0f}, {-0.55f, 0.82f}}, i.col); }},
        {"home", true, [](Icon& i) {
             // The roof's base at 0.04 lies below the walls' top at 0.12, so the two parts
             // overlap; the dark door is drawn last.
             i.poly({{-0.98f, 0.04f}, {0.0f, 0.92f}, {0.98f, 0.04f}}, i.col);
             i.box(-0.66f, -0.88f, 0.66f, 0.12f, 0.05f, i.col);
             i.box(-0.2f, -0.88f, 0.2f, -0.3f, 0.04f, i.dark);
         }},
        {"restart", true, [](Icon& i) {
             // Covers 300 degrees and leaves a gap from 250 to 310, where the arrowhead goes.
             i.arc(0, 0, 0.62f, -50, 250, 0.2f, i.col);
             float a = 250 * Mathf::Deg2Rad;
             Vector2 e(std::cos(a) * 0.62f, std::sin(a) * 0.62f), t(std::sin(a), -std::cos(a));  // clockwise tangent
             Vector2 n(std::cos(a), std::sin(a));
             // t points clockwise, so subtracting it moves on in the direction of the arc. From e
             // at about (-0.21, -0.58) the tip lands near (0.14, -0.71), inside the gap.
             Vector2 tip = e - t * 0.38f;
             // The head's base spans 0.3 to each side of the arc along the radius n, three times
             // the width of the stroke.
             i.poly({{e.x + n.x * 0.3f, e.y + n.y * 0.3f}, {tip.x, tip.y}, {e.x - n.x * 0.3f, e.y - n.y * 0.3f}}, i.col);
         }},
        {"close", true, [](Icon& i) {
             i.line(-0.68f, -0.68f, 0.68f, 0.68f, 0.24f, i.col);
             i.line(-0.68f, 0.68f, 0.68f, -0.68f, 0.24f, i.col);
         }},
        {"check", true, [](Icon& i) { i.stroke({{-0.78f, 0.02f}, {-0.25f, -0.52f}, {0.82f, 0.6f}}, 0.26f, i.col); }},
        {"plus", true, [](Icon& i) {
             i.box(-0.8f, -0.14f, 0.8f, 0.14f, 0.06f, i.col);
             i.box(-0.14f, -0.8f, 0.14f, 0.8f, 0.06f, i.col);
         }},
        {"minus", true, [](Icon& i) { i.box(-0.8f, -0.14f, 0.8f, 0.14f, 0.06f, i.col); }},
        {"menu", true, [](Icon& i) {
             for (float y : {0.55f, 0.0f, -0.55f}) i.box(-0.8f, y - 0.12f, 0.8f, y + 0.12f, 0.1f, i.col);
         }},
        {"star", true, [](Icon& i) { i.star(5, 0.98f, 0.42f, i.col); }},
        {"share", true, [](Icon& i) {
             // The links come first so that the discs cover their square ends.
             i.line(-0.52f, 0.0f, 0.52f, 0.56f, 0.14f, i.col);
             i.line(-0.52f, 0.0f, 0.52f, -0.56f, 0.14f, i.col);
             for (Vector2 c : {Vector2(-0.52f, 0.0f), Vector2(0.52f, 0.56f), Vector2(0.52f, -0.56f)})
                 i.disc(c.x, c.y, 0.28f, i.col);
         }},
        {"hook", true, [](Icon& i) {
             // The parts meet by their numbers: the eye's lowest point, 0.78 - 0.14, is the
             // shank's top at 0.64, and the shank ends at (0.38, -0.3), where the arc starts. The
             // negative sweep takes it clockwise through the bottom to the upper left.
             i.arc(0.38f, 0.78f, 0.14f, 0, 360, 0.09f, i.col);
             i.line(0.38f, 0.64f, 0.38f, -0.3f, 0.17f, i.col);
             i.arc(0, -0.3f, 0.38f, 0, -215, 0.17f, i.col);
         }},
        {"saw", true, [](Icon& i) {
             // Fourteen teeth; the inner radius close to the outer one keeps them shallow.
             i.star(14, 0.95f, 0.72f, i.col);
             i.disc(0, 0, 0.2f, i.dark);
         }},
        {"timer", true, [](Icon& i) {
             i.arc(0, -0.12f, 0.7f, 0, 360, 0.15f, i.col);
             i.box(-0.16f, 0.62f, 0.16f, 0.9f, 0.05f, i.col);
             i.line(0, -0.12f, 0.32f, 0.22f, 0.13f, i.col);
             i.disc(0, -0.12f, 0.1f, i.col);
         }},
        {"winch", true, [](Icon& i) {
             i.box(-0.82f, -0.62f, -0.62f, 0.62f, 0.05f, i.col);
             i.box(0.42f, -0.62f, 0.62f, 0.62f, 0.05f, i.col);
             i.box(-0.62f, -0.42f, 0.42f, 0.42f, 0.08f, i.col);
             // Three slanted dark lines, each moving 0.2 to the right over the drum's height; the
             // last ends at 0.4, still within the drum's edge at 0.42.
             for (float x : {-0.4f, -0.1f, 0.2f}) i.line(x, -0.42f, x + 0.2f, 0.42f, 0.07f, i.dark);
             i.line(0.42f, 0.34f, 0.98f, 0.34f, 0.08f, i.col);
         }},
        {"map", true, [](Icon& i) {  // a map folded in three, a route across it
             // Three panels with gaps of 0.06 between them. Neighbours slope in opposite
             // directions, which makes the folds.
             i.poly({{-0.85f, 0.62f}, {-0.3f, 0.8f}, {-0.3f, -0.62f}, {-0.85f, -0.8f}}, i.col);
             i.poly({{-0.24f, 0.8f}, {0.24f, 0.62f}, {0.24f, -0.8f}, {-0.24f, -0.62f}}, i.col);
             i.poly({{0.3f, 0.62f}, {0.85f, 0.8f}, {0.85f, -0.62f}, {0.3f, -0.8f}}, i.col);
             // The two route segments share the point (-0.1, 0.1), so the line is continuous.
             i.line(-0.7f, -0.45f, -0.1f, 0.1f, 0.08f, i.dark);
             i.line(-0.1f, 0.1f, 0.6f, 0.45f, 0.08f, i.dark);
         }},
    };
    return list;
}

}  // namespace

// The names are copied from the table once, in its order, so a shape added to the table is listed
// without further work. The returned reference stays valid until the program ends.
const std::vector<std::string>& Sprite::BuiltinNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (auto& s : shapes()) n.push_back(s.name);
        return n;
    }();
    return names;
}

// Looks the name up in the table at each draw and runs the first match. An unknown name draws
// nothing and reports nothing.
void DrawBuiltinShape(UIPainter& p, const std::string& name, const Rect& r, ImU32 col, float fill, float startAngle,
                      bool clockwise) {
    // Scales red, green and blue to 55% and keeps the alpha, so 200 becomes 110 and a fading
    // icon's dark parts fade with it.
    auto darker = [](ImU32 c) {
        auto ch = [&](int shift) { return static_cast<ImU32>(((c >> shift) & 0xFF) * 0.55f) << shift; };
        return ch(IM_COL32_R_SHIFT) | ch(IM_COL32_G_SHIFT) | ch(IM_COL32_B_SHIFT) | (c & IM_COL32_A_MASK);
    };
    for (const Shape& s : shapes()) {
        if (name != s.name) continue;
        // Positional, in the order of Icon's fields. The centre and half the shorter side give the
        // largest centred square that fits the rect.
        Icon i{p, r, col, darker(col), fill, startAngle, clockwise, r.center(), Mathf::Min(r.width, r.height) * 0.5f};
        s.draw(i);
        return;
    }
}

}  // namespace th
