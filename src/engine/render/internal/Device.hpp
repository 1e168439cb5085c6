#pragma once
// Platform-internal: GPU copies of meshes, textures and render targets,
// compiled shader variants, GL state and the draw call counter. Needs a
// current GL 3.3 core or GLES 3.0 context.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Material.hpp"
#include "engine/render/internal/RenderBackend.hpp"
#include "engine/scene/Mesh.hpp"

namespace th::gl {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint instancedVao = 0;  // made the first time the mesh is drawn instanced
    GLsizei indexCount = 0;
    uint64_t version = 0;
    int uploads = 0;
    std::weak_ptr<Mesh> owner;
};

struct UniformInfo {
    GLint location = -1;
    GLenum type = 0;
    GLint size = 0;
    int unit = 0;  // samplers: the texture unit given at link time
};

struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, UniformInfo> uniforms;
    const UniformInfo* Find(const std::string& name) const {
        auto it = uniforms.find(name);
        return it == uniforms.end() ? nullptr : &it->second;
    }
    GLint objectToWorld = -1, normalMatrix = -1, matrixVP = -1, objectParams = -1;
    uint64_t globalsStamp = 0;
};

// Per-camera values every shader reads (see Shader::Prelude).
struct FrameGlobals {
    Matrix4x4 view, projection, invViewProjection;
    Vector4 cameraPos, time, projectionParams, zbufferParams, screenParams;
    Vector4 ambient, fogColor, fogParams, sunDirection, sunColor;
    int lightCount = 0;
    Vector4 lightPosition[8], lightColor[8], lightSpot[8];
    Matrix4x4 shadowMatrix;
    Vector4 shadowParams;  // strength, texel, normal offset, distance
    Vector4 shadowOptions;  // x: 1 for four filtered taps
};

// What an instanced mesh renderer hands its shader (see Shader::Prelude):
// the rows of its object-to-world matrix and the columns of its normal matrix.
struct InstanceData {
    float objectToWorld[12];
    float normalMatrix[9];
    static InstanceData From(const Matrix4x4& objectToWorld);
};

// The material in `path`, else (or with no path) a bare material on `shader`; null when neither exists.
std::shared_ptr<Material> MaterialOr(const std::string& path, const std::string& shader);

constexpr int kDepthTextureUnit = 14;
constexpr int kShadowMapUnit = 15;

class Device {
public:
    explicit Device(bool gles);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    bool gles() const { return gles_; }

    // ---- resources (uploaded again when their version moves on) ----
    GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
    GLuint TextureName(Texture* t);
    void BindTexture(int unit, Texture* t);
    GLuint Framebuffer(RenderTexture* rt);
    GLuint DepthTextureName(RenderTexture* rt);  // 0 when the target has no depth
    // Null when the variant does not compile (logged once).
    // `lighting`: what the draw does without (Shader::Lighting).
    Program* GetProgram(const Shader& s, int pass, uint32_t keywordMask, bool instanced = false, uint32_t lighting = 0);
    Program* BuiltinProgram(const std::string& shaderName, int pass = 0);
    // Frees GPU copies of meshes nobody holds any more.
    void CollectGarbage();

    // ---- state ----
    void BindTarget(RenderTexture* rt, Rect viewport);
    RenderTexture* boundTarget() const { return target_; }
    void ApplyState(const ShaderPass& p, bool mirrored = false);
    void SetColorMask(bool on);

    // ---- drawing ----
    FrameGlobals globals;
    void GlobalsChanged() { ++globalsStamp_; }
    // Binds the material's pass: program, globals, properties, textures, blend/depth/cull state.
    Program* UseMaterial(const Material& m, int pass, bool mirrored = false, uint32_t lighting = 0);
    Program* UseProgram(Program* p, const ShaderPass& state, const Material* m, bool mirrored = false);
    void SetTransform(Program* p, const Matrix4x4& objectToWorld, const Matrix4x4& viewProjection, bool receiveShadows = true);
    void DrawMesh(GpuMesh* m, GLsizei instances = 0, GLuint vaoOverride = 0);
    void DrawStream(const detail::ImmediateVertex* v, size_t count, GLenum mode);
    // A vertex array of the mesh plus per-instance attributes 4..6 (three vec4 per instance) from `instances`.
    GLuint MakeInstancedVao(GpuMesh* m, GLuint instances);
    // The instances of a pass go up once; draws then take runs of them.
    void SetInstances(const std::vector<InstanceData>& instances);
    void DrawInstances(GpuMesh* m, size_t first, size_t count);
    void ForgetMaterial() { lastMaterial_ = nullptr; }
    // After GL calls made elsewhere (the UI backend): nothing cached is trusted.
    void ResetStateCache();

    int drawCalls = 0;
    int64_t triangles = 0;
    Texture2D* white() const { return white_.get(); }
    void SetDefaultDepthTextures();

private:
    void UploadGlobals(Program* p);
    void SetProperties(Program* p, const Material* m);
    GLuint Compile(GLenum stage, const std::string& src, const std::string& what);

    bool gles_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    struct ProgramKey {
        uint64_t shader;
        int pass;
        uint32_t mask;
        bool instanced;
        uint32_t lighting;
        bool operator==(const ProgramKey& o) const {
            return shader == o.shader && pass == o.pass && mask == o.mask && instanced == o.instanced && lighting == o.lighting;
        }
    };
    struct KeyHash {
        size_t operator()(const ProgramKey& k) const {
            return (k.shader * 1315423911u) ^ (k.pass * 2654435761u) ^ k.mask ^ (k.instanced ? 0x9e3779b9u : 0u) ^
                   (static_cast<size_t>(k.lighting) << 40);
        }
    };
    std::unordered_map<ProgramKey, std::unique_ptr<Program>, KeyHash> programs_;  // null entries: failed variants
    std::unordered_map<std::string, std::shared_ptr<Shader>> builtinShaders_;
    GLuint streamVao_ = 0, streamVbo_ = 0;
    size_t streamCapacity_ = 0;
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    RenderTexture* target_ = nullptr;
    uint64_t globalsStamp_ = 1;
    const Material* lastMaterial_ = nullptr;
    uint64_t lastMaterialVersion_ = 0;
    int lastPass_ = -1;
    Program* lastProgram_ = nullptr;
    Program* lastMaterialProgram_ = nullptr;
    uint64_t lastGlobalsVersion_ = 0;
    std::shared_ptr<Texture2D> white_;
    GLuint emptyDepth_ = 0, emptyShadow_ = 0;
    int frames_ = 0;
    // Cached GL state.
    int blend_ = -1, zwrite_ = -1, ztest_ = -1, cull_ = -1;
};

}  // namespace th::gl
