#pragma once
#include <memory>
#include <string>

#include "engine/loop/MonoBehaviour.hpp"
#include "engine/scene/TextAnchor.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Sprite.hpp"

namespace th {

class UIPainter;

// Something the canvas draws: a colour with alpha, and whether pointers hit it.
class Graphic : public MonoBehaviour {
    TH_COMPONENT(Graphic, MonoBehaviour)
    Color color = Color::white;
    bool raycastTarget = true;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("color", color);
        v.field("raycastTarget", raycastTarget);
    }

    // The control's state colour (pressed, disabled...), multiplied in when drawn.
    Color tint() const { return tint_; }
    void SetTint(Color c) { tint_ = c; }
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }

    // Draws into `layout` with `alpha` from the canvas groups above.
    virtual void Draw(UIPainter& painter, const UILayout& layout, float alpha) const = 0;

private:
    Color tint_ = Color::white;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// A sprite, or a plain (optionally rounded) rectangle when there is none.
// Filled images show only `fillAmount` of themselves: from the left or the
// bottom (fillOrigin 0) or the other side (1), or as a clock sweep from the
// top (radial).
class Image : public Graphic {
    TH_COMPONENT(Image, Graphic)
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;
    float cornerRadius = 0;     // canvas units, for plain rectangles
    float outlineWidth = 0;     // canvas units, drawn inside the edge
    Color outlineColor = Color::white;
    // Shown instead of `sprite` while set (a pressed or locked look).
    std::shared_ptr<Sprite> overrideSprite;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("sprite", sprite);
        v.field("type", type);
        v.field("fillMethod", fillMethod);
        v.field("fillOrigin", fillOrigin);
        v.field("fillAmount", fillAmount);
        v.field("fillClockwise", fillClockwise);
        v.field("preserveAspect", preserveAspect);
        v.field("cornerRadius", cornerRadius);
        v.field("outlineWidth", outlineWidth);
        v.field("outlineColor", outlineColor);
        v.field("overrideSprite", overrideSprite);
        v.method("SetNativeSize", &Image::SetNativeSize);
    }

    const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    // Sizes the rect to the picture's pixels.
    void SetNativeSize();
    void Draw(UIPainter& painter, const UILayout& layout, float alpha) const override;
};


// A label in DejaVu Sans. fontSize is in canvas units, so text keeps its
// share of the screen at any resolution. Lines break at "\n" and, with wrap,
// at the rect's width; bestFit shrinks the size (down to minSize) until the
// text fits the rect.
class Text : public Graphic {
    TH_COMPONENT(Text, Graphic)
    std::string text;
    float fontSize = 36;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1;
    bool wrap = true;
    bool bestFit = false;
    float minSize = 10;
    bool outline = false;
    Color outlineColor{0, 0, 0, 0.6f};
    float outlineWidth = 2;
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.5f};
    Vector2 shadowOffset{2, -2};

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("text", text);
        v.field("fontSize", fontSize);
        v.field("bold", bold);
        v.field("alignment", alignment);
        v.field("lineSpacing", lineSpacing);
        v.field("wrap", wrap);
        v.field("bestFit", bestFit);
        v.field("minSize", minSize);
        v.field("outline", outline);
        v.field("outlineColor", outlineColor);
        v.field("outlineWidth", outlineWidth);
        v.field("shadow", shadow);
        v.field("shadowColor", shadowColor);
        v.field("shadowOffset", shadowOffset);
    }

    void Draw(UIPainter& painter, const UILayout& layout, float alpha) const override;
};

}  // namespace th

TH_ENUM_NAMES(th::ImageType, "Simple", "Filled")
TH_ENUM_NAMES(th::FillMethod, "Horizontal", "Vertical", "Radial360")
