/*
 * Runs Dear ImGui as the overlay drawn over a finished frame, and lends its font atlas to text in
 * the scene. The constructor loads the fonts, copies the built atlas into a texture and starts the
 * backends, the SDL one just for a window. After that ProcessEvent feeds input in, and Frame runs
 * the overlay callbacks and draws their output into whatever framebuffer is bound. Find and
 * pixelSize read the same fonts, so the texture coordinates they give fit the atlas texture.
 */
#include "engine/render/internal/ImGuiLayer.hpp"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <exception>
#include <filesystem>

#include "engine/base/Log.hpp"
#include "engine/render/Overlay.hpp"
#include "engine/render/internal/Context.hpp"

namespace th::gl {

namespace {
const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

ImFont* loadFont(ImGuiIO& io, const char* file, float size) {
    std::string path = std::string(kFontDir) + file;
    if (!std::filesystem::exists(path)) {
        Debug::LogWarning(Str("Font ", path, " not found (package fonts-dejavu-core); using the built-in font"));
        ImFontConfig cfg;
        cfg.SizePixels = size;
        return io.Fonts->AddFontDefault(&cfg);
    }
    ImFontConfig cfg;
    cfg.OversampleH = 1;  // loaded large already: no need to oversample
    cfg.OversampleV = 1;
    return io.Fonts->AddFontFromFileTTF(path.c_str(), size, &cfg, io.Fonts->GetGlyphRangesCyrillic());
}
}  // namespace

ImGuiLayer::ImGuiLayer(Context& ctx) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    io.LogFilename = nullptr;
    float size = overlay::fontLoadSize();
    regular_ = loadFont(io, "DejaVuSans.ttf", size);
    bold_ = loadFont(io, "DejaVuSans-Bold.ttf", size);
    io.FontDefault = regular_;
    // Both fonts must be added before this, since the build packs them into one bitmap and settles
    // their texture coordinates.
    io.Fonts->Build();
    overlay::SetFonts(regular_, bold_);

    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&px, &w, &h);
    atlas_ = std::make_shared<Texture2D>(w, h, TextureFormat::Alpha8, false);
    // ImGui keeps ownership of px. The format has one byte a pixel, so a 512 by 256 atlas is
    // 131072 bytes.
    atlas_->LoadRawTextureData(px, static_cast<size_t>(w) * h);
    atlas_->wrapMode = TextureWrapMode::Clamp;
    atlas_->name = "font atlas";

    sdl_ = ctx.isWindow();
    if (sdl_) ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(ctx.sdlWindow()), ctx.sdlGlContext());
    ImGui_ImplOpenGL3_Init(ctx.isGles() ? "#version 300 es" : "#version 330 core");
    overlay::SetActive(true);
}

ImGuiLayer::~ImGuiLayer() {
    ImGui::SetCurrentContext(context_);
    overlay::SetActive(false);
    // The overlay lets go of the fonts before the context that owns them is destroyed below.
    overlay::SetFonts(nullptr, nullptr);
    ImGui_ImplOpenGL3_Shutdown();
    if (sdl_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
}

void ImGuiLayer::ProcessEvent(const SDL_Event& e) {
    if (!sdl_) return;
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_ProcessEvent(&e);
}

ImGuiLayer::Drawn ImGuiLayer::Frame(int w, int h, float dt) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_NewFrame();
    if (sdl_) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        io.DisplayFramebufferScale = ImVec2(1, 1);
    }
    // ImGui needs a step above zero, so a dt of 0 counts as a sixtieth of a second.
    io.DeltaTime = dt > 1e-4f ? dt : 1.0f / 60.0f;
    ImGui::NewFrame();
    try {
        overlay::RunAll();
    } catch (const std::exception& ex) {
        Debug::LogError(Str("Overlay: ", ex.what()));
    }
    // Reached after an overlay throws too, because a frame that was begun must be ended before the
    // next NewFrame.
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    ImGui_ImplOpenGL3_RenderDrawData(data);
    Drawn d;
    d.triangles = data->TotalIdxCount / 3;
    for (int i = 0; i < data->CmdListsCount; ++i) d.drawCalls += data->CmdLists[i]->CmdBuffer.Size;
    return d;
}

const detail::Glyph* ImGuiLayer::Find(unsigned cp, bool bold) const {
    auto& cache = glyphs_[bold ? 1 : 0];
    if (auto it = cache.find(cp); it != cache.end()) return &it->second;
    ImFont* f = bold && bold_ ? bold_ : regular_;
    // ImWchar can be 16 bits wide, and a larger code point would then wrap round to some other
    // character.
    if (!f || cp > 0xFFFF) return nullptr;
    const ImFontGlyph* g = f->FindGlyph(static_cast<ImWchar>(cp));
    if (!g) return nullptr;
    detail::Glyph out{g->X0, g->Y0, g->X1, g->Y1, g->U0, g->V0, g->U1, g->V1, g->AdvanceX};
    // The pointer leads into the cache of this weight, so a repeated lookup skips the font. Failed
    // lookups are not cached.
    return &(cache[cp] = out);
}

float ImGuiLayer::pixelSize() const { return regular_ ? regular_->FontSize : 0; }

}  // namespace th::gl
