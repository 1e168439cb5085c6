/*
 * Draws terrains with instancing, both the ground and the trees on it. Draw keeps one cache per
 * terrain and calls Build when the data or its version has changed; then CollectTrees and
 * DrawGround sort what a view sees into batches, and DrawBatch sends each filled batch to the GPU.
 * Every batch is a flat array of 12 floats per instance, though what the floats mean differs
 * between ground, tree models and cards. The batches are refilled for each view, so they must be
 * drawn before the next view collects. A GL context has to be current throughout, destruction
 * included.
 */
#include "engine/render/internal/TerrainDraw.hpp"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Models.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/GameObject.hpp"

namespace th::gl {

namespace {
// The squares at the far edges may be partly empty, as the count is rounded up: 100 cells give
// (100 + 63) / 64 = 2 squares a side.
constexpr int kChunkCells = 64;    // trees are culled in squares of this many cells
constexpr float kTreeHeight = 16;  // enough above a tree's foot to cover the built-in models
constexpr int kCellWidth = 128, kCellHeight = 256;  // an impostor's texels
constexpr float kFadeSeconds = 0.5f;  // a tree's fade from one level to the next

// The grid every piece of ground is drawn with: (i, 0, j) for i, j in 0..8.
std::shared_ptr<Mesh> groundGrid() {
    // Built on first use and shared by all terrains; each piece differs only in its instance data.
    static std::shared_ptr<Mesh> m = [] {
        auto g = std::make_shared<Mesh>();
        g->name = "terrain piece";
        const int n = TerrainLod::kPieceQuads;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                g->vertices.push_back({static_cast<float>(i), 0, static_cast<float>(j)});
                g->normals.push_back(Vector3::up);
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // The quad's corners as vertex indices, with n + 1 vertices to a row. With n = 8
                // the first quad has a = 0, b = 1, c = 9, d = 10, giving triangles 0, 9, 10 and 0,
                // 10, 1.
                uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                g->triangles.insert(g->triangles.end(), {a, c, d, a, d, b});
            }
        g->RecalculateBounds();
        return g;
    }();
    return m;
}

// A card standing on its foot: x -1..1 across, y 0..1 up.
std::shared_ptr<Mesh> card() {
    static std::shared_ptr<Mesh> m = [] {
        auto c = std::make_shared<Mesh>();
        c->name = "tree card";
        c->vertices = {{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}};
        c->normals.assign(4, Vector3::back);
        c->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        c->triangles = {0, 2, 1, 0, 3, 2};
        c->RecalculateBounds();
        return c;
    }();
    return m;
}

// Spreads the colours of painted texels into the empty ones around them, so
// that filtering and smaller mip levels do not darken the cards' edges.
void bleed(std::vector<uint8_t>& px, int w, int h) {
    // Each pass grows the painted area by one texel, so colours reach six texels out.
    for (int pass = 0; pass < 6; ++pass) {
        // Results go to a copy, so a pass reads only what the previous one left. Writing in place
        // would drag colours along the scan direction.
        std::vector<uint8_t> next = px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = (static_cast<size_t>(y) * w + x) * 4;
                if (px[i + 3]) continue;
                // Ints, because up to eight neighbours of 255 add up to 2040, more than a byte
                // holds.
                int sum[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        size_t j = (static_cast<size_t>(ny) * w + nx) * 4;
                        if (!px[j + 3]) continue;
                        for (int k = 0; k < 3; ++k) sum[k] += px[j + k];
                        ++n;
                    }
                if (!n) continue;
                for (int k = 0; k < 3; ++k) next[i + k] = static_cast<uint8_t>(sum[k] / n);
                next[i + 3] = 1;  // painted now, still transparent to the shader
            }
        px.swap(next);
    }
    // Takes the marker alpha of 1 back to 0 but keeps the colours, so the card's outline is as it
    // was baked.
    for (size_t i = 3; i < px.size(); i += 4)
        if (px[i] == 1) px[i] = 0;
}
}  // namespace

