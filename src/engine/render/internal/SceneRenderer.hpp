#pragma once
// Platform-internal: draws one camera: sun shadow map, clear, opaque meshes,
// terrain and trees, sky, transparent meshes, lines, text and particles,
// then the camera's image effects. Opaque mesh renderers that share a mesh, a
// material and their pass state are drawn in one instanced call, in the
// shadow map too, when the shader declares #instancing.
#include <memory>
#include <vector>

#include "engine/render/Camera.hpp"
#include "engine/render/TextMesh.hpp"
#include "engine/render/internal/Device.hpp"
#include "engine/render/internal/PassProfile.hpp"
#include "engine/render/internal/TerrainDraw.hpp"

namespace th {
class Light;
}

namespace th::gl {

class SceneRenderer {
public:
    SceneRenderer(Device& d, PassProfile& profile);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws `cam` into its target texture, or `screen`, with its image effects.
    void RenderCamera(Camera& cam, RenderTexture* screen);
    void SetFont(const detail::FontAtlas* font, std::shared_ptr<Texture2D> atlas);
    void BeginFrame();
    // The share of the screen's size that cameras drawing to the screen draw at (then scaled up).
    float renderScale = 1;
    int treeDrawCalls() const { return terrain_.treeDrawCalls; }
    int treesDrawn() const { return terrain_.treesDrawn; }

    // The last blit of a camera's effects lands in its viewport, not the whole target.
    struct BlitViewport {
        RenderTexture* target = nullptr;
        Rect rect;
    };
    BlitViewport blitViewport;

private:
    struct View {
        Camera* camera;
        float far;  // where the view ends: the far plane, the draw distance or full fog, the nearest
        float halfHeight;  // of the view a metre away (0 orthographic: no size culling)
        Matrix4x4 view, projection, viewProjection;
        Frustum frustum;
        Vector3 eye, forward, right, up;
    };
    struct Item {
        const Material* material;
        int pass;
        GpuMesh* mesh;  // null: streamed vertices
        size_t first, count;
        Matrix4x4 model;
        int queue, sortingOrder;
        float distance;
        bool mirrored;
        bool receiveShadows;
        Program* program;
        bool instanced;  // `program` is the instanced variant
        uint32_t lighting;  // what `program` does without (Shader::Lighting)
        bool pastShadows;  // wholly past the shadows' end: its run may do without them too
        uint32_t instance = 0;  // where its InstanceData sits in this pass's list
    };
    // A mesh in the shadow map: its material's ShadowCaster pass, or the
    // built-in caster for any material (material null then).
    struct Caster {
        Program* program;
        const Material* material;
        const ShaderPass* pass;  // null: the built-in caster
        GpuMesh* mesh;
        Matrix4x4 model;
        bool twoSided, flip, instanced;
        uint32_t instance = 0;
    };
    View MakeView(Camera& cam) const;
    void SetupGlobals(const View& v, Rect viewport);
    void ShadowPass(const View& v);
    void CollectCasters(const View& v, const Light& sun, const Frustum& lightFrustum);
    void DrawCasters(const Matrix4x4& lightVP);
    Program* ProgramFor(const Shader& s, int pass, const Material* m, bool allowed, bool& instanced, uint32_t lighting = 0);
    // What every draw of the view does without: no point lights in view, no shadow map.
    uint32_t ViewLighting() const;
    void Clear(const Camera& cam, Rect viewport);
    void Collect(const View& v);
    void AddMaterialItems(Renderer& r, const std::vector<std::shared_ptr<Material>>& mats, const Material* fallback,
                          GpuMesh* mesh, size_t first, size_t count, const Matrix4x4& model, float distance,
                          uint32_t lighting, bool pastShadows);
    void DrawItems(const View& v, bool transparent);
    void DrawTerrains(const View& v);
    void DrawSky(const View& v);
    void RunEffects(Camera& cam, std::vector<Component*> effects, RenderTexture* source, RenderTexture* final, Rect viewport,
                    const FrameGlobals& globals);
    void BindDepthTexture(GLuint tex);

    Device& d_;
    PassProfile& profile_;
    TerrainDraw terrain_;
    std::vector<Item> items_;
    std::vector<Caster> casters_;
    std::vector<InstanceData> instances_;
    std::vector<detail::ImmediateVertex> arena_;
    const detail::FontAtlas* font_ = nullptr;
    std::shared_ptr<Material> textMaterial_, lineMaterial_, particleMaterial_, defaultMaterial_;
    std::shared_ptr<Shader> casterShader_;
    GLuint effectDepth_ = 0;  // the depth texture of the camera whose effects are running
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowRes_ = 0;
};

}  // namespace th::gl
