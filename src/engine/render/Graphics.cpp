/*
 * Passes full-screen copies and clears on to the render backend, and gathers immediate-mode
 * vertices so they go out in one draw. The GL calls share one state: Begin empties the vertex
 * list, Vertex3 stamps the latest texture coordinate and colour on its vertex, and End hands over
 * the list with the matrix current at that moment.
 */
#include "engine/render/Graphics.hpp"

#include <vector>

#include "engine/render/internal/RenderBackend.hpp"

namespace th {

void Graphics::Blit(Texture* source, RenderTexture* destination, Material* material, int pass) {
    if (auto* b = detail::renderBackend()) b->Blit(source, destination, material, pass);
}

namespace {
struct Immediate {
    std::vector<Matrix4x4> stack;
    Matrix4x4 matrix;
    // -1 means no Begin is open, so a stray End draws nothing.
    int mode = -1;
    Vector2 uv;
    th::Color color = th::Color::white;
    std::vector<detail::ImmediateVertex> vertices;
};
Immediate& im() {
    static Immediate s;
    return s;
}
}  // namespace

void GL::PushMatrix() { im().stack.push_back(im().matrix); }
void GL::PopMatrix() {
    // A pop without a push leaves the matrix as it is.
    if (im().stack.empty()) return;
    im().matrix = im().stack.back();
    im().stack.pop_back();
}
void GL::LoadOrtho() { im().matrix = Matrix4x4::Ortho(0, 1, 0, 1, -1, 100); }
void GL::LoadIdentity() { im().matrix = Matrix4x4::identity; }
void GL::LoadProjectionMatrix(const Matrix4x4& m) { im().matrix = m; }
// Multiplied on the right, so the matrix added last acts on the vertices first.
void GL::MultMatrix(const Matrix4x4& m) { im().matrix = im().matrix * m; }
const Matrix4x4& GL::currentMatrix() { return im().matrix; }

void GL::Begin(int mode) {
    im().mode = mode;
    im().vertices.clear();
}
void GL::TexCoord2(float x, float y) { im().uv = {x, y}; }
void GL::MultiTexCoord2(int unit, float x, float y) {
    // A vertex holds a single texture coordinate, so other units are ignored.
    if (unit == 0) TexCoord2(x, y);
}
void GL::Color(th::Color c) { im().color = c; }
void GL::Vertex3(float x, float y, float z) { im().vertices.push_back({{x, y, z}, im().uv, im().color}); }
void GL::End() {
    Immediate& s = im();
    if (s.mode >= 0 && !s.vertices.empty())
        if (auto* b = detail::renderBackend()) b->DrawImmediate(s.mode, s.vertices, s.matrix);
    s.vertices.clear();
    s.mode = -1;
}
void GL::Clear(bool clearDepth, bool clearColor, th::Color background) {
    if (auto* b = detail::renderBackend()) b->Clear(clearDepth, clearColor, background);
}

}  // namespace th