TerrainDraw::TerrainDraw(Device& d, PassProfile& profile) : device_(d), profile_(profile) {
    treeMaterial_ = MaterialOr("materials/Tree.json", "Tree");
    // The fading copy differs by a keyword, which lets whole trees and dithered ones go in
    // separate batches. If the base material is missing both stay null, and Draw tests the base
    // one before using either.
    if (treeMaterial_) {
        fadingTreeMaterial_ = Material::Instantiate(*treeMaterial_);
        fadingTreeMaterial_->EnableKeyword("_FADE");
    }
}

TerrainDraw::~TerrainDraw() {
    for (auto& [t, c] : caches_) FreeBatches(c);
}

// Zeroing the names makes a second call harmless and has DrawBatch create them anew on its next
// use. The mesh and the collected data are left alone.
void TerrainDraw::FreeBatch(Batch& b) {
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    if (b.instances) glDeleteBuffers(1, &b.instances);
    b.vao = b.instances = 0;
    b.capacity = 0;
}

// The prototypes' GL names are deleted before the list holding them is cleared. The ground and
// impostor batches stay in place, to be filled again after a rebuild.
void TerrainDraw::FreeBatches(Cache& c) {
    for (Batch& b : c.ground) FreeBatch(b);
    FreeBatch(c.impostors);
    for (auto& p : c.prototypes)
        for (int i = 0; i < 2; ++i)
            for (Batch* b : {&p.near[i], &p.far[i], &p.nearFading[i], &p.farFading[i]}) FreeBatch(*b);
    c.prototypes.clear();
}

// Drops the caches of terrains that are not in the list. The keys are only compared, not followed,
// so a terrain may already be destroyed when its cache goes.
void TerrainDraw::Forget(const std::vector<Terrain*>& live) {
    for (auto it = caches_.begin(); it != caches_.end();) {
        if (std::find(live.begin(), live.end(), it->first) == live.end()) {
            FreeBatches(it->second);
            it = caches_.erase(it);
        } else {
            ++it;
        }
    }
}

