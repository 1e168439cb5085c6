#pragma once
// Platform-internal: what the GL-free render API (textures, materials,
// Graphics, GL, Camera::Render) asks of the renderer when one is running.
// In a headless run there is none and those calls only touch CPU data.
#include <cstdint>
#include <vector>

#include "engine/math/Math.hpp"

namespace th {

class Camera;
class Material;
class RenderTexture;
class Texture;
class Texture2D;

namespace detail {

// GPU objects of a texture; the device's subclass frees them.
struct GpuTexture {
    virtual ~GpuTexture() = default;
};

struct ImmediateVertex {
    Vector3 position;
    Vector2 uv;
    Color color;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void ReadPixels(Texture2D& into, Rect source, int destX, int destY) = 0;
    // Draws `source` over the whole of `destination` (null: the screen) with a material pass.
    virtual void Blit(Texture* source, RenderTexture* destination, Material* material, int pass) = 0;
    virtual void RenderCamera(Camera& camera) = 0;
    virtual void SetPass(const Material& material, int pass) = 0;
    // Triangles in `mode` order (GL::TRIANGLES, GL::QUADS, GL::LINES) with the last SetPass material.
    virtual void DrawImmediate(int mode, const std::vector<ImmediateVertex>& vertices, const Matrix4x4& matrix) = 0;
    virtual void Clear(bool depth, bool color, Color background) = 0;
    // The GL name of a texture's GPU copy (uploaded first when needed), for the
    // UI's draw lists; render textures have their first row at the bottom.
    virtual uint32_t TextureHandle(Texture& t) = 0;
};

RenderBackend* renderBackend();
void SetRenderBackend(RenderBackend* b);

}  // namespace detail
}  // namespace th
