/*
 * Drives a frame from camera list to window, and serves as the backend for blits, immediate
 * drawing, clears and pixel reads. Render draws the live cameras and then the ImGui overlay into
 * the screen_ texture, and from there copies it to the window, or paces the GPU with fences when
 * there is none. Screenshots read screen_ too, so they work the same in both cases. The backend
 * calls share the device and its state cache with SceneRenderer, hence the resets after raw GL
 * calls. SetPass must come before DrawImmediate, which draws with the material it recorded.
 */
#include "engine/render/RenderSystem.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/app/Screen.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/Time.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/internal/Context.hpp"
#include "engine/render/internal/Device.hpp"
#include "engine/render/internal/ImGuiLayer.hpp"
#include "engine/render/internal/PassProfile.hpp"
#include "engine/render/internal/RenderRegistry.hpp"
#include "engine/render/internal/SceneRenderer.hpp"

namespace th {

namespace {
RenderSystem* g_current = nullptr;

// Full-screen drawing ignores depth: an effect's target may hold any depth.
ShaderPass withoutDepth(const ShaderPass& p) {
    ShaderPass s = p;
    s.ztest = CompareFunction::Always;
    s.zwrite = false;
    // With culling off, the winding of the quad or of the caller's vertices does not matter.
    s.cull = CullMode::Off;
    return s;
}

Matrix4x4 unitOrtho() { return Matrix4x4::Ortho(0, 1, 0, 1, -1, 100); }
}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<gl::Context> context) : context_(std::move(context)) {
    // Built in order of dependence: the profile needs the device, the scene needs both, and the
    // scene's text needs the font layer. The destructor takes them down with the context last.
    device_ = std::make_unique<gl::Device>(context_->isGles());
    profile_ = std::make_unique<gl::PassProfile>(*device_);
    scene_ = std::make_unique<gl::SceneRenderer>(*device_, *profile_);
    imgui_ = std::make_unique<gl::ImGuiLayer>(*context_);
    scene_->SetFont(imgui_.get(), imgui_->atlas());
    int w = 0, h = 0;
    context_->DrawableSize(w, h);
    Screen::SetSize(w, h);
    screen_ = std::make_shared<RenderTexture>(w, h, 24);
    screen_->name = "screen";
    // Without this shader blitMaterial_ stays null, and a Blit that brings no material of its own
    // does nothing.
    if (auto s = Shader::Find("Hidden/BlitCopy")) blitMaterial_ = std::make_shared<Material>(s);
    detail::SetRenderBackend(this);
    g_current = this;
}

RenderSystem::~RenderSystem() {
    if (frameFence_) glDeleteSync(static_cast<GLsync>(frameFence_));
    // The exit screenshot has to be taken here, while screen_, the device and the GL context still
    // exist.
    if (!exitShot_.empty()) {
        std::string err;
        if (!SaveScreenshot(exitShot_, err)) Debug::LogError(Str("Screenshot: ", err));
    }
    // A newer RenderSystem may have taken over as the current one, and its pointer must stay.
    if (g_current == this) g_current = nullptr;
    detail::SetRenderBackend(nullptr);
    RenderTexture::setActive(nullptr);
    // These release GL objects, so they go while the context is alive. The context itself is the
    // last to go.
    imgui_.reset();
    scene_.reset();
    profile_.reset();
    screen_.reset();
    blitMaterial_.reset();
    device_.reset();
    context_.reset();
}

RenderSystem* RenderSystem::current() { return g_current; }
bool RenderSystem::isWindow() const { return context_->isWindow(); }
void RenderSystem::WaitForGpu() { glFinish(); }
const std::vector<RenderPassCost>& RenderSystem::lastPasses() const { return profile_->passes(); }
void RenderSystem::SetPassTiming(bool on) { profile_->timing = on; }

void RenderSystem::PumpWindowEvents() {
    context_->PumpEvents([this](const SDL_Event& e) { imgui_->ProcessEvent(e); });
}

void RenderSystem::FrameStart() { context_->SetVSync(QualitySettings::vSyncCount()); }

