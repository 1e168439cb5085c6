#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "engine/app/Application.hpp"
#include "engine/app/PlayerPrefs.hpp"
#include "engine/app/SaveStore.hpp"
#include "engine/base/Log.hpp"
#include "engine/loop/MonoBehaviour.hpp"
#include "engine/loop/SceneLoader.hpp"
#include "engine/loop/World.hpp"

namespace th::test {

// A headless world for one test: objects made in code or a scene loaded from
// assets/, frames stepped with a chosen dt, the log capture to read, and
// private data and config folders that are removed afterwards.
class TestWorld {
public:
    explicit TestWorld(uint32_t seed = 1);
    ~TestWorld();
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

    void Step(int frames = 1, double dt = 1.0 / 60.0);
    // Steps frames until `seconds` of real (unscaled) time have passed.
    void StepSeconds(double seconds, double dt = 1.0 / 60.0);
    // Steps frames until `done` holds or `realSeconds` of wall-clock time have
    // passed, giving worker threads (downloads) a moment each frame.
    bool StepUntil(const std::function<bool()>& done, double realSeconds = 5);
    void LoadScene(const std::string& name) { world_.LoadSceneNow(name); }
    void LoadScene(const Value& description, const std::string& name = "test") {
        LoadSceneFromValue(world_, description, name);
    }

    static bool LogContains(const std::string& s);
    static int LogCount(const std::string& s);

private:
    World world_;
    std::filesystem::path dir_;
};

}  // namespace th::test
