#pragma once
#include <memory>
#include <vector>

#include "engine/render/Material.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Mesh.hpp"

namespace th {

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

}  // namespace th
TH_ENUM_NAMES(th::ShadowCastingMode, "Off", "On", "TwoSided", "ShadowsOnly")

namespace th {

// Base of everything the renderer draws. Materials loaded from files are
// shared; material() gives this renderer its own copies the first time it is
// called, so changing them touches nothing else.
class Renderer : public Behaviour {
    TH_COMPONENT(Renderer, Behaviour)
    enum class Kind { Mesh, Line, Text, Particles };

    std::vector<std::shared_ptr<Material>> materials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0;  // among transparent renderers: higher draws later (on top)

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("materials", materials);
        v.field("shadowCastingMode", shadowCastingMode);
        v.field("receiveShadows", receiveShadows);
        v.field("sortingOrder", sortingOrder);
    }

    virtual Kind kind() const = 0;
    // World-space box around what it draws.
    virtual Bounds bounds() const = 0;

    std::shared_ptr<Material> sharedMaterial() const { return materials.empty() ? nullptr : materials[0]; }
    void setSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of its first material: each shared material in
    // the list is copied the first time, and again after another is put there.
    Material* material();
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials; }
    bool castShadows() const { return shadowCastingMode != ShadowCastingMode::Off; }
    // Whether any camera drew it in the last frame.
    bool isVisible() const { return visibleFrame_ + 1 >= frameCounter(); }
    void MarkVisible() { visibleFrame_ = frameCounter(); }

    void OnEnable() override;
    void OnDisable() override;

    static uint64_t frameCounter();
    static void AdvanceFrameCounter();

private:
    std::vector<std::weak_ptr<Material>> copies_;  // the materials this renderer made for itself
    uint64_t visibleFrame_ = 0;
};

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
    TH_COMPONENT(MeshFilter, Component)
    std::shared_ptr<Mesh> sharedMesh;

    template <class V>
    void Reflect(V& v) {
        v.field("mesh", sharedMesh);
    }
    // This filter's own copy of the mesh, made when the shared one is first
    // asked for this way (the shared one is left alone).
    Mesh* mesh();
    // Makes `m` this filter's own mesh, to change as it likes.
    void setMesh(std::shared_ptr<Mesh> m) {
        sharedMesh = std::move(m);
        own_ = sharedMesh;
    }

private:
    std::weak_ptr<Mesh> own_;
};

// Draws the MeshFilter's mesh once per material.
class MeshRenderer : public Renderer {
    TH_COMPONENT(MeshRenderer, Renderer)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
    Kind kind() const override { return Kind::Mesh; }
    Bounds bounds() const override;
    MeshFilter* filter() const;

private:
    // Meshes edited in code rarely recalculate their bounds: follow the vertices.
    mutable const Mesh* boundsMesh_ = nullptr;
    mutable uint64_t boundsVersion_ = 0;
    mutable Bounds localBounds_;
};

// World-space box of a local box under a matrix.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m);

}  // namespace th
