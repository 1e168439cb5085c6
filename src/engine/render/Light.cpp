/*
 * Keeps the list of enabled lights and the global render and quality settings. The settings live
 * in two function-local statics, reached through st() and quality(), which the static getters and
 * setters read and write directly. Several setters clamp their value, so code that reads it back
 * gets one in range. A quality preset replaces a group of values at once, and SceneRenderSettings
 * copies its fields in through the same setters when it is enabled.
 */
#include "engine/render/Light.hpp"

#include <algorithm>

#include "engine/render/Material.hpp"
#include "engine/render/internal/RenderRegistry.hpp"

namespace th {

namespace detail {
RenderList<Light>& enabledLights() {
    static RenderList<Light> l;
    return l;
}
}  // namespace detail

// Returns a new vector, so the caller may enable or disable lights while looping over it. The
// pointers are borrowed.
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
    // Tells a sky never chosen from one set to null: after setSkybox(nullptr) there is no sky, and
    // the default does not come back until Reset.
    bool skyboxSet = false;
    Ref<Light> sun;
};
Settings& st() {
    static Settings s;
    return s;
}
// The zeros here are placeholders; quality() applies a preset before anything can read them.
struct Quality {
    int level = QualitySettings::Medium;
    int vsync = 1;
    float shadowDistance = 0;
    int shadowResolution = 0;
    bool softShadows = true;
    float treeDetail = 0, treeImpostor = 0, drawDistance = 0, terrainDetail = 0, renderScale = 1;
    int terrainSpacing = 1;
    bool dynamicResolution = false;
    float targetFrameRate = 30;
};
// Low, Medium, High: what each draws. Low has no shadows: the shadow pass and
// the shadowed shaders are what a software GPU pays most for after the pixels.
struct Preset {
    float shadowDistance;
    int shadowResolution;
    bool softShadows;
    float treeDetail, treeImpostor, drawDistance, terrainDetail;
    int terrainSpacing;
    float renderScale;
};
// The row index is the quality level, so the rows must stay in the order of
// QualitySettings::Level, and the values in the order of Preset's fields. Row 1, Medium, reads as
// shadows out to 50 on a 1024 map, full trees to 40 and flat cards from 140.
constexpr Preset kPresets[] = {
    {0, 512, false, 25, 90, 600, 48, 2, 0.6f},
    {50, 1024, false, 40, 140, 800, 64, 1, 0.85f},
    {80, 2048, true, 70, 220, 1000, 96, 1, 1.0f},
};
// Overwrites what the single setters changed earlier, so those must be called after a level
// change. The vsync count, dynamic resolution switch and target frame rate are not part of a
// preset and survive it. The level is used as an index unchecked; callers pass 0 to 2.
void applyPreset(Quality& q, int level) {
    const Preset& p = kPresets[level];
    q.level = level;
    q.shadowDistance = p.shadowDistance;
    q.shadowResolution = p.shadowResolution;
    q.softShadows = p.softShadows;
    q.treeDetail = p.treeDetail;
    q.treeImpostor = p.treeImpostor;
    q.drawDistance = p.drawDistance;
    q.terrainDetail = p.terrainDetail;
    q.terrainSpacing = p.terrainSpacing;
    q.renderScale = p.renderScale;
}
Quality& quality() {
    // The lambda runs once, on the first call, so even the first getter sees Medium's values.
    static Quality q = [] {
        Quality d;
        applyPreset(d, QualitySettings::Medium);
        return d;
    }();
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
        // The flag is already set, so a failed lookup is not repeated: the sky stays null until
        // setSkybox or Reset.
        if (auto sh = Shader::Find("Skybox")) s.skybox = std::make_shared<Material>(sh);
    }
    return s.skybox;
}
void RenderSettings::setSkybox(std::shared_ptr<Material> m) {
    st().skybox = std::move(m);
    st().skyboxSet = true;
}

Light* RenderSettings::sun() {
    // A chosen sun counts only while it is live; otherwise the search below takes over.
    if (Light* l = st().sun.get(); l && l->isLive()) return l;
    Light* best = nullptr;
    for (Light* l : detail::enabledLights().items())
        if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
    return best;
}
void RenderSettings::setSun(Light* l) { st().sun.reset(l); }

