#pragma once
// Platform-internal: the ImGui context the 2D overlay draws into, its fonts
// (also the glyphs of 3D text), and its GL3 (and, in a window, SDL2) backend.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/TextMesh.hpp"
#include "engine/render/Texture.hpp"

struct ImGuiContext;
struct ImFont;
union SDL_Event;

namespace th::gl {

class Context;

class ImGuiLayer : public detail::FontAtlas {
public:
    explicit ImGuiLayer(Context& ctx);
    ~ImGuiLayer() override;
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    void ProcessEvent(const SDL_Event& e);
    // One overlay frame drawn into the bound framebuffer of size w x h.
    struct Drawn {
        int drawCalls = 0;
        int64_t triangles = 0;
    };
    Drawn Frame(int w, int h, float dt);

    const detail::Glyph* Find(unsigned codepoint, bool bold) const override;
    float pixelSize() const override;
    // The glyph atlas as an Alpha8 texture for 3D text.
    const std::shared_ptr<Texture2D>& atlas() const { return atlas_; }

private:
    ImGuiContext* context_ = nullptr;
    bool sdl_ = false;
    ImFont* regular_ = nullptr;
    ImFont* bold_ = nullptr;
    std::shared_ptr<Texture2D> atlas_;
    mutable std::unordered_map<unsigned, detail::Glyph> glyphs_[2];
};

}  // namespace th::gl