// Rebuilds everything derived from the terrain data. The steps lean on each other: prototypes must
// exist before trees can be sorted by their index, and the cards are baked last from the
// prototypes' meshes.
void TerrainDraw::Build(Cache& c, const TerrainData& d) {
    // Recorded before the early return below, so a terrain with nothing to draw is not built again
    // on each draw until its data changes.
    c.data = &d;
    c.version = d.version();
    c.chunks.clear();
    // The old vertex arrays were made for the old meshes, so they must go before new meshes are
    // assigned.
    FreeBatches(c);
    c.lod.Build(d);
    int res = d.heightmapResolution;
    // Samples sit on the corners of cells, so 513 samples make 512 cells.
    int cells = res - 1;
    if (c.lod.empty()) return;

    // Heights (16 bits in red and green) and normals (x and z in blue and alpha).
    float cx = d.size.x / cells, cz = d.size.z / cells;
    std::vector<uint8_t> px(static_cast<size_t>(res) * res * 4);
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x) {
            size_t i = (static_cast<size_t>(z) * res + x) * 4;
            // A clamped height becomes 16 bits, high byte in red and low byte in green: 0.5 gives
            // 32768, stored as 128 and 0.
            auto h16 = static_cast<uint32_t>(std::lround(Mathf::Clamp01(d.heights[static_cast<size_t>(z) * res + x]) * 65535.0f));
            // The slope is taken across two cells, the sample before minus the one after. If the
            // height rises by 1 per cell along x and cells are 1 wide, x is -2 / 2 = -1,
            // normalised to about -0.707. On the border this asks HeightAt for an index one
            // outside the grid.
            Vector3 n = Vector3((d.HeightAt(x - 1, z) - d.HeightAt(x + 1, z)) / (2 * cx), 1.0f,
                                (d.HeightAt(x, z - 1) - d.HeightAt(x, z + 1)) / (2 * cz))
                            .normalized();
            px[i] = static_cast<uint8_t>(h16 >> 8);
            px[i + 1] = static_cast<uint8_t>(h16 & 0xFF);
            // Maps -1..1 to 0..255, so -0.707 is stored as 37. The y part needs no room: it is
            // positive and follows from x and z, the normal having length 1.
            px[i + 2] = static_cast<uint8_t>(std::lround((n.x * 0.5f + 0.5f) * 255.0f));
            px[i + 3] = static_cast<uint8_t>(std::lround((n.z * 0.5f + 0.5f) * 255.0f));
        }
    c.heights = std::make_shared<Texture2D>(res, res, TextureFormat::RGBA32, false);
    c.heights->LoadRawTextureData(px);
    c.heights->wrapMode = TextureWrapMode::Clamp;
    c.heights->name = "terrain heights";
    // Both ground batches share the grid. The first receives shadows, the second holds pieces
    // beyond their reach; DrawGround decides which.
    for (Batch& b : c.ground) b.mesh = groundGrid();
    c.ground[1].lighting = Shader::kNoShadows;

    // The splat: layers 0..3 (grass, dirt, mud, road) in r, g, b, a.
    int ar = d.alphamapResolution, layers = d.alphamapLayers;
    // An alpha map that is absent or too short for its stated size is not read; the ground then
    // gets layer 0 everywhere from a single texel.
    if (ar >= 1 && layers >= 1 && d.alphamaps.size() >= static_cast<size_t>(ar) * ar * layers) {
        c.control = std::make_shared<Texture2D>(ar, ar, TextureFormat::RGBA32, false);
        std::vector<uint8_t> splat(static_cast<size_t>(ar) * ar * 4, 0);
        // Layers past the fourth are dropped, and with fewer than four the remaining channels stay
        // 0.
        for (size_t i = 0; i < static_cast<size_t>(ar) * ar; ++i)
            for (int l = 0; l < std::min(layers, 4); ++l)
                splat[i * 4 + l] = static_cast<uint8_t>(Mathf::Clamp01(d.alphamaps[i * layers + l]) * 255.0f + 0.5f);
        c.control->LoadRawTextureData(splat);
    } else {
        c.control = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
        c.control->SetPixel(0, 0, Color(1, 0, 0, 0));
    }
    c.control->wrapMode = TextureWrapMode::Clamp;
    c.control->name = "terrain splat";
    // The material is made once per terrain and survives rebuilds, which only replace its textures
    // and size. It is an instance because those values belong to this terrain alone.
    if (!c.material) {
        auto base = MaterialOr("materials/Terrain.json", "Terrain");
        if (base) c.material = Material::Instantiate(*base);
    }
    if (c.material) {
        c.material->SetTexture("_Control", c.control);
        c.material->SetTexture("_Heights", c.heights);
        // Note the order: width, depth, height, then cells along a side.
        c.material->SetVector("_TerrainSize", {d.size.x, d.size.z, d.size.y, static_cast<float>(cells)});
    }

    // Trees, in squares for culling.
    int nChunks = (cells + kChunkCells - 1) / kChunkCells;
    c.chunks.resize(static_cast<size_t>(nChunks) * nChunks);
    for (int gz = 0; gz < nChunks; ++gz)
        for (int gx = 0; gx < nChunks; ++gx) {
            Chunk& ch = c.chunks[static_cast<size_t>(gz) * nChunks + gx];
            // Starts as a point in the middle of the square at height 0 and only grows as trees
            // are added.
            ch.treeBounds = Bounds(Vector3((gx + 0.5f) * kChunkCells * cx, 0, (gz + 0.5f) * kChunkCells * cz), Vector3::zero);
            ch.trees.resize(d.treePrototypes.size());
            ch.states.resize(d.treePrototypes.size());
        }
    for (auto& p : d.treePrototypes) {
        Prototype proto;
        std::shared_ptr<Mesh> near = Mesh::Load(p.prefab), far = BuiltinModel(p.prefab, true);
        if (!near) {
            // The prototype is replaced, not skipped, so that indices into this list keep matching
            // the trees' prototypeIndex.
            Debug::LogWarning(Str("Terrain tree prototype \"", p.prefab, "\" is not a known model; drawn as tree:pine"));
            near = BuiltinModel("tree:pine");
            far = BuiltinModel("tree:pine", true);
        }
        // Index 0 is for trees that can receive shadows, index 1 for those past them; CollectTrees
        // picks one for each tree.
        for (int i = 0; i < 2; ++i) {
            proto.near[i].mesh = proto.nearFading[i].mesh = near;
            proto.far[i].mesh = proto.farFading[i].mesh = far;
            for (Batch* b : {&proto.near[i], &proto.far[i], &proto.nearFading[i], &proto.farFading[i]})
                b->lighting = i ? Shader::kNoShadows : 0u;
        }
        // False when there is no distant model or it is the full one; the level choice then treats
        // levels 0 and 1 as the same.
        proto.hasFar = far && far != near;
        Bounds b = near->bounds();
        // The furthest reach from the trunk along x or z, with a 4% margin. A model spanning x
        // -1.5..2 and z -1..1 gets 2 * 1.04 = 2.08. The 0.1 floor keeps the card from having no
        // width.
        proto.cardHalfWidth = std::max({std::fabs(b.min().x), std::fabs(b.max().x), std::fabs(b.min().z), std::fabs(b.max().z), 0.1f}) * 1.04f;
        proto.cardHeight = std::max(b.max().y, 0.1f) * 1.02f;
        c.prototypes.push_back(std::move(proto));
    }
    for (const TreeInstance& t : d.treeInstances()) {
        if (t.prototypeIndex < 0 || t.prototypeIndex >= static_cast<int>(c.prototypes.size())) continue;
        float nx = Mathf::Clamp01(t.position.x), nz = Mathf::Clamp01(t.position.z);
        // With 512 cells, 0.3 falls in cell 153 and so in square 2. A position of exactly 1 gives
        // 512 / 64 = 8, which the min brings back to the last square, 7.
        int gx = std::min(nChunks - 1, static_cast<int>(nx * cells) / kChunkCells);
        int gz = std::min(nChunks - 1, static_cast<int>(nz * cells) / kChunkCells);
        Chunk& ch = c.chunks[static_cast<size_t>(gz) * nChunks + gx];
        // Trees stand on the ground, whatever height they were painted with.
        Vector3 p(nx * d.size.x, d.GetInterpolatedHeight(nx, nz), nz * d.size.z);
        // The 12 floats of a tree: foot, rotation, width and height scale, the dither band (0 to 2
        // means whole), and colour. CollectTrees reads them by these offsets and overwrites the
        // position and band in its copies.
        ch.trees[t.prototypeIndex].insert(ch.trees[t.prototypeIndex].end(),
                                          {p.x, p.y, p.z, t.rotation, t.widthScale, t.heightScale, 0, 2, t.color.r,
                                           t.color.g, t.color.b, t.color.a});
        ch.treeBounds.Encapsulate(p);
        ch.treeBounds.Encapsulate(p + Vector3(0, kTreeHeight * std::max(1.0f, t.heightScale), 0));
    }
    for (auto& ch : c.chunks) {
        // The box was grown from the trees' uprights only, so this leaves room for their crowns.
        ch.treeBounds.Expand(6);
        // One fade state per tree, in the same order as the 12-float records.
        for (size_t pi = 0; pi < ch.trees.size(); ++pi) ch.states[pi].resize(ch.trees[pi].size() / 12);
    }
    BakeImpostors(c);
}

