/*
 * Draws the scene for one camera at a time. RenderCamera sets up the view and globals, fills the
 * sun's shadow map, then collects, sorts and draws the visible items, with terrain and sky between
 * the opaque and the transparent ones, and ends with image effects or an upscale. The device's
 * globals carry results between the steps: SetupGlobals switches shadows off, ShadowPass switches
 * them on once a map exists, and Collect picks shader variants from what they left. Meshes sharing
 * all their state are sorted side by side and drawn as instanced runs. A camera can be drawn from
 * within another's effect, so shared state is saved and restored.
 */
#include "engine/render/internal/SceneRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.hpp"
#include "engine/loop/Time.hpp"
#include "engine/loop/World.hpp"
#include "engine/render/ColorGrading.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/LineRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/internal/RenderRegistry.hpp"
#include "engine/scene/GameObject.hpp"

namespace th::gl {

namespace {
// The sign of the determinant tells whether a transform turns triangles inside out. A scale of
// (-1, 1, 1) gives -1, so the winding must be flipped for culling to pick the right side. A
// flattened mesh gives 0 and counts as not mirrored.
bool mirroredMatrix(const Matrix4x4& m) {
    Vector3 x(m.GetColumn(0)), y(m.GetColumn(1)), z(m.GetColumn(2));
    return Vector3::Dot(Vector3::Cross(x, y), z) < 0;
}

// Where a light shines from and to as drawn: interpolated parents included.
struct LightPose {
    Vector3 position, forward;
};
LightPose poseOf(const Light& l) {
    Matrix4x4 m = l.transform()->renderMatrix();
    return {m.MultiplyPoint3x4(Vector3::zero), m.MultiplyVector(Vector3::forward).normalized()};
}

ShaderPass stateOnly(CullMode cull) {
    ShaderPass p;
    p.cull = cull;
    return p;
}

// Calls draw(first, count) for each run of neighbours that `together` joins.
template <class T, class Together, class Draw>
void forEachRun(const std::vector<T>& items, Together together, Draw draw) {
    for (size_t i = 0; i < items.size();) {
        // Later items are compared with the first of the run, and an item that joins nothing still
        // comes out as a run of one.
        size_t n = 1;
        while (i + n < items.size() && together(items[i], items[i + n])) ++n;
        draw(i, n);
        i += n;
    }
}

// Past this many fog lengths less than 1/256 of a colour shows through.
constexpr float kFogOpaque = 5.55f;

// Where a perspective camera's view ends: its far plane, the quality's draw
// distance, or where the fog hides everything, whichever is nearest.
float viewDistance(const Camera& cam) {
    float far = cam.farClipPlane;
    // An orthographic camera keeps its own far plane, since its projection matrix is used
    // unchanged in MakeView.
    if (cam.orthographic) return far;
    far = std::min(far, QualitySettings::drawDistance());
    float density = RenderSettings::fogDensity();
    if (RenderSettings::fog()) switch (RenderSettings::fogMode()) {
            case FogMode::Linear: far = std::min(far, RenderSettings::fogEndDistance()); break;
            case FogMode::Exponential:
                // At a density of 0.01 this ends the view at 555 units, and the squared mode below
                // at about 236. The test for zero avoids a division by it.
                if (density > 0) far = std::min(far, kFogOpaque / density);
                break;
            case FogMode::ExponentialSquared:
                if (density > 0) far = std::min(far, std::sqrt(kFogOpaque) / density);
                break;
        }
    // Heavy fog could pull the end in front of the near plane, and the projection needs a range
    // that is not empty.
    return std::max(far, cam.nearClipPlane + 1);
}

// A mesh across less than this share of the view's height (about a pixel at 720p) is not
// drawn: far off it is a speck in the fog, and its draw call costs as much as a near one's.
constexpr float kSmallestShare = 1.0f / 550;

// How much of a surface `d` away shows through the fog, as th_Fog has it (1 with no fog).
float fogVisibility(float d, float viewEnd) {
    float f = 1;
    if (RenderSettings::fog()) {
        float density = RenderSettings::fogDensity();
        switch (RenderSettings::fogMode()) {
            case FogMode::Linear: {
                float start = RenderSettings::fogStartDistance();
                // Measured to viewEnd rather than to the fog's own end, since the view may stop
                // sooner. The floor on the divisor covers a start at or past the end.
                f = Mathf::Clamp01((viewEnd - d) / std::max(viewEnd - start, 1e-4f));
                break;
            }
            case FogMode::Exponential: f = std::exp(-density * d); break;
            case FogMode::ExponentialSquared: f = std::exp(-(density * d) * (density * d)); break;
        }
    }
    // The last quarter of the view fades out smoothly on top of the fog mode, whether fog is on or
    // not. With a view end of 400, nothing is taken off up to 300, half at 350 and everything at
    // 400.
    float t = Mathf::Clamp01((d - viewEnd * 0.75f) / (viewEnd * 0.25f));
    return f * (1 - t * t * (3 - 2 * t));
}
// Where less than this shows through, nothing differs from the fog by a step of colour: a
// small mesh there is not drawn (a large one stays, lest the sky show where it stood).
constexpr float kLeastVisible = 1.0f / 128;
// Meshes below this share of the view's height count as small for the fog test in Collect.
constexpr float kSmallFogged = 1.0f / 50;

// Numbers the instanced entries of `items` in order and lists their matrices.
template <class T>
void packInstances(std::vector<T>& items, std::vector<InstanceData>& out) {
    out.clear();
    for (T& it : items)
        if (it.instanced) {
            // Numbers follow the list's order and skip entries that are not instanced, so the list
            // must be sorted first. A run then takes consecutive matrices, and its first number
            // and length are enough to draw it.
            it.instance = static_cast<uint32_t>(out.size());
            out.push_back(InstanceData::From(it.model));
        }
}
}  // namespace

// The instanced variant when the shader and the material allow it, else the plain one.
Program* SceneRenderer::ProgramFor(const Shader& s, int pass, const Material* m, bool allowed, bool& instanced, uint32_t lighting) {
    // No material counts as leave to instance. The flag reports what was really picked, and
    // callers must group by it, because the instanced variant may be missing.
    instanced = allowed && s.supportsInstancing() && (!m || m->enableInstancing);
    if (instanced)
        if (Program* p = d_.GetProgram(s, pass, m ? m->keywordMask() : 0, true, lighting)) return p;
    instanced = false;
    return d_.GetProgram(s, pass, m ? m->keywordMask() : 0, false, lighting);
}

uint32_t SceneRenderer::ViewLighting() const {
    // Names the lighting features this view can do without, so that cheaper shader variants are
    // picked. It reads the globals, so it gives the right answer only after SetupGlobals and
    // ShadowPass.
    const FrameGlobals& g = d_.globals;
    return (g.lightCount == 0 ? Shader::kNoPointLights : 0u) | (g.shadowParams.x <= 0 ? Shader::kNoShadows : 0u);
}

SceneRenderer::SceneRenderer(Device& d, PassProfile& profile) : d_(d), profile_(profile), terrain_(d, profile) {
    lineMaterial_ = MaterialOr("", "Lines");
    particleMaterial_ = MaterialOr("materials/Particle.json", "Particles");
    // Collect falls back on these three when a renderer lists no material.
    defaultMaterial_ = MaterialOr("materials/Default.json", "Standard");
}

SceneRenderer::~SceneRenderer() {
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
}

void SceneRenderer::SetFont(const detail::FontAtlas* font, std::shared_ptr<Texture2D> atlas) {
    // A plain pointer, so the font's owner must outlive the drawing of text. If the Text shader is
    // missing, textMaterial_ stays as it was, and without one Collect leaves text out.
    font_ = font;
    if (auto s = Shader::Find("Text")) {
        textMaterial_ = std::make_shared<Material>(s);
        textMaterial_->SetTexture("_MainTex", std::move(atlas));
    }
}

void SceneRenderer::BeginFrame() {
    terrain_.BeginFrame(Renderer::frameCounter(), Time::unscaledDeltaTime());
    // The counts add up over all cameras of a frame, so they are cleared here and not per camera.
    terrain_.treeDrawCalls = 0;
    terrain_.treesDrawn = 0;
    terrain_.Forget(Terrain::enabledTerrains());
}

SceneRenderer::View SceneRenderer::MakeView(Camera& cam) const {
    View v;
    v.camera = &cam;
    v.far = viewDistance(cam);
    v.view = cam.worldToCameraMatrix();
    // The perspective matrix is built anew with the shortened far distance, so the frustum culls
    // at the same place where the fog closes the view.
    v.projection = cam.orthographic ? cam.projectionMatrix()
                                    : Matrix4x4::Perspective(Mathf::Clamp(cam.fieldOfView, 0.01f, 179.0f), cam.aspect(),
                                                             std::max(1e-4f, cam.nearClipPlane), v.far);
    v.viewProjection = v.projection * v.view;
    v.frustum = Frustum::FromMatrix(v.viewProjection);
    // Half the view's height at a distance of one. For an orthographic camera it is 0, which turns
    // off the tests on apparent size in Collect.
    v.halfHeight = cam.orthographic ? 0 : std::tan(Mathf::Clamp(cam.fieldOfView, 0.01f, 179.0f) * 0.5f * Mathf::Deg2Rad);
    Matrix4x4 c = cam.cameraToWorldMatrix();
    v.eye = Vector3(c.GetColumn(3));
    v.right = Vector3(c.GetColumn(0));
    v.up = Vector3(c.GetColumn(1));
    v.forward = Vector3(c.GetColumn(2));
    return v;
}

// ---------------------------------------------------------------- globals and lights

void SceneRenderer::SetupGlobals(const View& v, Rect vp) {
    // Fills the globals the shaders read for this view, with shadows off for now. vp is the
    // rectangle really drawn into, which is smaller than the camera's own when the render scale is
    // below 1.
    FrameGlobals& g = d_.globals;
    const Camera& cam = *v.camera;
    g.view = v.view;
    g.projection = v.projection;
    g.invViewProjection = v.viewProjection.inverse();
    g.cameraPos = Vector4(v.eye, 1);
    float t = static_cast<float>(Time::timeAsDouble());
    g.time = {t / 20, t, t * 2, t * 3};
    float n = cam.nearClipPlane, f = v.far;
    g.projectionParams = {1, n, f, 1 / f};
    // With these, 1 / (x * depth + y) turns a depth value into a share of the far distance. For n
    // = 1 and f = 100 they are -99 and 100, so depth 0 gives 0.01 and depth 1 gives 1.
    float zx = 1 - f / n, zy = f / n;
    g.zbufferParams = {zx, zy, zx / f, zy / f};
    g.screenParams = {vp.width, vp.height, 1 + 1 / vp.width, 1 + 1 / vp.height};
    Color a = RenderSettings::ambientLight();
    g.ambient = {a.r, a.g, a.b, 1};
    Color fc = RenderSettings::fogColor();
    g.fogColor = {fc.r, fc.g, fc.b, 1};
    // The mode is stored plus one, and a zero vector stands for no fog.
    g.fogParams = RenderSettings::fog() ? Vector4(RenderSettings::fogDensity(), static_cast<float>(RenderSettings::fogMode()) + 1,
                                                  RenderSettings::fogStartDistance(), v.far)
                                        : Vector4();
    Light* sun = RenderSettings::sun();
    if (sun && sun->isLive() && sun->intensity > 0) {
        // Negated to point towards the sun. The last component is 1 with a sun and 0 without.
        g.sunDirection = Vector4(-poseOf(*sun).forward, 1);
        g.sunColor = {sun->color.r * sun->intensity, sun->color.g * sun->intensity, sun->color.b * sun->intensity, 1};
    } else {
        g.sunDirection = {0, 1, 0, 0};
        g.sunColor = {};
    }
    // The point and spot lights that reach into the view, nearest first.
    struct Near {
        Light* light;
        float key;
    };
    std::vector<Near> near;
    for (Light* l : detail::enabledLights().items()) {
        if (l->type == LightType::Directional || l->intensity <= 0 || l->range <= 0) continue;
        Vector3 p = poseOf(*l).position;
        // The light's reach is tested as a box around it, so a lamp off screen still counts when
        // it can light something in view.
        Bounds reach(p, Vector3::one * (l->range * 2));
        if (!v.frustum.Intersects(reach)) continue;
        // Ranked by the distance to the edge of its reach: a light 25 away with a range of 20 (key
        // 5) goes before one 10 away with a range of 2 (key 8). The key is negative when the eye
        // is within range.
        near.push_back({l, Vector3::Distance(p, v.eye) - l->range});
    }
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.key < b.key; });
    // The globals have room for eight lights, so the ones ranked after that are dropped for this
    // view.
    g.lightCount = static_cast<int>(std::min<size_t>(near.size(), 8));
    for (int i = 0; i < g.lightCount; ++i) {
        Light* l = near[i].light;
        LightPose pose = poseOf(*l);
        g.lightPosition[i] = Vector4(pose.position, l->range);
        g.lightColor[i] = {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1};
        // spotAngle is the full cone, so 60 degrees gives cos 30, about 0.87. Other lights get -2,
        // below any cosine, so a cone test cannot shut anything out.
        float cosOuter = l->type == LightType::Spot ? std::cos(Mathf::Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad) : -2.0f;
        g.lightSpot[i] = Vector4(pose.forward, cosOuter);
    }
    // Stays zero if ShadowPass returns early, and ViewLighting takes that to mean no shadows.
    g.shadowParams = {};
    d_.GlobalsChanged();
}

