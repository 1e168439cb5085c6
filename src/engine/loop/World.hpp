#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/loop/Coroutine.hpp"
#include "engine/loop/Time.hpp"
#include "engine/scene/Event.hpp"
#include "engine/scene/Scene.hpp"

namespace th {

class MonoBehaviour;
class SceneLoadJob;

// Counters printed by --stats; systems add their own.
struct FrameStats {
    int64_t frames = 0;
    int64_t fixedSteps = 0;
    std::vector<float> frameMs;  // CPU time of each frame
    std::map<std::string, double> counters;  // draw calls, bodies...
};

// An engine service run at fixed points of the frame (physics, renderer, UI,
// input, audio). Systems are owned by the world.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FrameStart() {}           // before Start and the fixed steps: input, window events
    virtual void FixedStep(float /*dt*/) {}  // after FixedUpdate: physics step and contact callbacks
    virtual void BeforeUpdate() {}         // pointer events, UI
    virtual void AfterLateUpdate() {}      // audio listener, layout
    virtual void Render() {}
    virtual void FrameEnd() {}             // after end-of-frame routines
    virtual void SceneUnloading(Scene&) {}
    virtual void CollectStats(FrameStats&) {}
    // Lower runs first within a phase.
    virtual int Order() const { return 0; }
};

struct WorldOptions {
    bool headless = true;
    uint32_t seed = 0;
    // A scene loading over frames builds this many top-level objects a frame
    // instead of for a slice of wall-clock time, so that runs of fixed frames
    // and replays load in the same frames everywhere; 0: by the clock.
    int loadObjectsPerFrame = 0;
};

