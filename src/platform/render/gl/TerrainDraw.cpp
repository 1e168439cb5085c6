/*
 * Draws terrains as square ground chunks with instanced trees on them. Each terrain has a cache
 * with its chunk meshes, splat texture, material and tree lists, which Draw rebuilds through Build
 * when the terrain data or its version changes. Draw then culls chunks and single trees against
 * the view, sorts the trees into near and far batches, and hands each batch to DrawBatch. The
 * caches own OpenGL objects, so they must be released through FreePrototypes while the context is
 * current.
 */
#include "platform/render/gl/TerrainDraw.hpp"

#include <algorithm>
#include <cmath>

#include "platform/app/Log.hpp"
#include "platform/render/Light.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/render/Models.hpp"
#include "platform/scene/GameObject.hpp"

namespace th::gl {

namespace {
constexpr int kChunkCells = 64;
constexpr float kTreeHeight = 16;  // enough above a tree's foot to cover the built-in models

}  // namespace

TerrainDraw::TerrainDraw(Device& d, PassProfile& profile) : device_(d), profile_(profile) { treeMaterial_ = MaterialOr("materials/Tree.json", "Tree"); }

TerrainDraw::~TerrainDraw() {
    for (auto& [t, c] : caches_) FreePrototypes(c);
}

// Handles stay zero until a batch is first drawn, so unused ones are skipped. Clearing the list
// afterwards also drops the meshes and the deleted handles.
void TerrainDraw::FreePrototypes(Cache& c) {
    for (auto& p : c.prototypes)
        for (Lod* l : {&p.near, &p.far}) {
            if (l->vao) glDeleteVertexArrays(1, &l->vao);
            if (l->instances) glDeleteBuffers(1, &l->instances);
        }
    c.prototypes.clear();
}

// Only compares the cached addresses and does not follow them, so a terrain in the cache may
// already be destroyed.
void TerrainDraw::Forget(const std::vector<Terrain*>& live) {
    for (auto it = caches_.begin(); it != caches_.end();) {
        if (std::find(live.begin(), live.end(), it->first) == live.end()) {
            FreePrototypes(it->second);
            it = caches_.erase(it);
        } else {
            ++it;
        }
    }
}

void TerrainDraw::Build(Cache& c, const TerrainData& d) {
    c.data = &d;
    // Recorded before the size check below, so unusable data is not built again on every draw; it
    // gives no chunks until it changes.
    c.version = d.version();
    c.chunks.clear();
    int res = d.heightmapResolution;
    int cells = res - 1;
    if (res < 2 || d.heights.size() < static_cast<size_t>(res) * res) return;
    float cx = d.size.x / cells, cz = d.size.z / cells;
    // Rounds up, so a partial chunk covers the rest: 100 cells give (100 + 63) / 64 = 2 chunks per
    // side, the second 36 cells wide.
    int nChunks = (cells + kChunkCells - 1) / kChunkCells;
    auto height = [&](int x, int z) { return d.HeightAt(x, z); };
    for (int gz = 0; gz < nChunks; ++gz)
        for (int gx = 0; gx < nChunks; ++gx) {
            int x0 = gx * kChunkCells, z0 = gz * kChunkCells;
            int x1 = std::min(x0 + kChunkCells, cells), z1 = std::min(z0 + kChunkCells, cells);
            auto m = std::make_shared<Mesh>();
            m->name = "terrain chunk";
            int w = x1 - x0 + 1;
            // Both end samples are included, so neighbouring chunks repeat their shared edge and
            // no gap opens. A full chunk has 65 vertices per row.
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    m->vertices.push_back({x * cx, height(x, z), z * cz});
                    // The slope comes from the samples on either side, taken from the whole height
                    // map and not the chunk, so shading matches across chunk borders. Heights 2
                    // and 4 with cells 1 wide give x = (2 - 4) / 2 = -1, leaning towards the lower
                    // side.
                    Vector3 n((height(x - 1, z) - height(x + 1, z)) / (2 * cx), 1.0f,
                              (height(x, z - 1) - height(x, z + 1)) / (2 * cz));
                    m->normals.push_back(n.normalized());
                    m->uv.push_back({static_cast<float>(x) / cells, static_cast<float>(z) / cells});
                }
            for (int z = 0; z < z1 - z0; ++z)
                for (int x = 0; x < x1 - x0; ++x) {
                    // With 65 vertices per row, cell x 1, z 2 has corners 131 and 132, and 196 and
                    // 197 in the next row.
                    uint32_t a = z * w + x, b = a + 1, cc = a + w, dd = cc + 1;
                    m->triangles.insert(m->triangles.end(), {a, cc, dd, a, dd, b});
                }
            m->RecalculateBounds();
            Chunk ch;
            ch.mesh = m;
            ch.bounds = m->bounds();
            ch.treeBounds = Bounds(ch.bounds.center, Vector3::zero);
            ch.trees.resize(d.treePrototypes.size());
            c.chunks.push_back(std::move(ch));
        }

