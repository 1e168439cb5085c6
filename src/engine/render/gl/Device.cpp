/*
 * Keeps the GL counterparts of meshes, textures, render targets and shader programs, and issues
 * the draws. Engine objects are uploaded on first use and again when their version or size
 * changes. A typical draw binds a target, selects a program through UseMaterial or UseProgram,
 * sets the transform and then draws; instanced draws need SetInstances beforehand. Programs,
 * materials and pipeline state are cached to skip redundant GL calls, so after other code has
 * touched the GL state ResetStateCache must run. A GL context has to be current from construction
 * through destruction.
 */
#include "engine/render/internal/Device.hpp"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.hpp"

namespace th::gl {

namespace {

// GPU objects outlive nothing: a texture freed after its device is gone
// (or from an older device) leaves the GL names alone.
uint32_t g_liveDevice = 0;
// Ids start at 1, which leaves 0 to mean that no device is alive.
uint32_t g_nextDevice = 1;

// GL side of one texture or render target, stamped with the device that was live when it was made.
// The -1 values match no real format, filter or wrap mode, so the first use sets them all.
struct GlTexture : detail::GpuTexture {
    uint32_t device = g_liveDevice;
    GLuint tex = 0, fbo = 0, depth = 0;
    uint64_t version = 0;
    int w = 0, h = 0, format = -1;
    bool mips = false;
    int filter = -1, wrap = -1;
    ~GlTexture() override {
        // The test for 0 is needed on its own: a record made without a device would otherwise
        // equal g_liveDevice after the device is gone.
        if (device == 0 || device != g_liveDevice) return;
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (tex) glDeleteTextures(1, &tex);
        if (depth) glDeleteTextures(1, &depth);
    }
};

// Returns the texture's GL record, replacing one left by an earlier device. The fresh record has
// no names and version 0, so the callers build and upload everything again.
GlTexture* glOf(Texture* t) {
    auto* g = static_cast<GlTexture*>(t->gpu());
    if (!g || g->device != g_liveDevice) {
        g = new GlTexture();
        t->SetGpu(g);
    }
    return g;
}

// Works on the texture bound to the active unit, so the caller binds g->tex first. The mipmap flag
// is not part of the early-out test; code that changes it resets filter to -1 to force a pass
// through here.
void applySampling(GlTexture* g, Texture* t, bool anisotropic) {
    int filter = static_cast<int>(t->filterMode), wrap = static_cast<int>(t->wrapMode);
    if (g->filter == filter && g->wrap == wrap) return;
    g->filter = filter;
    g->wrap = wrap;
    GLint mag = t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    // A mipmap filter on a texture without mip levels would make it incomplete and unusable for
    // sampling, so these filters depend on the flag.
    if (g->mips)
        min = t->filterMode == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
              : t->filterMode == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                      : GL_LINEAR_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint w = t->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    if (anisotropic && g->mips) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4.0f);
}

// Leaves the new texture bound to the active unit. With compare set it suits a shadow sampler: the
// lookup returns whether the reference is less than or equal to the stored depth, and linear
// filtering blends those results. Without texels the contents are undefined until something is
// drawn.
GLuint makeDepthTexture(int w, int h, bool compare, const GLuint* texels = nullptr) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (compare) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return t;
}

bool g_anisotropic = false;

// Inverse transpose keeps normals right under non-uniform scale: its upper 3 x 3, column by column.
void normalMatrixOf(const Matrix4x4& model, float out[9]) {
    // A model scaled by (2, 1, 1) gets normals scaled by (0.5, 1, 1), which keeps them
    // perpendicular to the stretched surface.
    Matrix4x4 it = model.inverse().transpose();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = it.m[c][r];
}

}  // namespace

InstanceData InstanceData::From(const Matrix4x4& m) {
    InstanceData d;
    // Matrix4x4 is indexed column first, while the instance data holds the top three rows one
    // after another. The translation therefore lands in elements 3, 7 and 11, and the constant
    // bottom row is dropped.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) d.objectToWorld[r * 4 + c] = m.m[c][r];
    normalMatrixOf(m, d.normalMatrix);
    return d;
}

// Falls back to a new material on the named shader when the path is empty or does not load. Each
// fallback creates a separate material, and the result is null if the shader is not found either.
std::shared_ptr<Material> MaterialOr(const std::string& path, const std::string& shader) {
    if (!path.empty())
        if (auto m = Material::Load(path)) return m;
    auto s = Shader::Find(shader);
    return s ? std::make_shared<Material>(s) : nullptr;
}