// Each kind of tree seen from the side, into one cell of two atlases: colours and normals.
void TerrainDraw::BakeImpostors(Cache& c) {
    std::vector<std::string> kinds;
    for (auto& p : c.data->treePrototypes) kinds.push_back(p.prefab);
    c.impostors.mesh = card();
    c.impostors.lighting = Shader::kNoShadows;  // cards stand beyond the shadows' reach
    // The order of the kinds matters as well, since a tree's prototype index is also its cell in
    // the atlas.
    if (c.impostorMaterial && kinds == c.bakedKinds) return;  // trees thinned or moved: the same cards
    // Cleared first, so that if the bake cannot go ahead there is no card material and
    // CollectTrees keeps distant trees as models.
    c.impostorMaterial.reset();
    c.bakedKinds = kinds;
    auto bakeShader = Shader::Find("Hidden/TreeBake");
    auto drawShader = Shader::Find("TreeImpostor");
    int n = static_cast<int>(c.prototypes.size());
    if (!bakeShader || !drawShader || n == 0) return;
    int w = n * kCellWidth, h = kCellHeight;

    // Drawing may be under way (the shadow map): put the target back afterwards.
    GLint previousFbo = 0, viewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLuint tex = 0, depth = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    Material bake(bakeShader);
    std::shared_ptr<Texture2D> atlases[2];
    // Both atlases are drawn into the same target in turn, the colours being read back before the
    // normals overwrite them.
    for (int mode = 0; mode < 2; ++mode) {
        glViewport(0, 0, w, h);
        device_.ApplyState(ShaderPass());  // depth writes on for the clear
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        bake.SetFloat("_Mode", static_cast<float>(mode));
        for (int i = 0; i < n; ++i) {
            const Prototype& p = c.prototypes[static_cast<size_t>(i)];
            GpuMesh* gm = device_.Upload(p.near[0].mesh);
            Program* prog = gm ? device_.UseMaterial(bake, 0) : nullptr;
            // A kind that cannot be drawn leaves its cell transparent, and the others keep their
            // places.
            if (!prog) continue;
            glViewport(i * kCellWidth, 0, kCellWidth, kCellHeight);
            float deep = p.cardHalfWidth * 2 + 1;
            // The view frames exactly the rectangle the card will cover, so the picture fits it
            // without further scaling. The depth range reaches past the model on both sides, so
            // nothing is clipped.
            Matrix4x4 side = Matrix4x4::Ortho(-p.cardHalfWidth, p.cardHalfWidth, 0, p.cardHeight, -deep, deep);
            device_.SetTransform(prog, Matrix4x4::identity, side);
            device_.DrawMesh(gm);
        }
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // OpenGL returns the bottom row first, so the foot of the tree is in row 0, matching v = 0
        // at the foot of the card.
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        bleed(px, w, h);
        atlases[mode] = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32, true);
        atlases[mode]->LoadRawTextureData(px);
        atlases[mode]->wrapMode = TextureWrapMode::Clamp;
        atlases[mode]->name = mode ? "tree card normals" : "tree cards";
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &tex);
    // The bake material is a local that ends with this function, and the code above changed
    // bindings directly through GL.
    device_.ForgetMaterial();

    c.impostorMaterial = std::make_shared<Material>(drawShader);
    c.impostorMaterial->SetTexture("_MainTex", atlases[0]);
    c.impostorMaterial->SetTexture("_NormalTex", atlases[1]);
    // The number of cells across the atlas; each card's instance data carries the index of its own
    // cell.
    c.impostorMaterial->SetFloat("_Cells", static_cast<float>(n));
}