// ---------------------------------------------------------------- shadows

void SceneRenderer::ShadowPass(const View& v) {
    // Renders the sun's depth map for the near part of the view and then publishes its matrix and
    // settings in the globals. Every early return leaves shadows off. It binds its own framebuffer
    // and viewport, so the caller has to bind the camera's target afterwards.
    if (!v.camera->renderShadows) return;
    Light* sun = RenderSettings::sun();
    float dist = std::min(QualitySettings::shadowDistance(), v.far);
    if (!sun || !sun->isLive() || sun->shadows == LightShadows::None || sun->intensity <= 0 || dist <= 0 ||
        sun->shadowStrength <= 0)
        return;
    int res = QualitySettings::shadowResolution();
    // The map is kept from frame to frame and made anew when the quality setting changes its size.
    if (res != shadowRes_) {
        if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
        if (shadowTex_) glDeleteTextures(1, &shadowTex_);
        shadowRes_ = res;
        glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Lookups give the result of comparing with a reference depth instead of the depth itself,
        // as a shadow sampler expects.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        GLenum none = GL_NONE;
        // The framebuffer has depth alone, so GL is told to expect no colour to write or read.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }

    // A sphere around the near part of the view, seen from the sun in a box that
    // moves in whole texels so that shadow edges do not crawl.
    Camera& cam = *v.camera;
    // The corners of the view between the near plane and the shadow distance. A sphere around them
    // keeps its size as the camera turns, where a tight box would change its own and make the
    // shadows shimmer.
    Vector3 corners[8];
    int k = 0;
    for (float z : {cam.nearClipPlane, dist})
        for (float y : {0.0f, 1.0f})
            for (float x : {0.0f, 1.0f}) corners[k++] = cam.ViewportToWorldPoint({x, y, z});
    Vector3 centre;
    for (auto& c : corners) centre += c / 8.0f;
    float radius = 0;
    for (auto& c : corners) radius = std::max(radius, Vector3::Distance(c, centre));
    // Rounding up hides tiny changes in the computed radius, which would otherwise change the
    // texel size from frame to frame.
    radius = std::ceil(radius);
    const float behind = 60;  // casters up to this far towards the sun still shade the view
    Vector3 sunForward = poseOf(*sun).forward;
    // Looking almost straight up or down leaves world up parallel to the view, so another axis has
    // to serve as up.
    Quaternion rot = Quaternion::LookRotation(sunForward, std::fabs(sunForward.y) > 0.99f ? Vector3::forward : Vector3::up);
    // Placed at the origin, so light space depends on the sun's direction alone and the texel grid
    // below stays fixed in the world.
    Matrix4x4 lightView = Matrix4x4::View(Vector3::zero, rot);
    Vector3 c = lightView.MultiplyPoint3x4(centre);
    // World units per texel: a radius of 42 with 2048 texels gives about 0.041. The centre then
    // moves in steps of that size, for instance from 10.03 to about 10.008.
    float texel = 2 * radius / res;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    Matrix4x4 proj = Matrix4x4::Ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - behind, c.z + radius);
    Matrix4x4 lightVP = proj * lightView;
    Frustum lightFrustum = Frustum::FromMatrix(lightVP);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, res, res);
    d_.ApplyState(ShaderPass());  // depth writes on for the clear
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the sun, against surfaces shading themselves through
    // rounding. It must be off again before the camera's own drawing.
    glPolygonOffset(1.5f, 2.0f);
    CollectCasters(v, *sun, lightFrustum);
    DrawCasters(lightVP);
    // Trees near the shadowed part of the view: their distant models are all a shadow shows.
    TerrainView tv{lightFrustum, lightVP, centre, radius + 4, true, sunForward};
    for (Terrain* t : Terrain::enabledTerrains())
        if (sun->cullingMask.Contains(t->gameObject()->layer())) terrain_.Draw(*t, tv);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Takes clip coordinates from -1..1 to the 0..1 range of texture coordinates and depth: -1
    // becomes 0 and 1 becomes 1.
    Matrix4x4 bias = Matrix4x4::Translate({0.5f, 0.5f, 0.5f}) * Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
    FrameGlobals& g = d_.globals;
    g.shadowMatrix = bias * lightVP;
    // In order: strength, the size of a texel in texture coordinates, one and a half texels in
    // world units, and the distance where shadows end. A strength above zero is what makes
    // ViewLighting keep shadows.
    g.shadowParams = {Mathf::Clamp01(sun->shadowStrength), 1.0f / res, texel * 1.5f, dist};
    g.shadowOptions = {QualitySettings::softShadows() ? 1.0f : 0.0f, 0, 0, 0};
    d_.GlobalsChanged();
    // The map stays on its own texture unit for the camera's passes, and unit 0 is made active
    // again for the texture calls that follow.
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
}

