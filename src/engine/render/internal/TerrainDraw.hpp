#pragma once
// Platform-internal: terrains and their trees. The ground is one instanced
// draw of square pieces chosen by TerrainLod, their heights read from a
// texture. Trees come in three levels, each one instanced draw per kind of
// tree: the full model near the eye, the distant model further out, and
// beyond that cards painted from the model (one draw for every kind); a tree
// that moves to another level dithers from one into the other over a moment
// (and only moves back a little nearer than it left, so that none flickers on
// the line). Shadows take the distant models of the trees near the eye.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/internal/Device.hpp"
#include "engine/render/internal/Frustum.hpp"
#include "engine/render/internal/PassProfile.hpp"
#include "engine/render/internal/TerrainLod.hpp"
#include "engine/scene/Terrain.hpp"

namespace th::gl {

// What a pass over the terrain needs to know of its viewer.
struct TerrainView {
    Frustum frustum;
    Matrix4x4 viewProjection;
    Vector3 eye;
    float maxDistance;  // nothing farther is drawn (the fog is full there)
    bool shadowPass = false;
    // The shadow map: trees within `maxDistance` of `eye` across the sun's rays cast.
    Vector3 sunDirection;
    uint32_t lighting = 0;  // what every draw of the view does without (Shader::Lighting)
    float shadowEnd = 0;    // what lies wholly farther is drawn without shadows
};

class TerrainDraw {
public:
    TerrainDraw(Device& d, PassProfile& profile);
    ~TerrainDraw();
    TerrainDraw(const TerrainDraw&) = delete;
    TerrainDraw& operator=(const TerrainDraw&) = delete;

    void Draw(Terrain& t, const TerrainView& view);
    // Once a frame: how far the trees' fades move on.
    void BeginFrame(uint64_t frame, float dt) {
        frame_ = frame;
        dt_ = dt;
    }
    // Drops the GPU copies of terrains that are gone.
    void Forget(const std::vector<Terrain*>& live);
    int treeDrawCalls = 0;
    int treesDrawn = 0;

private:
    // Instances of one mesh drawn in one call, 12 floats an instance.
    struct Batch {
        std::shared_ptr<Mesh> mesh;
        GLuint vao = 0, instances = 0;
        size_t capacity = 0;
        std::vector<float> data;
        uint32_t lighting = 0;  // what it does without besides the view's (Shader::Lighting)
    };
    // Index 0 of each pair: within the shadows' reach; 1: wholly past it.
    struct Prototype {
        Batch near[2], far[2];  // `far` is unused when the kind has no distant model
        Batch nearFading[2], farFading[2];  // trees on their way into or out of a level
        bool hasFar = false;
        float cardHalfWidth = 1, cardHeight = 1;  // the impostor's size at scale 1
    };
    // Where a tree is between levels: 0 full model, 1 distant model, 2 card.
    struct TreeState {
        uint8_t level = 0, from = 0;
        float fade = 1;  // 0 just moved from `from`, 1 settled
        uint64_t seen = 0;  // the frame it was last looked at
    };
    struct Chunk {
        Bounds treeBounds;  // local, around its trees
        std::vector<std::vector<float>> trees;  // per prototype: 12 floats an instance (local position)
        std::vector<std::vector<TreeState>> states;  // per prototype, per tree
    };
    struct Cache {
        const TerrainData* data = nullptr;
        uint64_t version = 0;
        TerrainLod lod;
        Batch ground[2];
        std::vector<TerrainLod::Piece> pieces;
        std::vector<Chunk> chunks;
        std::vector<std::pair<float, size_t>> order;  // this view's squares of trees, by distance
        std::vector<Prototype> prototypes;
        Batch impostors;
        std::shared_ptr<Texture2D> control, heights;
        std::shared_ptr<Material> material, impostorMaterial;
        std::vector<std::string> bakedKinds;  // the tree kinds the cards were painted of
        uint64_t fadedFrame = 0;  // the frame whose first view moved the trees between levels
    };
    void Build(Cache& c, const TerrainData& d);
    void BakeImpostors(Cache& c);
    void DrawGround(Cache& c, const Matrix4x4& model, const TerrainView& view);
    // Fills the trees' batches for this view; the tree shader's pass, or -1.
    int CollectTrees(Terrain& t, Cache& c, Vector3 origin, const TerrainView& view);
    static void FreeBatch(Batch& b);
    void FreeBatches(Cache& c);
    // Uploads and draws a batch with `material`'s pass; false when nothing was drawn.
    bool DrawBatch(Batch& b, const Material& material, int pass, const TerrainView& view, const Matrix4x4& model, bool flip);

    Device& device_;
    PassProfile& profile_;
    std::unordered_map<const Terrain*, Cache> caches_;
    std::shared_ptr<Material> treeMaterial_, fadingTreeMaterial_;
    uint64_t frame_ = 0;
    float dt_ = 0;
};

}  // namespace th::gl
