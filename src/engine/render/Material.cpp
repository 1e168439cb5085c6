/*
 * Stores the values and keywords a shader is drawn with, and builds materials from JSON files.
 * Setters write to the material's own property sheet; getters look there first and then, for all
 * but matrices, at the shader's declared defaults. Enabled keywords are kept by name and
 * translated to a bit mask for the current shader, so a change of shader or keyword has to rebuild
 * the mask. Load shares one material per path while somebody still holds it.
 */
#include "engine/render/Material.hpp"

#include <algorithm>
#include <map>

#include "engine/base/Log.hpp"
#include "engine/render/internal/RenderBackend.hpp"
#include "engine/scene/Value.hpp"

namespace th {

const MaterialProperty* PropertySheet::Find(const std::string& n) const {
    for (auto& p : props_)
        if (p.name == n) return &p;
    return nullptr;
}

// Finds or adds the entry and returns it for the caller to fill in. The reference points into a
// vector, so it must be used before another Set adds a name. The version rises on each call, even
// if the value written is the same as before.
MaterialProperty& PropertySheet::Set(const std::string& n, ShaderPropertyType type) {
    ++version_;
    for (auto& p : props_)
        if (p.name == n) {
            p.type = type;
            return p;
        }
    props_.push_back({n, type, {}, {}, {}});
    return props_.back();
}

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
    if (shader_) name = shader_->name();
}

// The copy gets its own property values and keywords but still points to the same shader and
// textures. Its path is cleared because its contents may now drift from the file.
std::shared_ptr<Material> Material::Instantiate(const Material& source) {
    auto m = std::make_shared<Material>(source);
    m->path.clear();
    m->name = source.name + " (Instance)";
    return m;
}

// Keyword bits are numbered by the shader, so the old mask means nothing to the new one.
void Material::setShader(std::shared_ptr<Shader> s) {
    shader_ = std::move(s);
    UpdateMask();
}

// Any negative stored value defers to the shader; without a shader the queue is 2000.
int Material::renderQueue() const {
    if (renderQueue_ >= 0) return renderQueue_;
    return shader_ ? shader_->renderQueue() : 2000;
}

void Material::SetFloat(const std::string& n, float v) { props_.Set(n, ShaderPropertyType::Float).vector = {v, 0, 0, 0}; }
void Material::SetInt(const std::string& n, int v) {
    props_.Set(n, ShaderPropertyType::Int).vector = {static_cast<float>(v), 0, 0, 0};
}
void Material::SetVector(const std::string& n, Vector4 v) { props_.Set(n, ShaderPropertyType::Vector).vector = v; }
void Material::SetColor(const std::string& n, Color c) {
    props_.Set(n, ShaderPropertyType::Color).vector = {c.r, c.g, c.b, c.a};
}
void Material::SetMatrix(const std::string& n, const Matrix4x4& m) { props_.Set(n, ShaderPropertyType::Matrix).matrix = m; }
void Material::SetTexture(const std::string& n, std::shared_ptr<Texture> t) {
    props_.Set(n, ShaderPropertyType::Texture).texture = std::move(t);
}
void Material::SetTexture(const std::string& n, Texture& t) {
    // A texture already owned by a shared_ptr joins that ownership. Otherwise the empty deleter
    // makes a pointer that never frees it, and the caller must keep the texture alive while the
    // material refers to it.
    std::shared_ptr<Texture> owned = t.weak_from_this().lock();
    if (!owned) owned = std::shared_ptr<Texture>(&t, [](Texture*) {});
    SetTexture(n, std::move(owned));
}

namespace {
Vector4 defaultVector(const Shader* s, const std::string& n) {
    if (s)
        if (const ShaderProperty* p = s->FindProperty(n)) return p->value;
    return {};
}
}  // namespace

float Material::GetFloat(const std::string& n) const {
    if (auto* p = props_.Find(n)) return p->vector.x;
    return defaultVector(shader_.get(), n).x;
}
int Material::GetInt(const std::string& n) const { return static_cast<int>(GetFloat(n)); }
Vector4 Material::GetVector(const std::string& n) const {
    if (auto* p = props_.Find(n)) return p->vector;
    return defaultVector(shader_.get(), n);
}
Color Material::GetColor(const std::string& n) const {
    Vector4 v = GetVector(n);
    return {v.x, v.y, v.z, v.w};
}
// Matrices skip the shader's defaults: one that was not set here reads as identity.
Matrix4x4 Material::GetMatrix(const std::string& n) const {
    if (auto* p = props_.Find(n)) return p->matrix;
    return Matrix4x4::identity;
}
// An entry set to null counts as found and returns null, so it hides the shader's default texture.
std::shared_ptr<Texture> Material::GetTexture(const std::string& n) const {
    if (auto* p = props_.Find(n)) return p->texture;
    if (shader_)
        if (const ShaderProperty* p = shader_->FindProperty(n); p && p->type == ShaderPropertyType::Texture)
            return Texture2D::Builtin(p->texture);
    return nullptr;
}
bool Material::HasProperty(const std::string& n) const {
    return props_.Find(n) || (shader_ && shader_->FindProperty(n));
}

void Material::EnableKeyword(const std::string& k) {
    if (!IsKeywordEnabled(k)) keywords_.push_back(k);
    UpdateMask();
}
void Material::DisableKeyword(const std::string& k) {
    keywords_.erase(std::remove(keywords_.begin(), keywords_.end(), k), keywords_.end());
    UpdateMask();
}
bool Material::IsKeywordEnabled(const std::string& k) const {
    return std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end();
}
// Names the shader doesn't know stay in the list without a bit, and take effect if a later shader
// knows them. Keyword index 0 gives mask 1, index 2 gives 4.
void Material::UpdateMask() {
    keywordMask_ = 0;
    if (!shader_) return;
    for (auto& k : keywords_)
        if (int i = shader_->KeywordIndex(k); i >= 0) keywordMask_ |= 1u << i;
}