// In a shadow pass only tree models are drawn. Otherwise the order is tree models, ground, then
// cards.
void TerrainDraw::Draw(Terrain& t, const TerrainView& view) {
    if (!t.terrainData) return;
    Cache& c = caches_[&t];
    if (c.data != t.terrainData.get() || c.version != t.terrainData->version()) Build(c, *t.terrainData);
    if (c.lod.empty()) return;
    Matrix4x4 model = t.transform()->renderMatrix();
    // Tree models first: the ground hidden behind them is then never shaded.
    int treePass = -1;
    if (t.drawTreesAndFoliage && treeMaterial_ && treeMaterial_->shader()) {
        if (!view.shadowPass) profile_.Mark("trees");
        // Trees take only the terrain's position. Their instance data ends up in world space,
        // which is why they are drawn with an identity matrix.
        treePass = CollectTrees(t, c, model.MultiplyPoint3x4(Vector3::zero), view);
        // Shadow casters draw their back faces (see the scene renderer), hence the flip.
        for (Prototype& proto : c.prototypes)
            for (int i = 0; i < 2; ++i) {
                for (Batch* b : {&proto.near[i], &proto.far[i]})
                    if (treePass >= 0 && DrawBatch(*b, *treeMaterial_, treePass, view, Matrix4x4::identity, view.shadowPass))
                        ++treeDrawCalls;
                // Shadow casters are collected whole, so these batches are empty in a shadow pass
                // and need no flip.
                for (Batch* b : {&proto.nearFading[i], &proto.farFading[i]})
                    if (treePass >= 0 && DrawBatch(*b, *fadingTreeMaterial_, treePass, view, Matrix4x4::identity, false))
                        ++treeDrawCalls;
            }
    }
    if (view.shadowPass) return;
    if (c.material) {
        profile_.Mark("terrain");
        DrawGround(c, model, view);
    }
    // When the pass is -1 the batches were not refilled and may still hold an earlier view's
    // trees, so nothing is drawn from them.
    if (treePass >= 0 && c.impostorMaterial) {
        profile_.Mark("trees");
        if (DrawBatch(c.impostors, *c.impostorMaterial, 0, view, Matrix4x4::identity, false)) ++treeDrawCalls;
    }
}