// One running engine: the loaded scenes, time, the frame loop, routines,
// delayed calls, deferred destruction and the systems. Game code reaches it
// through the static engine API (Time, SceneManager, Instantiate...), which
// uses the current world.
class World final : public SceneHost {
public:
    explicit World(WorldOptions opts = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current() { return static_cast<World*>(SceneHost::current()); }
    // The world that runs `s`, or null.
    static World* Of(const Scene* s) { return s ? static_cast<World*>(s->host()) : nullptr; }
    const WorldOptions& options() const { return options_; }

    // ---- scenes ----
    Scene& activeScene() override { return *active_; }
    Scene& persistentScene() override { return *persistent_; }
    // Replaces the active scene with a new empty one and makes it live.
    Scene& ResetActiveScene(std::string name);
    // Loads assets/scenes/<name>.json at the end of this frame (or in steps, with async).
    void RequestSceneLoad(std::string name, bool async = false);
    // Loads now, replacing the active scene; throws SceneError when the file is bad
    // (the old scene is then kept).
    void LoadSceneNow(const std::string& name);
    // Unloads the active scene and makes `next` the active, live scene.
    void InstallScene(std::unique_ptr<Scene> next);
    // Progress 0..1 of an async load in flight, or -1.
    float sceneLoadProgress() const;
    bool sceneLoadPending() const;
    void MoveToPersistent(GameObject* g) { MoveRootToScene(g, *persistent_); }
    // Moves the hierarchy of g's root into another scene, as a root there.
    void MoveRootToScene(GameObject* g, Scene& target);
    Event<const std::string&> sceneLoaded;

    // ---- frame loop ----
    // One frame whose real duration was `realDt` seconds.
    void Frame(double realDt);
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Calls OnApplicationQuit on every live component (once).
    void SendApplicationQuit();
    TimeState time;
    FrameStats stats;

    // ---- systems ----
    template <class T>
    T* GetSystem() const {
        auto it = systems_.find(std::type_index(typeid(T)));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T, class... A>
    T* AddSystem(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T* p = s.get();
        InstallSystem(std::type_index(typeid(T)), std::move(s));
        return p;
    }
    // Lets every system add its counters to `stats`.
    void CollectSystemStats();
    template <class T>
    T& GetOrCreateSystem() {
        if (T* s = GetSystem<T>()) return *s;
        return *AddSystem<T>();
    }

    // ---- object lifetime ----
    void Destroy(Object* o, float delay = 0);
    void DestroyImmediate(Object* o);
    GameObject* Instantiate(GameObject* original, Transform* parent, bool worldPositionStays);
    GameObject* InstantiateAt(GameObject* original, Transform* parent, Vector3 position, Quaternion rotation);

    // Component lifecycle, used by GameObject and the scene loader.
    void ActivateHierarchy(GameObject* g) override;
    void DeactivateHierarchy(GameObject* g) override;
    void ComponentAdded(Component* c) override;
    void ComponentEnabledChanged(Component* c) override;
    void MakeSceneLive(Scene& s);

    // ---- routines and delayed calls ----
    CoroutineHandle StartCoroutine(MonoBehaviour* owner, Coroutine routine);
    uint64_t StartChild(CoroutineRecord* parent, Coroutine::Handle child);
    void StopCoroutine(uint64_t id);
    void StopCoroutines(MonoBehaviour* owner);
    bool CoroutineRunning(uint64_t id) const;
    void WaitForCoroutine(CoroutineRecord* waiter, uint64_t id);
    size_t coroutineCount() const;
    void AddInvoke(MonoBehaviour* owner, std::string method, std::function<void()> fn, float delay, float rate);
    void CancelInvokes(MonoBehaviour* owner, const std::string* method);
    bool HasInvoke(const MonoBehaviour* owner, const std::string* method) const;

    // Services that hand their results over on the main thread (the save
    // writer) run `hook` at the start of every frame of every world, before
    // time moves on.
    static void AddFrameStartHook(void (*hook)());

    // Runs `fn` and logs an exception it throws instead of letting it out.
    static void Guard(const char* what, const Component* c, const std::function<void()>& fn);

private:
    struct Impl;
    void InstallSystem(std::type_index t, std::unique_ptr<EngineSystem> s);
    // A copy to walk: a system may be made while the others run (a sound
    // started from a contact makes the audio on first use).
    std::vector<EngineSystem*> systems() const { return systemOrder_; }
    void RunStarts();
    void RunHook(int list, void (Component::*hook)());
    void ResumeCoroutines(WaitKind phase);
    void RunInvokes();
    void FlushDestroys();
    void ProcessSceneLoad();
    void DestroyNow(Object* o);
    void DestroyGameObjectNow(GameObject* g);
    void DestroyComponentNow(Component* c);
    void ListAdd(Component* c);
    void ListRemove(Component* c);

    WorldOptions options_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemOrder_;
    std::unique_ptr<Impl> impl_;
    bool quitRequested_ = false;
    bool quitSent_ = false;
    World* previous_ = nullptr;
};

// ---- the engine API of game code ----

void Destroy(Object* o, float delay = 0);
void DestroyImmediate(Object* o);
void DontDestroyOnLoad(GameObject* g);
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(T* original, Transform* parent = nullptr) {
    GameObject* g = Instantiate(original->gameObject(), parent, false);
    // The matching component of the copy: same type, same position in the list.
    auto src = original->gameObject()->template GetComponents<T>();
    auto dst = g->template GetComponents<T>();
    for (size_t i = 0; i < src.size() && i < dst.size(); ++i)
        if (src[i] == original) return dst[i];
    return g->template GetComponent<T>();
}

namespace detail {
void forEachLoadedObject(const std::function<void(GameObject*)>& f, bool includeInactive);
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    detail::forEachLoadedObject(
        [&](GameObject* g) {
            if (!found) found = g->GetComponent<T>();
        },
        includeInactive);
    return found;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    detail::forEachLoadedObject(
        [&](GameObject* g) {
            for (T* t : g->GetComponents<T>()) out.push_back(t);
        },
        includeInactive);
    return out;
}

struct SceneManager {
    static void LoadScene(const std::string& name);
    static void LoadSceneAsync(const std::string& name);
    static Scene& GetActiveScene();
    static const std::string& activeSceneName();
    static float loadProgress();
};

}  // namespace th
