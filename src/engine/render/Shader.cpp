/*
 * Turns shader text with # directives into passes, properties and keywords, and puts together the
 * GLSL for one stage of a pass. Find reads the text and caches the result by name; it goes through
 * FromSource, which makes the shader and has Parse expand the includes and sort the lines into
 * sections. StageSource later joins the prelude, the keyword defines and the stored pass text;
 * compiling is left to the caller. Global values live in one property sheet, apart from any
 * shader.
 */
#include "engine/render/Shader.hpp"

#include <map>
#include <sstream>

#include "engine/base/Log.hpp"
#include "engine/render/Material.hpp"
#include "engine/scene/Asset.hpp"

namespace th {

namespace {

// Left out of an instanced prelude, whose vertex stage defines macros of the same names that read
// the matrices from attributes.
const char* kObjectUniforms = R"(uniform mat4 th_ObjectToWorld;
uniform mat3 th_NormalMatrix;
)";

const char* kUniforms = R"(uniform vec4 th_ObjectParams;
uniform mat4 th_MatrixV;
uniform mat4 th_MatrixP;
uniform mat4 th_MatrixVP;
uniform mat4 th_MatrixInvVP;
uniform vec4 th_CameraPos;
uniform vec4 th_Time;
uniform vec4 th_ProjectionParams;
uniform vec4 th_ZBufferParams;
uniform vec4 th_ScreenParams;
uniform vec4 th_AmbientColor;
uniform vec4 th_FogColor;
uniform vec4 th_FogParams;
uniform vec4 th_SunDirection;
uniform vec4 th_SunColor;
#define TH_MAX_LIGHTS 8
uniform int th_LightCount;
uniform vec4 th_LightPosition[TH_MAX_LIGHTS];
uniform vec4 th_LightColor[TH_MAX_LIGHTS];
uniform vec4 th_LightSpot[TH_MAX_LIGHTS];
uniform mat4 th_ShadowMatrix;
uniform vec4 th_ShadowParams;
uniform vec4 th_ShadowOptions;
uniform sampler2DShadow th_ShadowMap;
uniform sampler2D _CameraDepthTexture;
float Linear01Depth(float d) { return 1.0 / (th_ZBufferParams.x * d + th_ZBufferParams.y); }
float LinearEyeDepth(float d) { return 1.0 / (th_ZBufferParams.z * d + th_ZBufferParams.w); }
)";

// Only the vertex stage gets these. Locations 4 to 6 are declared with or without instancing; the
// instanced block adds 7 to 9.
const char* kAttributes = R"(layout(location = 0) in vec3 th_Position;
layout(location = 1) in vec3 th_Normal;
layout(location = 2) in vec4 th_Color;
layout(location = 3) in vec2 th_UV;
layout(location = 4) in vec4 th_Instance0;
layout(location = 5) in vec4 th_Instance1;
layout(location = 6) in vec4 th_Instance2;
)";

// An instanced mesh renderer carries the rows of its object-to-world matrix in
// th_Instance0..2 and the columns of its normal matrix in 7..9.
const char* kInstanceAttributes = R"(layout(location = 7) in vec3 th_InstanceNormal0;
layout(location = 8) in vec3 th_InstanceNormal1;
layout(location = 9) in vec3 th_InstanceNormal2;
mat4 th_InstanceObjectToWorld() {
    return transpose(mat4(th_Instance0, th_Instance1, th_Instance2, vec4(0.0, 0.0, 0.0, 1.0)));
}
mat3 th_InstanceNormalMatrix() { return mat3(th_InstanceNormal0, th_InstanceNormal1, th_InstanceNormal2); }
#define th_ObjectToWorld th_InstanceObjectToWorld()
#define th_NormalMatrix th_InstanceNormalMatrix()
)";

struct GlobalState {
    PropertySheet sheet;
};
// Built on first use, so a global set during another file's static initialisation finds the sheet
// ready.
GlobalState& globals() {
    static GlobalState g;
    return g;
}

uint64_t g_nextShaderId = 1;

