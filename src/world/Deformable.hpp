#pragma once
#include <memory>
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class Mesh;
class MeshCollider;
class MeshFilter;
class WheelCollider;

// A heat source: a point on the player's vehicle that presses the deformable
// ground within reach. Distances are measured from its surface (`Spacing`).
// With `wheel` set it rides at the bottom of that wheel's tyre, where the
// tyre meets the ground, without turning with the wheel.
class Deformer : public MonoBehaviour {
    TH_COMPONENT(Deformer, MonoBehaviour)
    float _spacing = 0;
    bool _ignoreTransformed = true;
    Ref<WheelCollider> wheel;

    bool _transformed = false;
    Vector3 _lastPosition;
    Quaternion _lastRotation = Quaternion::identity;
    Vector3 _lastScale;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("_spacing", _spacing);
        v.field("_ignoreTransformed", _ignoreTransformed);
        v.field("wheel", wheel);
        v.field("_transformed", _transformed);
    }

    virtual float Spacing() const { return _spacing; }
    bool Transformed() const { return _ignoreTransformed || _transformed; }

    void Update() override;
};

// A ground mesh pressed in by the heat sources near it. The deformation
// amount of each vertex is kept in its colour's alpha (1 untouched), so the
// tracks stay after the vehicle has gone.
class Deformable : public MonoBehaviour {
    TH_COMPONENT(Deformable, MonoBehaviour)
    static std::vector<Ref<Deformer>> _deformers;  // shared: the heat sources on the player's vehicle

    bool _restore = true;
    bool _updateCollider = true;
    bool _useDynamicNormal = false;
    Vector3 _dynamicNormal;
    float _fixedNormalDir = -1;
    float _deformMagnifier = 1;
    float _effectRange = 1;
    float _deformerMinDistance = 4;
    float fadeSpeed = 2;
    float viewDistance = 1;
    // Deep ruts hold a light vehicle back: at full depth under its wheels, a
    // pull against its motion of this share of its weight, in full up to
    // `rutLightMass` and fading to nothing at `rutHeavyMass`. 0 for none.
    float rutDrag = 0;
    float rutLightMass = 2500, rutHeavyMass = 8000;

    int k = 0;
    int colliderRefreshes = 0;  // how often the collider took the changed mesh

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("_restore", _restore);
        v.field("_updateCollider", _updateCollider);
        v.field("_useDynamicNormal", _useDynamicNormal);
        v.field("_dynamicNormal", _dynamicNormal);
        v.field("_fixedNormalDir", _fixedNormalDir);
        v.field("_deformMagnifier", _deformMagnifier);
        v.field("_effectRange", _effectRange);
        v.field("_deformerMinDistance", _deformerMinDistance);
        v.field("fadeSpeed", fadeSpeed);
        v.field("rutDrag", rutDrag);
        v.field("rutLightMass", rutLightMass);
        v.field("rutHeavyMass", rutHeavyMass);
        v.field("k", k);
        v.field("colliderRefreshes", colliderRefreshes);
    }

    static float Remap(float val, float inLowerEnd, float inUpperEnd, float outLowerEnd, float outUpperEnd) {
        return (val - inLowerEnd) * (outUpperEnd - outLowerEnd) / (inUpperEnd - inLowerEnd) + outLowerEnd;
    }

    void Init();
    void Start() override { Init(); }
    void Update() override;
    void FixedUpdate() override;

    Mesh* deformedMesh() const { return _mesh0.get(); }
    // How far the ground is pressed in (metres) at the vertex nearest a world point.
    float DepthAt(Vector3 worldPoint) const;

private:
    bool Pass(std::vector<Vector3>& vertices, std::vector<Color>& colors, const std::vector<Vector3>* normals);
    void LocalizeHeatSources();
    void RefreshCollider();

    Ref<MeshFilter> _meshFilter;
    Ref<MeshCollider> _meshCollider;
    std::shared_ptr<Mesh> _mesh0;
    std::shared_ptr<Mesh> colliderMesh_;  // the collider's copy, brought up to date only by a refresh
    std::vector<Vector3> _bVertices;
    std::vector<Vector3> _localDeformerPosition;
};

// Switches whole groups of deformable ground on while the player is near them.
class DeformableController : public MonoBehaviour {
    TH_COMPONENT(DeformableController, MonoBehaviour)
    std::vector<Ref<Transform>> deformablesContainers;
    float distanceToDeformablesContainer = 150;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("deformablesContainers", deformablesContainers);
        v.field("distanceToDeformablesContainer", distanceToDeformablesContainer);
    }

    void Update() override;
};

// Puts a heat source under every wheel of its vehicle, so that the wheels
// leave tracks in deformable ground.
class WheelTracks : public MonoBehaviour {
    TH_COMPONENT(WheelTracks, MonoBehaviour)
    float spacing = 0.25f;  // the heat source's radius: about half a tyre's width

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("spacing", spacing);
    }
    void Awake() override;
};

// Builds a ground patch for a Deformable: a grid over `size` (x by z, in the
// object's space) draped over the terrain `lift` metres above it, sinking
// under the ground at its rim so that it rises out of the terrain without a
// seam. Untouched, with colours and normals; the collider gets it too.
class GroundPatch : public MonoBehaviour {
    TH_COMPONENT(GroundPatch, MonoBehaviour)
    Vector2 size{4, 4};
    float spacing = 0.25f;
    float lift = 0.2f;
    float rim = 1.5f;     // about the metres over which the patch sinks into the ground at a free edge
    float uvTile = 3.2f;  // metres of ground a texture's width covers, as on the terrain
    // Bits of the edges that are free (not against a neighbouring patch): 1 -x, 2 +x, 4 -z, 8 +z.
    int freeEdges = 15;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("size", size);
        v.field("spacing", spacing);
        v.field("lift", lift);
        v.field("rim", rim);
        v.field("uvTile", uvTile);
        v.field("freeEdges", freeEdges);
    }

    void Awake() override;
};

}  // namespace th
