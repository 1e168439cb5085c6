// Drawing the fog over a camera's image.
#include <cmath>

#include "engine/render/Graphics.hpp"
#include "engine/render/Light.hpp"
#include "map/FogOfWar.hpp"

namespace th {

namespace {
// What the clear-fog camera clears to: pixels of this colour show the fogged image.
const Color kClearKey(1, 0, 1, 1);

// The fourth column is zeroed because each row holds a direction, not a point.
void setRow(Matrix4x4& m, int row, Vector3 v) {
    m(row, 0) = v.x;
    m(row, 1) = v.y;
    m(row, 2) = v.z;
    m(row, 3) = 0;
}
}  // namespace

// Gives the four far corners of the view as offsets from the camera's position, in world axes.
// Rows run top-left, top-right, bottom-right, bottom-left, and CustomGraphicsBlit refers to them
// by these numbers, so the two must change together.
Matrix4x4 FogOfWar::CalculateCameraFrustumCorners(const Camera& cam, const Transform& t) {
    Matrix4x4 corners = Matrix4x4::identity;
    float a = cam.aspect(), n = cam.nearClipPlane, f = cam.farClipPlane;
    Vector3 R = t.right(), U = t.up(), F = t.forward();
    // Without perspective the view is a box: `orthographicSize` is half its height, and the aspect
    // ratio times that is half its width, whatever the distance.
    if (cam.orthographic) {
        float h = cam.orthographicSize;
        Vector3 far = F * f, right = R * a * h, up = U * h;
        setRow(corners, 0, far + up - right);
        setRow(corners, 1, far + up + right);
        setRow(corners, 2, far - up + right);
        setRow(corners, 3, far - up - right);
        return corners;
    }
    // The field of view is the full vertical angle in degrees, so it is halved and turned into
    // radians: 60 degrees gives tan 30, about 0.577.
    float tanHalf = std::tan(cam.fieldOfView * 0.5f * 0.017453292f);
    Vector3 toRight = R * n * tanHalf * a, toTop = U * n * tanHalf;
    Vector3 topLeft = F * n - toRight + toTop;
    // Stretches the near-plane corner until its forward part equals the far distance. With near 1,
    // far 100, a 90 degree view and aspect 1, the corner is 1.732 long and `s` is 173.2, which
    // puts it 100 ahead. The other three corners are equally long by symmetry, so one `s` serves
    // them all.
    float s = topLeft.magnitude() * f / n;
    setRow(corners, 0, topLeft.normalized() * s);
    setRow(corners, 1, (F * n + toRight + toTop).normalized() * s);
    setRow(corners, 2, (F * n + toRight - toTop).normalized() * s);
    setRow(corners, 3, (F * n - toRight - toTop).normalized() * s);
    return corners;
}

// Draws a full-screen quad by hand because each vertex has to carry more than a position: its z is
// the row of `_FrustumCornersWS` that belongs to that corner of the screen. Bottom-left has z 3,
// for instance, and row 3 is the bottom-left corner. `dest` is still the active target on return.
void FogOfWar::CustomGraphicsBlit(Texture& source, RenderTexture& dest, Material& material) {
    RenderTexture::setActive(&dest);
    material.SetTexture("_MainTex", source);
    material.SetPass(0);
    GL::PushMatrix();
    GL::LoadOrtho();
    GL::Begin(GL::QUADS);
    GL::MultiTexCoord2(0, 0, 0);
    GL::Vertex3(0, 0, 3);  // bottom-left
    GL::MultiTexCoord2(0, 1, 0);
    GL::Vertex3(1, 0, 2);  // bottom-right
    GL::MultiTexCoord2(0, 1, 1);
    GL::Vertex3(1, 1, 1);  // top-right
    GL::MultiTexCoord2(0, 0, 1);
    GL::Vertex3(0, 1, 0);  // top-left
    GL::End();
    GL::PopMatrix();
}

// Falls back to a camera on the same object when none is cached. With no camera at all the image
// is copied unchanged, since the destination must be filled either way.
void FogOfWar::OnRenderImage(RenderTexture& source, RenderTexture& destination) {
    Camera* cam = _camera.get();
    if (!cam) cam = GetComponent<Camera>();
    if (!cam) {
        Graphics::Blit(source, destination);
        return;
    }
    RenderFog(source, destination, *cam, *cam->transform());
}

// Shared by this component's own camera and by FogOfWarSecondary, so `cam` need not be `_camera`.
// With `clearFog` set, the fog goes into a temporary texture first, because the second pass reads
// the fogged image while writing the destination; the texture is released only after that pass.
void FogOfWar::RenderFog(RenderTexture& source, RenderTexture& destination, Camera& cam, Transform& camTransform) {
    if (!material_) {
        Graphics::Blit(source, destination);
        return;
    }
    if (!clearFog) {
        RenderFogFull(source, destination, cam, camTransform);
        return;
    }
    RenderTexture* fogged = RenderTexture::GetTemporary(source.width(), source.height(), source.depth());
    RenderFogFull(source, *fogged, cam, camTransform);
    RenderClearFog(*fogged, destination, cam);
    RenderTexture::ReleaseTemporary(fogged);
}

void FogOfWar::RenderFogFull(RenderTexture& source, RenderTexture& destination, Camera& cam, Transform& camTransform) {
    Material& m = *material_;
    Color colour = fogColor;
    // Only the main camera takes its tint from the air; other cameras keep `fogColor`. The alpha
    // comes from `fogColor` in both cases.
    if (colorFromAir && &cam == _camera.get()) {
        Color air = RenderSettings::fogColor();
        colour = Color(air.r, air.g, air.b, fogColor.a);
    }
    m.SetColor("_FogColor", colour);
    m.SetMatrix("_FrustumCornersWS", CalculateCameraFrustumCorners(cam, camTransform));
    Vector3 eye = camTransform.position();
    m.SetVector("_CameraWS", Vector4(eye.x, eye.y, eye.z, 0));
    // One material serves every camera, and keywords stay set between draws. Each branch therefore
    // turns the opposite keyword off as well as its own on, or a map camera's setting would leak
    // into the next perspective draw.
    if (cam.orthographic) {
        m.DisableKeyword("CAMERA_PERSPECTIVE");
        m.EnableKeyword("CAMERA_ORTHOGRAPHIC");
        Vector3 f = camTransform.forward();
        // The fourth component carries the near clip distance along with the direction.
        m.SetVector("_CameraDir", Vector4(f.x, f.y, f.z, cam.nearClipPlane));
    } else {
        m.DisableKeyword("CAMERA_ORTHOGRAPHIC");
        m.EnableKeyword("CAMERA_PERSPECTIVE");
    }
    m.DisableKeyword(mode == FogOfWarMode::Mode3D ? "MODE2D" : "MODE3D");
    m.EnableKeyword(mode == FogOfWarMode::Mode3D ? "MODE3D" : "MODE2D");
    if (grade_ && &cam == _camera.get()) {
        m.EnableKeyword("GRADE");
        grade_->ApplyTo(m);
    } else {
        m.DisableKeyword("GRADE");
    }
    CustomGraphicsBlit(source, destination, m);
}

// Draws the `clearFogMask` layers alone with a short-lived copy of the fog camera, then lets the
// shader combine that picture with the fogged `source`.
void FogOfWar::RenderClearFog(RenderTexture& source, RenderTexture& destination, Camera& fogCam) {
    ++clearFogCameras_;
    GameObject* temp = GameObject::Create("TempSkyboxFogCamera");
    temp->transform()->SetParent(transform(), false);
    // Set in world space after parenting, so the parent's own pose does not shift the view.
    temp->transform()->SetPositionAndRotation(fogCam.transform()->position(), fogCam.transform()->rotation());
    Camera* cam = temp->AddComponent<Camera>();
    cam->fieldOfView = fogCam.fieldOfView;
    cam->nearClipPlane = fogCam.nearClipPlane;
    cam->farClipPlane = fogCam.farClipPlane;
    cam->orthographic = fogCam.orthographic;
    cam->orthographicSize = fogCam.orthographicSize;
    cam->rect = fogCam.rect;
    // Cleared to a key colour rather than to the sky, so the shader can tell
    // the chosen layers' pixels from the rest.
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = kClearKey;
    cam->cullingMask = clearFogMask;
    cam->setEnabled(false);  // drawn here only

    // Same size as `source`, so that both pictures match pixel for pixel when they are combined.
    auto target = std::make_shared<RenderTexture>(source.width(), source.height(), source.depth());
    cam->targetTexture = target;
    RenderTexture* previous = RenderTexture::active();
    // ReadPixels copies from the active target, so this one must stay active until the read is
    // done.
    RenderTexture::setActive(target.get());
    cam->Render();
    auto clear = std::make_shared<Texture2D>(source.width(), source.height(), TextureFormat::RGBA32, false);
    clear->ReadPixels(Rect(0, 0, static_cast<float>(source.width()), static_cast<float>(source.height())), 0, 0);
    clear->Apply();
    RenderTexture::setActive(previous);
    RenderTexture::setActive(&destination);

    if (auto shader = Shader::Find("ClearFogShader")) {
        Material m(shader);
        m.SetTexture("_SkyboxTex", clear);
        m.SetColor("_ClearKey", kClearKey);
        CustomGraphicsBlit(source, destination, m);
    } else {
        // Without the shader the fogged image goes through as it is, and the chosen layers stay
        // under the fog.
        Graphics::Blit(source, destination);
    }
    cam->targetTexture.reset();
    // Destroyed at once, as a new camera is made on each call.
    DestroyImmediate(temp);
}

}  // namespace th