// Carriage returns count as blanks, so directives in files with Windows line ends parse the same.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Replaces #include lines by the files' text (assets/shaders/FILE).
bool expandIncludes(const std::string& src, std::string& out, std::string& error, int depth) {
    // The shader's own text is depth 0, so eight levels of includes work and the ninth fails. This
    // also stops a file that includes itself.
    if (depth > 8) {
        error = "includes nest too deep";
        return false;
    }
    std::istringstream in(src);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.rfind("#include", 0) == 0) {
            size_t a = t.find('"'), b = t.rfind('"');
            // With a single quote mark both searches find the same place, so b equals a and the
            // line is refused.
            if (a == std::string::npos || b <= a) {
                error = "bad include line: " + t;
                return false;
            }
            std::string file = t.substr(a + 1, b - a - 1), text;
            if (!Assets::ReadText("shaders/" + file, text)) {
                error = "include \"" + file + "\" not found";
                return false;
            }
            // The file's text is appended where the line stood and nothing remembers it, so a file
            // included twice appears twice.
            if (!expandIncludes(text, out, error, depth + 1)) return false;
            continue;
        }
        out += line;
        out += '\n';
    }
    return true;
}

// Reads up to four numbers starting at word `from`. Components without a word keep the value `out`
// came with, and words after the fourth number are not looked at. A word must be a number to its
// last character: "1.0f" fails.
bool parseFloats(const std::vector<std::string>& w, size_t from, Vector4& out, size_t& count) {
    count = 0;
    for (size_t i = from; i < w.size() && count < 4; ++i) {
        char* end = nullptr;
        float f = std::strtof(w[i].c_str(), &end);
        if (!end || *end) return false;
        out[static_cast<int>(count++)] = f;
    }
    return true;
}

}  // namespace