// Lists the meshes that throw shadows and sorts them into runs. They are tested against the sun's
// box and not the camera's frustum, since something off screen can still shade what is on it.
// Layers are likewise checked against the sun's mask.
void SceneRenderer::CollectCasters(const View& v, const Light& sun, const Frustum& lightFrustum) {
    casters_.clear();
    if (!casterShader_) casterShader_ = Shader::Find("ShadowCaster");
    Camera& cam = *v.camera;
    for (Renderer* r : detail::enabledRenderers().items()) {
        if (r->kind() != Renderer::Kind::Mesh || !r->castShadows() || !r->isLive()) continue;
        int layer = r->gameObject()->layer();
        if (!sun.cullingMask.Contains(layer)) continue;
        Bounds b = r->bounds();
        float lim = cam.LayerCullDistance(layer);
        if (lim > 0 && Vector3::Distance(b.center, v.eye) > lim) continue;
        if (!lightFrustum.Intersects(b)) continue;
        MeshFilter* f = static_cast<MeshRenderer*>(r)->filter();
        GpuMesh* gm = f ? d_.Upload(f->sharedMesh) : nullptr;
        if (!gm) continue;
        Caster c{nullptr, nullptr, nullptr, gm, r->transform()->renderMatrix(), r->shadowCastingMode == ShadowCastingMode::TwoSided,
                 false, false};
        // Back faces into the map: lit faces never shadow themselves.
        c.flip = !mirroredMatrix(c.model);
        const Material* m = r->sharedMaterial().get();
        int pass = m && m->shader() ? m->shader()->FindPass("ShadowCaster") : -1;
        if (pass >= 0) {
            c.material = m;
            c.pass = &m->shader()->passes()[pass];
            c.program = ProgramFor(*m->shader(), pass, m, true, c.instanced);
        } else if (casterShader_) {
            // Depth alone: one caster serves every material, so all share a run.
            c.program = ProgramFor(*casterShader_, 0, nullptr, !m || m->enableInstancing, c.instanced);
        }
        if (c.program) casters_.push_back(c);
    }
    // Sorted by the same fields that DrawCasters compares when it joins runs. A field missing here
    // would split runs, and one missing there would draw casters with the wrong state. Comparing
    // pointers serves grouping alone, and the order does not alter a depth map.
    std::sort(casters_.begin(), casters_.end(), [](const Caster& a, const Caster& b) {
        if (a.program != b.program) return a.program < b.program;
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.twoSided != b.twoSided) return a.twoSided < b.twoSided;
        return a.flip < b.flip;
    });
}

