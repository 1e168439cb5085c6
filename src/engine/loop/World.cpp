/*
 * Runs the game loop: Frame advances the clock, starts new components, runs fixed steps, updates,
 * delayed calls and coroutines, then flushes destroys and swaps scenes. Components enter the
 * per-frame lists through ComponentAdded and leave them when disabled, deactivated or destroyed.
 * Coroutines and delayed calls are records in Impl, tied to an owner and checked against the
 * world's clock at fixed points of the frame. Game code called on the way can add, stop or destroy
 * things in the middle of a loop, so many loops go by index, over a copy or up to a count taken
 * beforehand, and removal is often marked first and done later.
 */
#include "engine/loop/World.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "engine/base/Log.hpp"
#include "engine/loop/MonoBehaviour.hpp"
#include "engine/loop/SceneLoader.hpp"
#include "engine/math/Random.hpp"

namespace th {

namespace {

enum ListId { ListUpdate = 0, ListFixed = 1, ListLate = 2 };
constexpr uint32_t kListHook[3] = {HookUpdate, HookFixedUpdate, HookLateUpdate};

// Runs a hook so that one throwing component is reported and the caller's loop goes on with the
// next. Only std::exception and types derived from it are caught.
template <class F>
void guarded(const char* what, const Component* c, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportHookException(what, c, e);
    }
}
}  // namespace

// State of one started routine. It is held by unique_ptr because the promise, the id map and
// running loops keep its raw address while the vector grows.
struct CoroutineRecord {
    uint64_t id = 0;
    Coroutine::Handle handle;
    Ref<MonoBehaviour> owner;
    WaitKind wait = WaitKind::None;
    // Compared with game time for Seconds and with realtime for SecondsRealtime.
    double until = 0;
    // Frame and fixed-step counts when the wait was set. NextFrame and FixedUpdate need a higher
    // count, so such a wait cannot end in the frame or step that set it.
    int frame = 0;
    int64_t fixedStamp = 0;
    std::function<bool()> condition;
    uint64_t waitingFor = 0;
    // True while the body is on the call stack. Its frame must not be destroyed then, so a stop
    // only sets stopped and Step finishes the routine once resume returns.
    bool running = false;
    bool stopped = false;
    bool finished = false;
};

struct InvokeRecord {
    Ref<MonoBehaviour> owner;
    std::string method;
    std::function<void()> fn;
    double at = 0;
    // Seconds of game time between repeats; zero or less means the call runs once.
    float rate = -1;
    bool cancelled = false;
};

struct DestroyRequest {
    Ref<Object> target;
    double at = 0;
};

struct World::Impl {
    std::vector<Ref<Component>> lists[3];
    // Cleared entries per list; RunHook compacts a list only when its count is above zero.
    size_t holes[3] = {0, 0, 0};
    std::vector<Ref<Component>> pendingStarts;
    std::vector<std::unique_ptr<CoroutineRecord>> coroutines;
    std::unordered_map<uint64_t, CoroutineRecord*> coroutineById;
    uint64_t nextCoroutineId = 0;
    std::vector<InvokeRecord> invokes;
    std::vector<DestroyRequest> destroys;
    // Holds one name, so a later request replaces an earlier one. A request made while a job runs
    // waits here until that job has ended.
    std::string pendingLoad;
    bool pendingAsync = false;
    std::unique_ptr<SceneLoadJob> job;

    void Step(World& w, CoroutineRecord* r);
    void Finish(World& w, CoroutineRecord* r);
};

// ---------------------------------------------------------------- world

World::World(WorldOptions opts) : options_(opts), impl_(std::make_unique<Impl>()) {
    // Kept so that the destructor can make the earlier world current again, which lets worlds
    // nest.
    previous_ = current();
    SetCurrent(this);
    active_ = std::make_unique<Scene>(this, "untitled");
    persistent_ = std::make_unique<Scene>(this, "DontDestroyOnLoad");
    active_->live_ = true;
    persistent_->live_ = true;
    Random::InitState(opts.seed);
}

World::~World() {
    World* saved = current();
    // Hooks run during teardown look up World::current(), so it must be this world. At the end
    // previous_ returns if this world was the current one; otherwise the other world stays
    // current.
    SetCurrent(this);
    impl_->job.reset();
    for (Scene* s : {active_.get(), persistent_.get()}) {
        for (auto* sys : systems()) sys->SceneUnloading(*s);
        auto roots = s->roots();
        for (Transform* r : roots) DestroyGameObjectNow(r->gameObject());
    }
    // Frames still suspended are destroyed before the scenes and systems, so destructors of their
    // locals run while those exist.
    for (auto& rec : impl_->coroutines)
        if (rec->handle) rec->handle.destroy();
    impl_->coroutines.clear();
    active_.reset();
    persistent_.reset();
    systemOrder_.clear();
    systems_.clear();
    SetCurrent(saved == this ? previous_ : saved);
}


