#pragma once
#include <memory>

#include "engine/render/Material.hpp"
#include "engine/scene/Component.hpp"

namespace th {

// An image effect for a camera's object: exposure, saturation, contrast, a
// colour tint and a darkened border, through the "ColorGrading" shader.
class ColorGrading : public Behaviour {
    TH_COMPONENT(ColorGrading, Behaviour)
    float exposure = 1;
    float saturation = 1;
    float contrast = 1;
    Color tint = Color::white;
    float vignette = 0;  // 0 none, 1 black corners

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("exposure", exposure);
        v.field("saturation", saturation);
        v.field("contrast", contrast);
        v.field("tint", tint);
        v.field("vignette", vignette);
    }
    bool HasImageEffect() const override { return true; }
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;

private:
    std::shared_ptr<Material> material_;
};

}  // namespace th