// A missing backend still counts as success; false means there is no shader or the pass number is
// out of range.
bool Material::SetPass(int pass) const {
    if (!shader_ || pass < 0 || pass >= shader_->passCount()) return false;
    if (auto* b = detail::renderBackend()) b->SetPass(*this, pass);
    return true;
}

// ---------------------------------------------------------------- loading

namespace {
// The JSON type picks the kind of property. The shader's declaration only settles int against
// float and colour against vector, so it is not a full type check. On failure err holds the
// reason.
bool readProperty(Material& m, const std::string& key, const Value& v, std::string& err) {
    const ShaderProperty* decl = m.shader() ? m.shader()->FindProperty(key) : nullptr;
    auto declared = [&](ShaderPropertyType t) { return decl && decl->type == t; };
    if (v.isNumber()) {
        if (declared(ShaderPropertyType::Int)) m.SetInt(key, static_cast<int>(v.asNumber()));
        else m.SetFloat(key, static_cast<float>(v.asNumber()));
        return true;
    }
    if (v.isString()) {
        // Built-in names win over files, and render textures are tried last.
        std::shared_ptr<Texture> t = Texture2D::Builtin(v.asString());
        if (!t) t = Texture2D::Load(v.asString());
        if (!t) t = RenderTexture::Load(v.asString());
        if (!t) {
            err = "texture " + v.asString() + " not found";
            return false;
        }
        m.SetTexture(key, t);
        return true;
    }
    if (v.isArray()) {
        std::vector<float> f;
        for (auto& e : v.items()) {
            if (!e.isNumber()) {
                err = "property " + key + " must hold numbers";
                return false;
            }
            f.push_back(static_cast<float>(e.asNumber()));
        }
        if (f.size() == 16) {
            Matrix4x4 mat;
            // The fifth number, i = 4, lands in row 1, column 0.
            for (int i = 0; i < 16; ++i) mat(i / 4, i % 4) = f[i];  // written row by row
            m.SetMatrix(key, mat);
            return true;
        }
        if (f.size() >= 2 && f.size() <= 4) {
            // Colours and vectors share storage; an undeclared three or four numbers read as a colour.
            bool colour = declared(ShaderPropertyType::Color) || (!decl && f.size() >= 3);
            // Missing parts are padded: an undeclared [1, 0.5, 0] becomes an opaque colour with
            // alpha 1, while the same numbers declared as a vector get w = 0.
            Vector4 x(f[0], f[1], f.size() > 2 ? f[2] : 0, f.size() > 3 ? f[3] : (colour ? 1.0f : 0.0f));
            if (colour) m.SetColor(key, {x.x, x.y, x.z, x.w});
            else m.SetVector(key, x);
            return true;
        }
    }
    // Reached by booleans, nulls, objects and lists of an unsupported length, such as one or five
    // numbers.
    err = "property " + key + " has an unusable value " + v.Dump();
    return false;
}
}  // namespace

// The cache holds weak pointers, so it doesn't keep materials alive; once the last user lets go,
// the next call reads the file again. Failures return before the cache is written, so a mended
// file can be loaded without a restart.
std::shared_ptr<Material> Material::Load(const std::string& path) {
    static std::map<std::string, std::weak_ptr<Material>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto m = it->second.lock()) return m;
    std::string text;
    if (!Assets::ReadText(path, text)) {
        Debug::LogError(Str("Material ", path, ": file not found"));
        return nullptr;
    }
    std::string err;
    Value v = Value::Parse(text, &err);
    auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
        Debug::LogError(Str("Material ", path, ": ", why));
        return nullptr;
    };
    if (!v.isObject()) return fail(err.empty() ? "not a JSON object" : err);
    const Value* sh = v.find("shader");
    if (!sh || !sh->isString()) return fail("needs a \"shader\" name");
    // The shader must come first: EnableKeyword needs its keyword numbers and readProperty its
    // declarations.
    auto shader = Shader::Find(sh->asString());
    if (!shader) return fail("shader \"" + sh->asString() + "\" is missing or broken");
    auto m = std::make_shared<Material>(shader);
    m->path = path;
    // The name is the file name without folder and extension: "materials/truck_paint.json" has its
    // slash at 9 and its dot at 21, giving 11 characters from 10, "truck_paint". A dot inside a
    // folder name is ignored.
    size_t slash = path.rfind('/'), dot = path.rfind('.');
    m->name = path.substr(slash == std::string::npos ? 0 : slash + 1,
                          dot == std::string::npos || dot < slash + 1 ? std::string::npos : dot - slash - 1);
    if (const Value* q = v.find("renderQueue")) {
        if (!q->isNumber()) return fail("renderQueue must be a number");
        m->setRenderQueue(static_cast<int>(q->asNumber()));
    }
    if (const Value* e = v.find("enableInstancing")) {
        if (!e->isBool()) return fail("enableInstancing must be true or false");
        m->enableInstancing = e->asBool();
    }
    if (const Value* k = v.find("keywords")) {
        if (!k->isArray()) return fail("keywords must be a list of names");
        for (auto& e : k->items()) {
            if (!e.isString()) return fail("keywords must be a list of names");
            m->EnableKeyword(e.asString());
        }
    }
    if (const Value* p = v.find("properties")) {
        if (!p->isObject()) return fail("properties must be an object");
        for (auto& mem : p->members())
            if (!readProperty(*m, mem.key, mem.value, err)) return fail(err);
    }
    cache[path] = m;
    return m;
}

}  // namespace th