void World::InstallSystem(std::type_index t, std::unique_ptr<EngineSystem> s) {
    EngineSystem* raw = s.get();
    systems_[t] = std::move(s);
    systemOrder_.push_back(raw);
    // The stable sort keeps systems with equal Order() in the order they were installed.
    std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                     [](EngineSystem* a, EngineSystem* b) { return a->Order() < b->Order(); });
}

void World::CollectSystemStats() {
    for (auto* s : systems()) s->CollectStats(stats);
}

namespace {
// One list for the whole process, so a hook runs in the frames of every world. The function-local
// static is built on first use, so hooks can be added during static initialisation.
std::vector<void (*)()>& frameStartHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}
}  // namespace

void World::AddFrameStartHook(void (*hook)()) { frameStartHooks().push_back(hook); }

void World::Guard(const char* what, const Component* c, const std::function<void()>& fn) { CallGuarded(what, c, fn); }

Scene& World::ResetActiveScene(std::string name) {
    auto next = std::make_unique<Scene>(this, std::move(name));
    InstallScene(std::move(next));
    return *active_;
}

void World::InstallScene(std::unique_ptr<Scene> next) {
    // Systems hear of the unload while the old objects still exist. The old scene stays active_
    // through its objects' OnDisable and OnDestroy, and only then does the new one take its place.
    for (auto* sys : systems()) sys->SceneUnloading(*active_);
    auto roots = active_->roots();
    for (Transform* r : roots) DestroyGameObjectNow(r->gameObject());
    active_ = std::move(next);
    active_->host_ = this;
    MakeSceneLive(*active_);
    // Listeners run after Awake and OnEnable of the new scene's active objects, but before their
    // Start, which waits for the next RunStarts.
    sceneLoaded.Invoke(active_->name());
}

void World::MakeSceneLive(Scene& s) {
    s.live_ = true;
    // Iterates a copy, because Awake and OnEnable can add or remove roots.
    auto roots = s.roots();
    for (Transform* r : roots) ActivateHierarchy(r->gameObject());
}

void World::MoveRootToScene(GameObject* g, Scene& target) {
    if (!g || g->scene() == &target) return;
    // The whole tree moves, even when g is a child deep inside it, so a hierarchy never spans two
    // scenes through this call.
    Transform* root = g->transform()->root();
    Scene* from = root->gameObject()->scene();
    if (!from) return;
    std::vector<GameObject*> moving;
    std::function<void(Transform*)> collect = [&](Transform* t) {
        moving.push_back(t->gameObject());
        for (Transform* c : t->children()) collect(c);
    };
    collect(root);
    from->RemoveRoot(root);
    // Release hands ownership out of the old scene and Adopt takes it over, so no object is
    // without an owner. The tree was collected beforehand and its parent links stay untouched.
    for (GameObject* m : moving) target.Adopt(from->Release(m));
    target.AddRoot(root);
}

void World::RequestSceneLoad(std::string name, bool async) {
    impl_->pendingLoad = std::move(name);
    impl_->pendingAsync = async;
}

bool World::sceneLoadPending() const { return !impl_->pendingLoad.empty() || impl_->job != nullptr; }

float World::sceneLoadProgress() const {
    // Gives the job's own progress while one runs, 0 for a request not yet begun and -1 when
    // nothing is loading.
    if (impl_->job) return impl_->job->progress();
    return impl_->pendingLoad.empty() ? -1.0f : 0.0f;
}

void World::LoadSceneNow(const std::string& name) {
    SceneLoadJob job(*this, name);
    // The budget is in milliseconds, so 1e9 means no limit in practice. A SceneError leaves this
    // function before InstallScene, and the active scene stays as it was.
    while (!job.Step(1e9)) {
    }
    InstallScene(job.TakeScene());
}