void SceneRenderer::DrawCasters(const Matrix4x4& lightVP) {
    // Has to follow the sort in CollectCasters, because a run is drawn from consecutive matrices.
    packInstances(casters_, instances_);
    d_.SetInstances(instances_);
    auto together = [](const Caster& a, const Caster& b) {
        return a.instanced && b.instanced && a.program == b.program && a.material == b.material && a.mesh == b.mesh &&
               a.twoSided == b.twoSided && a.flip == b.flip;
    };
    forEachRun(casters_, together, [&](size_t first, size_t count) {
        const Caster& c = casters_[first];
        // A material's own pass brings its own state. The shared caster culls back faces, and the
        // flip passed to UseProgram turns that round.
        ShaderPass state = c.pass ? *c.pass : stateOnly(CullMode::Back);
        if (c.twoSided) state.cull = CullMode::Off;
        Program* p = d_.UseProgram(c.program, state, c.material, c.flip);
        if (!p) return;
        d_.SetTransform(p, c.model, lightVP);
        if (c.instanced) d_.DrawInstances(c.mesh, c.instance, count);
        else d_.DrawMesh(c.mesh);
    });
}

// ---------------------------------------------------------------- the scene

void SceneRenderer::Clear(const Camera& cam, Rect vp) {
    if (cam.clearFlags == CameraClearFlags::Nothing) return;
    d_.ApplyState(ShaderPass());
    // glClear pays no heed to the viewport, so the scissor box keeps it within this camera's
    // rectangle. It is switched off again so that later drawing is not cut.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
    GLbitfield bits = GL_DEPTH_BUFFER_BIT;
    if (cam.clearFlags != CameraClearFlags::Depth) {
        Color c = cam.backgroundColor;
        // Under a skybox with fog the ground colour is the fog's, so gaps the sky does not cover
        // blend in.
        if (cam.clearFlags == CameraClearFlags::Skybox && RenderSettings::fog()) c = RenderSettings::fogColor();
        glClearColor(c.r, c.g, c.b, 1.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
}

// Queues one item for each material and each of its passes, apart from the shadow pass, so a mesh
// with two materials is drawn whole with both. Geometry comes either from mesh or, when that is
// null, from first and count in arena_. An item whose program is null is queued as well, and
// DrawItems shows it with the error program.
void SceneRenderer::AddMaterialItems(Renderer& r, const std::vector<std::shared_ptr<Material>>& mats, const Material* fallback,
                                     GpuMesh* mesh, size_t first, size_t count, const Matrix4x4& model, float distance,
                                     uint32_t lighting, bool pastShadows) {
    bool mirrored = mesh && mirroredMatrix(model);
    if (!r.receiveShadows) lighting |= Shader::kNoShadows;
    auto add = [&](const Material* m) {
        if (!m || !m->shader()) return;
        const Shader& s = *m->shader();
        // Transparent meshes keep their back-to-front order, one by one.
        bool canInstance = mesh && m->renderQueue() <= 2500;
        for (int p = 0; p < s.passCount(); ++p) {
            if (s.passes()[p].name == "ShadowCaster") continue;
            bool instanced = false;
            uint32_t lit = lighting;
            Program* program = ProgramFor(s, p, m, canInstance, instanced, lit);
            // Drawn alone, it goes without shadows when wholly past them; an instanced run
            // does when all of it is (see DrawItems), so that it stays one draw.
            if (!instanced && pastShadows && !(lit & Shader::kNoShadows)) {
                lit |= Shader::kNoShadows;
                program = ProgramFor(s, p, m, false, instanced, lit);
            }
            items_.push_back({m, p, mesh, first, count, model, m->renderQueue(), r.sortingOrder, distance, mirrored,
                              r.receiveShadows, program, instanced, lit, pastShadows});
        }
    };
    bool any = false;
    for (auto& m : mats)
        if (m) {
            add(m.get());
            any = true;
        }
    // The fallback is for a list with no material in it. A material without a shader still counts
    // as one, and then nothing is drawn.
    if (!any) add(fallback);
}

// Culls the renderers and turns the visible ones into sorted items. Meshes refer to GPU buffers,
// while lines, text and particles are built for this view and appended to arena_. Items hold
// offsets into it and not pointers, because it may move as it grows. Runs after ShadowPass, whose
// results decide the shader variants.
void SceneRenderer::Collect(const View& v) {
    items_.clear();
    arena_.clear();
    Camera& cam = *v.camera;
    const uint32_t viewLighting = ViewLighting();
    const float shadowEnd = d_.globals.shadowParams.w;
    auto renderers = detail::enabledRenderers().items();  // a hook may change the list
    for (Renderer* r : renderers) {
        if (!r->isLive()) continue;
        int layer = r->gameObject()->layer();
        if (!cam.cullingMask.Contains(layer)) continue;
        Bounds b = r->bounds();
        // The layer limit is measured either straight from the eye or as depth along the view
        // direction, as the camera asks.
        float dist = cam.layerCullSpherical ? Vector3::Distance(b.center, v.eye) : Vector3::Dot(b.center - v.eye, v.forward);
        float lim = cam.LayerCullDistance(layer);
        if (lim > 0 && dist > lim) continue;
        if (!v.frustum.Intersects(b)) continue;
        float eyeDist = Vector3::Distance(b.center, v.eye);
        if (r->kind() == Renderer::Kind::Mesh) {
            // Half the mesh's diagonal against half the view's height at its distance. With a 60
            // degree view at 1000 units, view is about 577, so a half-diagonal under 1.05 is
            // dropped as a speck. Under 11.5 it is dropped if the fog hides even its near side.
            float size = b.extents.magnitude(), view = eyeDist * v.halfHeight;
            if (size < view * kSmallestShare) continue;
            if (size < view * kSmallFogged && fogVisibility(eyeDist - size, v.far) < kLeastVisible) continue;
        }
        r->MarkVisible();
        // True when the nearest point is beyond the shadows: centre at 90, half-diagonal 5 and
        // shadows to 80 give 85 > 80. With shadows off the end is 0.
        bool pastShadows = eyeDist - b.extents.magnitude() > shadowEnd;
        switch (r->kind()) {
            case Renderer::Kind::Mesh: {
                if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) break;
                MeshFilter* f = static_cast<MeshRenderer*>(r)->filter();
                GpuMesh* gm = f ? d_.Upload(f->sharedMesh) : nullptr;
                if (gm)
                    AddMaterialItems(*r, r->materials, defaultMaterial_.get(), gm, 0, 0, r->transform()->renderMatrix(), eyeDist,
                                     viewLighting, pastShadows);
                break;
            }
            case Renderer::Kind::Line: {
                size_t first = arena_.size();
                static_cast<LineRenderer*>(r)->BuildStrip(v.eye, arena_);
                if (arena_.size() > first)
                    AddMaterialItems(*r, r->materials, lineMaterial_.get(), nullptr, first, arena_.size() - first, Matrix4x4::identity,
                                     eyeDist, viewLighting, pastShadows);
                break;
            }
            case Renderer::Kind::Text: {
                size_t first = arena_.size();
                if (font_ && textMaterial_ && static_cast<TextMesh*>(r)->Build(*font_, arena_))
                    AddMaterialItems(*r, {}, textMaterial_.get(), nullptr, first, arena_.size() - first, Matrix4x4::identity, eyeDist,
                                     viewLighting, pastShadows);
                break;
            }
            case Renderer::Kind::Particles: {
                size_t first = arena_.size();
                static_cast<ParticleSystem*>(r)->BuildQuads(v.eye, v.right, v.up, arena_);
                if (arena_.size() > first)
                    AddMaterialItems(*r, r->materials, particleMaterial_.get(), nullptr, first, arena_.size() - first,
                                     Matrix4x4::identity, eyeDist, viewLighting, pastShadows);
                break;
            }
        }
    }
    // Queues above 2500 are transparent and go last. Those are drawn by sorting order, then queue,
    // then from far to near, as blending needs. The stable sort keeps the passes of one material
    // in their order, since they tie on all of these.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        bool ta = a.queue > 2500, tb = b.queue > 2500;
        if (ta != tb) return !ta;
        if (!ta) {  // opaque: by queue, then state (instanced runs side by side), then front to back
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.program != b.program) return a.program < b.program;
            if (a.material != b.material) return a.material < b.material;
            if (a.pass != b.pass) return a.pass < b.pass;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.receiveShadows != b.receiveShadows) return a.receiveShadows < b.receiveShadows;
            if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
            return a.distance < b.distance;
        }
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.distance > b.distance;
    });
}