// ---------------------------------------------------------------- lifetime

Device::Device(bool gles) : gles_(gles) {
    // From here on, new texture records carry this id, and records from earlier devices count as
    // stale.
    g_liveDevice = g_nextDevice++;
    // Anisotropic filtering is cheap on a GPU and ruinous on a software rasteriser.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, which std::string must not be built from.
    std::string r = renderer ? renderer : "";
    bool software = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                    r.find("SwiftShader") != std::string::npos;
    // This is a file-wide flag, set by the device constructed last and read when 2D textures are
    // sampled.
    g_anisotropic = !software && !gles && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    glGenVertexArrays(1, &streamVao_);
    glGenBuffers(1, &streamVbo_);
    glGenBuffers(1, &instanceVbo_);
    // The vertex array remembers the buffer and layout set here, so DrawStream only has to refill
    // the same buffer.
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    using V = detail::ImmediateVertex;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, position)));
    // Locations are shared with meshes: 0 position, 1 normal, 2 colour, 3 uv. Streamed vertices
    // have no normal, so array 1 stays disabled and the constant set below is used.
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, color)));
    glBindVertexArray(0);
    glVertexAttrib3f(1, 0, 1, 0);  // streamed geometry faces up
    white_ = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    white_->SetPixel(0, 0, Color::white);
    // A depth of 1 reads as "nothing in front" and "fully lit".
    const GLuint far = 0xFFFFFFFFu;
    // All 32 bits set normalises to exactly 1.0. Two textures are needed because a shadow sampler
    // requires compare mode, while a plain sampler requires it off.
    emptyDepth_ = makeDepthTexture(1, 1, false, &far);
    emptyShadow_ = makeDepthTexture(1, 1, true, &far);
    glFrontFace(GL_CW);  // left-handed meshes wind clockwise seen from outside
    glEnable(GL_DEPTH_TEST);
}

namespace {
void freeMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    if (m.instancedVao) glDeleteVertexArrays(1, &m.instancedVao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
}
}  // namespace

Device::~Device() {
    for (auto& [k, m] : meshes_) freeMesh(m);
    for (auto& [k, p] : programs_)
        if (p) glDeleteProgram(p->id);
    glDeleteVertexArrays(1, &streamVao_);
    glDeleteBuffers(1, &streamVbo_);
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteTextures(1, &emptyDepth_);
    glDeleteTextures(1, &emptyShadow_);
    // The white texture goes while the device id is still live, so that its GL name can be deleted
    // with it if this was the last reference.
    white_.reset();
    // Textures that outlive the device see the mismatch in their destructor and leave GL alone.
    g_liveDevice = 0;
}

