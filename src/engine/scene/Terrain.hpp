#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Asset.hpp"
#include "engine/scene/Component.hpp"

namespace th {

struct TreeInstance {
    Vector3 position;  // 0..1 across the terrain in x and z; y 0..1 of its height
    int prototypeIndex = 0;
    float widthScale = 1;
    float heightScale = 1;
    float rotation = 0;  // radians about Y
    Color color = Color::white;
};

struct TreePrototype {
    std::string prefab;  // prefab (or model) drawn for trees of this kind
};

// A height field with splat weights and painted trees. Heights are 0..1 of
// size.y, row by row along z ([z * resolution + x]); the terrain's object
// sits at its corner (x = 0, z = 0).
class TerrainData : public Asset {
public:
    int heightmapResolution = 0;  // samples per side (2^n + 1)
    Vector3 size{100, 30, 100};
    std::vector<float> heights;
    int alphamapResolution = 0;
    int alphamapLayers = 0;  // grass, dirt, mud, road
    std::vector<float> alphamaps;  // [(z * res + x) * layers + layer]
    std::vector<TreePrototype> treePrototypes;

    const std::vector<TreeInstance>& treeInstances() const { return trees_; }
    int treeInstanceCount() const { return static_cast<int>(trees_.size()); }
    void SetTreeInstances(std::vector<TreeInstance> t);
    uint64_t version() const { return version_; }
    void MarkChanged() { ++version_; }

    void Allocate(int resolution, Vector3 size);
    float HeightAt(int x, int z) const;  // in world units
    // Bilinear height (world units) and normal at normalised coordinates 0..1.
    float GetInterpolatedHeight(float nx, float nz) const;
    Vector3 GetInterpolatedNormal(float nx, float nz) const;
    // Splat weight of `layer` at normalised coordinates (nearest sample).
    float AlphaAt(float nx, float nz, int layer) const;

    // assets/terrain/NAME.json: {"resolution", "size", "heights": "NAME.heights" (uint16 little-endian),
    // "alphamapResolution", "alphamapLayers", "alphamaps": "NAME.splat" (uint8), "treePrototypes": [...],
    // "trees": "NAME.trees" (records of 6 floats: x, y, z, prototype, width scale, height scale)}.
    static std::shared_ptr<TerrainData> Load(const std::string& path);

private:
    std::vector<TreeInstance> trees_;
    uint64_t version_ = 1;
};

// The terrain in the scene: its data, drawn by the renderer and collided
// with through a TerrainCollider on the same object.
class Terrain : public Behaviour {
    TH_COMPONENT(Terrain, Behaviour)
    std::shared_ptr<TerrainData> terrainData;
    float treeDistance = 600;      // trees farther than this are not drawn
    bool drawTreesAndFoliage = true;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("terrainData", terrainData);
        v.field("treeDistance", treeDistance);
        v.field("drawTreesAndFoliage", drawTreesAndFoliage);
    }
    // Height of the ground (world y) under a world position; the terrain's own y when off the terrain.
    float SampleHeight(Vector3 worldPosition) const;
    static Terrain* activeTerrain();
    // Every enabled terrain, in the order they were enabled (the renderer draws them all).
    static const std::vector<Terrain*>& enabledTerrains();
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace th