// Gives the next scale from the smoothed frame time, leaving it alone between 80% and 105% of the
// target so that it does not swing to and fro. For a 16.7 ms target, 19 ms takes off 1/16, 25 ms
// takes off 2/16 (1.0 becomes 0.875), and 12 ms adds 1/16. The gap between the two limits matters
// because a step changes the frame time itself.
float NextRenderScale(float scale, float top, double frameMs, double targetMs) {
    constexpr float step = 1.0f / 16;
    if (frameMs > targetMs * 1.05) scale -= step * (frameMs > targetMs * 1.3 ? 2 : 1);
    else if (frameMs < targetMs * 0.8) scale += step;
    // The floor is 0.5, or top when that is lower: with a top of 0.4 the scale stays at 0.4.
    return Mathf::Clamp(scale, std::min(0.5f, top), top);
}

// Dynamic resolution: every ten frames, a step towards the scale that holds the target.
void RenderSystem::FollowFrameRate() {
    int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    double ms = lastFrameStart_ ? (now - lastFrameStart_) / 1000.0 : 0;
    lastFrameStart_ = now;
    float top = QualitySettings::renderScale();
    if (!QualitySettings::dynamicResolution()) {
        // With dynamic resolution off the scale follows the setting directly, and the average is
        // dropped so that it starts afresh when switched on again.
        renderScale_ = top;
        frameMs_ = 0;
        return;
    }
    if (ms <= 0 || ms > 500) return;  // the first frame, or a stall (a load) that says nothing
    // A running mean: 16 ms so far and a new frame of 26 ms give 17 ms, so one slow frame hardly
    // moves the scale.
    frameMs_ = frameMs_ > 0 ? frameMs_ * 0.9 + ms * 0.1 : ms;
    if (++framesSinceScaled_ < 10) return;
    float next = NextRenderScale(renderScale_, top, frameMs_, 1000.0 / QualitySettings::targetFrameRate());
    if (next != renderScale_) {
        renderScale_ = next;
        // The count restarts on a change of scale alone. While the scale holds still it stays past
        // ten, and a step can then follow at once when the load changes.
        framesSinceScaled_ = 0;
    }
}

