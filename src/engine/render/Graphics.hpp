#pragma once
#include "engine/render/Material.hpp"
#include "engine/render/Texture.hpp"

namespace th {

struct Graphics {
    // Draws `source` over the whole of `destination` (null: the screen) as a
    // full-screen quad: the material's pass gets `source` as "_MainTex"; with
    // no material the image is copied. Does nothing in a headless run.
    static void Blit(Texture* source, RenderTexture* destination, Material* material = nullptr, int pass = 0);
    static void Blit(Texture& source, RenderTexture& destination, Material* material = nullptr, int pass = 0) {
        Blit(&source, &destination, material, pass);
    }
};

// Immediate-mode drawing into RenderTexture::active with the material pass
// last made current by Material::SetPass, for hand-made full-screen quads:
//   GL::PushMatrix(); GL::LoadOrtho(); GL::Begin(GL::QUADS);
//   GL::MultiTexCoord2(0, 0, 0); GL::Vertex3(0, 0, 3); ... GL::End(); GL::PopMatrix();
// The current matrix reaches shaders as th_MatrixVP (th_ObjectToWorld is identity).
struct GL {
    static constexpr int LINES = 1;
    static constexpr int TRIANGLES = 4;
    static constexpr int QUADS = 7;

    static void PushMatrix();
    static void PopMatrix();
    // x and y from 0 to 1 across the target, z from -1 to 100.
    static void LoadOrtho();
    static void LoadIdentity();
    static void LoadProjectionMatrix(const Matrix4x4& m);
    static void MultMatrix(const Matrix4x4& m);
    static const Matrix4x4& currentMatrix();

    static void Begin(int mode);
    static void TexCoord2(float x, float y);
    static void MultiTexCoord2(int unit, float x, float y);
    static void Color(th::Color c);
    static void Vertex3(float x, float y, float z);
    static void Vertex(Vector3 v) { Vertex3(v.x, v.y, v.z); }
    static void End();
    static void Clear(bool clearDepth, bool clearColor, th::Color background);
};

}  // namespace th