// Also releases the sky material and clears skyboxSet, so the next skybox() call makes the default
// again. Quality settings are untouched.
void RenderSettings::Reset() { st() = Settings(); }

// The clamp keeps the preset index in range: level 7 gives High, -1 gives Low.
void QualitySettings::SetQualityLevel(int level) { applyPreset(quality(), std::clamp(level, 0, 2)); }
int QualitySettings::qualityLevel() { return quality().level; }
const char* QualitySettings::LevelName(int level) {
    static const char* names[] = {"Low", "Medium", "High"};
    return names[std::clamp(level, 0, 2)];
}
int QualitySettings::vSyncCount() { return quality().vsync; }
void QualitySettings::setVSyncCount(int n) { quality().vsync = std::clamp(n, 0, 4); }
float QualitySettings::shadowDistance() { return quality().shadowDistance; }
void QualitySettings::setShadowDistance(float d) { quality().shadowDistance = std::max(0.0f, d); }
int QualitySettings::shadowResolution() { return quality().shadowResolution; }
void QualitySettings::setShadowResolution(int n) { quality().shadowResolution = std::clamp(n, 256, 8192); }
bool QualitySettings::softShadows() { return quality().softShadows; }
void QualitySettings::setSoftShadows(bool on) { quality().softShadows = on; }
float QualitySettings::treeDetailDistance() { return quality().treeDetail; }
void QualitySettings::setTreeDetailDistance(float d) { quality().treeDetail = std::max(0.0f, d); }
float QualitySettings::treeImpostorDistance() { return quality().treeImpostor; }
void QualitySettings::setTreeImpostorDistance(float d) { quality().treeImpostor = std::max(0.0f, d); }
float QualitySettings::drawDistance() { return quality().drawDistance; }
// Stops at 1, as does the terrain detail distance, while the shadow and tree distances may go down
// to 0.
void QualitySettings::setDrawDistance(float d) { quality().drawDistance = std::max(1.0f, d); }
float QualitySettings::terrainDetailDistance() { return quality().terrainDetail; }
void QualitySettings::setTerrainDetailDistance(float d) { quality().terrainDetail = std::max(1.0f, d); }
int QualitySettings::terrainSpacing() { return quality().terrainSpacing; }
// Rounds down to 1, 2 or 4: 3 gives 2, 9 gives 4, and zero or less gives 1.
void QualitySettings::setTerrainSpacing(int n) { quality().terrainSpacing = n >= 4 ? 4 : n >= 2 ? 2 : 1; }
float QualitySettings::renderScale() { return quality().renderScale; }
void QualitySettings::setRenderScale(float s) { quality().renderScale = std::clamp(s, 0.5f, 1.0f); }
bool QualitySettings::dynamicResolution() { return quality().dynamicResolution; }
void QualitySettings::setDynamicResolution(bool on) { quality().dynamicResolution = on; }
float QualitySettings::targetFrameRate() { return quality().targetFrameRate; }
void QualitySettings::setTargetFrameRate(float fps) { quality().targetFrameRate = std::clamp(fps, 10.0f, 240.0f); }

// Nothing is put back when the component is disabled; the values stand until something else sets
// them.
void SceneRenderSettings::Apply() {
    RenderSettings::setAmbientLight(ambientLight);
    RenderSettings::setFog(fog);
    RenderSettings::setFogColor(fogColor);
    RenderSettings::setFogDensity(fogDensity);
    RenderSettings::setFogMode(fogMode);
    RenderSettings::setFogStartDistance(fogStartDistance);
    RenderSettings::setFogEndDistance(fogEndDistance);
    // An empty skybox field leaves the present sky alone, since passing null on would remove it.
    if (skybox) RenderSettings::setSkybox(skybox);
    // Unlike the sky, an empty sun is passed on, which clears an earlier choice and returns to the
    // brightest directional light.
    RenderSettings::setSun(sun.get());
}

TH_REGISTER(Light)
TH_REGISTER(SceneRenderSettings)

}  // namespace th