// Meant for a new shader: results are added to the members, and a failure leaves what was read so
// far in place. FromSource drops the object in that case.
bool Shader::Parse(const std::string& raw, std::string& error) {
    std::string src;
    if (!expandIncludes(raw, src, error, 0)) return false;
    // Searched after the includes are expanded, so a shader counts as lit when only an included
    // file mentions one of these names.
    lit_ = src.find("TH_NO_SHADOWS") != std::string::npos || src.find("TH_NO_LIGHTS") != std::string::npos;
    struct PassText {
        ShaderPass pass;
        std::string common;
        bool hasVertex = false, hasFragment = false;
    };
    // Text before the first section lands here and later goes in front of both stages of every
    // pass.
    std::string shared;
    std::vector<PassText> passes;
    std::string* section = &shared;
    std::istringstream in(src);
    std::string line;
    int lineNo = 0;
    // A directive that needs a pass makes an unnamed one if there is none yet, so a single-pass
    // shader can do without #pass. State lines belong after the #pass they are for: a #blend
    // before the first #pass opens a pass of its own, which then fails for lack of stages.
    auto current = [&]() -> PassText& {
        if (passes.empty()) passes.emplace_back();
        return passes.back();
    };
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::string t = trim(line);
        if (t.empty() || t[0] != '#') {
            *section += line;
            *section += '\n';
            continue;
        }
        // The line starts with '#', so there is at least one word. GLSL written as "# define"
        // gives just "#" here and falls through to the last branch, which keeps it.
        auto w = words(t);
        const std::string& d = w[0];
        if (d == "#pass") {
            passes.emplace_back();
            passes.back().pass.name = w.size() > 1 ? w[1] : "";
            // Adding a pass may move the earlier ones in memory, so a `section` pointing into one
            // of them has to be set again before more text is written.
            section = &passes.back().common;
        } else if (d == "#vertex") {
            current().hasVertex = true;
            section = &current().pass.vertex;
        } else if (d == "#fragment") {
            current().hasFragment = true;
            section = &current().pass.fragment;
        } else if (d == "#instancing") {
            instancing_ = true;
        } else if (d == "#keywords") {
            // A repeated keyword keeps its first index, since that index is the keyword's bit in
            // the mask StageSource takes.
            for (size_t i = 1; i < w.size(); ++i)
                if (KeywordIndex(w[i]) < 0) keywords_.push_back(w[i]);
            // The mask has 32 bits, one for each keyword.
            if (keywords_.size() > 32) return fail("more than 32 keywords");
        } else if (d == "#queue") {
            if (w.size() < 2) return fail("#queue needs a value");
            const std::string& q = w[1];
            if (q == "background") queue_ = 1000;
            else if (q == "geometry") queue_ = 2000;
            else if (q == "alphatest") queue_ = 2450;
            else if (q == "transparent") queue_ = 3000;
            else if (q == "overlay") queue_ = 4000;
            else {
                // Other values must be whole numbers to the last character: "2450" is accepted,
                // "geometry+1" is not.
                char* end = nullptr;
                long v = std::strtol(q.c_str(), &end, 10);
                if (!end || *end) return fail("unknown queue " + q);
                queue_ = static_cast<int>(v);
            }
        } else if (d == "#property") {
            if (w.size() < 3) return fail("#property needs a name and a type");
            ShaderProperty p;
            p.name = w[1];
            const std::string& ty = w[2];
            size_t n = 0;
            if (ty == "float") p.type = ShaderPropertyType::Float;
            else if (ty == "int") p.type = ShaderPropertyType::Int;
            else if (ty == "vector") p.type = ShaderPropertyType::Vector;
            else if (ty == "color") p.type = ShaderPropertyType::Color;
            else if (ty == "matrix") p.type = ShaderPropertyType::Matrix;
            else if (ty == "texture") p.type = ShaderPropertyType::Texture;
            else return fail("unknown property type " + ty);
            // A texture's default is a built-in texture's name, checked now so that a misspelt one
            // fails the parse. A matrix takes no default.
            if (p.type == ShaderPropertyType::Texture) {
                p.texture = w.size() > 3 ? w[3] : "white";
                if (!Texture2D::Builtin(p.texture)) return fail("unknown default texture " + p.texture);
            } else if (p.type != ShaderPropertyType::Matrix) {
                // Set before reading, so missing components of a colour stay 1: "#property _Tint
                // color 0.5" gives (0.5, 1, 1, 1).
                if (p.type == ShaderPropertyType::Color) p.value = {1, 1, 1, 1};
                if (!parseFloats(w, 3, p.value, n)) return fail("bad default of " + p.name);
            }
            if (FindProperty(p.name)) return fail("property " + p.name + " declared twice");
            properties_.push_back(p);
        } else if (d == "#blend" || d == "#zwrite" || d == "#ztest" || d == "#cull") {
            if (w.size() < 2) return fail(d + " needs a value");
            // State applies to the whole current pass wherever the line stands, and `section` is
            // left alone, so the text after it continues where it was.
            ShaderPass& p = current().pass;
            const std::string& v = w[1];
            if (d == "#blend") {
                if (v == "off") p.blend = BlendMode::Off;
                else if (v == "alpha") p.blend = BlendMode::Alpha;
                else if (v == "additive") p.blend = BlendMode::Additive;
                else if (v == "premultiplied") p.blend = BlendMode::Premultiplied;
                else if (v == "multiply") p.blend = BlendMode::Multiply;
                else return fail("unknown blend " + v);
            } else if (d == "#zwrite") {
                if (v != "on" && v != "off") return fail("#zwrite takes on or off");
                p.zwrite = v == "on";
            } else if (d == "#ztest") {
                static const std::map<std::string, CompareFunction> names = {
                    {"less", CompareFunction::Less},       {"lequal", CompareFunction::LessEqual},
                    {"equal", CompareFunction::Equal},     {"gequal", CompareFunction::GreaterEqual},
                    {"greater", CompareFunction::Greater}, {"notequal", CompareFunction::NotEqual},
                    {"always", CompareFunction::Always}};
                auto it = names.find(v);
                if (it == names.end()) return fail("unknown depth test " + v);
                p.ztest = it->second;
            } else {
                if (v == "back") p.cull = CullMode::Back;
                else if (v == "front") p.cull = CullMode::Front;
                else if (v == "off") p.cull = CullMode::Off;
                else return fail("unknown cull mode " + v);
            }
        } else {
            *section += line;  // #define, #if... are GLSL's own
            *section += '\n';
        }
    }
    if (passes.empty()) {
        error = "no #vertex and #fragment sections";
        return false;
    }
    for (size_t i = 0; i < passes.size(); ++i) {
        PassText& p = passes[i];
        if (!p.hasVertex || !p.hasFragment) {
            error = "pass " + std::to_string(i) + " needs both a #vertex and a #fragment section";
            return false;
        }
        // The order matters: a stage can use what the shared and pass-wide text declares before
        // it. Both stages get that text, so anything fit for one stage only must be guarded with
        // TH_VERTEX or TH_FRAGMENT.
        p.pass.vertex = shared + p.common + p.pass.vertex;
        p.pass.fragment = shared + p.common + p.pass.fragment;
        passes_.push_back(std::move(p.pass));
    }
    return true;
}