void World::ProcessSceneLoad() {
    // A new request starts only when no job is running. If the file cannot be used, the error is
    // logged and the current scene plays on.
    if (!impl_->pendingLoad.empty() && !impl_->job) {
        std::string name = std::move(impl_->pendingLoad);
        impl_->pendingLoad.clear();
        try {
            impl_->job = std::make_unique<SceneLoadJob>(*this, name);
        } catch (const SceneError& e) {
            Debug::LogError(e.what());
            return;
        }
        if (impl_->pendingAsync) return;  // the file is read; building starts next frame
        try {
            while (!impl_->job->Step(1e9)) {
            }
        } catch (const SceneError& e) {
            Debug::LogError(e.what());
            impl_->job.reset();
            return;
        }
    }
    if (impl_->job) {
        try {
            // A slice of the load per frame keeps a loading screen moving.
            if (!impl_->job->done() && !impl_->job->Step(8.0, options_.loadObjectsPerFrame)) return;
        } catch (const SceneError& e) {
            Debug::LogError(e.what());
            impl_->job.reset();
            return;
        }
        // The job leaves the member before InstallScene, so hooks of the new scene see no load
        // pending, and a load they request is kept for the next frame.
        auto job = std::move(impl_->job);
        InstallScene(job->TakeScene());
    }
}

void World::SendApplicationQuit() {
    // The flag is set before the hooks run, so a second call, even from inside OnApplicationQuit,
    // does nothing.
    if (quitSent_) return;
    quitSent_ = true;
    for (Scene* s : {persistent_.get(), active_.get()})
        s->ForEachObject(
            [&](GameObject* g) {
                // The size is read again each time round, because a hook can add components to its
                // own object.
                for (size_t i = 0; i < g->components().size(); ++i) {
                    Component* c = g->components()[i].get();
                    if (c->isLive()) guarded("OnApplicationQuit", c, [&] { c->OnApplicationQuit(); });
                }
            },
            false);
}

// ---------------------------------------------------------------- frame loop

void World::Frame(double realDt) {
    // The caller's world is put back at the end, so several worlds can be stepped in turn.
    World* saved = current();
    SetCurrent(this);
    auto cpuStart = std::chrono::steady_clock::now();
    for (void (*hook)() : frameStartHooks()) hook();

    TimeState& t = time;
    t.frameCount++;
    t.unscaledDeltaTime = static_cast<float>(realDt);
    t.realDeltaTime = realDt;
    t.unscaledTime += realDt;
    t.realtime += realDt;
    // The cap keeps one long frame from causing a flood of fixed steps. With the defaults, a 1 s
    // frame counts as 0.3333 s, which is 16 steps of 0.02 from an empty accumulator. The unscaled
    // and real clocks above still get the full second.
    float dt = std::min(static_cast<float>(realDt), t.maximumDeltaTime) * t.timeScale;
    t.deltaTime = dt;
    t.time += dt;
    // Moving average with a fifth of the weight on the new frame: 0.010 before and 0.020 now give
    // 0.012.
    t.smoothDeltaTime = t.smoothDeltaTime * 0.8f + dt * 0.2f;

    for (auto* s : systems()) s->FrameStart();
    RunStarts();

    // At time scale 0 no fixed step runs, while Update and LateUpdate below still do, with a
    // deltaTime of 0.
    if (t.timeScale > 0) {
        t.accumulator += dt;
        // Whole steps are taken out and the rest carries over: 0.05 with a step of 0.02 gives two
        // steps and leaves 0.01. The small tolerance stops rounding from pushing a step that is
        // due into the next frame.
        while (t.accumulator >= t.fixedDeltaTime - 1e-7) {
            t.accumulator -= t.fixedDeltaTime;
            t.fixedTime += t.fixedDeltaTime;
            t.fixedStepCount++;
            // While this is set, Time::deltaTime and Time::time answer with the fixed clock, for
            // hooks, systems and resumed coroutines alike.
            t.inFixedTimeStep = true;
            RunHook(ListFixed, &Component::FixedUpdate);
            for (auto* s : systems()) s->FixedStep(t.fixedDeltaTime);
            ResumeCoroutines(WaitKind::FixedUpdate);
            t.inFixedTimeStep = false;
            stats.fixedSteps++;
        }
    }

    for (auto* s : systems()) s->BeforeUpdate();
    RunHook(ListUpdate, &Component::Update);
    RunInvokes();
    // Routines waiting for a frame, for seconds or for a condition go on here, after Update and
    // delayed calls and before LateUpdate.
    ResumeCoroutines(WaitKind::NextFrame);
    RunHook(ListLate, &Component::LateUpdate);
    for (auto* s : systems()) s->AfterLateUpdate();
    for (auto* s : systems()) s->Render();
    ResumeCoroutines(WaitKind::EndOfFrame);
    // Objects destroyed during the frame are still there for LateUpdate and Render. They go before
    // a scene swap, so due requests are handled in the scene they were made in.
    FlushDestroys();
    ProcessSceneLoad();
    for (auto* s : systems()) s->FrameEnd();

    stats.frames++;
    stats.frameMs.push_back(
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - cpuStart).count());
    SetCurrent(saved);
}

