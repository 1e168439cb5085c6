/*
 * Converts points and rays between world, viewport and screen space for a camera, and keeps the
 * list of enabled cameras. Nothing is cached: the pixel rectangle gives the aspect, the aspect
 * feeds the projection, and the transform's pose gives the view matrix, so a changed field counts
 * from the next call. The way out to the screen goes through the matrices, while the way back
 * undoes the lens by hand from the field of view or orthographic size. OnEnable and OnDisable
 * maintain the list that main and allCameras read.
 */
#include "engine/render/Camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/app/Screen.hpp"
#include "engine/render/internal/RenderBackend.hpp"
#include "engine/render/internal/RenderRegistry.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

namespace detail {
RenderList<Camera>& enabledCameras() {
    static RenderList<Camera> l;
    return l;
}
}  // namespace detail

namespace {
Camera* g_current = nullptr;
}

float Camera::LayerCullDistance(int layer) const {
    // The vector is public and reflected, so it may hold fewer than 32 entries; layers past its
    // end count as unset.
    if (layer < 0 || layer >= 32 || layer >= static_cast<int>(layerCullDistances.size())) return 0;
    return layerCullDistances[layer];
}

int Camera::targetWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }
int Camera::targetHeight() const { return targetTexture ? targetTexture->height() : Screen::height(); }

Rect Camera::pixelRect() const {
    float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
    float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    // The edges are floored, not the size, so neighbouring viewports meet without a gap or
    // overlap: a 101 pixel target split at 0.5 gives 0 to 50 and 50 to 101.
    return {std::floor(x0 * w), std::floor(y0 * h), std::floor(x1 * w) - std::floor(x0 * w),
            std::floor(y1 * h) - std::floor(y0 * h)};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    // Drawn where it is drawn: interpolated parents included, scale dropped.
    Matrix4x4 m = transform()->renderMatrix();
    // Unit axes are what lets worldToCameraMatrix invert the rotation by transposing it.
    for (int c = 0; c < 3; ++c) {
        Vector3 axis = Vector3(m.GetColumn(c)).normalized();
        m.SetColumn(c, Vector4(axis, 0));
    }
    return m;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    Matrix4x4 m = cameraToWorldMatrix();
    Matrix4x4 r;  // transpose of the rotation, then the translation
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[j][i] = m.m[i][j];
    // The matrix is indexed column first, so column 3 is the position. An unrotated camera at z =
    // -10 gets a translation of +10, which puts the world origin at depth 10.
    Vector3 p(m.m[3][0], m.m[3][1], m.m[3][2]);
    Vector3 t = r.MultiplyVector(p);
    r.m[3][0] = -t.x;
    r.m[3][1] = -t.y;
    r.m[3][2] = -t.z;
    return r;
}

Matrix4x4 Camera::projectionMatrix() const {
    // Keeps the depth range from being empty or starting at 0: a near plane of 0 becomes 0.0001.
    float n = std::max(1e-4f, nearClipPlane), f = std::max(n + 1e-3f, farClipPlane);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, n, f);
    }
    return Matrix4x4::Perspective(Mathf::Clamp(fieldOfView, 0.01f, 179.0f), aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 p) const {
    Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(p);
    Vector4 c = projectionMatrix() * Vector4(v, 1);
    // A point in the camera's own plane has w = 0 in perspective; the tiny divisor stands in for
    // it.
    float w = std::fabs(c.w) > 1e-7f ? c.w : 1e-7f;
    return {(c.x / w + 1) * 0.5f, (c.y / w + 1) * 0.5f, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 p) const {
    Vector3 v = WorldToViewportPoint(p);
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 p) const {
    float nx = p.x * 2 - 1, ny = p.y * 2 - 1;
    Vector3 local;
    if (orthographic) {
        local = {nx * orthographicSize * aspect(), ny * orthographicSize, p.z};
    } else {
        // Half the view's height at depth 1. With a field of view of 60 this is about 0.577, so
        // the top edge (p.y = 1) at depth 10 lies 5.77 above the axis.
        float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        local = {nx * t * aspect() * p.z, ny * t * p.z, p.z};
    }
    return cameraToWorldMatrix().MultiplyPoint3x4(local);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 p) const {
    Rect r = pixelRect();
    return ViewportToWorldPoint({r.width > 0 ? (p.x - r.x) / r.width : 0, r.height > 0 ? (p.y - r.y) / r.height : 0, p.z});
}

Ray Camera::ViewportPointToRay(Vector3 p) const {
    Vector3 a = ViewportToWorldPoint({p.x, p.y, nearClipPlane});
    // A second point one unit deeper gives the direction for both projections: orthographic rays
    // come out parallel, perspective ones spread.
    Vector3 b = ViewportToWorldPoint({p.x, p.y, nearClipPlane + 1});
    return Ray(a, b - a);
}

Ray Camera::ScreenPointToRay(Vector3 p) const {
    Rect r = pixelRect();
    return ViewportPointToRay({r.width > 0 ? (p.x - r.x) / r.width : 0, r.height > 0 ? (p.y - r.y) / r.height : 0, 0});
}

void Camera::Render() {
    if (auto* b = detail::renderBackend()) b->RenderCamera(*this);
}

Camera* Camera::main() {
    for (Camera* c : detail::enabledCameras().items())
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}
std::vector<Camera*> Camera::allCameras() { return detail::enabledCameras().items(); }
Camera* Camera::current() { return g_current; }
void Camera::SetCurrent(Camera* c) { g_current = c; }

void Camera::OnEnable() { detail::enabledCameras().Add(this); }
void Camera::OnDisable() {
    detail::enabledCameras().Remove(this);
    // Keeps current() from handing out a camera that has been disabled, even in the middle of its
    // own drawing.
    if (g_current == this) g_current = nullptr;
}

TH_REGISTER(Camera)

}  // namespace th