void Device::CollectGarbage() {
    // Sweeps only on every 120th call. Meshes are held by weak reference, so an expired owner
    // means nothing else uses the entry and its GL objects can go.
    if (++frames_ % 120) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            freeMesh(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------- meshes

namespace {
// Interleaved layout of 12 + 12 + 4 + 8 = 36 bytes. The offsets in meshAttributes are taken from
// this struct, so a reordered field is followed there, but a changed type or count is not.
struct MeshVertex {
    float pos[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};

// Attributes 0..3 of the bound vertex array from a buffer of MeshVertex.
void meshAttributes(GLuint vbo) {
    // glVertexAttribPointer captures the buffer bound at that moment, so the bind comes before the
    // pointers.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), at(offsetof(MeshVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), at(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    // Normalised bytes: 255 arrives in the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), at(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), at(offsetof(MeshVertex, uv)));
}
}  // namespace

// Returns the GL copy of a mesh, uploading it when the mesh is new or its version has changed.
// Null means there is nothing to draw: no mesh, no vertices, no triangles, or no triangle left
// after the index check.
GpuMesh* Device::Upload(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->vertices.empty() || mesh->triangles.empty()) return nullptr;
    // The key is the mesh's address, which a new mesh can reuse after the old one is freed. The
    // owner check tells the two apart; the GL names are reused but the data is uploaded again.
    GpuMesh& g = meshes_[mesh.get()];
    bool sameOwner = !g.owner.expired() && g.owner.lock() == mesh;
    if (sameOwner && g.version == mesh->version()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        meshAttributes(g.vbo);
        // The index buffer binding belongs to the vertex array, so it is made while that array is
        // bound. Draws then need to bind only the array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBindVertexArray(0);
    }
    if (!sameOwner) g.uploads = 0;
    g.owner = mesh;
    g.version = mesh->version();
    size_t n = mesh->vertices.size();
    std::vector<MeshVertex> v(n);
    // A stream whose length differs from the vertex count is ignored as a whole. Its defaults are
    // an upward normal, white and uv (0, 0).
    bool hasN = mesh->normals.size() == n, hasC = mesh->colors.size() == n, hasUV = mesh->uv.size() == n;
    for (size_t i = 0; i < n; ++i) {
        const Vector3& p = mesh->vertices[i];
        v[i].pos[0] = p.x;
        v[i].pos[1] = p.y;
        v[i].pos[2] = p.z;
        Vector3 nn = hasN ? mesh->normals[i] : Vector3::up;
        v[i].normal[0] = nn.x;
        v[i].normal[1] = nn.y;
        v[i].normal[2] = nn.z;
        uint32_t c = hasC ? mesh->colors[i].ToRGBA32() : 0xFFFFFFFFu;
        std::memcpy(v[i].color, &c, 4);  // r in the low byte
        v[i].uv[0] = hasUV ? mesh->uv[i].x : 0;
        v[i].uv[1] = hasUV ? mesh->uv[i].y : 0;
    }
    // Indices past the vertices would read outside the buffer: drop those triangles.
    std::vector<uint32_t> idx;
    idx.reserve(mesh->triangles.size());
    // A trailing incomplete triangle is skipped: with 7 indices the loop handles 0 to 2 and 3 to
    // 5, then stops because 6 + 2 is not below 7.
    for (size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
        uint32_t a = mesh->triangles[i], b = mesh->triangles[i + 1], c = mesh->triangles[i + 2];
        if (a < n && b < n && c < n) idx.insert(idx.end(), {a, b, c});
    }
    // The first upload is taken as static. From the second one on, the mesh counts as changing and
    // gets the dynamic hint; a new owner starts the count again.
    GLenum usage = ++g.uploads > 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // Without this, binding the index buffer below would overwrite the index binding of whichever
    // vertex array was left bound.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(MeshVertex)), v.data(), usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), usage);
    g.indexCount = static_cast<GLsizei>(idx.size());
    return g.indexCount ? &g : nullptr;
}

// Builds a vertex array that joins the mesh's buffers with a caller-supplied instance buffer. The
// mesh does not record it, so freeMesh will not delete it; the caller keeps the name and passes it
// to DrawMesh.
GLuint Device::MakeInstancedVao(GpuMesh* m, GLuint instances) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    meshAttributes(m->vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    for (int i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(4 + i);
        // Each instance is three vec4 of 16 bytes, 48 in total, at locations 4 to 6. The divisor
        // of 1 advances them once per instance rather than per vertex.
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<void*>(static_cast<uintptr_t>(16 * i)));
        glVertexAttribDivisor(4 + i, 1);
    }
    glBindVertexArray(0);
    return vao;
}

// ---------------------------------------------------------------- textures

GLuint Device::TextureName(Texture* t) {
    // A missing texture reads as white, which leaves a colour multiplied by it unchanged.
    if (!t) t = white_.get();
    if (auto* rt = dynamic_cast<RenderTexture*>(t)) {
        // Creates or resizes the target first, so the name read below is the current one.
        Framebuffer(rt);
        GlTexture* g = glOf(rt);
        glBindTexture(GL_TEXTURE_2D, g->tex);
        applySampling(g, rt, false);
        return g->tex;
    }
    // Whatever is not a RenderTexture is taken to be a Texture2D without a check, so another
    // Texture subclass would need its own branch above.
    auto* t2 = static_cast<Texture2D*>(t);
    GlTexture* g = glOf(t2);
    if (!g->tex) glGenTextures(1, &g->tex);
    glBindTexture(GL_TEXTURE_2D, g->tex);
    if (g->version != t2->version()) {
        GLint internal = GL_RGBA8;
        GLenum format = GL_RGBA;
        if (t2->format() == TextureFormat::Alpha8) {
            internal = GL_R8;
            format = GL_RED;
        } else if (t2->format() == TextureFormat::RGB24) {
            internal = GL_RGB8;
            format = GL_RGB;
        }
        // Rows are tightly packed. An RGB24 row of 3 texels takes 9 bytes, while the default
        // alignment of 4 would read 12 and skew the image.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        int fmt = static_cast<int>(t2->format());
        // With size and format unchanged the existing storage and swizzle still fit, so only the
        // texels are replaced.
        if (g->w == t2->width() && g->h == t2->height() && g->format == fmt) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t2->width(), t2->height(), format, GL_UNSIGNED_BYTE, t2->rawData().data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, internal, t2->width(), t2->height(), 0, format, GL_UNSIGNED_BYTE,
                         t2->rawData().data());
            // Alpha8: one byte a texel read as alpha, white elsewhere.
            bool alpha = t2->format() == TextureFormat::Alpha8;
            GLint swz[4] = {alpha ? GL_ONE : GL_RED, alpha ? GL_ONE : GL_GREEN, alpha ? GL_ONE : GL_BLUE, alpha ? GL_RED : GL_ALPHA};
            for (int i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + i, swz[i]);
        }
        g->w = t2->width();
        g->h = t2->height();
        g->format = fmt;
        g->mips = t2->mipmaps();
        // The mipmap flag may have changed, which affects the minifying filter, so applySampling
        // must not return early.
        g->filter = -1;
        // The smaller levels are computed from level 0, so they have to be rebuilt after each
        // upload.
        if (g->mips) glGenerateMipmap(GL_TEXTURE_2D);
        g->version = t2->version();
    }
    applySampling(g, t2, g_anisotropic);
    return g->tex;
}

