#pragma once
#include <memory>
#include <vector>

#include "engine/Engine.hpp"

namespace th {

class Material;

// The fence round the map, built when the scene loads from its posts (a
// closed loop, anticlockwise seen from above): a post and a rail from each
// post to the next, over a wall taller than the fence that no vehicle gets
// over. Each segment's outside is on its right.
class BorderFence : public MonoBehaviour {
    TH_COMPONENT(BorderFence, MonoBehaviour)
    std::vector<Vector3> posts;
    std::shared_ptr<Material> postMaterial, railMaterial;
    float wallHeight = 4;     // metres above the higher end of a segment
    float wallDepth = 3;      // metres below the lower end
    float wallThickness = 1.5f;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("posts", posts);
        v.field("postMaterial", postMaterial);
        v.field("railMaterial", railMaterial);
        v.field("wallHeight", wallHeight);
        v.field("wallDepth", wallDepth);
        v.field("wallThickness", wallThickness);
    }

    void Awake() override;
};

// The safety net under the world: a vehicle of the game scene's list that is
// found below the ground (through the terrain, or off its edge) is put back
// at once at the reset point nearest to where it fell, upright and at rest.
class FallOutReset : public MonoBehaviour {
    TH_COMPONENT(FallOutReset, MonoBehaviour)
    float depth = 3;  // metres under the ground at which a vehicle has fallen out

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("depth", depth);
    }

    void FixedUpdate() override;
};

}  // namespace th