void TerrainDraw::DrawGround(Cache& c, const Matrix4x4& model, const TerrainView& view) {
    Vector3 origin = model.MultiplyPoint3x4(Vector3::zero);
    int finest = 0;
    // Counts the halvings down to 1: a spacing of 4 gives level 2 as the finest, a spacing of 1
    // gives level 0.
    for (int s = QualitySettings::terrainSpacing(); s > 1; s /= 2) ++finest;
    c.lod.SetRanges(QualitySettings::terrainDetailDistance(), view.maxDistance, finest);
    // Selection works relative to the terrain, so the eye is moved into its space and each box is
    // moved back out for the frustum test.
    c.lod.Select(view.eye - origin, [&](const Bounds& b) { return view.frustum.Intersects(Bounds(b.center + origin, b.size())); },
                 c.pieces);
    for (Batch& b : c.ground) b.data.clear();
    float shadowSqr = view.shadowEnd * view.shadowEnd;
    for (const TerrainLod::Piece& p : c.pieces) {
        TerrainLod::Morph m = c.lod.morph(p.level);
        Bounds b = c.lod.PieceBounds(p);
        b.center += origin;
        // A piece goes to the batch without shadows only when even its nearest point is beyond
        // them.
        auto& data = c.ground[b.SqrDistance(view.eye) > shadowSqr ? 1 : 0].data;
        // Grid position, scale (level 3 gives 8), and the morph range. The zeros fill the record
        // up to the 12 floats DrawBatch counts by.
        data.insert(data.end(), {static_cast<float>(p.x), static_cast<float>(p.z), static_cast<float>(1 << p.level), 0, m.start,
                                 m.end, 0, 0, 0, 0, 0, 0});
    }
    for (Batch& b : c.ground) DrawBatch(b, *c.material, 0, view, model, false);
}

