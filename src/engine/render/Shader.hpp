#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.hpp"

namespace th {

class Texture;

enum class BlendMode { Off, Alpha, Additive, Premultiplied, Multiply };
enum class CompareFunction { Less, LessEqual, Equal, GreaterEqual, Greater, NotEqual, Always };
enum class CullMode { Back, Front, Off };
enum class ShaderPropertyType { Float, Int, Vector, Color, Matrix, Texture };

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 value;        // default of float, int, vector and colour properties
    std::string texture;  // default of a texture property: "white", "black", "gray", "bump"
};

struct ShaderPass {
    std::string name;
    std::string vertex, fragment;  // GLSL bodies, without the prelude
    BlendMode blend = BlendMode::Off;
    bool zwrite = true;
    CompareFunction ztest = CompareFunction::LessEqual;
    CullMode cull = CullMode::Back;
};

// A GLSL program family read from assets/shaders/NAME.shader. The file is
// GLSL with a few directives of our own:
//   #property NAME float|int|vector|color|texture|matrix [DEFAULT...]
//   #keywords A B          keywords that select variants (each becomes #define A 1)
//   #queue geometry|alphatest|transparent|overlay|NUMBER
//   #include "FILE"        text of assets/shaders/FILE
//   #instancing            mesh renderers sharing a mesh and a material may be drawn
//                          in one instanced call: a variant with TH_INSTANCING
//                          defined reads th_ObjectToWorld and th_NormalMatrix per
//                          instance (vertex stage only; the fragment stage of that
//                          variant has neither)
//   #pass [NAME]           starts a pass; state: #blend off|alpha|additive|premultiplied|multiply,
//                          #zwrite on|off, #ztest less|lequal|equal|gequal|greater|notequal|always,
//                          #cull back|front|off
//   #vertex, #fragment     start the stage bodies of the current pass
// Text before a pass's #vertex is shared by its two stages; text before the
// first #pass is shared by every pass. Every stage gets a prelude that makes
// the same source valid GLSL 330 core and GLSL ES 3.00 (see Prelude()).
class Shader {
public:
    // Loads assets/shaders/NAME.shader once; null (and an error in the log) when missing or broken.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // From text: for shaders made by code and for tests. Null with `error` filled when broken.
    static std::shared_ptr<Shader> FromSource(const std::string& name, const std::string& source,
                                              std::string* error = nullptr);

    const std::string& name() const { return name_; }
    uint64_t id() const { return id_; }
    int renderQueue() const { return queue_; }
    // Whether the file declares #instancing.
    bool supportsInstancing() const { return instancing_; }
    // Whether its variants differ by Lighting (it includes the shared lighting).
    bool hasLightingVariants() const { return lit_; }
    const std::vector<ShaderPass>& passes() const { return passes_; }
    int passCount() const { return static_cast<int>(passes_.size()); }
    // Index of the pass with that name, or -1.
    int FindPass(const std::string& name) const;
    const std::vector<std::string>& keywords() const { return keywords_; }
    int KeywordIndex(const std::string& keyword) const;
    const std::vector<ShaderProperty>& properties() const { return properties_; }
    const ShaderProperty* FindProperty(const std::string& name) const;

    // Light a renderer knows a draw does without, so that its variant leaves the work out
    // (a software GPU runs both sides of a branch): TH_NO_SHADOWS, TH_NO_LIGHTS.
    enum Lighting : uint32_t { kFullLighting = 0, kNoShadows = 1, kNoPointLights = 2 };

    // The complete source of one stage of one variant (`keywordMask` bit i = keywords()[i]).
    // `instanced` gives the TH_INSTANCING variant; `lighting` is a mask of Lighting.
    std::string StageSource(int pass, bool fragment, uint32_t keywordMask, bool gles, bool instanced = false,
                            uint32_t lighting = kFullLighting) const;
    // What every stage starts with: version, precision, engine uniforms, attributes and output.
    static std::string Prelude(bool fragment, bool gles, bool instanced = false, uint32_t lighting = kFullLighting);

    // Values every shader sees unless its material sets the same name.
    static void SetGlobalFloat(const std::string& name, float v);
    static void SetGlobalVector(const std::string& name, Vector4 v);
    static void SetGlobalColor(const std::string& name, Color c);
    static void SetGlobalMatrix(const std::string& name, const Matrix4x4& m);
    static void SetGlobalTexture(const std::string& name, std::shared_ptr<Texture> t);

private:
    Shader() = default;
    bool Parse(const std::string& source, std::string& error);

    std::string name_;
    uint64_t id_ = 0;
    int queue_ = 2000;
    bool instancing_ = false;
    bool lit_ = false;
    std::vector<ShaderPass> passes_;
    std::vector<std::string> keywords_;
    std::vector<ShaderProperty> properties_;
};

}  // namespace th
