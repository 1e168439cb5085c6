// Start-up of the renderer: nothing in a headless run, an offscreen EGL
// context for --screenshot, else a window; and the screenshot command.
#include <stb_image_write.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/app/Launch.hpp"
#include "engine/app/Screen.hpp"
#include "engine/app/WindowEvents.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/Console.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/internal/Context.hpp"

namespace th {

// Expects tightly packed RGBA, four bytes a pixel, with the picture's top row first. A buffer
// larger than needed is accepted and the rest ignored; on failure error says why.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h, std::string& error) {
    if (w <= 0 || h <= 0 || rgba.size() < static_cast<size_t>(w) * h * 4) {
        error = "no pixels to write";
        return false;
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {
// Pumps window events at the start of each frame. It keeps a bare pointer, so the renderer must
// outlive it.
class WindowEventPump : public EngineSystem {
public:
    explicit WindowEventPump(RenderSystem* r) : renderer_(r) {}
    void FrameStart() override { renderer_->PumpWindowEvents(); }
    int Order() const override { return -60; }  // after scripts queue their keys, before input reads them

private:
    RenderSystem* renderer_;
};

// Passes null through without adding a pump, so a caller can return the result directly.
RenderSystem* withEventPump(World& w, RenderSystem* r) {
    if (r) w.AddSystem<WindowEventPump>(r);
    return r;
}
}  // namespace

// The context comes first: if it fails, the window flag, the screen size and the world are left
// untouched, and error is for CreateOffscreenContext to fill.
RenderSystem* InstallOffscreenRenderer(World& w, int width, int height, std::string& error) {
    gl::ContextOptions o;
    o.width = width;
    o.height = height;
    auto ctx = gl::CreateOffscreenContext(o, error);
    if (!ctx) return nullptr;
    window::SetExists(false);
    Screen::SetSize(width, height);
    return withEventPump(w, w.AddSystem<RenderSystem>(std::move(ctx)));
}

// Null has two meanings: a headless run, where error is left alone, or a context that couldn't be
// made. A caller that needs to tell them apart must check headless first, as boot does.
RenderSystem* InstallRenderer(World& w, const LaunchOptions& lo, std::string& error) {
    if (lo.headless) return nullptr;
    if (!lo.screenshot.empty()) {
        RenderSystem* r = InstallOffscreenRenderer(w, lo.width, lo.height, error);
        if (r) r->SetExitScreenshot(lo.screenshot);
        return r;
    }
    gl::ContextOptions o;
    o.width = lo.width;
    o.height = lo.height;
    o.fullscreen = lo.fullscreen;
    o.vsync = QualitySettings::vSyncCount();
    auto ctx = gl::CreateWindowContext(o, error);
    return ctx ? withEventPump(w, w.AddSystem<RenderSystem>(std::move(ctx))) : nullptr;
}

namespace {

void registerCommands() {
    // Makes repeated calls harmless, since boot runs this for each world it is given.
    static bool done = false;
    if (done) return;
    done = true;
    Console::Register("screenshot", "screenshot FILE  (a PNG of the frame being drawn)", [](const std::vector<std::string>& a) {
        // a[0] is the command's own name, so one argument makes a size of 2.
        if (a.size() != 2) return ConsoleResult::Fail("usage: screenshot FILE");
        RenderSystem* r = RenderSystem::current();
        if (!r) return ConsoleResult::Fail("screenshot: nothing is drawn in a headless run");
        r->RequestScreenshot(a[1]);
        return ConsoleResult();
    });
    Console::Register("quality", "quality [Low|Medium|High] [dynamic on|off [FPS]]  (the graphics preset, dynamic resolution)",
                      [](const std::vector<std::string>& a) {
                          // i walks over the optional parts. In "quality High dynamic on 30", a[1]
                          // sets the preset and i moves to 2, where "dynamic" is expected, with
                          // the switch at 3 and the rate at 4. In "quality dynamic off" the preset
                          // step is skipped and i stays 1. With no arguments nothing changes and
                          // the current settings are printed.
                          size_t i = 1;
                          if (i < a.size() && a[i] != "dynamic") {
                              int level = -1;
                              // Counts on the presets being consecutive integers from Low to High;
                              // names must match exactly, case included.
                              for (int l = QualitySettings::Low; l <= QualitySettings::High; ++l)
                                  if (a[i] == QualitySettings::LevelName(l)) level = l;
                              if (level < 0) return ConsoleResult::Fail("quality: no preset \"" + a[i] + "\"");
                              QualitySettings::SetQualityLevel(level);
                              ++i;
                          }
                          if (i < a.size()) {
                              if (a[i] != "dynamic" || i + 1 >= a.size() || (a[i + 1] != "on" && a[i + 1] != "off"))
                                  return ConsoleResult::Fail("usage: quality [Low|Medium|High] [dynamic on|off [FPS]]");
                              QualitySettings::setDynamicResolution(a[i + 1] == "on");
                              if (i + 2 < a.size()) QualitySettings::setTargetFrameRate(std::strtof(a[i + 2].c_str(), nullptr));
                          }
                          ConsoleResult r;
                          r.output = Str(QualitySettings::LevelName(QualitySettings::qualityLevel()), ", dynamic resolution ",
                                         QualitySettings::dynamicResolution() ? "on" : "off", " at ",
                                         QualitySettings::targetFrameRate(), " fps");
                          return r;
                      });
}

void boot(World& w, const LaunchOptions& o) {
    // Done before the headless check, so the console commands exist in headless runs too.
    registerCommands();
    if (o.headless) return;
    std::string error;
    // Headless has already returned, so null here can only mean failure. The hint about --headless
    // is left out for screenshot runs, which use an offscreen context instead of a window.
    if (!InstallRenderer(w, o, error))
        throw std::runtime_error(error + (o.screenshot.empty() ? " (--headless runs without a display)" : ""));
}

// A namespace-scope object: its constructor runs during static initialisation and hands over boot,
// so nothing in this code calls boot directly.
const BootHookRegistrar kRegistrar(10, "render", &boot);

}  // namespace
}  // namespace th
