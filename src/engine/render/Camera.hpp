#pragma once
#include <memory>
#include <vector>

#include "engine/render/Texture.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Layers.hpp"

namespace th {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
enum class DepthTextureMode { None = 0, Depth = 1 };
inline DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
    return static_cast<DepthTextureMode>(static_cast<int>(a) | static_cast<int>(b));
}
inline DepthTextureMode& operator|=(DepthTextureMode& a, DepthTextureMode b) { return a = a | b; }
inline bool operator&(DepthTextureMode a, DepthTextureMode b) { return (static_cast<int>(a) & static_cast<int>(b)) != 0; }

}  // namespace th
TH_ENUM_NAMES(th::CameraClearFlags, "Skybox", "SolidColor", "Depth", "Nothing")
TH_ENUM_NAMES(th::DepthTextureMode, "None", "Depth")

namespace th {

// Draws the layers in its culling mask from its transform, into its target
// texture or the screen; then runs the image effects on its object, in
// component order. Cameras with a target texture draw first, then by depth.
class Camera : public Behaviour {
    TH_COMPONENT(Camera, Behaviour)
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    Rect rect{0, 0, 1, 1};       // viewport, 0..1 of the target
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0};
    LayerMask cullingMask = -1;
    // Per layer: objects farther than this (along the view axis, or from the
    // camera when layerCullSpherical) are not drawn; 0 uses the far plane.
    std::vector<float> layerCullDistances = std::vector<float>(32, 0.0f);
    bool layerCullSpherical = false;
    DepthTextureMode depthTextureMode = DepthTextureMode::None;
    std::shared_ptr<RenderTexture> targetTexture;
    float depth = 0;
    // Off for views that show nothing lit by the sun (a map): no shadow pass for them.
    bool renderShadows = true;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("fieldOfView", fieldOfView);
        v.field("nearClipPlane", nearClipPlane);
        v.field("farClipPlane", farClipPlane);
        v.field("orthographic", orthographic);
        v.field("orthographicSize", orthographicSize);
        v.field("rect", rect);
        v.field("clearFlags", clearFlags);
        v.field("backgroundColor", backgroundColor);
        v.field("cullingMask", cullingMask);
        v.field("layerCullDistances", layerCullDistances);
        v.field("layerCullSpherical", layerCullSpherical);
        v.field("depthTextureMode", depthTextureMode);
        v.field("targetTexture", targetTexture);
        v.field("depth", depth);
        v.field("renderShadows", renderShadows);
        v.method("Render", &Camera::Render);
    }

    // The distance of `layer` (0 when unset).
    float LayerCullDistance(int layer) const;
    // Pixel size of what it draws into (its target texture or the screen) and its viewport there.
    int targetWidth() const;
    int targetHeight() const;
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;  // view looks down +Z
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;
    // Screen points are pixels from the bottom left of the target, z the distance along the view axis.
    Vector3 WorldToViewportPoint(Vector3 p) const;
    Vector3 WorldToScreenPoint(Vector3 p) const;
    Vector3 ViewportToWorldPoint(Vector3 p) const;
    Vector3 ScreenToWorldPoint(Vector3 p) const;
    // From the near plane through a point of the view (picking, aiming).
    Ray ViewportPointToRay(Vector3 p) const;
    Ray ScreenPointToRay(Vector3 p) const;
    // Draws this camera now, with its image effects (nothing in a headless run).
    void Render();

    // The first enabled camera tagged "MainCamera".
    static Camera* main();
    static std::vector<Camera*> allCameras();
    // The camera being drawn, during its rendering and image effects; else null.
    static Camera* current();
    static void SetCurrent(Camera* c);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace th
