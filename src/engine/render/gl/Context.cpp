/*
 * Creates the OpenGL context the renderer draws with, either surfaceless through EGL or tied to an
 * SDL window, and returns it behind the Context interface. Each factory acquires its resources
 * step by step and leaves the new context current on the calling thread. When a step fails it
 * releases what it holds, writes a message to error and returns null. The window variant also ties
 * SDL to the application: pumping events forwards them, reports size changes to Screen and carries
 * out fullscreen requests recorded there.
 */
#include "engine/render/internal/Context.hpp"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "engine/app/Application.hpp"
#include "engine/app/Screen.hpp"
#include "engine/app/WindowEvents.hpp"

namespace th::gl {

namespace {

// ---------------------------------------------------------------- offscreen

class EglContext : public Context {
public:
    // Takes over the display and context, which the destructor destroys. The size is only a number
    // to report, since no surface stands behind it.
    EglContext(EGLDisplay d, EGLContext c, int w, int h, bool gles) : display_(d), context_(c), w_(w), h_(h), gles_(gles) {}
    ~EglContext() override {
        // A context that is still current is only marked for deletion, so it is released before
        // being destroyed.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }
    bool isWindow() const override { return false; }
    bool isGles() const override { return gles_; }
    void DrawableSize(int& w, int& h) const override {
        w = w_;
        h = h_;
    }

private:
    EGLDisplay display_;
    EGLContext context_;
    int w_, h_;
    bool gles_;
};

// ---------------------------------------------------------------- window

class SdlContext : public Context {
public:
    SdlContext(SDL_Window* w, SDL_GLContext c, bool full) : window_(w), context_(c), fullscreen_(full) {}
    ~SdlContext() override {
        window::SetExists(false);
        // Teardown runs in reverse order of creation: the context needs its window, and the window
        // needs the video subsystem.
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool isWindow() const override { return true; }
    bool isGles() const override { return false; }
    // The size is in pixels and can exceed the window size on a high-DPI display: a 1280x720
    // window at scale 2 gives 2560x1440.
    void DrawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(window_, &w, &h); }
    void* sdlWindow() const override { return window_; }
    void* sdlGlContext() const override { return context_; }
    bool fullscreen() const override { return fullscreen_; }

    // Drains the whole queue. Each event goes to the window listeners first, then to the optional
    // callback, and last to the handling below, so both see quit and resize events too.
    void PumpEvents(const std::function<void(const SDL_Event&)>& also) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            window::Dispatch(e);
            if (also) also(e);
            if (e.type == SDL_QUIT) {
                Application::Quit();
            } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The event carries window coordinates, so the pixel size is queried instead.
                int w = 0, h = 0;
                DrawableSize(w, h);
                Screen::SetSize(w, h);
            } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                bool altEnter = (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                                (e.key.keysym.mod & KMOD_ALT);
                // The key press only records the wish in Screen; the comparison after the loop
                // performs the switch.
                if (e.key.keysym.sym == SDLK_F11 || altEnter) Screen::SetFullScreen(!fullscreen_);
            }
        }
        // This also picks up fullscreen requests made by other code since the last pump.
        if (Screen::fullScreen() != fullscreen_) SetFullscreen(Screen::fullScreen());
    }
    void Swap() override { SDL_GL_SwapWindow(window_); }
    // Does nothing when the interval is unchanged. For 1 it tries -1 (adaptive) and falls back to
    // 1 if that is refused; for 0 the test short-circuits and 0 is set directly.
    void SetVSync(int interval) override {
        if (interval != vsync_) {
            vsync_ = interval;
            // Adaptive sync first where the driver has it.
            if (interval == 0 || SDL_GL_SetSwapInterval(interval > 0 ? -1 : 0) != 0) SDL_GL_SetSwapInterval(interval);
        }
    }
    void SetFullscreen(bool on) override {
        // The flag follows only a successful switch and is then written back to Screen. After a
        // refusal both agree again, so PumpEvents does not retry on every call.
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
        Screen::SetFullScreen(fullscreen_);
        int w = 0, h = 0;
        DrawableSize(w, h);
        Screen::SetSize(w, h);
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    bool fullscreen_;
    // Differs from any interval in normal use, so the first SetVSync reaches the driver.
    int vsync_ = -100;
};

}  // namespace

std::unique_ptr<Context> CreateOffscreenContext(const ContextOptions& o, std::string& error) {
    // The EXT entry point: it works before any display exists (the core one does not, through epoxy).
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") ||
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform";
        return nullptr;
    }
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        error = "no EGL display";
        return nullptr;
    }
    // The bound API decides what kind of context eglCreateContext makes, so this has to come
    // first.
    if (!eglBindAPI(o.gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
        eglTerminate(d);
        error = "EGL cannot bind the GL API";
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, o.gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // With no matching config a null one is passed on, which works where the driver supports
    // contexts without a config.
    if (!eglChooseConfig(d, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
    const EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, o.gles ? esAttribs : glAttribs);
    if (c == EGL_NO_CONTEXT || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
        if (c != EGL_NO_CONTEXT) eglDestroyContext(d, c);
        eglTerminate(d);
        error = o.gles ? "EGL cannot make an OpenGL ES 3.0 context" : "EGL cannot make a GL 3.3 core context";
        return nullptr;
    }
    return std::make_unique<EglContext>(d, c, o.width, o.height, o.gles);
}

std::unique_ptr<Context> CreateWindowContext(const ContextOptions& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL cannot start video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and context, so setting them later
    // would have no effect on either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene draws into its own target
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!w) {
        error = std::string("SDL cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c || SDL_GL_MakeCurrent(w, c) != 0) {
        // The message is read before the cleanup, because later SDL calls may replace it.
        error = std::string("SDL cannot make a GL 3.3 core context: ") + SDL_GetError();
        if (c) SDL_GL_DeleteContext(c);
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    auto ctx = std::make_unique<SdlContext>(w, c, o.fullscreen);
    // The swap interval applies to the current context, so this follows SDL_GL_MakeCurrent.
    ctx->SetVSync(o.vsync);
    // The size really obtained can differ from the one requested, for instance in desktop
    // fullscreen or on a high-DPI display.
    int dw = 0, dh = 0;
    ctx->DrawableSize(dw, dh);
    Screen::SetSize(dw, dh);
    Screen::SetFullScreen(o.fullscreen);
    float dpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(w), &dpi, nullptr, nullptr) == 0) Screen::SetDpi(dpi);
    window::SetExists(true);
    return ctx;
}

}  // namespace th::gl