void World::RunStarts() {
    // Starting can enable more components; they start in the same pass.
    for (int round = 0; round < 16 && !impl_->pendingStarts.empty(); ++round) {
        // The queue is emptied before the hooks run, so components enabled by a Start form the
        // next round. What is left after 16 rounds stays queued for the next frame.
        auto batch = std::move(impl_->pendingStarts);
        impl_->pendingStarts.clear();
        for (auto& ref : batch) {
            Component* c = ref.get();
            if (!c) continue;
            // Cleared even when the component is skipped below: one that was disabled before its
            // Start can then be queued again when it is next enabled.
            c->startQueued_ = false;
            if (!c->live_ || c->started_) continue;
            // Set for types without a Start hook too, because RunHook passes over components that
            // have not started.
            c->started_ = true;
            if (c->typeDesc().hooks & HookStart) guarded("Start", c, [&] { c->Start(); });
        }
    }
}

void World::RunHook(int list, void (Component::*hook)()) {
    static const char* names[3] = {"Update", "FixedUpdate", "LateUpdate"};
    auto& l = impl_->lists[list];
    // Closes the holes left by ListRemove and rewrites each slot to match. From [A, empty, C], C
    // moves from slot 2 to slot 1. This happens before the hooks run, never between them.
    if (impl_->holes[list] > 0) {
        size_t w = 0;
        for (size_t r = 0; r < l.size(); ++r) {
            Component* c = l[r].get();
            if (!c || c->listSlot_[list] != static_cast<int>(r)) continue;
            c->listSlot_[list] = static_cast<int>(w);
            l[w++] = l[r];
        }
        l.resize(w);
        impl_->holes[list] = 0;
    }
    // Hooks can change the list, so the pass walks a copy. Components added meanwhile wait for the
    // next pass; those destroyed or disabled meanwhile are caught by the checks below.
    auto snapshot = l;
    for (auto& ref : snapshot) {
        Component* c = ref.get();
        if (!c || !c->live_ || !c->started_) continue;
        guarded(names[list], c, [&] { (c->*hook)(); });
    }
}

void World::ListAdd(Component* c) {
    uint32_t hooks = c->typeDesc().hooks;
    for (int i = 0; i < 3; ++i) {
        // A slot of 0 or more means the component is already listed, so adding it twice has no
        // effect.
        if (!(hooks & kListHook[i]) || c->listSlot_[i] >= 0) continue;
        c->listSlot_[i] = static_cast<int>(impl_->lists[i].size());
        impl_->lists[i].push_back(Ref<Component>(c));
    }
}

void World::ListRemove(Component* c) {
    for (int i = 0; i < 3; ++i) {
        int s = c->listSlot_[i];
        if (s < 0) continue;
        // Only blanks the entry, because erasing it would shift later entries and make their
        // stored slots wrong.
        impl_->lists[i][s] = nullptr;
        c->listSlot_[i] = -1;
        impl_->holes[i]++;
    }
}

// ---------------------------------------------------------------- lifecycle

void World::ComponentAdded(Component* c) {
    // Brings a component as far as its state allows. Activation and re-enabling come through here
    // as well, so each stage is guarded by its own flag. Nothing happens while the scene is not
    // live or the object is inactive.
    GameObject* g = c->gameObject();
    if (g->scene() && g->scene()->isLive() && g->activeInHierarchy()) {
        // Awake runs once, even for a component that is disabled.
        if (!c->awoken_) {
            c->awoken_ = true;
            guarded("Awake", c, [&] { c->Awake(); });
        }
        // Activity is tested again because Awake may have switched the object off.
        if (c->enabledFlag() && !c->live_ && g->activeInHierarchy()) {
            // Set and listed before OnEnable, so a component that disables itself there is found
            // live, taken off the lists and given its OnDisable.
            c->live_ = true;
            ListAdd(c);
            guarded("OnEnable", c, [&] { c->OnEnable(); });
            if (!c->started_ && !c->startQueued_) {
                c->startQueued_ = true;
                impl_->pendingStarts.push_back(Ref<Component>(c));
            }
        }
    }
}

void World::ComponentEnabledChanged(Component* c) {
    GameObject* g = c->gameObject();
    // On an inactive object or in a scene that is not live only the flag changes;
    // ActivateHierarchy reads it later.
    if (!g->scene() || !g->scene()->isLive() || !g->activeInHierarchy()) return;
    if (c->enabledFlag()) {
        ComponentAdded(c);
    } else if (c->live_) {
        // Only OnDisable follows: coroutines go on while a component is merely disabled, and stop
        // when its object is deactivated or destroyed.
        c->live_ = false;
        ListRemove(c);
        guarded("OnDisable", c, [&] { c->OnDisable(); });
    }
}