std::shared_ptr<Shader> Shader::FromSource(const std::string& name, const std::string& source, std::string* error) {
    std::shared_ptr<Shader> s(new Shader());
    s->name_ = name;
    // Taken before parsing, so a source that fails still uses up an id: ids may have gaps.
    s->id_ = g_nextShaderId++;
    std::string err;
    if (!s->Parse(source, err)) {
        if (error) *error = err;
        return nullptr;
    }
    return s;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    static std::map<std::string, std::shared_ptr<Shader>> cache;
    // A hit may be null: failed loads and parses are remembered too, so correcting the file has no
    // effect until the program restarts.
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::string text;
    std::shared_ptr<Shader> s;
    // A name containing ".." counts as not found, and no file is read for it.
    if (name.find("..") != std::string::npos || !Assets::ReadText("shaders/" + name + ".shader", text)) {
        Debug::LogError(Str("Shader \"", name, "\" not found (assets/shaders/", name, ".shader)"));
    } else {
        std::string err;
        s = FromSource(name, text, &err);
        if (!s) Debug::LogError(Str("Shader \"", name, "\": ", err));
    }
    cache[name] = s;  // a missing shader is reported once
    return s;
}

// Names may repeat or be empty; the first match wins.
int Shader::FindPass(const std::string& n) const {
    for (size_t i = 0; i < passes_.size(); ++i)
        if (passes_[i].name == n) return static_cast<int>(i);
    return -1;
}

// The index is also the bit number: the second keyword has index 1 and mask value 2.
int Shader::KeywordIndex(const std::string& k) const {
    for (size_t i = 0; i < keywords_.size(); ++i)
        if (keywords_[i] == k) return static_cast<int>(i);
    return -1;
}

// The pointer leads into properties_, so it would not survive that vector growing.
const ShaderProperty* Shader::FindProperty(const std::string& n) const {
    for (auto& p : properties_)
        if (p.name == n) return &p;
    return nullptr;
}

std::string Shader::Prelude(bool fragment, bool gles, bool instanced, uint32_t lighting) {
    // GLSL wants #version ahead of everything else. ES has no default precision for floats in
    // fragment shaders, nor for shadow samplers, so these are stated before the uniforms that use
    // them.
    std::string s = gles ? "#version 300 es\n"
                           "precision highp float;\nprecision highp int;\n"
                           "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                           "#define TH_GLES 1\n"
                         : "#version 330 core\n";
    s += fragment ? "#define TH_FRAGMENT 1\n" : "#define TH_VERTEX 1\n";
    // These two defines matter only to source that tests for them, which is what lit_ records.
    if (lighting & kNoShadows) s += "#define TH_NO_SHADOWS 1\n";
    if (lighting & kNoPointLights) s += "#define TH_NO_LIGHTS 1\n";
    // An instanced fragment stage gets neither the object uniforms nor the macros that replace
    // them, so it has to receive such data from the vertex stage.
    if (instanced) s += "#define TH_INSTANCING 1\n";
    else s += kObjectUniforms;
    s += kUniforms;
    if (fragment) {
        s += "layout(location = 0) out vec4 th_Target;\n";
    } else {
        s += kAttributes;
        if (instanced) s += kInstanceAttributes;
    }
    return s;
}

std::string Shader::StageSource(int pass, bool fragment, uint32_t mask, bool gles, bool instanced, uint32_t lighting) const {
    std::string s = Prelude(fragment, gles, instanced, lighting);
    // Mask 5 (binary 101) defines the first and third keywords. The defines come before the pass
    // text, so its #if lines see them.
    for (size_t i = 0; i < keywords_.size(); ++i)
        if (mask & (1u << i)) s += "#define " + keywords_[i] + " 1\n";
    // An index out of range gives the prelude and the defines alone, with no error.
    if (pass < 0 || pass >= passCount()) return s;
    s += fragment ? passes_[pass].fragment : passes_[pass].vertex;
    return s;
}

void Shader::SetGlobalFloat(const std::string& n, float v) { globals().sheet.Set(n, ShaderPropertyType::Float).vector.x = v; }
void Shader::SetGlobalVector(const std::string& n, Vector4 v) { globals().sheet.Set(n, ShaderPropertyType::Vector).vector = v; }
void Shader::SetGlobalColor(const std::string& n, Color c) {
    // Keeps its own type but uses the same four-number slot as a vector, in r, g, b, a order.
    globals().sheet.Set(n, ShaderPropertyType::Color).vector = {c.r, c.g, c.b, c.a};
}
void Shader::SetGlobalMatrix(const std::string& n, const Matrix4x4& m) {
    globals().sheet.Set(n, ShaderPropertyType::Matrix).matrix = m;
}
void Shader::SetGlobalTexture(const std::string& n, std::shared_ptr<Texture> t) {
    globals().sheet.Set(n, ShaderPropertyType::Texture).texture = std::move(t);
}

// A reference to the live sheet, so its holder sees globals set later.
const PropertySheet& detail::shaderGlobals() { return globals().sheet; }

}  // namespace th