    // The splat: layers 0..3 (grass, dirt, mud, road) in r, g, b, a.
    int ar = d.alphamapResolution, layers = d.alphamapLayers;
    if (ar >= 1 && layers >= 1 && d.alphamaps.size() >= static_cast<size_t>(ar) * ar * layers) {
        c.control = std::make_shared<Texture2D>(ar, ar, TextureFormat::RGBA32, false);
        std::vector<uint8_t> px(static_cast<size_t>(ar) * ar * 4, 0);
        // Adding 0.5 rounds to the nearest byte, so a weight of 0.5 is stored as 128. Layers after
        // the fourth are ignored and absent ones stay 0.
        for (size_t i = 0; i < static_cast<size_t>(ar) * ar; ++i)
            for (int l = 0; l < std::min(layers, 4); ++l)
                px[i * 4 + l] = static_cast<uint8_t>(Mathf::Clamp01(d.alphamaps[i * layers + l]) * 255.0f + 0.5f);
        c.control->LoadRawTextureData(px);
    } else {
        // Without a usable splat map, a single pixel gives the first layer full weight everywhere.
        c.control = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
        c.control->SetPixel(0, 0, Color(1, 0, 0, 0));
    }
    c.control->wrapMode = TextureWrapMode::Clamp;
    c.control->name = "terrain splat";
    // Each terrain needs its own instance, since the splat and size set below differ between
    // terrains. It is kept when the terrain is rebuilt.
    if (!c.material) {
        auto base = MaterialOr("materials/Terrain.json", "Terrain");
        if (base) c.material = Material::Instantiate(*base);
    }
    if (c.material) {
        c.material->SetTexture("_Control", c.control);
        c.material->SetVector("_TerrainSize", {d.size.x, d.size.z, 0, 0});
    }

    FreePrototypes(c);
    for (auto& p : d.treePrototypes) {
        Prototype proto;
        proto.near.mesh = Mesh::Load(p.prefab);
        proto.far.mesh = BuiltinModel(p.prefab, true);
        if (!proto.near.mesh) {
            Debug::LogWarning(Str("Terrain tree prototype \"", p.prefab, "\" is not a known model; drawn as tree:pine"));
            proto.near.mesh = BuiltinModel("tree:pine");
            proto.far.mesh = BuiltinModel("tree:pine", true);
        }
        if (!proto.far.mesh) proto.far.mesh = proto.near.mesh;
        c.prototypes.push_back(std::move(proto));
    }
    for (const TreeInstance& t : d.treeInstances()) {
        if (t.prototypeIndex < 0 || t.prototypeIndex >= static_cast<int>(c.prototypes.size())) continue;
        float nx = Mathf::Clamp01(t.position.x), nz = Mathf::Clamp01(t.position.z);
        // The limit matters at the far edge: with 128 cells, a position of 1 gives 128 / 64 = 2,
        // one past the last chunk.
        int gx = std::min(nChunks - 1, static_cast<int>(nx * cells) / kChunkCells);
        int gz = std::min(nChunks - 1, static_cast<int>(nz * cells) / kChunkCells);
        Chunk& ch = c.chunks[static_cast<size_t>(gz) * nChunks + gx];
        // Trees stand on the ground, whatever height they were painted with.
        Vector3 p(nx * d.size.x, d.GetInterpolatedHeight(nx, nz), nz * d.size.z);
        // Twelve floats per tree: foot position, rotation, two scales, two zeros and colour. Draw
        // and DrawBatch step by the same twelve, so all three must change together.
        ch.trees[t.prototypeIndex].insert(ch.trees[t.prototypeIndex].end(),
                                          {p.x, p.y, p.z, t.rotation, t.widthScale, t.heightScale, 0, 0, t.color.r,
                                           t.color.g, t.color.b, t.color.a});
        ch.treeBounds.Encapsulate(p);
        // A height scale of 1.5 reserves 24 above the foot; scales below 1 still reserve the full
        // 16.
        ch.treeBounds.Encapsulate(p + Vector3(0, kTreeHeight * std::max(1.0f, t.heightScale), 0));
    }
    // So far the boxes enclose only upright lines above the trees' feet, so they need extra room
    // for branches at the sides.
    for (auto& ch : c.chunks) ch.treeBounds.Expand(6);
}