// TextureName binds to the active unit as a side effect, which is what does the work here. Unit 0
// is active again afterwards.
void Device::BindTexture(int unit, Texture* t) {
    glActiveTexture(GL_TEXTURE0 + unit);
    TextureName(t);
    glActiveTexture(GL_TEXTURE0);
}

// Returns the target's framebuffer, rebuilding framebuffer, colour and depth together when the
// size has changed. Old contents are lost then, and names obtained earlier become invalid. A
// rebuild also changes the texture bound to the active unit.
GLuint Device::Framebuffer(RenderTexture* rt) {
    GlTexture* g = glOf(rt);
    if (g->fbo && g->w == rt->width() && g->h == rt->height()) return g->fbo;
    if (g->fbo) glDeleteFramebuffers(1, &g->fbo);
    if (g->tex) glDeleteTextures(1, &g->tex);
    if (g->depth) glDeleteTextures(1, &g->depth);
    g->w = rt->width();
    g->h = rt->height();
    glGenTextures(1, &g->tex);
    glBindTexture(GL_TEXTURE_2D, g->tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g->w, g->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The new texture object has GL's default sampling, so the remembered settings no longer
    // apply.
    g->filter = -1;
    applySampling(g, rt, false);
    g->depth = rt->depth() > 0 ? makeDepthTexture(g->w, g->h, false) : 0;
    glGenFramebuffers(1, &g->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g->tex, 0);
    if (g->depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g->depth, 0);
    // A failure is logged once per build. The framebuffer is kept and returned, so the next call
    // with the same size takes the early return.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Debug::LogError(Str("Render texture ", rt->name, " (", g->w, "x", g->h, ") cannot be drawn into"));
    // A target may be built in the middle of drawing into another one, so the binding goes back to
    // the current target, or to the default framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, target_ ? glOf(target_)->fbo : 0);
    return g->fbo;
}

// Gives 0 for a null target and for one without a depth buffer.
GLuint Device::DepthTextureName(RenderTexture* rt) {
    if (!rt) return 0;
    Framebuffer(rt);
    return glOf(rt)->depth;
}

// Gives the two reserved units complete textures, so shaders that sample scene depth or shadows
// work when neither has been rendered.
void Device::SetDefaultDepthTextures() {
    glActiveTexture(GL_TEXTURE0 + kDepthTextureUnit);
    glBindTexture(GL_TEXTURE_2D, emptyDepth_);
    glActiveTexture(GL_TEXTURE0 + kShadowMapUnit);
    glBindTexture(GL_TEXTURE_2D, emptyShadow_);
    glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------- programs

GLuint Device::Compile(GLenum stage, const std::string& src, const std::string& what) {
    GLuint s = glCreateShader(stage);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Longer logs are cut to fit the buffer, including the terminating zero.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Debug::LogError(Str(what, stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)", ": ", log));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Looks up or builds the program for one variant. The key covers everything that changes the
// source, so a new variant switch has to be added to it as well. Returns null when compiling or
// linking fails.
Program* Device::GetProgram(const Shader& s, int pass, uint32_t mask, bool instanced, uint32_t lighting) {
    // A shader without lighting variants compiles the same for any value, so clearing it lets all
    // requests share one program instead of building duplicates.
    if (!s.hasLightingVariants()) lighting = 0;
    ProgramKey key{s.id(), pass, mask, instanced, lighting};
    if (auto it = programs_.find(key); it != programs_.end()) return it->second.get();
    std::string what = "Shader \"" + s.name() + "\" pass " + std::to_string(pass);
    for (size_t i = 0; i < s.keywords().size(); ++i)
        if (mask & (1u << i)) what += " " + s.keywords()[i];
    if (instanced) what += " instanced";
    if (lighting & Shader::kNoShadows) what += " unshadowed";
    if (lighting & Shader::kNoPointLights) what += " without lights";
    std::unique_ptr<Program> prog;
    GLuint vs = Compile(GL_VERTEX_SHADER, s.StageSource(pass, false, mask, gles_, instanced, lighting), what);
    // When the vertex stage fails the fragment stage is not tried, so only the first error is
    // logged.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, s.StageSource(pass, true, mask, gles_, instanced, lighting), what) : 0;
    if (vs && fs) {
        GLuint id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glLinkProgram(id);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            Debug::LogError(Str(what, " (link): ", log));
            glDeleteProgram(id);
        } else {
            prog = std::make_unique<Program>();
            prog->id = id;
            GLint count = 0;
            glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
            // glUniform1i below writes to the program in use. That changes the binding behind
            // UseProgram's back, so lastProgram_ is updated at the end.
            glUseProgram(id);
            int unit = 0;
            for (GLint i = 0; i < count; ++i) {
                char name[256];
                GLsizei len = 0;
                UniformInfo u;
                glGetActiveUniform(id, static_cast<GLuint>(i), sizeof name, &len, &u.size, &u.type, name);
                std::string n(name, static_cast<size_t>(len));
                // GL reports an array as its first element, for example th_LightPosition[0].
                // Stripping the suffix lets Find work with the plain name.
                if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
                u.location = glGetUniformLocation(id, n.c_str());
                // Uniforms inside blocks have no location and cannot be set by these calls.
                if (u.location < 0) continue;
                // Every sampler gets a unit of its own once; draws only bind textures.
                if (u.type == GL_SAMPLER_2D_SHADOW) glUniform1i(u.location, kShadowMapUnit);
                else if (n == "_CameraDepthTexture") glUniform1i(u.location, kDepthTextureUnit);
                else if (u.type == GL_SAMPLER_2D) {
                    // Ordinary samplers take units from 0 up to one below kDepthTextureUnit. Any
                    // beyond that fall back to unit 0.
                    u.unit = unit < kDepthTextureUnit ? unit++ : 0;
                    glUniform1i(u.location, u.unit);
                }
                prog->uniforms[n] = u;
            }
            // The per-draw uniforms are looked up once here. A location of -1 marks one the shader
            // does not use, and SetTransform skips it.
            auto loc = [&](const char* n) {
                const UniformInfo* u = prog->Find(n);
                return u ? u->location : -1;
            };
            prog->objectToWorld = loc("th_ObjectToWorld");
            prog->normalMatrix = loc("th_NormalMatrix");
            prog->matrixVP = loc("th_MatrixVP");
            prog->objectParams = loc("th_ObjectParams");
            lastProgram_ = prog.get();
        }
    }
    // A linked program keeps its attached shaders alive until it is deleted, so flagging them now
    // only avoids a leak.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    Program* raw = prog.get();
    // A failed build is stored as null too, so a broken shader is compiled and logged once rather
    // than on every draw.
    programs_[key] = std::move(prog);
    return raw;
}

// Remembers the shader by name after the first successful lookup. A name that is not found is
// looked up again on the next call.
Program* Device::BuiltinProgram(const std::string& name, int pass) {
    auto& s = builtinShaders_[name];
    if (!s) s = Shader::Find(name);
    return s ? GetProgram(*s, pass, 0) : nullptr;
}

// ---------------------------------------------------------------- state

void Device::BindTarget(RenderTexture* rt, Rect vp) {
    // Set before Framebuffer runs, because a rebuild there restores the binding from target_.
    target_ = rt;
    glBindFramebuffer(GL_FRAMEBUFFER, rt ? Framebuffer(rt) : 0);
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
               static_cast<GLsizei>(vp.height));
}

void Device::ResetStateCache() {
    // No state value is -1, so the next ApplyState issues every setting. The framebuffer itself is
    // not rebound here; BindTarget has to follow before drawing.
    blend_ = zwrite_ = ztest_ = cull_ = -1;
    lastProgram_ = nullptr;
    lastMaterial_ = nullptr;
    target_ = nullptr;
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

void Device::SetColorMask(bool on) { glColorMask(on, on, on, on); }

// Sends only the settings that differ from the last ones sent. Code that calls GL directly for
// blending, depth or culling leaves these caches stale.
void Device::ApplyState(const ShaderPass& p, bool mirrored) {
    int blend = static_cast<int>(p.blend);
    if (blend != blend_) {
        blend_ = blend;
        if (p.blend == BlendMode::Off) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            switch (p.blend) {
                // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5
                // * 0.5 = 0.75. Using the colour factors would give 0.25 + 0.25 = 0.5.
                case BlendMode::Alpha: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
                case BlendMode::Additive: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
                case BlendMode::Premultiplied: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
                case BlendMode::Multiply: glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
                default: break;
            }
        }
    }
    if (static_cast<int>(p.zwrite) != zwrite_) {
        zwrite_ = p.zwrite;
        glDepthMask(p.zwrite ? GL_TRUE : GL_FALSE);
    }
    int ztest = static_cast<int>(p.ztest);
    if (ztest != ztest_) {
        ztest_ = ztest;
        // Indexed by the ztest value, so the order here has to match the order of that enum.
        static const GLenum funcs[] = {GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL, GL_ALWAYS};
        glDepthFunc(funcs[ztest]);
    }
    // 0 is no culling, 1 culls back faces, 2 front faces. A mirrored transform reverses the
    // winding, so Back with mirrored compares true != true and yields 2, which still removes the
    // faces turned away.
    int cull = p.cull == CullMode::Off ? 0 : (((p.cull == CullMode::Back) != mirrored) ? 1 : 2);
    if (cull != cull_) {
        cull_ = cull;
        if (cull == 0) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == 1 ? GL_BACK : GL_FRONT);
        }
    }
}

