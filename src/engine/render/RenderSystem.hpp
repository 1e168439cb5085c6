#pragma once
// Platform-internal: the renderer as an engine system. The boot hook installs
// it (a window, or offscreen with --screenshot); tests and benchmarks install
// an offscreen one themselves. No GL type appears here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/World.hpp"
#include "engine/render/internal/RenderBackend.hpp"

namespace th {

struct LaunchOptions;

namespace gl {
class Context;
class Device;
class SceneRenderer;
class ImGuiLayer;
class PassProfile;
}  // namespace gl

// One pass of the last frame: what it drew, and when pass timing is on, its
// time and the processor time spent in it on all threads.
struct RenderPassCost {
    std::string name;
    double ms = 0;
    double cpuMs = 0;
    int64_t triangles = 0;
    int drawCalls = 0;
};

class RenderSystem : public EngineSystem, public detail::RenderBackend {
public:
    explicit RenderSystem(std::unique_ptr<gl::Context> context);
    ~RenderSystem() override;

    int Order() const override { return 1000; }  // after every other system has laid out its frame
    void FrameStart() override;
    void Render() override;
    // Hands the window's events to input, the UI and ImGui; run by a system
    // of its own before input reads the frame, so a key counts in its frame.
    void PumpWindowEvents();
    void CollectStats(FrameStats& s) override;

    // The last frame as RGBA bytes, top row first.
    bool ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height);
    bool SaveScreenshot(const std::string& path, std::string& error);
    // Written after the next frame has been drawn.
    void RequestScreenshot(const std::string& path) { pendingShots_.push_back(path); }
    // Written when the renderer shuts down (the --screenshot option).
    void SetExitScreenshot(const std::string& path) { exitShot_ = path; }
    bool isWindow() const;
    // Blocks until the GPU has finished everything submitted (benchmarks time the CPU side apart).
    void WaitForGpu();
    int lastDrawCalls() const { return lastDrawCalls_; }
    int lastTreeDrawCalls() const { return lastTreeDraws_; }
    int lastTreesDrawn() const { return lastTreesDrawn_; }
    int64_t lastTriangles() const { return lastTriangles_; }
    // The share of the screen's size the 3D view was drawn at (QualitySettings::renderScale, or lower
    // while dynamic resolution holds the frame rate).
    float renderScale() const { return renderScale_; }
    // The last frame pass by pass (shadows, opaque, terrain, trees, sky, ...,
    // hud). With timing on, the GPU is waited for between passes (benchmarks only).
    const std::vector<RenderPassCost>& lastPasses() const;
    void SetPassTiming(bool on);
    RenderTexture& screen() { return *screen_; }
    static RenderSystem* current();

    // RenderBackend
    void ReadPixels(Texture2D& into, Rect source, int destX, int destY) override;
    void Blit(Texture* source, RenderTexture* destination, Material* material, int pass) override;
    void RenderCamera(Camera& camera) override;
    void SetPass(const Material& material, int pass) override;
    void DrawImmediate(int mode, const std::vector<detail::ImmediateVertex>& vertices, const Matrix4x4& matrix) override;
    void Clear(bool depth, bool color, Color background) override;
    uint32_t TextureHandle(Texture& t) override;

private:
    RenderTexture* TargetOf(RenderTexture* rt) { return rt ? rt : screen_.get(); }
    void BindForDrawing(RenderTexture* target);
    void FollowFrameRate();

    std::unique_ptr<gl::Context> context_;
    std::unique_ptr<gl::Device> device_;
    std::unique_ptr<gl::PassProfile> profile_;
    std::unique_ptr<gl::SceneRenderer> scene_;
    std::unique_ptr<gl::ImGuiLayer> imgui_;
    std::shared_ptr<RenderTexture> screen_;
    std::shared_ptr<Material> blitMaterial_;
    const Material* passMaterial_ = nullptr;
    int passIndex_ = 0;
    std::vector<std::string> pendingShots_;
    std::string exitShot_;
    int lastDrawCalls_ = 0, lastTreeDraws_ = 0, lastTreesDrawn_ = 0;
    int64_t lastTriangles_ = 0;
    float renderScale_ = 1;
    double frameMs_ = 0;  // smoothed time between frames
    int64_t lastFrameStart_ = 0;
    int framesSinceScaled_ = 0;
    void* frameFence_ = nullptr;  // offscreen, the frame the GPU may still be drawing
    int64_t drawCallSum_ = 0, framesDrawn_ = 0;
};

// Dynamic resolution's next render scale: down a step or two while the frames (smoothed, in ms) take
// longer than the target allows, up a step while they are well within it, between half and `top`.
float NextRenderScale(float scale, float top, double frameMs, double targetMs);

// An offscreen renderer of width x height (no display needed); null with
// `error` set when no EGL context can be made here.
RenderSystem* InstallOffscreenRenderer(World& w, int width, int height, std::string& error);
// What the boot hook does: nothing headless, offscreen for --screenshot, else a window.
RenderSystem* InstallRenderer(World& w, const LaunchOptions& o, std::string& error);
// Writes top-row-first RGBA as a PNG.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error);

}  // namespace th