void TerrainDraw::Draw(Terrain& t, const TerrainView& view) {
    if (!t.terrainData) return;
    Cache& c = caches_[&t];
    if (c.data != t.terrainData.get() || c.version != t.terrainData->version()) Build(c, *t.terrainData);
    Matrix4x4 model = t.transform()->renderMatrix();
    Vector3 origin = model.MultiplyPoint3x4(Vector3::zero);
    float maxSqr = view.maxDistance * view.maxDistance;

    // The ground is skipped in the shadow pass; only trees are drawn there.
    if (!view.shadowPass && c.material) {
        profile_.Mark("terrain");
        for (auto& ch : c.chunks) {
            Bounds wb = TransformBounds(ch.bounds, model);
            if (wb.SqrDistance(view.eye) > maxSqr || !view.frustum.Intersects(wb)) continue;
            GpuMesh* gm = device_.Upload(ch.mesh);
            Program* p = gm ? device_.UseMaterial(*c.material, 0) : nullptr;
            if (!p) continue;
            device_.SetTransform(p, model, view.viewProjection);
            device_.DrawMesh(gm);
        }
    }

    if (!t.drawTreesAndFoliage || !treeMaterial_ || !treeMaterial_->shader()) return;
    if (!view.shadowPass) profile_.Mark("trees");
    const Shader& ts = *treeMaterial_->shader();
    // A shader without a ShadowCaster pass gives -1 and its trees cast no shadow, while a missing
    // Forward pass falls back to pass 0.
    int pass = view.shadowPass ? ts.FindPass("ShadowCaster") : std::max(0, ts.FindPass("Forward"));
    if (pass < 0) return;
    float treeDist = std::min(t.treeDistance, view.maxDistance);
    float treeSqr = treeDist * treeDist;
    // Shadows take the distant models: their outline is all a shadow shows.
    float detail = view.shadowPass ? 0.0f : QualitySettings::treeDetailDistance();
    float detailSqr = detail * detail;
    // The batches are refilled on each call, as they depend on the view. Clearing a vector keeps
    // its memory for the next fill.
    for (Prototype& proto : c.prototypes) {
        proto.near.batch.clear();
        proto.far.batch.clear();
    }
    for (auto& ch : c.chunks) {
        Bounds tb = ch.treeBounds;
        // Trees follow the terrain's position only, so moving the box is enough here.
        tb.center += origin;
        if (tb.SqrDistance(view.eye) > treeSqr || !view.frustum.Intersects(tb)) continue;
        for (size_t pi = 0; pi < c.prototypes.size(); ++pi) {
            const auto& src = ch.trees[pi];
            Prototype& proto = c.prototypes[pi];
            for (size_t i = 0; i < src.size(); i += 12) {
                Vector3 p(src[i] + origin.x, src[i + 1] + origin.y, src[i + 2] + origin.z);
                float d2 = (p - view.eye).sqrMagnitude();
                if (d2 > treeSqr) continue;
                // With a detail distance of 70, a tree 50 away goes to the near batch and one 80
                // away to the far batch. If both meshes are the same, all trees share the far
                // batch and need one draw call. A detail distance of zero, as in the shadow pass,
                // never selects near.
                auto& out = d2 < detailSqr && proto.near.mesh != proto.far.mesh ? proto.near.batch : proto.far.batch;
                size_t at = out.size();
                out.insert(out.end(), src.begin() + static_cast<long>(i), src.begin() + static_cast<long>(i + 12));
                // The copied position is local to the terrain; the world position replaces it
                // because DrawBatch draws with an identity matrix.
                out[at] = p.x;
                out[at + 1] = p.y;
                out[at + 2] = p.z;
            }
        }
    }
    for (Prototype& proto : c.prototypes) {
        DrawBatch(proto.near, pass, view);
        DrawBatch(proto.far, pass, view);
    }
}

// The buffer and vertex array are made on first use and kept. Later uploads reuse the same buffer
// name, so the vertex array stays valid when the buffer grows.
void TerrainDraw::DrawBatch(Lod& lod, int pass, const TerrainView& view) {
    if (lod.batch.empty()) return;
    GpuMesh* gm = device_.Upload(lod.mesh);
    if (!gm) return;
    if (!lod.instances) glGenBuffers(1, &lod.instances);
    if (!lod.vao) lod.vao = device_.MakeInstancedVao(gm, lod.instances);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, lod.instances);
    size_t bytes = lod.batch.size() * sizeof(float);
    // Grows at least twofold to avoid frequent resizing: at capacity 4800, a need of 6000 gives
    // 9600.
    if (bytes > lod.capacity) lod.capacity = std::max(bytes, lod.capacity * 2);
    // Passing null asks for fresh storage, so the upload need not wait for an earlier draw still
    // reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lod.capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), lod.batch.data());
    // Shadow casters draw their back faces (see the scene renderer), hence the flip.
    Program* p = device_.UseMaterial(*treeMaterial_, pass, view.shadowPass);
    if (!p) return;
    device_.SetTransform(p, Matrix4x4::identity, view.viewProjection);
    GLsizei n = static_cast<GLsizei>(lod.batch.size() / 12);
    device_.DrawMesh(gm, n, lod.vao);
    ++treeDrawCalls;
    // Shadow draws count as draw calls above, but their trees are left out here so a tree is not
    // counted again for its shadow.
    if (!view.shadowPass) treesDrawn += n;
}

}  // namespace th::gl
