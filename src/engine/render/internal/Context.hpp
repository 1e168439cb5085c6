#pragma once
// Platform-internal: a current GL context, either in a window (SDL2) or
// offscreen with no display at all (EGL surfaceless, Mesa).
#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace th::gl {

class Context {
public:
    virtual ~Context() = default;
    virtual bool isWindow() const = 0;
    virtual bool isGles() const = 0;
    // Size of the window's drawable, or the offscreen size.
    virtual void DrawableSize(int& w, int& h) const = 0;
    // Window only: poll events (each also goes to `also`), swap, follow the vsync and fullscreen settings.
    virtual void PumpEvents(const std::function<void(const SDL_Event&)>& /*also*/) {}
    virtual void Swap() {}
    virtual void SetVSync(int /*interval*/) {}
    virtual void SetFullscreen(bool /*on*/) {}
    virtual bool fullscreen() const { return false; }
    virtual void* sdlWindow() const { return nullptr; }
    virtual void* sdlGlContext() const { return nullptr; }
};

struct ContextOptions {
    int width = 1280, height = 720;
    bool gles = false;  // OpenGL ES 3.0 instead of desktop GL 3.3 core (offscreen only)
    bool fullscreen = false;
    int vsync = 1;
    std::string title = "Taiga Haul";
};

// Null with `error` set when no context can be made (no EGL, no display...).
std::unique_ptr<Context> CreateOffscreenContext(const ContextOptions& o, std::string& error);
std::unique_ptr<Context> CreateWindowContext(const ContextOptions& o, std::string& error);

}  // namespace th::gl