// Called once for opaque and once for transparent items over the same sorted list, skipping the
// other kind. The opaque call comes first and numbers the instances.
void SceneRenderer::DrawItems(const View& v, bool transparent) {
    if (!transparent) {  // transparent items are never instanced
        packInstances(items_, instances_);
        d_.SetInstances(instances_);
    }
    // These fields must match the state part of the sort in Collect, or runs break up.
    auto together = [](const Item& a, const Item& b) {
        return a.instanced && b.instanced && a.program == b.program && a.material == b.material && a.pass == b.pass &&
               a.mesh == b.mesh && a.receiveShadows == b.receiveShadows && a.mirrored == b.mirrored;
    };
    Program* error = nullptr;
    forEachRun(items_, together, [&](size_t first, size_t count) {
        const Item& it = items_[first];
        if ((it.queue > 2500) != transparent) return;
        Program* program = it.program;
        // One draw has one program, so shadows are left out only if the entire run lies past them.
        // One nearer mesh keeps them for the whole run. If that variant is missing, the first
        // program stays.
        if (it.instanced && !(it.lighting & Shader::kNoShadows) &&
            std::all_of(items_.begin() + first, items_.begin() + first + count, [](const Item& i) { return i.pastShadows; }))
            if (Program* unshadowed = d_.GetProgram(*it.material->shader(), it.pass, it.material->keywordMask(), true,
                                                    it.lighting | Shader::kNoShadows))
                program = unshadowed;
        Program* p = d_.UseProgram(program, it.material->shader()->passes()[it.pass], it.material, it.mirrored);
        if (!p) {  // no variant compiled (so not instanced either)
            if (!error) error = d_.BuiltinProgram("Hidden/Error");
            p = d_.UseProgram(error, ShaderPass(), nullptr, it.mirrored);
            if (!p) return;
        }
        d_.SetTransform(p, it.model, v.viewProjection, it.receiveShadows);
        if (it.instanced) d_.DrawInstances(it.mesh, it.instance, count);
        else if (it.mesh) d_.DrawMesh(it.mesh);
        else d_.DrawStream(arena_.data() + it.first, it.count, GL_TRIANGLES);
    });
}

