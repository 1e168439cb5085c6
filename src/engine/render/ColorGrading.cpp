#include "engine/render/ColorGrading.hpp"

#include "engine/render/Graphics.hpp"

namespace th {

void ColorGrading::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
    if (!material_)
        if (auto s = Shader::Find("ColorGrading")) material_ = std::make_shared<Material>(s);
    if (!material_) {
        Graphics::Blit(source, destination);
        return;
    }
    material_->SetFloat("_Exposure", exposure);
    material_->SetFloat("_Saturation", saturation);
    material_->SetFloat("_Contrast", contrast);
    material_->SetColor("_Tint", tint);
    material_->SetFloat("_Vignette", vignette);
    Graphics::Blit(source, destination, material_.get());
}

TH_REGISTER(ColorGrading)

}  // namespace th