void RenderSystem::Render() {
    int w = 0, h = 0;
    context_->DrawableSize(w, h);
    // Nothing below runs, so queued screenshots wait for the next drawn frame. The frame clock
    // stands still too, and a long spell minimised arrives as one interval that FollowFrameRate
    // drops as a stall.
    if (w < 1 || h < 1) return;  // minimised
    FollowFrameRate();
    scene_->renderScale = renderScale_;
    screen_->SetSize(w, h);
    device_->drawCalls = 0;
    device_->triangles = 0;
    device_->ResetStateCache();
    Renderer::AdvanceFrameCounter();
    scene_->BeginFrame();
    profile_->BeginFrame();
    profile_->Mark("clear");

    // Cameras into textures first (the screen may show those), then by depth.
    auto cams = detail::enabledCameras().items();
    // Sorts a copy of the registry's list. Cameras of lower depth draw first and lie underneath,
    // and a stable sort keeps the registry's order among equals.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });
    // The screen is cleared unless its first camera covers and clears all of it anyway.
    auto first = std::find_if(cams.begin(), cams.end(), [](Camera* c) { return c->isLive() && !c->targetTexture; });
    // The rectangle must span 0 to 1 both ways and the camera must clear colour. A camera that
    // clears depth alone would leave the last frame's colours showing.
    bool covered = first != cams.end() && (*first)->rect.x <= 0 && (*first)->rect.y <= 0 && (*first)->rect.xMax() >= 1 &&
                   (*first)->rect.yMax() >= 1 &&
                   ((*first)->clearFlags == CameraClearFlags::Skybox || (*first)->clearFlags == CameraClearFlags::SolidColor);
    device_->BindTarget(screen_.get(), {0, 0, static_cast<float>(w), static_cast<float>(h)});
    if (!covered) {
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    device_->ResetStateCache();
    for (Camera* c : cams)
        if (c->isLive()) scene_->RenderCamera(*c, screen_.get());

    profile_->Mark("hud");
    device_->BindTarget(screen_.get(), {0, 0, static_cast<float>(w), static_cast<float>(h)});
    gl::ImGuiLayer::Drawn hud = imgui_->Frame(w, h, Time::unscaledDeltaTime());
    device_->drawCalls += hud.drawCalls;
    device_->triangles += hud.triangles;
    // ImGui's backend makes its own GL calls, so what the device remembers of the state may no
    // longer hold.
    device_->ResetStateCache();
    profile_->Mark("present");

    if (context_->isWindow()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, device_->Framebuffer(screen_.get()));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Source and window are the same size here, so each pixel is copied as it is. Scaling for
        // renderScale_ has been done by the camera pass.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        context_->Swap();
        device_->ResetStateCache();
    } else {
        // Offscreen nothing paces the frames, and unpaced they pile up in the driver: this frame
        // goes to the GPU, and the CPU waits for the one before it. The next frame is then built
        // while the GPU draws this one.
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Sends the commands and the new fence to the GPU. The wait below passes no flush flag, so
        // it counts on last frame's flush having sent the fence it waits for.
        glFlush();
        if (frameFence_) {
            GLsync last = static_cast<GLsync>(frameFence_);
            // The timeout is in nanoseconds: five seconds at most, after which the frame goes on
            // regardless.
            glClientWaitSync(last, 0, 5'000'000'000ull);
            glDeleteSync(last);
        }
        frameFence_ = fence;
    }
    profile_->EndFrame();

    lastDrawCalls_ = device_->drawCalls;
    lastTriangles_ = device_->triangles;
    lastTreeDraws_ = scene_->treeDrawCalls();
    lastTreesDrawn_ = scene_->treesDrawn();
    drawCallSum_ += lastDrawCalls_;
    ++framesDrawn_;

    for (auto& path : pendingShots_) {
        std::string err;
        if (SaveScreenshot(path, err)) Debug::Log(Str("Screenshot saved to ", path));
        else Debug::LogError(Str("Screenshot: ", err));
    }
    pendingShots_.clear();
    RenderTexture::CollectTemporaries();
    device_->CollectGarbage();
}

void RenderSystem::CollectStats(FrameStats& s) {
    s.counters["draw calls"] = lastDrawCalls_;
    s.counters["triangles"] = static_cast<double>(lastTriangles_);
    s.counters["render scale"] = renderScale_;
    // Averaged over the frames drawn so far, and 0 before the first one.
    s.counters["draw calls (mean)"] = framesDrawn_ ? static_cast<double>(drawCallSum_) / framesDrawn_ : 0;
    s.counters["tree draw calls"] = lastTreeDraws_;
    s.counters["trees drawn"] = lastTreesDrawn_;
}

// Fills rgba with the screen from the top row down. The size is written even when it returns false
// because nothing has been drawn.
bool RenderSystem::ReadScreen(std::vector<uint8_t>& rgba, int& w, int& h) {
    w = screen_->width();
    h = screen_->height();
    if (!screen_->IsCreated()) return false;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device_->Framebuffer(screen_.get()));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    device_->ResetStateCache();
    rgba.resize(bottomUp.size());
    size_t row = static_cast<size_t>(w) * 4;
    // GL hands over the bottom row first, so the rows are turned round: with h = 720, output row 0
    // comes from row 719.
    for (int y = 0; y < h; ++y) std::copy_n(&bottomUp[row * (h - 1 - y)], row, &rgba[row * y]);
    return true;
}

bool RenderSystem::SaveScreenshot(const std::string& path, std::string& error) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadScreen(rgba, w, h)) {
        error = "nothing has been drawn yet";
        return false;
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen is opaque
    return WritePng(path, rgba, w, h, error);
}

// ---------------------------------------------------------------- backend

void RenderSystem::BindForDrawing(RenderTexture* target) {
    // During the last image effect of a camera, or the plain upscale, blitViewport names the final
    // target and the camera's rectangle on it. Drawing to that target keeps to the rectangle, and
    // other targets are used in full.
    const auto& bv = scene_->blitViewport;
    Rect full{0, 0, static_cast<float>(target->width()), static_cast<float>(target->height())};
    device_->BindTarget(target, bv.target == target ? bv.rect : full);
}

void RenderSystem::ReadPixels(Texture2D& into, Rect src, int dx, int dy) {
    RenderTexture* target = TargetOf(RenderTexture::active());
    int x0 = std::max(0, static_cast<int>(src.x)), y0 = std::max(0, static_cast<int>(src.y));
    // Cut off at the target's edge: 100 pixels asked for from x = 1900 on a target 1920 wide give
    // 20.
    int w = std::min(static_cast<int>(src.width), target->width() - x0);
    int h = std::min(static_cast<int>(src.height), target->height() - y0);
    if (w <= 0 || h <= 0) return;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device_->Framebuffer(target));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    RenderTexture* bound = device_->boundTarget();
    // Puts back the target the device believes is bound, so its record stays true without a reset.
    glBindFramebuffer(GL_FRAMEBUFFER, bound ? device_->Framebuffer(bound) : 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            // Rows are stored in GL's order, bottom first, unlike in ReadScreen, which turns them
            // round.
            into.SetPixel(dx + x, dy + y, Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f));
        }
}