// ---------------------------------------------------------------- uniforms

namespace {
// The linker drops uniforms a shader does not use, so a null lookup is normal and is skipped.
void setVec(const UniformInfo* u, const Vector4& v) {
    if (u) glUniform4f(u->location, v.x, v.y, v.z, v.w);
}
void setMat(const UniformInfo* u, const Matrix4x4& m) {
    if (u) glUniformMatrix4fv(u->location, 1, GL_FALSE, m.data());
}
}  // namespace

// Writes the frame-wide values into p, which must be the program in use. th_MatrixVP is left out
// because SetTransform sets it for each draw.
void Device::UploadGlobals(Program* p) {
    const FrameGlobals& g = globals;
    setMat(p->Find("th_MatrixV"), g.view);
    setMat(p->Find("th_MatrixP"), g.projection);
    setMat(p->Find("th_MatrixInvVP"), g.invViewProjection);
    setVec(p->Find("th_CameraPos"), g.cameraPos);
    setVec(p->Find("th_Time"), g.time);
    setVec(p->Find("th_ProjectionParams"), g.projectionParams);
    setVec(p->Find("th_ZBufferParams"), g.zbufferParams);
    setVec(p->Find("th_ScreenParams"), g.screenParams);
    setVec(p->Find("th_AmbientColor"), g.ambient);
    setVec(p->Find("th_FogColor"), g.fogColor);
    setVec(p->Find("th_FogParams"), g.fogParams);
    setVec(p->Find("th_SunDirection"), g.sunDirection);
    setVec(p->Find("th_SunColor"), g.sunColor);
    if (auto* u = p->Find("th_LightCount")) glUniform1i(u->location, g.lightCount);
    // All eight entries are sent whatever lightCount is, so the arrays in the globals must hold at
    // least eight consecutive vectors.
    if (auto* u = p->Find("th_LightPosition")) glUniform4fv(u->location, 8, &g.lightPosition[0].x);
    if (auto* u = p->Find("th_LightColor")) glUniform4fv(u->location, 8, &g.lightColor[0].x);
    if (auto* u = p->Find("th_LightSpot")) glUniform4fv(u->location, 8, &g.lightSpot[0].x);
    setMat(p->Find("th_ShadowMatrix"), g.shadowMatrix);
    setVec(p->Find("th_ShadowParams"), g.shadowParams);
    setVec(p->Find("th_ShadowOptions"), g.shadowOptions);
    // Marks p as up to date until the device's stamp changes again.
    p->globalsStamp = globalsStamp_;
}