void World::ActivateHierarchy(GameObject* g) {
    Scene* s = g->scene();
    if (!s || !s->isLive()) return;
    Transform* p = g->transform()->parent();
    // An object is active only if its own flag is set and its parent is active, so parents must be
    // switched on before children.
    bool target = g->activeSelf() && (!p || p->gameObject()->activeInHierarchy());
    if (!target || g->activeInHierarchy()) return;
    g->activeInHierarchy_ = true;
    // Components added during Awake are activated by ComponentAdded; go by index.
    for (size_t i = 0; i < g->components_.size(); ++i) {
        // A hook may have deactivated this object again; going on would enable components on an
        // inactive object.
        if (!g->activeInHierarchy_) return;
        ComponentAdded(g->components_[i].get());
    }
    auto children = g->transform()->children();
    for (Transform* c : children) {
        if (!g->activeInHierarchy_) return;
        ActivateHierarchy(c->gameObject());
    }
}

void World::DeactivateHierarchy(GameObject* g) {
    if (!g->activeInHierarchy_) return;
    Transform* p = g->transform()->parent();
    // The flag or the parent must already be off when this is called. Children pass this test
    // because their parent was marked inactive just before.
    bool target = g->activeSelf() && (!p || p->gameObject()->activeInHierarchy());
    if (target) return;
    g->activeInHierarchy_ = false;
    for (size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        if (c->live_) {
            c->live_ = false;
            ListRemove(c);
            guarded("OnDisable", c, [&] { c->OnDisable(); });
        }
        // Stops routines of disabled behaviours too. Delayed calls are left alone and still fire
        // while the object is inactive.
        if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) StopCoroutines(mb);
    }
    auto children = g->transform()->children();
    for (Transform* c : children) DeactivateHierarchy(c->gameObject());
}

// ---------------------------------------------------------------- destruction

void World::Destroy(Object* o, float delay) {
    if (!o) return;
    if (auto* g = dynamic_cast<GameObject*>(o)) g->destroyQueued_ = true;
    // The delay counts in game time: 0.5 at time 2 is due at the end of the first frame with time
    // 2.5 or later. Without a delay the object goes at the end of the current frame.
    impl_->destroys.push_back({Ref<Object>(o), time.time + std::max(0.0f, delay)});
}

void World::DestroyImmediate(Object* o) {
    if (o) DestroyNow(o);
}

void World::FlushDestroys() {
    if (impl_->destroys.empty()) return;
    std::vector<DestroyRequest> due, later;
    for (auto& d : impl_->destroys) (d.at <= time.time ? due : later).push_back(d);
    // The later requests are stored before anything is destroyed, so a Destroy called from
    // OnDestroy joins them and waits for the next flush.
    impl_->destroys = std::move(later);
    for (auto& d : due)
        if (Object* o = d.target.get()) DestroyNow(o);
}

void World::DestroyNow(Object* o) {
    if (auto* g = dynamic_cast<GameObject*>(o)) {
        DestroyGameObjectNow(g);
    } else if (auto* t = dynamic_cast<Transform*>(o)) {
        // Destroying a Transform takes its whole object and the children with it.
        DestroyGameObjectNow(t->gameObject());
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        DestroyComponentNow(c);
    }
}

void World::DestroyGameObjectNow(GameObject* g) {
    // Switch the hierarchy off first (OnDisable), then OnDestroy everywhere.
    std::vector<GameObject*> all;
    std::function<void(GameObject*)> collect = [&](GameObject* x) {
        all.push_back(x);
        for (Transform* c : x->transform()->children()) collect(c->gameObject());
    };
    collect(g);
    if (g->activeInHierarchy_) {
        bool saved = g->activeSelf_;
        // DeactivateHierarchy leaves an object alone while its own flag and parent say active, so
        // the flag is lowered for the call and then restored.
        g->activeSelf_ = false;
        DeactivateHierarchy(g);
        g->activeSelf_ = saved;
    }
    for (GameObject* x : all) {
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) {
                StopCoroutines(mb);
                CancelInvokes(mb, nullptr);
            }
            if (c->awoken_) {
                // Cleared first so that a nested destroy does not call OnDestroy again. Components
                // that never had Awake get no OnDestroy.
                c->awoken_ = false;
                guarded("OnDestroy", c, [&] { c->OnDestroy(); });
            }
        }
    }
    // OnDestroy may have destroyed parts of this hierarchy already; re-collect what is left.
    if (!Ref<GameObject>(g)) return;
    Transform* t = g->transform();
    Scene* s = g->scene();
    if (t->parent()) {
        auto& sib = t->parent()->children_;
        sib.erase(std::find(sib.begin(), sib.end(), t));
        t->parent_ = nullptr;
    } else if (s) {
        s->RemoveRoot(t);
    }
    all.clear();
    collect(g);
    // Collects ownership of the whole tree, so the objects are freed together, after all of them
    // have left the lists and their scene.
    std::vector<std::unique_ptr<GameObject>> owned;
    for (GameObject* x : all) {
        for (auto& c : x->components_) ListRemove(c.get());
        if (x->scene()) owned.push_back(x->scene()->Release(x));
    }
    owned.clear();
}

