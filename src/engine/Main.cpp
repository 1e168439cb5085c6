// The command line of the binaries built on the engine: the same binary plays,
// runs scripted tests and measures.
#include "engine/Main.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/app/Application.hpp"
#include "engine/app/Launch.hpp"
#include "engine/app/PlayerPrefs.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/SceneLoader.hpp"
#include "engine/loop/World.hpp"
#include "engine/replay/Recording.hpp"

namespace th {

namespace {

// Used as a printf format with one argument, the program's name, so a literal percent sign added
// here must be doubled.
const char* kUsage =
    "usage: %s [options]\n"
    "  --headless            no window, no GL, silent audio; fixed 1/60 s frames as fast as possible\n"
    "  --scene NAME          start in scene NAME instead of \"menu\"\n"
    "  --frames N            stop after N frames\n"
    "  --screenshot FILE     render offscreen and write the last frame as PNG\n"
    "  --size WxH            resolution (default 1280x720)\n"
    "  --fullscreen          start in fullscreen\n"
    "  --script FILE         run console commands from FILE\n"
    "  --data-dir DIR        where the save file lives\n"
    "  --config-dir DIR      where the settings live\n"
    "  --seed N              seed of every random draw\n"
    "  --record FILE         write every input of the run, with the seed and the build, to FILE (offline)\n"
    "  --replay FILE         play a recording back (headless or in a window) and check it ends the same;\n"
    "                        it starts from the save and settings it was recorded with, in a scratch folder\n"
    "  --stats               print frame statistics at exit\n"
    "  --debug               debug build features (developer buttons)\n"
    "  --version             the version and the build\n"
    "  --help                this text\n";

// The binary's own name, for its messages.
std::string g_program = "taiga-haul";

void printUsage(FILE* to) { std::fprintf(to, kUsage, g_program.c_str()); }

// Returns 2, the exit status for bad usage, so that a caller can report and leave in one
// statement. The text goes to stderr and keeps stdout for results.
int usageError(const std::string& msg) {
    std::fprintf(stderr, "%s: %s\n", g_program.c_str(), msg.c_str());
    printUsage(stderr);
    return 2;
}

// The whole string must be a number: "12x" stops at the x and fails, and an empty string is
// refused by its first character. On failure out keeps its old value.
bool parseInt(const char* s, int64_t& out) {
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (!s[0] || *end) return false;
    out = v;
    return true;
}

// A scratch folder for a replay's save and settings, removed when the run ends.
struct ScratchFolder {
    std::filesystem::path path;
    // An empty path means no replay was prepared and there is nothing to delete. The error_code
    // form is used because a destructor must not throw.
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Fills rec for the caller, which later plays it and compares its end, and points the options at
// the scratch folder. The recording's seed, size and scene replace those given on the command
// line, since another value would change the run.
bool prepareReplay(const std::string& file, Recording& rec, ScratchFolder& scratch, LaunchOptions& o, std::string& error) {
    std::string text;
    if (!ReadWholeFile(file, text)) {
        error = "cannot read " + file;
        return false;
    }
    if (!Recording::Read(text, rec, error)) {
        error = "cannot replay " + file + ": " + error;
        return false;
    }
    std::error_code ec;
    // The clock count in the name keeps the folders of separate replays apart.
    std::string name = "taiga-haul-replay-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    scratch.path = std::filesystem::temp_directory_path(ec) / name;
    for (const char* sub : {"data", "config"}) std::filesystem::create_directories(scratch.path / sub, ec);
    if (ec) {
        error = "cannot make a scratch folder for the replay: " + ec.message();
        return false;
    }
    for (const Recording::File& f : rec.files)
        if (!WriteFileAtomically((scratch.path / f.folder / f.name).string(), f.bytes, &error)) return false;
    o.dataDir = (scratch.path / "data").string();
    o.configDir = (scratch.path / "config").string();
    o.seed = rec.seed;
    o.width = rec.width;
    o.height = rec.height;
    o.scene = rec.scene;
    return true;
}

void printStats(World& w) {
    // Sorts a copy, so the frame times in the world's statistics keep their order.
    auto ms = w.stats.frameMs;
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) -> double {
        if (ms.empty()) return 0;
        // Picks the nearest rank without interpolating: for five frames the median is 0.5 * 4 +
        // 0.5 = 2.5, cut to index 2, the middle one. An empty list has returned already, as size()
        // - 1 would wrap around.
        size_t i = std::min(ms.size() - 1, static_cast<size_t>(p * (ms.size() - 1) + 0.5));
        return ms[i];
    };
    w.CollectSystemStats();
    const FrameStats& s = w.stats;
    size_t objects = w.activeScene().objectCount() + w.persistentScene().objectCount();
    std::printf("frames: %lld\n", static_cast<long long>(s.frames));
    std::printf("fixed steps: %lld\n", static_cast<long long>(s.fixedSteps));
    std::printf("frame ms: median %.3f, p99 %.3f\n", pct(0.5), pct(0.99));
    std::printf("objects: %zu\n", objects);
    for (auto& [k, v] : s.counters) std::printf("%s: %g\n", k.c_str(), v);
}

}  // namespace

// Exit status: 0 for a good run, 1 for an exception, 2 for bad usage, an unusable recording or a
// scene that fails to load, 3 for a replay that differs or a replay or script left unfinished. A
// failing script passes on its own code.
int RunMain(int argc, char** argv, void (*startGame)()) {
    if (argc > 0 && argv[0][0]) g_program = std::filesystem::path(argv[0]).filename().string();
    LaunchOptions o;
    bool debug = false;
    std::string recordFile, replayFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i onto the value, so the loop does not read it again as an option. Whatever
        // follows is taken as the value, even if it starts with dashes; nullptr means the
        // arguments have run out.
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("%s %s\n", Application::productName().c_str(), BuildVersion().c_str());
            return 0;
        } else if (a == "--record" || a == "--replay") {
            const char* v = next(a.c_str());
            if (!v) return usageError(a + " needs a file");
            (a == "--record" ? recordFile : replayFile) = v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--debug") {
            debug = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--scene" || a == "--screenshot" || a == "--script" || a == "--data-dir" ||
                   a == "--config-dir" || a == "--frames" || a == "--seed" || a == "--size") {
            const char* v = next(a.c_str());
            if (!v) return usageError(a + " needs a value");
            int64_t n = 0;
            if (a == "--scene") o.scene = v;
            else if (a == "--screenshot") o.screenshot = v;
            else if (a == "--script") o.script = v;
            else if (a == "--data-dir") o.dataDir = v;
            else if (a == "--config-dir") o.configDir = v;
            else if (a == "--frames") {
                // A negative count is refused because the frame loop reads it as "no limit". Zero
                // is allowed and runs no frame.
                if (!parseInt(v, n) || n < 0) return usageError("--frames needs a whole number");
                o.frames = n;
            } else if (a == "--seed") {
                // The upper bound is the largest value that survives the cast to 32 bits.
                if (!parseInt(v, n) || n < 0 || n > 0xFFFFFFFFll) return usageError("--seed needs a whole number");
                o.seed = static_cast<uint32_t>(n);
            } else if (a == "--size") {
                int w = 0, h = 0;
                // Both numbers must be read, and each side may be 16 to 8192 inclusive.
                if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192)
                    return usageError("--size needs WxH, e.g. 1280x720");
                o.width = w;
                o.height = h;
            }
        } else {
            return usageError("unknown option " + a);
        }
    }
    // Declared outside the try block so that they outlive the world: the scratch folder is deleted
    // only after the world has gone and the last save has been flushed.
    Recording replay;
    ScratchFolder scratch;
    if (!replayFile.empty()) {
        if (!recordFile.empty() || !o.script.empty())
            return usageError("--replay plays a recording alone: not with --record or --script");
        std::string err;
        if (!prepareReplay(replayFile, replay, scratch, o, err)) {
            std::fprintf(stderr, "%s: %s\n", g_program.c_str(), err.c_str());
            return 2;
        }
    }
    // A download finishing a frame sooner or later would make a replay differ: both stay offline.
    if (!recordFile.empty() || !replayFile.empty()) setenv("TH_OFFLINE", "1", 1);
    // Options, paths and the debug flag are set before the game's start-up and the world, so that
    // code run from there on sees the final values. An empty folder option leaves the default path
    // alone.
    SetLaunchOptions(o);
    if (!o.dataDir.empty()) Application::SetPersistentDataPath(o.dataDir);
    if (!o.configDir.empty()) Application::SetConfigPath(o.configDir);
    Application::SetDebugBuild(debug);
    if (startGame) startGame();

    int exitCode = 0;
    try {
        // Recorded and fixed-frame runs load scenes in the same frames on every machine.
        bool repeatable = o.fixedFrames() || !recordFile.empty() || !replayFile.empty();
        World world(WorldOptions{o.headless, o.seed, repeatable ? 4 : 0});
        RunBootHooks(world, o);
        InputRecorder* recorder = nullptr;
        if (!recordFile.empty()) {
            // The header is filled before the first scene loads, so it takes the save and settings
            // files before that scene can change them.
            Recording header;
            header.version = BuildVersion();
            header.seed = o.seed;
            header.width = o.width;
            header.height = o.height;
            header.scene = o.scene;
            header.TakeFiles(Application::persistentDataPath(), Application::configPath());
            recorder = world.AddSystem<InputRecorder>(std::move(header));
        }
        InputReplayer* replayer = replayFile.empty() ? nullptr : world.AddSystem<InputReplayer>(replay);
        ScriptRunner* script = nullptr;
        if (!o.script.empty()) {
            std::string err;
            script = ScriptRunner::FromFile(world, o.script, err);
            if (!script) return usageError(err);
        }
        try {
            // Caught here and not by the outer handler, so that a scene that cannot be loaded
            // gives status 2 instead of an internal error.
            world.LoadSceneNow(o.scene);
        } catch (const SceneError& e) {
            std::fprintf(stderr, "%s: %s\n", g_program.c_str(), e.what());
            return 2;
        }

        // Read after the scene has loaded, so loading time does not count as part of a frame. In a
        // replay it stays fixed as the moment playback began.
        auto last = std::chrono::steady_clock::now();
        int64_t frame = 0;
        double replayed = 0;  // recorded seconds played, to keep a windowed replay in real time
        while (!world.quitRequested() && (o.frames < 0 || frame < o.frames) && !(replayer && replayer->finished())) {
            double dt;
            if (replayer) {
                // The recorded frame length drives the world even in a window; the sleep only sets
                // the pace. Each due time is the start plus the sum so far, so three frames of
                // 0.02 s end at 0.06 s and late wake-ups do not add up. A frame already late does
                // not wait.
                dt = replayer->NextDt();
                if (!o.fixedFrames()) {
                    replayed += dt;
                    auto due = last + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(replayed));
                    std::this_thread::sleep_until(due);
                }
            } else if (o.fixedFrames()) {
                // Independent of the real clock, so a slow machine simulates the same steps as a
                // fast one.
                dt = 1.0 / 60.0;
            } else {
                auto now = std::chrono::steady_clock::now();
                dt = std::chrono::duration<double>(now - last).count();
                last = now;
                // Hardly any time has passed since the clock was first read, so the first frame
                // gets a normal length instead of one near zero.
                if (frame == 0) dt = 1.0 / 60.0;
            }
            world.Frame(dt);
            ++frame;
        }
        if (recorder) {
            std::string err;
            if (recorder->Save(world, recordFile, err))
                std::printf("recorded %lld frames to %s\n", static_cast<long long>(recorder->frames()), recordFile.c_str());
            else
                std::fprintf(stderr, "%s: could not write the recording %s: %s\n", g_program.c_str(), recordFile.c_str(), err.c_str());
        }
        if (replayer) {
            // Taken before the quit message goes out, so that shutdown work cannot alter the state
            // being compared. A replay cut short, by --frames for instance, is reported as such
            // and its end is not compared.
            std::string end = EndSummary(world);
            if (!replayer->finished()) {
                std::fprintf(stderr, "%s: the replay stopped after %lld of its %lld frames\n", g_program.c_str(),
                             static_cast<long long>(frame), static_cast<long long>(replayer->frames()));
                exitCode = 3;
            } else if (end == replay.end) {
                std::printf("replay: %lld frames, the same end as the recording: %s\n", static_cast<long long>(frame),
                            end.c_str());
            } else {
                std::fprintf(stderr, "%s: the replay ended differently from the recording\n  recorded: %s\n  replayed: %s\n",
                             g_program.c_str(), replay.end.c_str(), end.c_str());
                exitCode = 3;
            }
        }
        // A script's own failure code replaces a 3 left by an earlier check.
        if (script && script->exitCode() != 0) {
            std::fprintf(stderr, "%s\n", script->failure().c_str());
            exitCode = script->exitCode();
        } else if (script && !script->finished()) {
            std::fprintf(stderr, "%s: the script %s did not finish within %lld frames\n", g_program.c_str(),
                         o.script.c_str(), static_cast<long long>(o.frames));
            exitCode = 3;
        }
        // The order matters: components hear of the quit first, so settings they change then are
        // still saved, and the flush comes after both.
        world.SendApplicationQuit();
        PlayerPrefs::Save();
        // Quitting waits for the last save to be written.
        SaveStore::Flush();
        if (o.stats) printStats(world);
    } catch (const std::exception& e) {
        // The world has been destroyed by the time this runs, as it lived inside the try block.
        // Saves still waiting are flushed before leaving.
        std::fprintf(stderr, "%s: internal error: %s\n", g_program.c_str(), e.what());
        SaveStore::Flush();
        return 1;
    }
    return exitCode;
}

}  // namespace th
