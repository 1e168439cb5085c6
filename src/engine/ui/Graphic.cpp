/*
 * Registers the graphic components and sizes an image to its active sprite.
 */
#include "engine/ui/Graphic.hpp"

namespace th {

TH_DESCRIBE(Graphic)
TH_REGISTER(Image)
TH_REGISTER(Text)

void Image::SetNativeSize() {
    const auto& s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt || s->width <= 0) return;
    // With the anchors together their span is zero, so sizeDelta alone is the size.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = Vector2(static_cast<float>(s->width), static_cast<float>(s->height));
}

}  // namespace th