void World::DestroyComponentNow(Component* c) {
    GameObject* g = c->gameObject();
    if (c->live_) {
        c->live_ = false;
        ListRemove(c);
        guarded("OnDisable", c, [&] { c->OnDisable(); });
    }
    if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) {
        // Must come before OnDestroy and the removal, so no routine or delayed call is left for a
        // component that is going away.
        StopCoroutines(mb);
        CancelInvokes(mb, nullptr);
    }
    if (c->awoken_) {
        c->awoken_ = false;
        guarded("OnDestroy", c, [&] { c->OnDestroy(); });
    }
    Ref<Component> alive(c);
    if (!alive) return;
    ListRemove(c);
    auto& comps = g->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it)
        if (it->get() == c) {
            // Moved out before the erase, so the destructor runs when the vector is already
            // consistent.
            auto keep = std::move(*it);
            comps.erase(it);
            break;
        }
}

// ---------------------------------------------------------------- routines

void World::Impl::Step(World& w, CoroutineRecord* r) {
    // The running check stops a routine from being resumed while it is already executing. If the
    // owner is gone, the routine is ended without another resume.
    if (r->finished || r->running) return;
    if (!r->owner) {
        Finish(w, r);
        return;
    }
    r->running = true;
    // Cleared first; the body sets a new wait when it next suspends.
    r->wait = WaitKind::None;
    r->handle.resume();
    r->running = false;
    if (r->handle.done() || r->stopped) Finish(w, r);
}

void World::Impl::Finish(World& w, CoroutineRecord* r) {
    if (r->finished) return;
    // Set first, so calls that come back here through a resumed waiter return at once.
    r->finished = true;
    if (r->handle) {
        // An exception that ended the body was stored in the promise. It is rethrown here only to
        // log it with its owner, and must be read before the frame is destroyed.
        if (r->handle.done() && r->handle.promise().error) {
            try {
                std::rethrow_exception(r->handle.promise().error);
            } catch (const std::exception& e) {
                MonoBehaviour* o = r->owner.get();
                std::string where = o ? o->typeDesc().name + " routine" : std::string("routine");
                std::string obj = o && o->gameObject() ? " (object '" + o->transform()->path() + "')" : "";
                const char* kind = dynamic_cast<const NullReferenceError*>(&e) ? "NullReferenceException: " : "";
                Debug::LogError(where + ": " + kind + e.what() + obj);
            }
        }
        r->handle.destroy();
        r->handle = {};
    }
    coroutineById.erase(r->id);
    // Whoever awaited this routine goes on now.
    size_t n = coroutines.size();
    // Goes by index up to the old count, because Step can start routines and grow the vector.
    // Finished records stay in it until ResumeCoroutines erases them.
    for (size_t i = 0; i < n; ++i) {
        CoroutineRecord* x = coroutines[i].get();
        if (!x->finished && !x->running && x->wait == WaitKind::Child && x->waitingFor == r->id) Step(w, x);
    }
}

CoroutineHandle World::StartCoroutine(MonoBehaviour* owner, Coroutine routine) {
    // From here on this function owns the frame and must either destroy it or put it in a record.
    Coroutine::Handle h = routine.Release();
    if (!h) return {};
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
        h.destroy();
        Debug::LogError("Coroutine couldn't be started because the game object '" +
                        (owner && owner->gameObject() ? owner->gameObject()->name() : std::string("?")) +
                        "' is inactive!");
        return {};
    }
    auto rec = std::make_unique<CoroutineRecord>();
    rec->id = ++impl_->nextCoroutineId;
    rec->handle = h;
    rec->owner = owner;
    // Lets the awaiters find the record from the handle when the body suspends.
    h.promise().record = rec.get();
    CoroutineRecord* raw = rec.get();
    impl_->coroutines.push_back(std::move(rec));
    impl_->coroutineById[raw->id] = raw;
    uint64_t id = raw->id;
    // The body runs at once up to its first wait, so the routine may already be over when the
    // handle is returned.
    impl_->Step(*this, raw);
    return {id};
}

