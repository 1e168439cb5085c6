// Drawing the canvases with ImGui's draw lists: the painter, images, texts.
#include <epoxy/gl.h>
#include <imgui.h>

#include <cfloat>
#include <cmath>

#include "engine/app/Screen.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/Overlay.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UISystem.hpp"
#include "engine/ui/internal/UIPainter.hpp"

namespace th {

// ---------------------------------------------------------------- painter

UIPainter::UIPainter(ImDrawList* list) : list_(list) {
    // The factors turn Screen pixels into ImGui units: a 1920 wide screen on a 960 wide display
    // gives 0.5. A zero size on either side falls back to 1, which avoids a division by zero.
    ImVec2 display = ImGui::GetIO().DisplaySize;
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    sx_ = w > 0 && display.x > 0 ? display.x / w : 1.0f;
    sy_ = h > 0 && display.y > 0 ? display.y / h : 1.0f;
    height_ = h;
}

// Screen y grows upward and ImGui's grows downward, so y is mirrored before scaling: with a height
// of 1080, y = 1080 lands on 0.
Vector2 UIPainter::ScreenToImGui(Vector2 s) const { return {s.x * sx_, (height_ - s.y) * sy_}; }

// Goes from local space through the current matrix to the screen and then to ImGui. The result
// depends on the last SetMatrix, so each element must set its own matrix before drawing.
ImVec2 UIPainter::P(Vector2 local) const {
    Vector2 s = ScreenToImGui(m_ * local);
    return {s.x, s.y};
}

// Averages the two axes, because radii, line widths and font sizes need a single factor even when
// x and y are scaled differently.
float UIPainter::pixelScale() const { return 0.5f * (m_.scaleX() * sx_ + m_.scaleY() * sy_); }

// Clamping keeps a channel from spilling into its neighbour's bits, and adding 0.5 rounds to
// nearest: 0.5 becomes 128.
ImU32 UIPainter::Col(Color c) {
    auto ch = [](float v) { return static_cast<ImU32>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// The number of sides for a whole circle grows with its size in pixels: a radius of 50 gives 35.
// Tiny circles keep 10 sides, and from about 172 pixels up the count stays at 120.
int UIPainter::Segments(float localRadius) const {
    float px = std::fabs(localRadius) * pixelScale();
    return std::clamp(static_cast<int>(px * 0.7f), 10, 120);
}

// For convex outlines only, since ImGui's convex fill does not handle dents; FillFan takes concave
// shapes that can be seen whole from their centre. The points may run either way round, and fewer
// than three draw nothing.
void UIPainter::Fill(const std::vector<Vector2>& pts, ImU32 col) {
    if (pts.size() < 3) return;
    std::vector<ImVec2> s(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) s[i] = P(pts[i]);
    // ImGui wants clockwise points on screen for its anti-aliased fringe to face out.
    float area = 0;
    // The shoelace sum gives twice the signed area. With y pointing down, (0,0), (1,0), (1,1) sums
    // to +1 and is clockwise on screen, so a negative sum means the order has to be reversed.
    for (size_t i = 0; i < s.size(); ++i) {
        const ImVec2 &a = s[i], &b = s[(i + 1) % s.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(s.begin(), s.end());
    list_->AddConvexPolyFilled(s.data(), static_cast<int>(s.size()), col);
}

// Joins the centre to each pair of neighbouring rim points. The rim is not closed by itself: a
// full turn must repeat its first point at the end. The triangles are written raw, so the edge
// gets no anti-aliased fringe.
void UIPainter::FillFan(Vector2 center, const std::vector<Vector2>& rim, ImU32 col) {
    if (rim.size() < 2) return;
    // Plain colours sample the white texel of the font atlas, so they need no texture change and
    // can share a draw command with text.
    ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    int n = static_cast<int>(rim.size());
    // The reservation must match what is written below exactly: n rim points and the centre make n
    // + 1 vertices, and n - 1 triangles need three indices each.
    list_->PrimReserve((n - 1) * 3, n + 1);
    // Read after PrimReserve, which may start a new vertex offset and reset the counter, and
    // before PrimWriteVtx, which advances it.
    ImDrawIdx base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    list_->PrimWriteVtx(P(center), uv, col);
    for (const Vector2& r : rim) list_->PrimWriteVtx(P(r), uv, col);
    for (int i = 0; i + 1 < n; ++i) {
        list_->PrimWriteIdx(base);
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
}

// Like FillFan, but with a texture coordinate for each vertex. rimUv must hold at least as many
// entries as rim, as both are read with the same index.
void UIPainter::TexturedFan(ImTextureID tex, Vector2 center, Vector2 centerUv, const std::vector<Vector2>& rim,
                            const std::vector<Vector2>& rimUv, ImU32 col) {
    if (rim.size() < 2) return;
    // The texture has to be current before the reservation so that the triangles land in its draw
    // command. The pop at the end brings back the previous texture, which the untextured fills
    // rely on for their white texel.
    list_->PushTextureID(tex);
    int n = static_cast<int>(rim.size());
    list_->PrimReserve((n - 1) * 3, n + 1);
    ImDrawIdx base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    list_->PrimWriteVtx(P(center), ImVec2(centerUv.x, centerUv.y), col);
    for (int i = 0; i < n; ++i) list_->PrimWriteVtx(P(rim[i]), ImVec2(rimUv[i].x, rimUv[i].y), col);
    for (int i = 0; i + 1 < n; ++i) {
        list_->PrimWriteIdx(base);
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
    list_->PopTextureID();
}

// The colours sit on the vertices and the GPU blends between them. Vertices 0 and 1 are the top
// edge, 2 and 3 the bottom one, and the index list splits the quad along its 0-2 diagonal.
void UIPainter::GradientRect(const Rect& r, ImU32 top, ImU32 bottom) {
    ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    list_->PrimReserve(6, 4);
    ImDrawIdx base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    list_->PrimWriteVtx(P({r.xMin(), r.yMax()}), uv, top);
    list_->PrimWriteVtx(P({r.xMax(), r.yMax()}), uv, top);
    list_->PrimWriteVtx(P({r.xMax(), r.yMin()}), uv, bottom);
    list_->PrimWriteVtx(P({r.xMin(), r.yMin()}), uv, bottom);
    for (int i : {0, 1, 2, 0, 2, 3}) list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void UIPainter::TexturedQuad(ImTextureID tex, const Rect& r, Vector2 uvMin, Vector2 uvMax, ImU32 col) {
    // Pictures have their first row at the top; local y points up.
    list_->AddImageQuad(tex, P({r.xMin(), r.yMax()}), P({r.xMax(), r.yMax()}), P({r.xMax(), r.yMin()}),
                        P({r.xMin(), r.yMin()}), ImVec2(uvMin.x, uvMin.y), ImVec2(uvMax.x, uvMin.y),
                        ImVec2(uvMax.x, uvMax.y), ImVec2(uvMin.x, uvMax.y), col);
}

// The width is in local units and scales with the element, but never goes below one pixel, so thin
// lines stay visible on small screens.
void UIPainter::Stroke(const std::vector<Vector2>& pts, bool closed, ImU32 col, float width) {
    if (pts.size() < 2) return;
    std::vector<ImVec2> s(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) s[i] = P(pts[i]);
    list_->AddPolyline(s.data(), static_cast<int>(s.size()), col, closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                       Mathf::Max(1.0f, width * pixelScale()));
}

// Returns the outline in local space, counter-clockwise with y up, starting at the bottom right
// corner. The radius is cut to half the shorter side: a 100 x 40 rect asked for 30 gets 20 and
// becomes a pill. A radius near zero gives the four plain corners.
std::vector<Vector2> UIPainter::RoundRectPoints(const Rect& r, float radius, int seg) {
    radius = Mathf::Clamp(radius, 0.0f, Mathf::Min(r.width, r.height) * 0.5f);
    std::vector<Vector2> pts;
    if (radius <= 0.01f) return {{r.xMin(), r.yMin()}, {r.xMax(), r.yMin()}, {r.xMax(), r.yMax()}, {r.xMin(), r.yMax()}};
    const Vector2 centers[4] = {{r.xMax() - radius, r.yMin() + radius}, {r.xMax() - radius, r.yMax() - radius},
                                {r.xMin() + radius, r.yMax() - radius}, {r.xMin() + radius, r.yMin() + radius}};
    // Each corner is a quarter turn of seg + 1 points, starting at -90 degrees for the bottom
    // right one. The straight sides come from joining one corner's last point to the next corner's
    // first.
    for (int c = 0; c < 4; ++c) {
        float a0 = -Mathf::PI / 2 + c * Mathf::PI / 2;
        for (int i = 0; i <= seg; ++i) {
            float a = a0 + (Mathf::PI / 2) * i / seg;
            Vector2 q = centers[c] + Vector2(std::cos(a), std::sin(a)) * radius;
            // A pill has no straight side between two corners: the corners' ends meet.
            if (pts.empty() || (q - pts.back()).sqrMagnitude() > 1e-6f * radius * radius) pts.push_back(q);
        }
    }
    // The same check for the wrap-around: the last corner may end where the first began. Points
    // closer than a thousandth of the radius count as equal, which avoids a zero-length edge in
    // the closed outline.
    if (pts.size() > 1 && (pts.front() - pts.back()).sqrMagnitude() <= 1e-6f * radius * radius) pts.pop_back();
    return pts;
}

// Segments counts sides for a whole circle, so each corner gets a quarter of them, and at least
// two.
void UIPainter::RoundRect(const Rect& r, float radius, ImU32 col) {
    Fill(RoundRectPoints(r, radius, std::max(2, Segments(radius) / 4)), col);
}

// A stroke is centred on its path, so the path is moved in by half the width to keep the outer
// edge on the rect. For a 100 x 40 rect with radius 10 and width 4, the path is 96 x 36 with
// radius 8.
void UIPainter::RoundRectOutline(const Rect& r, float radius, ImU32 col, float width) {
    Rect in(r.x + width * 0.5f, r.y + width * 0.5f, r.width - width, r.height - width);
    Stroke(RoundRectPoints(in, Mathf::Max(0.0f, radius - width * 0.5f), std::max(2, Segments(radius) / 4)), true, col,
           width);
}

// The larger radius sets the number of sides. The loop stops short of the full turn, because Fill
// closes the outline itself.
void UIPainter::Ellipse(Vector2 c, Vector2 radii, ImU32 col) {
    int n = Segments(Mathf::Max(radii.x, radii.y));
    std::vector<Vector2> pts(n);
    for (int i = 0; i < n; ++i) {
        float a = 2 * Mathf::PI * i / n;
        pts[i] = c + Vector2(std::cos(a) * radii.x, std::sin(a) * radii.y);
    }
    Fill(pts, col);
}

// Angles are in radians, and a1 may be smaller than a0 for a clockwise arc. The side count is the
// circle's share for the swept angle, so short arcs are as smooth as long ones.
void UIPainter::Arc(Vector2 c, float r, float a0, float a1, ImU32 col, float width) {
    int n = std::max(2, static_cast<int>(Segments(r) * std::fabs(a1 - a0) / (2 * Mathf::PI)) + 1);
    std::vector<Vector2> pts(n + 1);
    for (int i = 0; i <= n; ++i) {
        float a = a0 + (a1 - a0) * i / n;
        pts[i] = c + Vector2(std::cos(a), std::sin(a)) * r;
    }
    // On a full turn the last point equals the first. It is dropped and the line closed instead,
    // so the ends join without a seam.
    bool full = std::fabs(a1 - a0) >= 2 * Mathf::PI - 1e-4f;
    if (full) pts.pop_back();
    Stroke(pts, full, col, width);
}

void UIPainter::Line(Vector2 a, Vector2 b, ImU32 col, float width) {
    list_->AddLine(P(a), P(b), col, Mathf::Max(1.0f, width * pixelScale()));
}

// ---------------------------------------------------------------- images

namespace {

// Uploads the sprite on its first draw and hands back the stored texture afterwards, so it needs a
// current GL context. A sprite with neither texture nor pixels gives null, and the caller then
// draws nothing.
ImTextureID textureOf(const Sprite& s) {
    if (!s.texture) {
        const auto& px = s.pixels();
        if (px.empty()) return nullptr;
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        // The minifying filter reads the mipmap levels; without them the texture would be
        // incomplete and could not be sampled properly.
        glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Once the id is stored, later calls skip the upload, so the pixels in memory are no
        // longer needed here.
        s.texture = id;
        s.ReleasePixels();
    }
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(s.texture));
}

// A clock sweep over the unit square from `origin` (0 bottom, 1 right, 2
// top, 3 left): rim points where the rays meet the square's edge.
std::vector<Vector2> radialRim(float amount, int origin, bool clockwise, bool round) {
    const float starts[4] = {-90, 0, 90, 180};
    // The double modulo brings negative origins into the table too: -1 becomes 3.
    float a0 = starts[((origin % 4) + 4) % 4] * Mathf::Deg2Rad;
    float sweep = Mathf::Clamp01(amount) * 2 * Mathf::PI * (clockwise ? -1.0f : 1.0f);
    // A full turn has about 96 steps and smaller sweeps their share: an amount of 0.5 gives 49. At
    // least two steps are kept for tiny amounts.
    int n = std::max(2, static_cast<int>(std::fabs(sweep) / (2 * Mathf::PI) * 96) + 1);
    std::vector<Vector2> rim;
    for (int i = 0; i <= n; ++i) {
        float a = a0 + sweep * i / n;
        Vector2 d(std::cos(a), std::sin(a));
        // Dividing by the larger component pushes the ray out to the square's edge. At 45 degrees
        // k is about 0.707, which puts the point on the corner, half a unit away along both axes.
        float k = round ? 0.5f : 0.5f / Mathf::Max(std::fabs(d.x), std::fabs(d.y));
        rim.push_back(Vector2(0.5f, 0.5f) + d * k);
    }
    return rim;
}

Vector2 toRect(const Rect& r, Vector2 unit) { return {r.x + unit.x * r.width, r.y + unit.y * r.height}; }

// The screen clip of a horizontal or vertical fill, in ImGui pixels.
bool fillClip(const UIPainter& p, const Rect& r, FillMethod m, int origin, float amount, ImVec4& clip) {
    // ImGui clips only to upright rectangles, so a turned element gets no clip; clip is then left
    // unset and must not be read.
    if (!p.matrix().axisAligned()) return false;
    Rect part = r;
    float k = Mathf::Clamp01(amount);
    // Origin 1 fills from the far side, right or top: a 200 wide rect at 0.25 keeps a strip of 50,
    // which then starts 150 from the left.
    if (m == FillMethod::Horizontal) {
        part.width = r.width * k;
        if (origin == 1) part.x = r.xMax() - part.width;
    } else {
        part.height = r.height * k;
        if (origin == 1) part.y = r.yMax() - part.height;
    }
    ImVec2 a = p.P(part.min()), b = p.P(part.max());
    // The y flip swaps which corner is lower, so the corners are sorted before they form a clip
    // rectangle.
    clip = ImVec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    return true;
}

}  // namespace

// Settles colour, rect and clip first, then draws in one of four ways: a built-in shape, a
// texture, a plain radial sweep, or a rounded rect with an optional outline. The sprite decides
// first; the corner radius and outline count only without a sprite and outside a partial radial
// fill.
void Image::Draw(UIPainter& p, const UILayout& layout, float alpha) const {
    Color c = color * tint();
    c.a *= alpha;
    if (c.a <= 0.002f) return;
    ImU32 col = UIPainter::Col(c);
    p.SetMatrix(layout.toScreen);
    Rect r = layout.rect;
    const std::shared_ptr<Sprite>& s = activeSprite();
    // Shrinks the rect around its centre to the picture's proportions: a 200 x 100 sprite in a 100
    // x 100 rect is drawn 100 x 50, with 25 free above and below. The size checks keep the
    // divisions away from zero.
    if (s && preserveAspect && !s->isBuiltin() && s->width > 0 && s->height > 0 && r.width > 0 && r.height > 0) {
        float aspect = static_cast<float>(s->width) / s->height;
        Vector2 c0 = r.center();
        if (r.width / r.height > aspect) r.width = r.height * aspect;
        else r.height = r.width / aspect;
        r.x = c0.x - r.width * 0.5f;
        r.y = c0.y - r.height * 0.5f;
    }
    bool filled = type == ImageType::Filled;
    if (filled && fillAmount <= 0) return;
    // A radial fill at 1 or more is the whole image, so it takes the plain path instead of the
    // fan.
    bool radial = filled && fillMethod == FillMethod::Radial360 && fillAmount < 1;
    ImVec4 clip;
    bool clipped = filled && !radial && fillAmount < 1 && fillClip(p, r, fillMethod, fillOrigin, fillAmount, clip);
    // The final true intersects with the clip already in force, so a partial fill cannot draw
    // outside it.
    if (clipped) p.list()->PushClipRect(ImVec2(clip.x, clip.y), ImVec2(clip.z, clip.w), true);

    if (s && s->isBuiltin()) {
        // The same origins as in radialRim, but in degrees, which is what the built-in shapes
        // take; 270 and -90 are the same direction.
        const float starts[4] = {270, 0, 90, 180};
        DrawBuiltinShape(p, s->builtin, r, col, radial ? fillAmount : 1.0f, starts[((fillOrigin % 4) + 4) % 4],
                         fillClockwise);
    } else if (s) {
        if (ImTextureID tex = textureOf(*s)) {
            if (radial) {
                auto rim = radialRim(fillAmount, fillOrigin, fillClockwise, false);
                std::vector<Vector2> pts, uvs;
                for (Vector2 u : rim) {
                    pts.push_back(toRect(r, u));
                    // The unit square has y up while the picture's first row is at the top, so v
                    // is mirrored.
                    uvs.push_back({u.x, 1 - u.y});
                }
                p.TexturedFan(tex, r.center(), {0.5f, 0.5f}, pts, uvs, col);
            } else {
                p.TexturedQuad(tex, r, {0, 0}, {1, 1}, col);
            }
        }
    } else if (radial) {
        auto rim = radialRim(fillAmount, fillOrigin, fillClockwise, false);
        for (Vector2& u : rim) u = toRect(r, u);
        p.FillFan(r.center(), rim, col);
    } else {
        p.RoundRect(r, cornerRadius, col);
        if (outlineWidth > 0) {
            Color oc = outlineColor * tint();
            oc.a *= alpha;
            p.RoundRectOutline(r, cornerRadius, UIPainter::Col(oc), outlineWidth);
        }
    }
    // Must pair with the push above. A return added between the two would leave the clip on
    // ImGui's stack for everything drawn later.
    if (clipped) p.list()->PopClipRect();
}

// ---------------------------------------------------------------- text

namespace {
// begin and end point into the laid-out string, so a Line is valid only while that string is alive
// and unchanged. The width is in ImGui pixels at the size used for the layout.
struct Line {
    const char* begin;
    const char* end;
    float width;
};

// Splits at newlines first, then wraps each piece to wrapWidth; FLT_MAX turns wrapping off.
// Because s may equal end, a trailing newline yields an empty last line: "a\n" gives two lines.
std::vector<Line> layoutLines(ImFont* font, float size, const std::string& text, float wrapWidth) {
    std::vector<Line> lines;
    const char* s = text.c_str();
    const char* end = s + text.size();
    float scale = size / font->FontSize;
    while (s <= end) {
        const char* nl = std::find(s, end, '\n');
        const char* p = s;
        // The body runs at least once, so an empty paragraph still produces a line and keeps its
        // height.
        do {
            const char* cut = nl;
            if (wrapWidth < FLT_MAX) {
                cut = font->CalcWordWrapPositionA(scale, p, nl, wrapWidth);
                if (cut == p && p < nl) cut = p + 1;  // one glyph wider than the rect still takes a line
            }
            // Spaces at a line's end are left out of its width, so centred and right-aligned lines
            // line up by their visible letters. The spaces at the break are then skipped as well,
            // so the next line does not start with one.
            const char* e = cut;
            while (e > p && e[-1] == ' ') --e;
            lines.push_back({p, e, font->CalcTextSizeA(size, FLT_MAX, 0, p, e).x});
            p = cut;
            while (p < nl && *p == ' ') ++p;
        } while (p < nl);
        s = nl + 1;
    }
    return lines;
}
}  // namespace

// Works in ImGui pixels: the rect's two opposite corners are transformed and sorted into an
// upright box, and the lines are placed in it. Glyphs are drawn upright whatever the matrix.
void Text::Draw(UIPainter& p, const UILayout& layout, float alpha) const {
    if (text.empty()) return;
    Color c = color * tint();
    c.a *= alpha;
    if (c.a <= 0.002f) return;
    ImFont* font = overlay::font(bold);
    if (!font) font = ImGui::GetFont();
    if (!font) return;
    p.SetMatrix(layout.toScreen);
    const Rect& r = layout.rect;
    ImVec2 a = p.P(r.min()), b = p.P(r.max());
    float left = std::min(a.x, b.x), right = std::max(a.x, b.x), top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    float boxW = right - left, boxH = bottom - top;
    float unit = p.pixelScale();
    float size = fontSize * unit;
    float wrapWidth = wrap ? Mathf::Max(1.0f, boxW) : FLT_MAX;
    auto lines = layoutLines(font, size, text, wrapWidth);
    if (bestFit) {
        // Lays the text out at sz and leaves the lines in out even when they do not fit. The half
        // pixel of slack absorbs rounding.
        auto fits = [&](float sz, std::vector<Line>& out) {
            out = layoutLines(font, sz, text, wrapWidth);
            float w = 0;
            for (auto& l : out) w = Mathf::Max(w, l.width);
            return out.size() * sz * lineSpacing <= boxH + 0.5f && w <= boxW + 0.5f;
        };
        float lo = minSize * unit, hi = size;
        std::vector<Line> best;
        // The full size is tried first and the search runs only if it is too big. The minimum is
        // laid out before the search so that best is filled even if nothing larger fits.
        if (!fits(hi, best)) {
            fits(lo, best);
            // Eight halvings narrow a range of 32 pixels to 0.125. lo is kept as the size best was
            // laid out at, so the final size and the line breaks agree.
            for (int i = 0; i < 8; ++i) {
                float mid = 0.5f * (lo + hi);
                std::vector<Line> l;
                if (fits(mid, l)) {
                    lo = mid;
                    best = std::move(l);
                } else {
                    hi = mid;
                }
            }
            size = lo;
        }
        lines = std::move(best);
    }
    float lineH = size * lineSpacing;
    // The last line needs no extra spacing below it: three lines of size 20 with spacing 1.5 take
    // 90 - 10 = 80.
    float totalH = lineH * lines.size() - (lineH - size);
    // The alignment values run row by row, three to a row: 5 is column 2 (right) in row 1
    // (middle). Reordering the enum would break this.
    int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float y = row == 0 ? top : row == 1 ? top + (boxH - totalH) * 0.5f : bottom - totalH;
    auto draw = [&](ImVec2 offset, ImU32 colour) {
        float yy = y;
        for (const Line& l : lines) {
            float x = col == 0 ? left : col == 1 ? left + (boxW - l.width) * 0.5f : right - l.width;
            // Whole pixel positions keep the glyphs sharp.
            p.list()->AddText(font, size, ImVec2(std::round(x + offset.x), std::round(yy + offset.y)), colour, l.begin,
                              l.end);
            yy += lineH;
        }
    };
    // Shadow, outline and text are drawn in this order because later glyphs cover earlier ones.
    // The shadow's y offset is negated, as ImGui's y points down.
    if (shadow) {
        Color sc = shadowColor;
        sc.a *= c.a;
        draw(ImVec2(shadowOffset.x * unit, -shadowOffset.y * unit), UIPainter::Col(sc));
    }
    if (outline && outlineWidth > 0) {
        Color oc = outlineColor;
        oc.a *= c.a;
        float w = outlineWidth * unit;
        // The outline is the whole text drawn eight times, shifted by w at steps of 45 degrees, so
        // it costs eight times the glyphs of the text itself.
        for (int i = 0; i < 8; ++i) {
            float ang = i * Mathf::PI / 4;
            draw(ImVec2(std::cos(ang) * w, std::sin(ang) * w), UIPainter::Col(oc));
        }
    }
    draw(ImVec2(0, 0), UIPainter::Col(c));
}

// ---------------------------------------------------------------- the canvases

void UISystem::Draw() {
    drawn_ = 0;
    // Textures are deleted here because that needs the GL context, which the drawing below uses as
    // well.
    for (uint32_t id : Sprite::TakeRetiredTextures()) {
        GLuint t = id;
        glDeleteTextures(1, &t);
    }
    // The background list is painted behind ImGui's own windows, so those stay on top of the
    // game's interface.
    UIPainter painter(ImGui::GetBackgroundDrawList());
    Walk(
        [&](const UIVisit& v) {
            if (v.group.alpha <= 0.002f) return true;
            for (const auto& c : v.object->components()) {
                auto* g = dynamic_cast<const Graphic*>(c.get());
                // An object may carry several graphics; they are drawn in component order, so
                // later ones cover earlier ones.
                if (!g || !g->isLive()) continue;
                g->Draw(painter, v.layout, v.group.alpha);
                ++drawn_;
            }
            return true;
        },
        true);
}

// The flag makes repeated calls harmless: only the first adds the callback. The world is looked up
// each time the callback runs, so it follows a change of world and does nothing when there is
// none.
void RegisterUIOverlay() {
    static bool done = false;
    if (done) return;
    done = true;
    overlay::Add(100, [] {
        if (World* w = World::current())
            if (auto* ui = w->GetSystem<UISystem>()) ui->Draw();
    });
}

}  // namespace th
