// Cost of the interface per frame, on the UI demo screen (about a hundred
// objects): routing a finger held on a joystick, hit tests, and building
// the draw lists (ImGui on the CPU; the GPU part belongs to the renderer).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "engine/app/Screen.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/World.hpp"
#include "engine/ui/UISystem.hpp"

using namespace th;

namespace {
struct Demo {
    World world{WorldOptions{true, 1}};
    Demo() {
        // Set before the scene loads, so that its first frame already runs at this size. The
        // raycast points and ImGui's DisplaySize below are chosen for the same 1920 x 1080.
        Screen::SetSize(1920, 1080);
        world.LoadSceneNow("ui_demo");
        world.Frame(1.0 / 60);
    }
};
}  // namespace

static void BM_UIFrameWithAFingerOnTheJoystick(benchmark::State& state) {
    Demo d;
    GameObject* stick = Console::FindObject("/Canvas/Crane/Stick");
    Vector2 c = stick->GetComponent<RectTransform>()->screenCenter();
    int i = 0;
    for (auto _ : state) {
        // The finger stays down and shifts one unit to the right each frame, from 0 to 59 off the
        // stick's centre, then jumps back to 0, so the joystick's input keeps changing.
        Input::SimulateTouch(0, c + Vector2(static_cast<float>(i++ % 60), 20), true);
        d.world.Frame(1.0 / 60);
    }
    state.counters["objects"] = static_cast<double>(d.world.activeScene().objectCount());
}
BENCHMARK(BM_UIFrameWithAFingerOnTheJoystick)->Unit(benchmark::kMicrosecond);

static void BM_UIRaycast(benchmark::State& state) {
    Demo d;
    UISystem* ui = UISystem::Of(&d.world);
    const Vector2 points[] = {{100, 100}, {960, 300}, {1800, 100}, {960, 900}};
    int i = 0;
    // The mask cycles through the four points, so i = 5 tests points[1]. It works because their
    // number is a power of two; another count would need a modulo.
    for (auto _ : state) benchmark::DoNotOptimize(ui->Raycast(points[i++ & 3]));
}
BENCHMARK(BM_UIRaycast)->Unit(benchmark::kMicrosecond);

static void BM_UIDrawLists(benchmark::State& state) {
    Demo d;
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1920, 1080);
    // Stops ImGui from reading or writing its settings file in the working directory.
    io.IniFilename = nullptr;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    // Called for its side effect of building the font atlas, which would otherwise be left to a
    // renderer backend. The pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    UISystem* ui = UISystem::Of(&d.world);
    int vertices = 0;
    for (auto _ : state) {
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ui->Draw();
        // Read before the next NewFrame clears the list. EndFrame is enough here, since nothing is
        // handed to a renderer.
        vertices = ImGui::GetBackgroundDrawList()->VtxBuffer.Size;
        ImGui::EndFrame();
    }
    state.counters["vertices"] = vertices;
    state.counters["graphics"] = ui->drawnGraphics();
    ImGui::DestroyContext(ctx);
}
BENCHMARK(BM_UIDrawLists)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