// Fills the tree batches for one view and returns the shader pass to draw them with, or -1 if this
// view draws no trees.
int TerrainDraw::CollectTrees(Terrain& t, Cache& c, Vector3 origin, const TerrainView& view) {
    const Shader& ts = *treeMaterial_->shader();
    // Without a ShadowCaster pass trees cast no shadows; without a Forward pass the first pass is
    // used.
    int pass = view.shadowPass ? ts.FindPass("ShadowCaster") : std::max(0, ts.FindPass("Forward"));
    if (pass < 0) return -1;
    float treeDist = std::min(t.treeDistance, view.maxDistance);
    float treeSqr = treeDist * treeDist;
    // Where the full models give way to the distant ones, and those to cards.
    float detail = QualitySettings::treeDetailDistance(), cards = std::max(detail, QualitySettings::treeImpostorDistance());
    // Cards need baked atlases and a card line nearer than the tree distance. That line is never
    // nearer than the detail line, so the three levels stay in order.
    bool useCards = !view.shadowPass && c.impostorMaterial && cards < treeDist;
    // The first view of a frame moves the fades on; any other (a second camera) takes levels as they stand.
    bool fading = !view.shadowPass && c.fadedFrame != frame_;
    // Marks the frame as used, so that fades move by dt_ once a frame however many cameras draw
    // this terrain.
    if (fading) c.fadedFrame = frame_;
    float shadowSqr = view.maxDistance * view.maxDistance;
    for (Prototype& proto : c.prototypes)
        for (int i = 0; i < 2; ++i)
            for (Batch* b : {&proto.near[i], &proto.far[i], &proto.nearFading[i], &proto.farFading[i]}) b->data.clear();
    c.impostors.data.clear();

    // Nearest squares first, so that near trees hide the ones behind them before those are shaded.
    c.order.clear();
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        Bounds tb = c.chunks[i].treeBounds;
        tb.center += origin;
        if (!view.frustum.Intersects(tb)) continue;
        float d2 = tb.SqrDistance(view.eye);
        // Shadow views skip this test, because a tree far away along the sun's rays can still
        // throw its shadow into the map.
        if (!view.shadowPass && d2 > treeSqr) continue;
        c.order.push_back({d2, i});
    }
    std::sort(c.order.begin(), c.order.end());
    for (auto [unused, chunk] : c.order) {
        auto& ch = c.chunks[chunk];
        for (size_t pi = 0; pi < c.prototypes.size(); ++pi) {
            const auto& src = ch.trees[pi];
            auto& states = ch.states[pi];
            Prototype& proto = c.prototypes[pi];
            // i steps through the floats and k through the matching states, so both must advance
            // together.
            for (size_t i = 0, k = 0; i < src.size(); i += 12, ++k) {
                Vector3 p(src[i] + origin.x, src[i + 1] + origin.y, src[i + 2] + origin.z);
                Vector3 q = p - view.eye;
                // Wholly past the shadows: every point of it lies within its crown's width of the
                // upright from its foot to its top, so none is nearer than that line less the width.
                float up = Mathf::Clamp(-q.y, 0.0f, proto.cardHeight * src[i + 5]);
                // With the eye 5 above the foot of a tree 8 tall and 30 away, up is 5 and the
                // upright is 30 away; a half width of 2 leaves 28. If shadows end at 25, the tree
                // is past them.
                float nearest = Vector3(q.x, q.y + up, q.z).magnitude() - proto.cardHalfWidth * src[i + 4];
                int past = !view.shadowPass && nearest > view.shadowEnd ? 1 : 0;
                // Instance data as stored, moved to the world and with the dither band it shows.
                auto emit = [&](int level, float lo, float hi) {
                    // A card's record is laid out differently: the fourth float is the atlas cell
                    // and the next two are its size in world units. The tree's rotation is left
                    // out.
                    if (level == 2) {
                        c.impostors.data.insert(c.impostors.data.end(),
                                                {p.x, p.y, p.z, static_cast<float>(pi), proto.cardHalfWidth * src[i + 4],
                                                 proto.cardHeight * src[i + 5], lo, hi, src[i + 8], src[i + 9], src[i + 10],
                                                 src[i + 11]});
                        return;
                    }
                    bool part = lo > 0 || hi < 1;
                    // Shadow views ask for level 1 without going through levelAt, so a missing
                    // distant model has to be caught here too.
                    Batch& b = level == 0 || !proto.hasFar ? (part ? proto.nearFading[past] : proto.near[past])
                                                           : (part ? proto.farFading[past] : proto.far[past]);
                    // Kept as an index because the insert may move the vector's storage.
                    size_t at = b.data.size();
                    b.data.insert(b.data.end(), src.begin() + static_cast<long>(i), src.begin() + static_cast<long>(i + 12));
                    b.data[at] = p.x;
                    b.data[at + 1] = p.y;
                    b.data[at + 2] = p.z;
                    b.data[at + 6] = lo;
                    b.data[at + 7] = hi;
                };
                if (view.shadowPass) {
                    // Near the eye across the sun's rays: its shadow may fall in the map.
                    float along = Vector3::Dot(q, view.sunDirection);
                    // The squared distance from the eye across the sun's rays, which holds for a
                    // sunDirection of length 1. For q = (3, 4, 0) and a sun straight down it is 25
                    // - 16 = 9, so the tree is 3 away. Casters use the distant model and are
                    // always whole.
                    if (q.sqrMagnitude() - along * along <= shadowSqr) emit(1, 0, 2);
                    continue;
                }
                float d2 = q.sqrMagnitude();
                if (d2 > treeSqr) continue;
                ++treesDrawn;
                float d = std::sqrt(d2);
                TreeState& st = states[k];
                // A tree goes to a coarser level past its line and back only a little inside it.
                auto levelAt = [&](float slack) {
                    int level = d < detail - slack ? 0 : d < cards - slack ? 1 : 2;
                    // Levels that cannot be drawn fall back to the next finer model there is.
                    if (level == 1 && !proto.hasFar) level = 0;
                    if (level == 2 && !useCards) level = proto.hasFar ? 1 : 0;
                    return level;
                };
                int level = levelAt(0);
                if (!fading) {
                    emit(level, 0, 2);
                    continue;
                }
                // A tree last seen in the previous frame goes on fading; one that missed a frame
                // starts whole at its present level. At frame 10, seen = 9 continues and seen = 8
                // starts over.
                if (st.seen == 0 || st.seen + 1 < frame_) {
                    st = TreeState{static_cast<uint8_t>(level), static_cast<uint8_t>(level), 1, frame_};  // back in view: no fade
                } else {
                    // With the detail line at 50, a tree at level 1 stays there at distance 49, as
                    // the slack is 1.96 and the line moves to 48.04. At 48 it goes back to the
                    // full model. This stops trees near a line from flickering between levels.
                    if (level < st.level && levelAt(std::max(1.0f, d * 0.04f)) >= st.level) level = st.level;
                    if (level != st.level) {
                        // When a fade is interrupted, the new one starts from the level that shows
                        // more. Turning back before halfway makes from equal to level, and the
                        // tree is then drawn whole at once.
                        st.from = st.fade < 0.5f ? st.from : st.level;
                        st.level = static_cast<uint8_t>(level);
                        st.fade = 0;
                    }
                    st.fade = std::min(1.0f, st.fade + dt_ / kFadeSeconds);
                    st.seen = frame_;
                }
                if (st.fade < 1 && st.from != st.level) {
                    // The two bands meet at 1 - fade and do not overlap: at a fade of 0.25 the old
                    // level has 0 to 0.75 and the new one the rest. A tree in mid-fade therefore
                    // takes an instance in two batches.
                    emit(st.from, 0, 1 - st.fade);
                    emit(st.level, 1 - st.fade, 2);
                } else {
                    emit(st.level, 0, 2);
                }
            }
        }
    }
    return pass;
}

