/*
 * Keeps the list of enabled renderers, makes private copies of shared materials and meshes on
 * request, and works out world-space bounds. Weak pointers remember which copies are already
 * private, so asking again copies nothing. A mesh's box is cached in local space and carried into
 * the world on each call.
 */
#include "engine/render/Renderer.hpp"

#include <cmath>

#include "engine/render/internal/RenderRegistry.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

namespace detail {
RenderList<Renderer>& enabledRenderers() {
    static RenderList<Renderer> l;
    return l;
}
}  // namespace detail

namespace {
uint64_t g_frame = 1;
}
uint64_t Renderer::frameCounter() { return g_frame; }
void Renderer::AdvanceFrameCounter() { ++g_frame; }

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
    if (materials.empty()) materials.push_back(std::move(m));
    else materials[0] = std::move(m);
}

Material* Renderer::material() {
    copies_.resize(materials.size());
    // A slot still holding the copy made for it is skipped; any other material put there is
    // copied, and the new copy remembered.
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i] && materials[i] != copies_[i].lock()) {
            materials[i] = Material::Instantiate(*materials[i]);
            copies_[i] = materials[i];
        }
    return materials.empty() ? nullptr : materials[0].get();
}

void Renderer::OnEnable() { detail::enabledRenderers().Add(this); }
void Renderer::OnDisable() { detail::enabledRenderers().Remove(this); }

Mesh* MeshFilter::mesh() {
    if (!sharedMesh) {
        setMesh(std::make_shared<Mesh>());
    } else if (sharedMesh != own_.lock()) {
        auto copy = std::make_shared<Mesh>(*sharedMesh);
        copy->path.clear();
        copy->name = sharedMesh->name + " Instance";
        copy->MarkChanged();
        setMesh(std::move(copy));
    }
    return sharedMesh.get();
}

MeshFilter* MeshRenderer::filter() const { return GetComponent<MeshFilter>(); }

Bounds MeshRenderer::bounds() const {
    MeshFilter* f = filter();
    if (!f || !f->sharedMesh) return Bounds(transform()->position(), Vector3::zero);
    const Mesh* m = f->sharedMesh.get();
    // The vertices are walked again only for another mesh or version, so an edit must change the
    // version or the old box stays.
    if (m != boundsMesh_ || m->version() != boundsVersion_) {
        boundsMesh_ = m;
        boundsVersion_ = m->version();
        localBounds_ = Bounds();
        if (!m->vertices.empty()) {
            Vector3 mn = m->vertices[0], mx = mn;
            for (const Vector3& v : m->vertices) {
                mn = Vector3::Min(mn, v);
                mx = Vector3::Max(mx, v);
            }
            localBounds_.SetMinMax(mn, mx);
        }
    }
    return TransformBounds(localBounds_, transform()->renderMatrix());
}

Bounds TransformBounds(const Bounds& b, const Matrix4x4& m) {
    Vector3 c = m.MultiplyPoint3x4(b.center);
    Vector3 e;
    // Absolute values make every term widen the box, so it still encloses the turned one:
    // half-extents of 1 turned 45 degrees about z give x = 0.707 + 0.707 = 1.414.
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(m.m[0][r]) * b.extents.x + std::fabs(m.m[1][r]) * b.extents.y + std::fabs(m.m[2][r]) * b.extents.z;
    Bounds out;
    out.center = c;
    out.extents = e;
    return out;
}

TH_DESCRIBE(Renderer)
TH_REGISTER(MeshFilter)
TH_REGISTER(MeshRenderer)

}  // namespace th