namespace {
// The type the shader declares decides how many components of the property are used; a float takes
// x alone. Types not listed are left untouched.
void setUniform(const UniformInfo& u, const MaterialProperty& prop) {
    const Vector4& v = prop.vector;
    switch (u.type) {
        case GL_FLOAT: glUniform1f(u.location, v.x); break;
        case GL_INT:
        case GL_BOOL: glUniform1i(u.location, static_cast<int>(v.x)); break;
        case GL_FLOAT_VEC2: glUniform2f(u.location, v.x, v.y); break;
        case GL_FLOAT_VEC3: glUniform3f(u.location, v.x, v.y, v.z); break;
        case GL_FLOAT_VEC4: glUniform4f(u.location, v.x, v.y, v.z, v.w); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, 1, GL_FALSE, prop.matrix.data()); break;
        default: break;
    }
}
}  // namespace

void Device::SetProperties(Program* p, const Material* m) {
    const PropertySheet& globalsSheet = detail::shaderGlobals();
    const Shader* shader = m ? m->shader().get() : nullptr;
    // Values: the material's, else a shader global, else the shader's declared default.
    for (auto& [name, u] : p->uniforms) {
        // These are set elsewhere: the th_ names by UploadGlobals and SetTransform, the camera
        // depth by its reserved unit.
        if (name.compare(0, 3, "th_") == 0 || name == "_CameraDepthTexture") continue;
        const MaterialProperty* prop = m ? m->properties().Find(name) : nullptr;
        if (!prop) prop = globalsSheet.Find(name);
        if (u.type == GL_SAMPLER_2D) {
            // A property that exists but holds no texture ends up white. The shader's declared
            // default applies only when the property is absent.
            Texture* t = prop ? prop->texture.get() : nullptr;
            if (!prop && shader)
                if (const ShaderProperty* d = shader->FindProperty(name); d && d->type == ShaderPropertyType::Texture)
                    t = Texture2D::Builtin(d->texture).get();
            BindTexture(u.unit, t);
            continue;
        }
        // When no source has a value, the uniform keeps what the program last held, which is zero
        // after linking.
        if (prop) {
            setUniform(u, *prop);
        } else if (shader) {
            if (const ShaderProperty* d = shader->FindProperty(name)) {
                MaterialProperty tmp;
                tmp.vector = d->value;
                setUniform(u, tmp);
            }
        }
    }
}

