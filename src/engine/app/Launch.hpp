#pragma once
#include <cstdint>
#include <string>

namespace th {

class World;

// What the command line asked for; platform services read it when they boot.
struct LaunchOptions {
    bool headless = false;
    std::string scene = "menu";
    int64_t frames = -1;
    std::string screenshot;
    int width = 1280;
    int height = 720;
    std::string script;
    std::string dataDir;
    std::string configDir;
    uint32_t seed = 0;
    bool stats = false;
    bool fullscreen = false;
    // Fixed 1/60 s frames instead of the wall clock (headless runs, screenshots).
    bool fixedFrames() const { return headless || !screenshot.empty(); }
};

const LaunchOptions& launchOptions();
void SetLaunchOptions(const LaunchOptions& o);

// Platform services (window, renderer, audio, input) install themselves into
// the world at start-up through boot hooks, lowest order first.
using BootHook = void (*)(World&, const LaunchOptions&);
void RegisterBootHook(int order, const char* name, BootHook hook);
void RunBootHooks(World& w, const LaunchOptions& o);

struct BootHookRegistrar {
    BootHookRegistrar(int order, const char* name, BootHook hook) { RegisterBootHook(order, name, hook); }
};

}  // namespace th
