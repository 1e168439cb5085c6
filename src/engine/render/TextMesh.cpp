/*
 * Turns a string into world-space triangles and estimates the box around them. Both jobs split the
 * string into lines of code points, place the block by its anchor and apply the object's render
 * matrix. Build measures lines with real glyph advances, while bounds has no font at hand and
 * assumes a fixed width per character, so the two sizes can differ.
 */
#include "engine/render/TextMesh.hpp"

#include <algorithm>

#include "engine/scene/GameObject.hpp"

namespace th {

namespace {
// Decodes UTF-8 by hand: the lead byte tells how many continuation bytes follow, and each adds six
// bits. For 0xC3 0xA9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9. Even an empty string
// yields one empty line.
std::vector<std::vector<unsigned>> splitLines(const std::string& s) {
    std::vector<std::vector<unsigned>> lines(1);
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp == '\n') lines.emplace_back();
        else if (cp != '\r') lines.back().push_back(cp);
    }
    return lines;
}

// Offset of the block's top-left corner from the object's origin, for a block w x h.
Vector2 anchorOffset(TextAnchor a, float w, float h) {
    // Relies on the enum order: the remainder by 3 is the column, the quotient the row. Value 4
    // gives column 1, row 1, so (-w/2, h/2).
    int i = static_cast<int>(a);
    float x = (i % 3 == 0) ? 0 : (i % 3 == 1 ? -w * 0.5f : -w);
    float y = (i / 3 == 0) ? 0 : (i / 3 == 1 ? h * 0.5f : h);
    return {x, y};
}
}  // namespace

Bounds TextMesh::bounds() const {
    auto lines = splitLines(text);
    size_t longest = 0;
    for (auto& l : lines) longest = std::max(longest, l.size());
    // With the default sizes lh is 1, so two lines of at most five characters make a 3 x 2 box.
    float lh = lineHeight(), w = longest * lh * 0.6f, h = lines.size() * lh * lineSpacing;
    Vector2 o = anchorOffset(anchor, w, h);
    Bounds local(Vector3(o.x + w * 0.5f, o.y - h * 0.5f, offsetZ), Vector3(w, h, 0.01f));
    return TransformBounds(local, transform()->renderMatrix());
}

bool TextMesh::Build(const detail::FontAtlas& font, std::vector<detail::ImmediateVertex>& out) const {
    if (text.empty() || font.pixelSize() <= 0) return false;
    auto lines = splitLines(text);
    std::vector<float> widths;
    float blockW = 0;
    for (auto& l : lines) {
        float w = 0;
        for (unsigned cp : l)
            if (const detail::Glyph* g = font.Find(cp, bold)) w += g->advance;
        widths.push_back(w);
        blockW = std::max(blockW, w);
    }
    float px = font.pixelSize(), step = px * lineSpacing;
    // Spacing applies between lines only: three lines at 20 px and spacing 1.5 take 20 + 30 * 2 =
    // 80 px.
    float blockH = px + step * static_cast<float>(lines.size() - 1);
    float scale = lineHeight() / px;
    Vector2 origin = anchorOffset(anchor, blockW * scale, blockH * scale);
    Matrix4x4 m = transform()->renderMatrix();
    size_t before = out.size();
    for (size_t li = 0; li < lines.size(); ++li) {
        float pen = alignment == TextAlignment::Left ? 0 : (alignment == TextAlignment::Center ? (blockW - widths[li]) * 0.5f : blockW - widths[li]);
        float top = step * static_cast<float>(li);
        for (unsigned cp : lines[li]) {
            const detail::Glyph* g = font.Find(cp, bold);
            if (!g) continue;
            // A glyph with an empty quad draws nothing but still moves the pen below.
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                auto corner = [&](float gx, float gy, float u, float v) {
                    Vector3 local(origin.x + (pen + gx) * scale, origin.y - (top + gy) * scale, offsetZ);
                    return detail::ImmediateVertex{m.MultiplyPoint3x4(local), {u, v}, color};
                };
                auto tl = corner(g->x0, g->y0, g->u0, g->v0), tr = corner(g->x1, g->y0, g->u1, g->v0);
                auto bl = corner(g->x0, g->y1, g->u0, g->v1), br = corner(g->x1, g->y1, g->u1, g->v1);
                out.insert(out.end(), {bl, tl, tr, bl, tr, br});
            }
            pen += g->advance;
        }
    }
    // The caller's vector may already hold vertices, so growth is what counts.
    return out.size() > before;
}

TH_REGISTER(TextMesh)

}  // namespace th
