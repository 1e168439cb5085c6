#pragma once
#include <memory>

#include "engine/render/Material.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Layers.hpp"

namespace th {

enum class LightType { Spot, Directional, Point };
enum class LightShadows { None, Hard, Soft };
enum class FogMode { Linear, Exponential, ExponentialSquared };

}  // namespace th
TH_ENUM_NAMES(th::LightType, "Spot", "Directional", "Point")
TH_ENUM_NAMES(th::LightShadows, "None", "Hard", "Soft")
TH_ENUM_NAMES(th::FogMode, "Linear", "Exponential", "ExponentialSquared")

namespace th {

// A light shining along its transform's forward axis (directional and spot)
// or all round (point). The renderer takes one directional light as the sun
// (RenderSettings::sun, else the brightest) with a shadow map when its
// shadows are on, and up to eight point and spot lights near the camera.
class Light : public Behaviour {
    TH_COMPONENT(Light, Behaviour)
    LightType type = LightType::Point;
    Color color = Color::white;
    float intensity = 1;
    float range = 10;      // point and spot: where the light has faded out
    float spotAngle = 30;  // spot: full cone angle, degrees
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1;
    LayerMask cullingMask = -1;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("type", type);
        v.field("color", color);
        v.field("intensity", intensity);
        v.field("range", range);
        v.field("spotAngle", spotAngle);
        v.field("shadows", shadows);
        v.field("shadowStrength", shadowStrength);
        v.field("cullingMask", cullingMask);
    }

    static std::vector<Light*> GetLights(LightType type);
    void OnEnable() override;
    void OnDisable() override;
};

// Scene-wide lighting, read by every shader each frame; game code may change
// it at any time (the day-night cycle does).
struct RenderSettings {
    static Color ambientLight();
    static void setAmbientLight(Color c);
    static bool fog();
    static void setFog(bool on);
    static Color fogColor();
    static void setFogColor(Color c);
    static float fogDensity();
    static void setFogDensity(float d);
    static FogMode fogMode();
    static void setFogMode(FogMode m);
    static float fogStartDistance();
    static void setFogStartDistance(float d);
    static float fogEndDistance();
    static void setFogEndDistance(float d);
    // The sky drawn by cameras that clear to the skybox (a material on the "Skybox" shader, with "_Tint").
    static std::shared_ptr<Material> skybox();
    static void setSkybox(std::shared_ptr<Material> m);
    // The directional light used as the sun; null picks the brightest enabled one.
    static Light* sun();
    static void setSun(Light* l);
    // Back to the defaults (grey ambient, no fog, the default sky).
    static void Reset();
};

// How much the renderer draws. SetQualityLevel applies one of three presets,
// each cheaper than the one above; the single switches may be changed after.
struct QualitySettings {
    enum Level { Low = 0, Medium = 1, High = 2 };
    static void SetQualityLevel(int level);  // clamped to Low..High
    static int qualityLevel();
    static const char* LevelName(int level);

    static int vSyncCount();  // 0 off, 1 every refresh
    static void setVSyncCount(int n);
    static float shadowDistance();  // metres from the camera that get sun shadows
    static void setShadowDistance(float d);
    static int shadowResolution();  // texels per side of the sun's shadow map
    static void setShadowResolution(int n);
    static bool softShadows();  // four filtered taps, else one
    static void setSoftShadows(bool on);
    static float treeDetailDistance();  // terrain trees nearer than this show their full model
    static void setTreeDetailDistance(float d);
    static float treeImpostorDistance();  // farther than this, flat cards; between, the distant model
    static void setTreeImpostorDistance(float d);
    // Nothing farther is drawn and the fog is full there (the camera's far plane and the fog may end it sooner).
    static float drawDistance();
    static void setDrawDistance(float d);
    // The ground keeps its full detail this far out; each doubling of distance halves it.
    static float terrainDetailDistance();
    static void setTerrainDetailDistance(float d);
    // Height samples between the ground's vertices near the eye: 1 the full detail, 2 a quarter of the triangles.
    static int terrainSpacing();
    static void setTerrainSpacing(int samples);
    // The 3D view is drawn at this share of the screen's size and scaled up; the HUD stays sharp.
    static float renderScale();  // 0.5..1
    static void setRenderScale(float s);
    // When on, the renderer lowers the 3D resolution (down to half) to hold the target frame rate, and raises it
    // back up to renderScale when there is time to spare.
    static bool dynamicResolution();
    static void setDynamicResolution(bool on);
    static float targetFrameRate();
    static void setTargetFrameRate(float fps);
};

// Sets RenderSettings from a scene file when it is enabled.
class SceneRenderSettings : public Behaviour {
    TH_COMPONENT(SceneRenderSettings, Behaviour)
    Color ambientLight{0.45f, 0.48f, 0.52f, 1};
    bool fog = true;
    Color fogColor{0.62f, 0.70f, 0.76f, 1};
    float fogDensity = 0.01f;
    FogMode fogMode = FogMode::Exponential;
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    std::shared_ptr<Material> skybox;
    Ref<Light> sun;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("ambientLight", ambientLight);
        v.field("fog", fog);
        v.field("fogColor", fogColor);
        v.field("fogDensity", fogDensity);
        v.field("fogMode", fogMode);
        v.field("fogStartDistance", fogStartDistance);
        v.field("fogEndDistance", fogEndDistance);
        v.field("skybox", skybox);
        v.field("sun", sun);
        v.method("Apply", &SceneRenderSettings::Apply);
    }
    void Apply();
    void OnEnable() override { Apply(); }
};

}  // namespace th