uint64_t World::StartChild(CoroutineRecord* parent, Coroutine::Handle child) {
    auto rec = std::make_unique<CoroutineRecord>();
    rec->id = ++impl_->nextCoroutineId;
    rec->handle = child;
    // The child shares its parent's owner, so StopCoroutines on that owner reaches both.
    rec->owner = parent->owner;
    child.promise().record = rec.get();
    CoroutineRecord* raw = rec.get();
    impl_->coroutines.push_back(std::move(rec));
    impl_->coroutineById[raw->id] = raw;
    uint64_t id = raw->id;
    impl_->Step(*this, raw);
    return id;
}

bool World::CoroutineRunning(uint64_t id) const { return impl_->coroutineById.count(id) != 0; }

void World::WaitForCoroutine(CoroutineRecord* waiter, uint64_t id) {
    waiter->wait = WaitKind::Child;
    waiter->waitingFor = id;
}

size_t World::coroutineCount() const { return impl_->coroutineById.size(); }

void World::StopCoroutine(uint64_t id) {
    auto it = impl_->coroutineById.find(id);
    if (it == impl_->coroutineById.end()) return;
    CoroutineRecord* r = it->second;
    // A routine that stops itself is still executing, so it is only marked here and Step ends it.
    if (r->running) r->stopped = true;
    else impl_->Finish(*this, r);
}

void World::StopCoroutines(MonoBehaviour* owner) {
    // Ids are gathered first, because ending a routine can resume others and change the vector. A
    // parent comes before the child it started, so it is already stopped when the child ends and
    // is not resumed.
    std::vector<uint64_t> ids;
    for (auto& r : impl_->coroutines)
        if (!r->finished && r->owner.get() == owner) ids.push_back(r->id);
    for (uint64_t id : ids) StopCoroutine(id);
}

void World::ResumeCoroutines(WaitKind phase) {
    auto& list = impl_->coroutines;
    // Routines started during this pass lie beyond n and are not visited until a later one.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        CoroutineRecord* r = list[i].get();
        if (r->finished || r->running) continue;
        bool due = false;
        switch (r->wait) {
            // Example: a wait set in FixedUpdate of step 5 has stamp 5, so it is not due at the
            // end of step 5 but at the end of step 6.
            case WaitKind::FixedUpdate: due = phase == WaitKind::FixedUpdate && time.fixedStepCount > r->fixedStamp; break;
            case WaitKind::EndOfFrame: due = phase == WaitKind::EndOfFrame; break;
            case WaitKind::NextFrame: due = phase == WaitKind::NextFrame && time.frameCount > r->frame; break;
            // A wait of 1.5 s set at time 10 ends in the first pass with time 11.5 or later. It
            // stands still while the time scale is 0, unlike SecondsRealtime.
            case WaitKind::Seconds: due = phase == WaitKind::NextFrame && time.time >= r->until; break;
            case WaitKind::SecondsRealtime: due = phase == WaitKind::NextFrame && time.realtime >= r->until; break;
            case WaitKind::Until:
                if (phase == WaitKind::NextFrame) {
                    bool ok = false;
                    // A condition that throws is reported and counts as false, so it is asked
                    // again next frame.
                    guarded("WaitUntil", r->owner.get(), [&] { ok = r->condition(); });
                    due = ok;
                }
                break;
            // Routines waiting for a child are not resumed by any phase; Finish does that when the
            // child ends.
            default: break;
        }
        if (due) impl_->Step(*this, r);
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return r->finished; }), list.end());
}

namespace detail {
void setWait(Coroutine::Handle h, WaitKind kind, double value) {
    CoroutineRecord* r = h.promise().record;
    World* w = World::current();
    if (!r || !w) return;
    r->wait = kind;
    r->frame = w->time.frameCount;
    r->fixedStamp = w->time.fixedStepCount;
    if (kind == WaitKind::Seconds) r->until = w->time.time + value;
    if (kind == WaitKind::SecondsRealtime) r->until = w->time.realtime + value;
}
void setWaitUntil(Coroutine::Handle h, std::function<bool()> cond) {
    CoroutineRecord* r = h.promise().record;
    if (!r) return;
    r->wait = WaitKind::Until;
    r->condition = std::move(cond);
}
}  // namespace detail

