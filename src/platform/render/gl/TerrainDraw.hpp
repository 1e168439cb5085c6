#pragma once
// Platform-internal: terrains in chunks of 64 x 64 cells with their splat,
// and their trees drawn instanced: per tree prototype one draw of the near
// trees, one of the distant ones (in a lighter model) and one for shadows.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gl/Device.hpp"
#include "platform/render/gl/Frustum.hpp"
#include "platform/render/gl/PassProfile.hpp"
#include "platform/scene/Terrain.hpp"

namespace th::gl {

// What a pass over the terrain needs to know of its viewer.
struct TerrainView {
    Frustum frustum;
    Matrix4x4 viewProjection;
    Vector3 eye;
    float maxDistance;      // the camera's far plane or the terrain layer's cull distance
    bool shadowPass = false;
};

class TerrainDraw {
public:
    TerrainDraw(Device& d, PassProfile& profile);
    ~TerrainDraw();
    TerrainDraw(const TerrainDraw&) = delete;
    TerrainDraw& operator=(const TerrainDraw&) = delete;

    void Draw(Terrain& t, const TerrainView& view);
    // Drops the GPU copies of terrains that are gone.
    void Forget(const std::vector<Terrain*>& live);
    int treeDrawCalls = 0;
    int treesDrawn = 0;

private:
    struct Lod {
        std::shared_ptr<Mesh> mesh;
        GLuint vao = 0, instances = 0;
        size_t capacity = 0;
        std::vector<float> batch;  // this pass's instances
    };
    struct Prototype {
        Lod near, far;  // the same mesh twice when there is no distant model
    };
    struct Chunk {
        std::shared_ptr<Mesh> mesh;
        Bounds bounds;      // local to the terrain
        Bounds treeBounds;  // local, around its trees
        std::vector<std::vector<float>> trees;  // per prototype: 12 floats an instance (local position)
    };
    struct Cache {
        const TerrainData* data = nullptr;
        uint64_t version = 0;
        std::vector<Chunk> chunks;
        std::vector<Prototype> prototypes;
        std::shared_ptr<Texture2D> control;
        std::shared_ptr<Material> material;
    };
    void Build(Cache& c, const TerrainData& d);
    void FreePrototypes(Cache& c);
    void DrawBatch(Lod& lod, int pass, const TerrainView& view);

    Device& device_;
    PassProfile& profile_;
    std::unordered_map<const Terrain*, Cache> caches_;
    std::shared_ptr<Material> treeMaterial_;
};

}  // namespace th::gl