// Makes p ready to draw. The program is bound first because uniform calls act on the bound one. A
// null p, from a failed build, is passed back so that the caller can skip the draw.
Program* Device::UseProgram(Program* p, const ShaderPass& state, const Material* m, bool mirrored) {
    if (!p) return nullptr;
    if (p != lastProgram_) {
        glUseProgram(p->id);
        lastProgram_ = p;
    }
    // Uniform values live in each program, so each one is refreshed at its first use after the
    // globals change.
    if (p->globalsStamp != globalsStamp_) UploadGlobals(p);
    uint64_t mv = m ? m->properties().version() : 0, gv = detail::shaderGlobals().version();
    // The program is compared as well as the material, since another program has its own uniforms
    // and may use the shared texture units differently. The two versions catch edits made to the
    // same material or to the shader globals.
    if (m != lastMaterial_ || mv != lastMaterialVersion_ || p != lastMaterialProgram_ || gv != lastGlobalsVersion_) {
        SetProperties(p, m);
        lastMaterial_ = m;
        lastMaterialVersion_ = mv;
        lastMaterialProgram_ = p;
        lastGlobalsVersion_ = gv;
    }
    ApplyState(state, mirrored);
    return p;
}

// Returns null for a material without a shader, a pass out of range or a failed build. Callers
// must test for it, because SetTransform dereferences the program.
Program* Device::UseMaterial(const Material& m, int pass, bool mirrored, uint32_t lighting) {
    const Shader* s = m.shader().get();
    if (!s || pass < 0 || pass >= s->passCount()) return nullptr;
    Program* p = GetProgram(*s, pass, m.keywordMask(), false, lighting);
    return UseProgram(p, s->passes()[pass], &m, mirrored);
}