// Uploads a batch's instances and draws them in one call. Returns false if nothing was drawn,
// which keeps the draw call counts right.
bool TerrainDraw::DrawBatch(Batch& b, const Material& material, int pass, const TerrainView& view, const Matrix4x4& model, bool flip) {
    if (b.data.empty() || !b.mesh) return false;
    GpuMesh* gm = device_.Upload(b.mesh);
    if (!gm) return false;
    if (!b.instances) glGenBuffers(1, &b.instances);
    // Made once and kept, since it ties the mesh to this instance buffer; the buffer's name must
    // therefore exist first.
    if (!b.vao) b.vao = device_.MakeInstancedVao(gm, b.instances);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, b.instances);
    size_t bytes = b.data.size() * sizeof(float);
    // At least doubles when it grows, so slowly rising counts do not resize the buffer each time:
    // 1200 bytes into a capacity of 1000 gives 2000.
    if (bytes > b.capacity) b.capacity = std::max(bytes, b.capacity * 2);
    // Allocating with no data gives the buffer fresh storage, so the driver need not wait for
    // earlier draws that still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), b.data.data());
    // The view's and the batch's lighting bits are combined, so a batch can turn shadows off for
    // itself.
    Program* p = device_.UseMaterial(material, pass, flip, view.lighting | b.lighting);
    if (!p) return false;
    device_.SetTransform(p, model, view.viewProjection);
    device_.DrawMesh(gm, static_cast<GLsizei>(b.data.size() / 12), b.vao);
    return true;
}

}  // namespace th::gl