void SceneRenderer::DrawTerrains(const View& v) {
    Camera& cam = *v.camera;
    for (Terrain* t : Terrain::enabledTerrains()) {
        int layer = t->gameObject()->layer();
        if (!cam.cullingMask.Contains(layer)) continue;
        float lim = cam.LayerCullDistance(layer);
        // A layer limit of 0 means none, and then the terrain goes as far as the view does.
        float maxDist = lim > 0 ? std::min(lim, v.far) : v.far;
        terrain_.Draw(*t, TerrainView{v.frustum, v.viewProjection, v.eye, maxDist, false, {}, ViewLighting(),
                                      d_.globals.shadowParams.w});
    }
}

void SceneRenderer::DrawSky(const View& v) {
    if (v.camera->clearFlags != CameraClearFlags::Skybox) return;
    auto sky = RenderSettings::skybox();
    if (!sky) return;
    Program* p = d_.UseMaterial(*sky, 0);
    if (!p) return;
    // Identity matrices, so the vertices below are clip coordinates already, with z = 1 on the far
    // plane.
    d_.SetTransform(p, Matrix4x4::identity, Matrix4x4::identity);
    // One triangle larger than the screen: its long edge passes through the corner (1, 1), where
    // the texture coordinates are (1, 1) too. The screen is covered without a seam along a
    // diagonal.
    detail::ImmediateVertex tri[3] = {{{-1, -1, 1}, {0, 0}, Color::white},
                                      {{3, -1, 1}, {2, 0}, Color::white},
                                      {{-1, 3, 1}, {0, 2}, Color::white}};
    d_.DrawStream(tri, 3, GL_TRIANGLES);
}

