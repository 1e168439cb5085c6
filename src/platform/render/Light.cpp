/*
 * Stores the lighting state shared by the whole program. Lights enter a common list when enabled
 * and leave it when disabled, and GetLights and the search for a sun read that list.
 * RenderSettings works on one static Settings, which a scene overwrites through
 * SceneRenderSettings::Apply and Reset returns to its defaults. Quality values live in a separate
 * object, so neither of those touches them.
 */
#include "platform/render/Light.hpp"

#include <algorithm>

#include "platform/render/Material.hpp"
#include "platform/render/RenderRegistry.hpp"

namespace th {

namespace detail {
// A function-local static is built on first call, so the list is ready whichever source file is
// initialised first.
RenderList<Light>& enabledLights() {
    static RenderList<Light> l;
    return l;
}
}  // namespace detail

std::vector<Light*> Light::GetLights(LightType t) {
    std::vector<Light*> out;
    for (Light* l : detail::enabledLights().items())
        if (l->type == t) out.push_back(l);
    return out;
}

void Light::OnEnable() { detail::enabledLights().Add(this); }
void Light::OnDisable() { detail::enabledLights().Remove(this); }

namespace {
struct Settings {
    Color ambient{0.45f, 0.48f, 0.52f, 1};
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;
    FogMode fogMode = FogMode::Exponential;
    float fogStart = 0, fogEnd = 300;
    std::shared_ptr<Material> skybox;
    // Tells "never chosen" from "chosen as none": after setSkybox with null there is no sky, and
    // the default is not made.
    bool skyboxSet = false;
    Ref<Light> sun;
};
Settings& st() {
    static Settings s;
    return s;
}
struct Quality {
    int vsync = 1;
    float shadowDistance = 90;
    int shadowResolution = 2048;
    float treeDetail = 70;
};
Quality& quality() {
    static Quality q;
    return q;
}
}  // namespace

Color RenderSettings::ambientLight() { return st().ambient; }
void RenderSettings::setAmbientLight(Color c) { st().ambient = c; }
bool RenderSettings::fog() { return st().fog; }
void RenderSettings::setFog(bool on) { st().fog = on; }
Color RenderSettings::fogColor() { return st().fogColor; }
void RenderSettings::setFogColor(Color c) { st().fogColor = c; }
float RenderSettings::fogDensity() { return st().fogDensity; }
void RenderSettings::setFogDensity(float d) { st().fogDensity = std::max(0.0f, d); }
FogMode RenderSettings::fogMode() { return st().fogMode; }
void RenderSettings::setFogMode(FogMode m) { st().fogMode = m; }
float RenderSettings::fogStartDistance() { return st().fogStart; }
void RenderSettings::setFogStartDistance(float d) { st().fogStart = d; }
float RenderSettings::fogEndDistance() { return st().fogEnd; }
void RenderSettings::setFogEndDistance(float d) { st().fogEnd = d; }

std::shared_ptr<Material> RenderSettings::skybox() {
    Settings& s = st();
    if (!s.skyboxSet) {
        // The default sky, made on first use so a headless run never reads it unless asked.
        s.skyboxSet = true;
        // If the shader is not found the sky stays null, and the flag set above prevents another
        // search on each call.
        if (auto sh = Shader::Find("Skybox")) s.skybox = std::make_shared<Material>(sh);
    }
    return s.skybox;
}
void RenderSettings::setSkybox(std::shared_ptr<Material> m) {
    st().skybox = std::move(m);
    st().skyboxSet = true;
}

// A chosen sun wins while it is live. Otherwise the brightest enabled directional light serves;
// with intensities 0.8, 1.2 and 1.2 it is the second, as a tie keeps the earlier one. Without any
// such light the result is null.
Light* RenderSettings::sun() {
    if (Light* l = st().sun.get(); l && l->isLive()) return l;
    Light* best = nullptr;
    for (Light* l : detail::enabledLights().items())
        if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
    return best;
}
void RenderSettings::setSun(Light* l) { st().sun.reset(l); }

// This also clears skyboxSet, so the next skybox() call makes the default sky again.
void RenderSettings::Reset() { st() = Settings(); }

int QualitySettings::vSyncCount() { return quality().vsync; }
// Out-of-range counts are pulled to the nearest limit: 7 becomes 4 and -1 becomes 0.
void QualitySettings::setVSyncCount(int n) { quality().vsync = std::clamp(n, 0, 4); }
float QualitySettings::shadowDistance() { return quality().shadowDistance; }
void QualitySettings::setShadowDistance(float d) { quality().shadowDistance = std::max(0.0f, d); }
int QualitySettings::shadowResolution() { return quality().shadowResolution; }
void QualitySettings::setShadowResolution(int n) { quality().shadowResolution = std::clamp(n, 256, 8192); }
float QualitySettings::treeDetailDistance() { return quality().treeDetail; }
void QualitySettings::setTreeDetailDistance(float d) { quality().treeDetail = std::max(0.0f, d); }

void SceneRenderSettings::Apply() {
    RenderSettings::setAmbientLight(ambientLight);
    RenderSettings::setFog(fog);
    RenderSettings::setFogColor(fogColor);
    RenderSettings::setFogDensity(fogDensity);
    RenderSettings::setFogMode(fogMode);
    RenderSettings::setFogStartDistance(fogStartDistance);
    RenderSettings::setFogEndDistance(fogEndDistance);
    // An empty skybox keeps the current sky, because passing null on would mean no sky at all.
    if (skybox) RenderSettings::setSkybox(skybox);
    // Set even when empty, which drops the previous scene's sun and returns to the brightest
    // light.
    RenderSettings::setSun(sun.get());
}

TH_REGISTER(Light)
TH_REGISTER(SceneRenderSettings)

}  // namespace th
