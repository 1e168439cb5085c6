#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Shader.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Asset.hpp"

namespace th {

struct MaterialProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 vector;  // floats and ints in x; colours as r, g, b, a
    Matrix4x4 matrix;
    std::shared_ptr<Texture> texture;
};

// Named values handed to shaders: a material's own, or the shader globals.
class PropertySheet {
public:
    const MaterialProperty* Find(const std::string& name) const;
    MaterialProperty& Set(const std::string& name, ShaderPropertyType type);
    const std::vector<MaterialProperty>& all() const { return props_; }
    uint64_t version() const { return version_; }

private:
    std::vector<MaterialProperty> props_;
    uint64_t version_ = 1;
};

// A shader with its property values and enabled keywords. Materials loaded
// from files are shared; Instantiate (or Renderer::material()) gives a copy
// that can change without touching the others.
class Material : public Asset {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    Material(const Material& other) = default;
    // A copy of `source` with " (Instance)" added to its name.
    static std::shared_ptr<Material> Instantiate(const Material& source);

    std::string name;
    // Renderers sharing this material and a mesh are drawn together in one
    // instanced call when the shader allows it; off draws each one by itself.
    bool enableInstancing = true;
    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void setShader(std::shared_ptr<Shader> s);
    // -1 takes the shader's queue.
    int renderQueue() const;
    void setRenderQueue(int q) { renderQueue_ = q; }

    void SetFloat(const std::string& name, float v);
    void SetInt(const std::string& name, int v);
    void SetVector(const std::string& name, Vector4 v);
    void SetColor(const std::string& name, Color c);
    void SetMatrix(const std::string& name, const Matrix4x4& m);
    void SetTexture(const std::string& name, std::shared_ptr<Texture> t);
    // A texture handed over by reference (an image effect's source): kept alive
    // when it is shared, else only borrowed until the next SetTexture of that name.
    void SetTexture(const std::string& name, Texture& t);
    // The material's value, else the shader's default, else zero / null.
    float GetFloat(const std::string& name) const;
    int GetInt(const std::string& name) const;
    Vector4 GetVector(const std::string& name) const;
    Color GetColor(const std::string& name) const;
    Matrix4x4 GetMatrix(const std::string& name) const;
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    bool HasProperty(const std::string& name) const;
    // "_Color" and "_MainTex" shortcuts.
    Color color() const { return GetColor("_Color"); }
    void setColor(Color c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const;
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }
    // Bit i set when the shader's keyword i is enabled here.
    uint32_t keywordMask() const { return keywordMask_; }

    // Makes pass `pass` current for the GL immediate-mode calls that follow.
    bool SetPass(int pass) const;
    int passCount() const { return shader_ ? shader_->passCount() : 0; }

    const PropertySheet& properties() const { return props_; }

    // assets/PATH (e.g. "materials/truck_paint.json"):
    // {"shader": "Standard", "renderQueue": 2000, "enableInstancing": true, "keywords": ["A"],
    //  "properties": {"_Color": [r, g, b, a], "_Glossiness": 0.3, "_MainTex": "textures/bark.png"}}.
    // A number becomes a float (an int when the shader declares one), four numbers a colour or
    // vector, sixteen a matrix, a string a texture path. Null (error logged) when broken.
    static std::shared_ptr<Material> Load(const std::string& path);

private:
    void UpdateMask();
    std::shared_ptr<Shader> shader_;
    int renderQueue_ = -1;
    PropertySheet props_;
    std::vector<std::string> keywords_;
    uint32_t keywordMask_ = 0;
};

namespace detail {
const PropertySheet& shaderGlobals();
}

}  // namespace th
