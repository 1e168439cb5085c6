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
    // Sets the grade's values on a material whose shader includes include/Grading.glsl.
    void ApplyTo(Material& m) const;

private:
    std::shared_ptr<Material> material_;
};

// An image effect that can grade its own output, sparing the grade a full-screen pass:
// when it runs just before its camera's last effect, a ColorGrading, the renderer offers
// it that grade for the run, and takes the offer back (null) after.
class FoldsGrade {
public:
    virtual ~FoldsGrade() = default;
    // Whether it grades this run; the grade's own pass is then left out.
    virtual bool TakeGrade(const ColorGrading* grade) = 0;
};

}  // namespace th
