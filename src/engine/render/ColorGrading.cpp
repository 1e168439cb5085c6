/*
 * Draws the camera's image through the grading shader, making the material when first needed and
 * setting its values afresh on each run, so changed fields show at once.
 */
#include "engine/render/ColorGrading.hpp"

#include "engine/render/Graphics.hpp"

namespace th {

void ColorGrading::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
    if (!material_)
        if (auto s = Shader::Find("ColorGrading")) material_ = std::make_shared<Material>(s);
    // Without the shader the image is passed on ungraded, and the lookup is tried again next time.
    if (!material_) {
        Graphics::Blit(source, destination);
        return;
    }
    ApplyTo(*material_);
    Graphics::Blit(source, destination, material_.get());
}

void ColorGrading::ApplyTo(Material& m) const {
    m.SetFloat("_Exposure", exposure);
    m.SetFloat("_Saturation", saturation);
    m.SetFloat("_Contrast", contrast);
    m.SetColor("_Tint", tint);
    m.SetFloat("_Vignette", vignette);
}

TH_REGISTER(ColorGrading)

}  // namespace th