// ---------------------------------------------------------------- cameras and effects

void SceneRenderer::BindDepthTexture(GLuint tex) {
    // With no depth texture the unit keeps what it had, the default included.
    if (!tex) return;
    glActiveTexture(GL_TEXTURE0 + kDepthTextureUnit);
    glBindTexture(GL_TEXTURE_2D, tex);
    glActiveTexture(GL_TEXTURE0);
}

// Passes the picture through the effects in order. Three effects go from source to a first
// temporary, to a second, to final. The list is taken by value because a folded grade is removed
// from it.
void SceneRenderer::RunEffects(Camera& cam, std::vector<Component*> effects, RenderTexture* source, RenderTexture* final,
                               Rect vp, const FrameGlobals& globals) {
    // A last grade that the effect before it takes into its own pass is not run on its own.
    FoldsGrade* folder = nullptr;
    // At least two are needed, so one effect is left after the grade is removed and final is still
    // written.
    if (effects.size() >= 2)
        if (auto* grade = dynamic_cast<ColorGrading*>(effects.back()))
            if (auto* f = dynamic_cast<FoldsGrade*>(effects[effects.size() - 2]); f && f->TakeGrade(grade)) {
                folder = f;
                effects.pop_back();
            }
    RenderTexture* src = source;
    // The temporaries between effects are made without depth, so all effects read the depth of the
    // scene itself.
    GLuint depth = d_.DepthTextureName(source);
    effectDepth_ = depth;
    for (size_t i = 0; i < effects.size(); ++i) {
        bool last = i + 1 == effects.size();
        RenderTexture* dst = last ? final : RenderTexture::GetTemporary(source->width(), source->height(), 0);
        // Only the last effect is held to the camera's rectangle, through BindForDrawing. The ones
        // before it fill their temporaries.
        blitViewport = last ? BlitViewport{final, vp} : BlitViewport{};
        d_.globals = globals;
        d_.GlobalsChanged();
        BindDepthTexture(depth);
        Camera::SetCurrent(&cam);
        RenderTexture::setActive(dst);
        Component* fx = effects[i];
        World::Guard("OnRenderImage", fx, [&] { fx->OnRenderImage(*src, *dst); });
        // Given back as soon as it has been read. The source belongs to the caller, who releases
        // it.
        if (src != source) RenderTexture::ReleaseTemporary(src);
        src = dst;
    }
    // Takes the grade back, so that the effect does not hold on to it after this frame.
    if (folder) folder->TakeGrade(nullptr);
    blitViewport = {};
    effectDepth_ = 0;
    RenderTexture::setActive(nullptr);
}