bool Coroutine::ChildAwaiter::await_suspend(Handle parent) {
    World* w = World::current();
    CoroutineRecord* pr = parent.promise().record;
    if (!w || !pr) {
        // There is no record to wait on, so the child is dropped unrun and the parent goes on at
        // once.
        child.destroy();
        return false;
    }
    // The exchange empties the awaiter's handle, since the child's new record now owns the frame.
    childId = w->StartChild(pr, std::exchange(child, {}));
    // A child that ended in its first slice has already looked for waiters. Returning false lets
    // the parent go on; waiting on that id would never end.
    if (!w->CoroutineRunning(childId)) return false;
    w->WaitForCoroutine(pr, childId);
    return true;
}

bool CoroutineHandle::await_ready() const noexcept {
    World* w = World::current();
    // An id that is no longer in the map belongs to a finished routine, so awaiting it does not
    // suspend.
    return !w || !w->CoroutineRunning(id);
}
bool CoroutineHandle::await_suspend(Coroutine::Handle h) const {
    World* w = World::current();
    if (!w || !h.promise().record) return false;
    w->WaitForCoroutine(h.promise().record, id);
    return true;
}

// ---------------------------------------------------------------- delayed calls

void World::AddInvoke(MonoBehaviour* owner, std::string method, std::function<void()> fn, float delay, float rate) {
    InvokeRecord r;
    r.owner = owner;
    r.method = std::move(method);
    r.fn = std::move(fn);
    r.at = time.time + std::max(0.0f, delay);
    r.rate = rate;
    impl_->invokes.push_back(std::move(r));
}

void World::CancelInvokes(MonoBehaviour* owner, const std::string* method) {
    // Only marks the records, because this can be called from inside a delayed call while
    // RunInvokes walks the vector.
    for (auto& r : impl_->invokes)
        if (r.owner.get() == owner && (!method || r.method == *method)) r.cancelled = true;
}

bool World::HasInvoke(const MonoBehaviour* owner, const std::string* method) const {
    for (auto& r : impl_->invokes)
        if (!r.cancelled && r.owner.get() == owner && (!method || r.method == *method)) return true;
    return false;
}

void World::RunInvokes() {
    auto& list = impl_->invokes;
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (list[i].cancelled) continue;
        MonoBehaviour* o = list[i].owner.get();
        if (!o) {
            list[i].cancelled = true;
            continue;
        }
        if (time.time < list[i].at) continue;
        // The next time counts from the planned time, not from this frame, so repeats do not
        // drift: due at 2.0 with rate 0.5 and run at 2.3, the next is 2.5. Each record runs at
        // most once per pass, so missed repeats follow in later frames.
        if (list[i].rate > 0) list[i].at += list[i].rate;
        else list[i].cancelled = true;
        // Copied because the call can add delayed calls, and a growing vector would move the
        // record while it is in use.
        std::function<void()> fn = list[i].fn;
        std::string method = list[i].method;
        // A stored function takes precedence; otherwise the method is looked up by name in the
        // owner's type description.
        if (fn) {
            guarded("Invoke", o, fn);
        } else if (const MethodDesc* m = o->typeDesc().FindMethod(method)) {
            guarded(method.c_str(), o, [&] { m->invoke(static_cast<Component*>(o), Value()); });
        } else {
            Debug::LogError("Trying to Invoke method: " + o->typeDesc().name + "." + method + " couldn't be called.");
        }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const InvokeRecord& r) { return r.cancelled; }), list.end());
}

// ---------------------------------------------------------------- engine API

void Destroy(Object* o, float delay) {
    // These free functions work on the current world; without one, destroying does nothing and
    // instantiating returns null.
    if (World* w = World::current()) w->Destroy(o, delay);
}
void DestroyImmediate(Object* o) {
    if (World* w = World::current()) w->DestroyImmediate(o);
}
void DontDestroyOnLoad(GameObject* g) {
    if (World* w = World::current()) w->MoveToPersistent(g);
}
GameObject* Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
    World* w = World::current();
    return w ? w->Instantiate(original, parent, worldPositionStays) : nullptr;
}
GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    World* w = World::current();
    if (!w || !original) return nullptr;
    return w->InstantiateAt(original, parent, position, rotation);
}

void SceneManager::LoadScene(const std::string& name) {
    // Only records the request. The swap comes at the end of the frame, so the caller goes on in
    // the old scene.
    if (World* w = World::current()) w->RequestSceneLoad(name, false);
}
void SceneManager::LoadSceneAsync(const std::string& name) {
    if (World* w = World::current()) w->RequestSceneLoad(name, true);
}
// Needs a current world, and so does activeSceneName.
Scene& SceneManager::GetActiveScene() { return World::current()->activeScene(); }
const std::string& SceneManager::activeSceneName() { return World::current()->activeScene().name(); }
float SceneManager::loadProgress() {
    World* w = World::current();
    return w ? w->sceneLoadProgress() : -1.0f;
}

}  // namespace th