void RenderSystem::Blit(Texture* source, RenderTexture* destination, Material* material, int pass) {
    RenderTexture* target = TargetOf(destination);
    Material* m = material ? material : blitMaterial_.get();
    // An unusable material or pass leaves the active target as it was. Past this point destination
    // becomes active, even if the program is missing and nothing is drawn.
    if (!m || !m->shader() || pass < 0 || pass >= m->shader()->passCount()) return;
    if (source) m->SetTexture("_MainTex", *source);
    BindForDrawing(target);
    // SetTexture may just have changed the very material the device used last, so that record is
    // dropped before the program is set up.
    device_->ForgetMaterial();
    const Shader& s = *m->shader();
    gl::Program* p = device_->UseProgram(device_->GetProgram(s, pass, m->keywordMask()), withoutDepth(s.passes()[pass]), m);
    RenderTexture::setActive(destination);
    if (!p) return;
    device_->SetTransform(p, Matrix4x4::identity, unitOrtho());
    Color w = Color::white;
    // Two triangles over the unit square, with texture coordinates equal to positions. unitOrtho
    // stretches the square over the viewport.
    detail::ImmediateVertex q[6] = {{{0, 0, 0}, {0, 0}, w}, {{0, 1, 0}, {0, 1}, w}, {{1, 1, 0}, {1, 1}, w},
                                    {{0, 0, 0}, {0, 0}, w}, {{1, 1, 0}, {1, 1}, w}, {{1, 0, 0}, {1, 0}, w}};
    device_->DrawStream(q, 6, GL_TRIANGLES);
}

void RenderSystem::RenderCamera(Camera& camera) {
    // Running image effects leaves the active target null, so the caller's is put back afterwards.
    RenderTexture* active = RenderTexture::active();
    scene_->RenderCamera(camera, screen_.get());
    RenderTexture::setActive(active);
}

void RenderSystem::SetPass(const Material& material, int pass) {
    // Keeps a plain pointer, so the material has to live until the last DrawImmediate that uses
    // it.
    passMaterial_ = &material;
    passIndex_ = pass;
}

void RenderSystem::DrawImmediate(int mode, const std::vector<detail::ImmediateVertex>& v, const Matrix4x4& matrix) {
    const Material* m = passMaterial_;
    if (!m || !m->shader() || passIndex_ >= m->shader()->passCount()) return;
    std::vector<detail::ImmediateVertex> tris;
    GLenum glMode = GL_TRIANGLES;
    if (mode == GL::QUADS) {
        // Each quad becomes the triangles 0-1-2 and 0-2-3, four vertices turning into six. A last
        // quad with fewer than four vertices is left out.
        for (size_t i = 0; i + 3 < v.size(); i += 4) tris.insert(tris.end(), {v[i], v[i + 1], v[i + 2], v[i], v[i + 2], v[i + 3]});
    } else {
        tris = v;
        if (mode == GL::LINES) glMode = GL_LINES;
        // Drops vertices that do not complete a primitive: 7 vertices give 3 lines or 2 triangles.
        tris.resize(mode == GL::LINES ? v.size() / 2 * 2 : v.size() / 3 * 3);
    }
    BindForDrawing(TargetOf(RenderTexture::active()));
    device_->ForgetMaterial();
    const Shader& s = *m->shader();
    gl::Program* p = device_->UseProgram(device_->GetProgram(s, passIndex_, m->keywordMask()), withoutDepth(s.passes()[passIndex_]), m);
    if (!p) return;
    device_->SetTransform(p, Matrix4x4::identity, matrix);
    device_->DrawStream(tris.data(), tris.size(), glMode);
}

void RenderSystem::Clear(bool depth, bool color, Color bg) {
    BindForDrawing(TargetOf(RenderTexture::active()));
    // The default state turns depth writes on, and without them glClear would leave the depth
    // buffer alone.
    device_->ApplyState(ShaderPass());
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClear((depth ? GL_DEPTH_BUFFER_BIT : 0) | (color ? GL_COLOR_BUFFER_BIT : 0));
}

uint32_t RenderSystem::TextureHandle(Texture& t) {
    GLuint name = device_->TextureName(&t);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

}  // namespace th
