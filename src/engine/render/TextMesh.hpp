#pragma once
#include <string>
#include <vector>

#include "engine/render/Renderer.hpp"
#include "engine/render/internal/RenderBackend.hpp"
#include "engine/scene/TextAnchor.hpp"

namespace th {

enum class TextAlignment { Left, Center, Right };

}  // namespace th
TH_ENUM_NAMES(th::TextAlignment, "Left", "Center", "Right")

namespace th {

namespace detail {
// Glyph metrics of the font the renderer draws text with; y grows downwards
// from the top of the line, in pixels of the font's load size.
struct Glyph {
    float x0, y0, x1, y1;  // quad relative to the pen position
    float u0, v0, u1, v1;  // in the atlas texture
    float advance;
};
class FontAtlas {
public:
    virtual ~FontAtlas() = default;
    virtual const Glyph* Find(unsigned codepoint, bool bold) const = 0;
    virtual float pixelSize() const = 0;  // the line height the glyphs were made for
};
}  // namespace detail

// Text in the world: it lies in its object's XY plane and reads correctly
// when seen along the object's forward axis (from behind its -Z side).
class TextMesh : public Renderer {
    TH_COMPONENT(TextMesh, Renderer)
    std::string text;
    Color color = Color::white;
    float characterSize = 1;  // a line is characterSize * fontSize / 10 units high
    int fontSize = 0;         // 0: 10
    bool bold = false;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    float lineSpacing = 1;
    float offsetZ = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("text", text);
        v.field("color", color);
        v.field("characterSize", characterSize);
        v.field("fontSize", fontSize);
        v.field("bold", bold);
        v.field("anchor", anchor);
        v.field("alignment", alignment);
        v.field("lineSpacing", lineSpacing);
        v.field("offsetZ", offsetZ);
    }
    TextMesh() { shadowCastingMode = ShadowCastingMode::Off; }

    Kind kind() const override { return Kind::Text; }
    Bounds bounds() const override;
    // Height of one line in local units.
    float lineHeight() const { return characterSize * (fontSize > 0 ? fontSize : 10) * 0.1f; }
    // Glyph quads in world space; false when nothing is visible.
    bool Build(const detail::FontAtlas& font, std::vector<detail::ImmediateVertex>& out) const;
};

}  // namespace th