// Draws a camera into its texture or the screen. The order matters: globals before shadows,
// shadows before Collect, and the target bound after the shadow pass, which leaves its own
// framebuffer bound. The early return comes before any shared state is touched.
void SceneRenderer::RenderCamera(Camera& cam, RenderTexture* screen) {
    RenderTexture* final = cam.targetTexture ? cam.targetTexture.get() : screen;
    Rect vp = cam.pixelRect();
    if (vp.width < 1 || vp.height < 1 || !final) return;
    std::vector<Component*> effects;
    for (auto& c : cam.gameObject()->components())
        if (c->HasImageEffect() && c->isLive()) effects.push_back(c.get());

    // Saved for a camera drawn from inside another camera's image effect.
    Camera* outer = Camera::current();
    FrameGlobals outerGlobals = d_.globals;
    BlitViewport outerBlit = blitViewport;
    RenderTexture* outerTarget = d_.boundTarget();
    GLuint outerDepth = effectDepth_;

    // Drawn smaller and scaled up on the way to the screen, by the image effects when there are any.
    float scale = !cam.targetTexture && final == screen ? Mathf::Clamp(renderScale, 0.25f, 1.0f) : 1.0f;
    // Scales this close to 1 count as full size, which saves the temporary and the extra copy.
    bool scaled = scale < 0.999f;
    RenderTexture* drawInto = final;
    Rect drawVp = vp;
    RenderTexture* temp = nullptr;
    if (!effects.empty() || scaled) {
        // A 1920 by 1080 view at 0.75 is drawn at 1440 by 810. At least one pixel is kept each
        // way.
        int w = std::max(1, static_cast<int>(std::lround(vp.width * scale)));
        int h = std::max(1, static_cast<int>(std::lround(vp.height * scale)));
        temp = RenderTexture::GetTemporary(w, h, 24);
        drawInto = temp;
        drawVp = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    }
    Camera::SetCurrent(&cam);
    // Other cameras' passes are told apart from the main view's in a benchmark's profile.
    std::string outerPrefix = profile_.prefix();
    profile_.SetPrefix(&cam == Camera::main() ? "" : cam.gameObject()->name() + ": ");
    View v = MakeView(cam);
    d_.ForgetMaterial();
    d_.SetDefaultDepthTextures();
    SetupGlobals(v, drawVp);
    profile_.Mark("shadows");
    ShadowPass(v);
    profile_.Mark("clear");
    d_.BindTarget(drawInto, drawVp);
    Clear(cam, drawVp);
    profile_.Mark("opaque");
    Collect(v);
    DrawItems(v, false);
    // Terrain and then sky follow the opaque items, so that transparent ones blend over a finished
    // background.
    DrawTerrains(v);
    profile_.Mark("sky");
    DrawSky(v);
    profile_.Mark("transparent");
    DrawItems(v, true);
    if (temp) {
        profile_.Mark("effects");
        if (!effects.empty()) {
            RunEffects(cam, effects, temp, final, vp, d_.globals);
        } else if (auto* backend = detail::renderBackend()) {
            // With no effects a plain blit does the scaling, and the viewport keeps it to the
            // camera's part of the target.
            blitViewport = {final, vp};
            backend->Blit(temp, final == screen ? nullptr : final, nullptr, 0);
            blitViewport = {};
        }
        RenderTexture::ReleaseTemporary(temp);
    }
    profile_.Mark("other");
    profile_.SetPrefix(outerPrefix);
    d_.SetDefaultDepthTextures();
    // If this camera was drawn from inside an effect, that effect goes on with its own depth
    // texture, globals, viewport and target.
    effectDepth_ = outerDepth;
    BindDepthTexture(outerDepth);
    d_.ForgetMaterial();
    Camera::SetCurrent(outer);
    d_.globals = outerGlobals;
    d_.GlobalsChanged();
    blitViewport = outerBlit;
    if (outerTarget) d_.BindTarget(outerTarget, {0, 0, static_cast<float>(outerTarget->width()), static_cast<float>(outerTarget->height())});
}

}  // namespace th::gl