// p has to be in use already, as it is after UseProgram. The model matrix and view-projection are
// sent separately.
void Device::SetTransform(Program* p, const Matrix4x4& model, const Matrix4x4& vp, bool receiveShadows) {
    if (p->objectToWorld >= 0) glUniformMatrix4fv(p->objectToWorld, 1, GL_FALSE, model.data());
    if (p->objectParams >= 0) glUniform4f(p->objectParams, receiveShadows ? 1.0f : 0.0f, 0, 0, 0);
    if (p->matrixVP >= 0) glUniformMatrix4fv(p->matrixVP, 1, GL_FALSE, vp.data());
    // The matrix inverse is worth computing only for shaders that read the normal matrix.
    if (p->normalMatrix >= 0) {
        float n[9];
        normalMatrixOf(model, n);
        glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, n);
    }
}

// With instances at 0 this is a plain draw, and a vao of 0 selects the mesh's own. An instanced
// draw passes an array that has the instance attributes, such as one from MakeInstancedVao.
void Device::DrawMesh(GpuMesh* m, GLsizei instances, GLuint vao) {
    glBindVertexArray(vao ? vao : m->vao);
    if (instances > 0) glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, instances);
    else glDrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
    // 36 indices drawn with 10 instances count as 12 * 10 = 120 triangles; a plain draw counts
    // once.
    triangles += static_cast<int64_t>(m->indexCount / 3) * std::max<GLsizei>(1, instances);
}

// Replaces the whole instance buffer. DrawInstances then draws runs out of it, so those draws have
// to come before the next call here.
void Device::SetInstances(const std::vector<InstanceData>& instances) {
    if (instances.empty()) return;
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    size_t bytes = instances.size() * sizeof(InstanceData);
    // The capacity at least doubles when it grows: from 1000 bytes, a need of 1200 gives 2000 and
    // a need of 5000 gives 5000. Allocating the full capacity each time lets the driver hand out
    // fresh storage while earlier draws still read the old.
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);  // orphan
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

// Draws the instances from first up to first + count of the last SetInstances; the range is not
// checked against what was uploaded. The mesh gets its instanced vertex array on first use, and
// freeMesh deletes it.
void Device::DrawInstances(GpuMesh* m, size_t first, size_t count) {
    if (!count) return;
    if (!m->instancedVao) {
        glGenVertexArrays(1, &m->instancedVao);
        glBindVertexArray(m->instancedVao);
        meshAttributes(m->vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
        // Locations 4 to 6 take the matrix rows and 7 to 9 the normal matrix columns. Only the
        // fixed part is set here; the pointers depend on the run and are set on every draw.
        for (GLuint a = 4; a <= 9; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(m->instancedVao);
    // Creating the array leaves the mesh's vertex buffer bound, and the pointers below must
    // capture the instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // No base instance in GLES 3.0: the run starts where the pointers do.
    size_t base = first * sizeof(InstanceData);
    // For first = 3, every pointer starts three InstanceData further on, so instance 0 of the draw
    // reads entry 3.
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    const GLsizei stride = sizeof(InstanceData);
    for (int i = 0; i < 3; ++i) {
        // Steps of 16 bytes cover one row of four floats, steps of 12 one column of three.
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, objectToWorld) + 16 * i));
        glVertexAttribPointer(7 + i, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, normalMatrix) + 12 * i));
    }
    GLsizei n = static_cast<GLsizei>(count);
    glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, n);
    ++drawCalls;
    triangles += static_cast<int64_t>(m->indexCount / 3) * n;
}

// Uploads and draws in one call. The vertices are copied before it returns, so the caller may
// reuse its array at once.
void Device::DrawStream(const detail::ImmediateVertex* v, size_t count, GLenum mode) {
    if (!count) return;
    glBindVertexArray(streamVao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    size_t bytes = count * sizeof(detail::ImmediateVertex);
    if (bytes > streamCapacity_) streamCapacity_ = std::max(bytes, streamCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamCapacity_), nullptr, GL_STREAM_DRAW);  // orphan
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ++drawCalls;
    // Only plain triangle lists add to the triangle count; other modes add just the draw call.
    if (mode == GL_TRIANGLES) triangles += static_cast<int64_t>(count / 3);
}

}  // namespace th::gl
