#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>

#include "engine/app/Application.hpp"
#include "engine/base/Log.hpp"
#include "engine/app/PlayerPrefs.hpp"
#include "engine/app/SaveStore.hpp"
#include "engine/loop/MonoBehaviour.hpp"
#include "engine/loop/SceneLoader.hpp"
#include "engine/loop/World.hpp"

namespace th::test {

// A headless world for one test: objects made in code or a scene loaded from
// assets/, frames stepped with a chosen dt, the log capture to read, and
// private data and config folders that are removed afterwards.
class TestWorld {
public:
    explicit TestWorld(uint32_t seed = 1) : world_(WorldOptions{true, seed}) {
        namespace fs = std::filesystem;
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("th-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(dir_ / "data");
        fs::create_directories(dir_ / "config");
        Application::SetPersistentDataPath((dir_ / "data").string());
        Application::SetConfigPath((dir_ / "config").string());
        PlayerPrefs::Reload();
        Debug::ClearCapture();
    }
    ~TestWorld() {
        // What is still being written goes to these folders before they go.
        SaveStore::Flush();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    World& world() { return world_; }
    World* operator->() { return &world_; }
    std::string dataDir() const { return (dir_ / "data").string(); }
    std::string configDir() const { return (dir_ / "config").string(); }
    std::string tempPath(const std::string& name) const { return (dir_ / name).string(); }

    GameObject* Create(const std::string& name = "GameObject") { return GameObject::Create(name, world_.activeScene()); }
    template <class T>
    T* Add(const std::string& name = "GameObject") {
        return Create(name)->AddComponent<T>();
    }

    void Step(int frames = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) world_.Frame(dt);
    }
    // Steps frames until `seconds` of real (unscaled) time have passed.
    void StepSeconds(double seconds, double dt = 1.0 / 60.0) {
        int n = static_cast<int>(seconds / dt + 0.5);
        Step(n, dt);
    }
    // Steps frames until `done` holds or `realSeconds` of wall-clock time have
    // passed, giving worker threads (downloads) a moment each frame.
    bool StepUntil(const std::function<bool()>& done, double realSeconds = 5) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void LoadScene(const std::string& name) { world_.LoadSceneNow(name); }
    void LoadScene(const Value& description, const std::string& name = "test") {
        LoadSceneFromValue(world_, description, name);
    }

    static bool LogContains(const std::string& s) { return Debug::Contains(s); }
    static int LogCount(const std::string& s) { return Debug::Count(s); }

private:
    World world_;
    std::filesystem::path dir_;
};

}  // namespace th::test
