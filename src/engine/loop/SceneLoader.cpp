/*
 * Builds scenes and prefab instances from JSON descriptions, and writes live objects back in the
 * same form. Builder creates objects depth first and reads component fields by reflection, but
 * queues object references, because a target may not exist yet; ResolvePending must run after the
 * last object is built. SceneLoadJob spreads that work over several Step calls, BuildScene does it
 * in one go, and InstantiatePrefab builds in a temporary scene before moving the result. On the
 * writing side, Writer numbers the objects first and then emits them, so references can use ids.
 */
#include "engine/loop/SceneLoader.hpp"

#include <chrono>
#include <map>

#include "engine/loop/World.hpp"
#include "engine/scene/Layers.hpp"

namespace th {

// Empty parts are left out of the message. With all of them it reads like: assets/scenes/a.json:
// object 'Room/Door', field 'tag': expected a string. The members keep the parts separately for
// callers.
SceneError::SceneError(const std::string& f, const std::string& o, const std::string& fld, const std::string& what)
    : std::runtime_error(f + ": " + (o.empty() ? std::string() : "object '" + o + "', ") +
                         (fld.empty() ? std::string() : "field '" + fld + "': ") + what),
      file(f),
      object(o),
      field(fld),
      detail(what) {}

namespace {

// Stops a prefab that contains itself before the recursion exhausts the stack. Build accepts
// prefab depths 0 to 15 and object depths 0 to 64.
constexpr int kMaxPrefabDepth = 16;
constexpr int kMaxObjectDepth = 64;

// One file's naming context: ids are per file, and relative paths start at
// the file's root (a prefab's root object, or the scene's roots).
struct Scope {
    std::string file;
    // Null for the scope of a scene file, which has no single root; Lookup then searches relative
    // paths from the scene's roots.
    GameObject* root = nullptr;
    // Keys are stored without the "#" that references carry.
    std::map<std::string, GameObject*> ids;
};

// Acts as the ReadContext for the field reads it starts, so references met while reading a field
// come back to ResolveRef here.
class Builder : public ReadContext {
public:
    Builder(World& w, Scene& s) : world_(w), scene_(s) {}

    // The place being read, kept current while building so that Fail can name it. It is not
    // restored when an error is thrown, so a builder that threw should not be used again.
    std::string file, object, field;

    [[noreturn]] void Fail(const std::string& msg) { throw SceneError(file, object, field, msg); }

    Scope& NewScope(std::string f) {
        // Scopes are held by pointer so that their addresses stay fixed while the vector grows:
        // pending references and running Build calls keep pointers and references to them.
        scopes_.push_back(std::make_unique<Scope>());
        scopes_.back()->file = std::move(f);
        return *scopes_.back();
    }

    // Stores the scope and the place along with the path, since both will have changed by the time
    // the reference is resolved. assign runs only then, so the component it writes to must still
    // be alive.
    void ResolveRef(const std::string& path, std::function<bool(Object*)> assign, const char* expected) override {
        pending_.push_back({scope_, path, std::move(assign), expected, file, object, field});
    }

    GameObject* Build(const Value& v, Transform* parent, Scope& scope, int depth, int prefabDepth);
    void ResolvePending();

private:
    struct Pending {
        Scope* scope;
        std::string path;
        std::function<bool(Object*)> assign;
        // Only the pointer is kept, so the text must outlive the queue.
        const char* expected;
        std::string file, object, field;
    };

    const Value& Prefab(const std::string& name);
    void ApplyObjectKeys(GameObject* g, const Value& v, Scope& scope, int depth, int prefabDepth);
    void AddComponents(GameObject* g, const Value& list, Scope& scope);
    void ReadFields(Component* c, const Value& v, bool skipTypeKey);
    void ApplySets(GameObject* root, const Value& sets, Scope& scope);
    void AddToChildren(GameObject* root, const Value& adds, Scope& scope, int depth, int prefabDepth);
    GameObject* InstanceChild(GameObject* root, const std::string& path);
    Object* Lookup(Scope& scope, const std::string& path);

    World& world_;
    Scene& scene_;
    // The scope that references read at this moment belong to; Build switches it as it enters and
    // leaves prefab files.
    Scope* scope_ = nullptr;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<Pending> pending_;
    std::map<std::string, Value> prefabs_;
};

std::string objectPath(GameObject* g) { return g->transform()->path(); }

// Each prefab file is read and parsed once per builder, however many instances use it.
const Value& Builder::Prefab(const std::string& name) {
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) return it->second;
    std::string rel = "prefabs/" + name + ".json";
    std::string text;
    if (!Assets::ReadText(rel, text)) Fail("prefab \"" + name + "\" not found (assets/" + rel + ")");
    std::string err;
    Value v = Value::Parse(text, &err);
    // Names the prefab file itself and not the file that asked for it, because the mistake is in
    // the prefab's text.
    if (!v.isObject()) throw SceneError("assets/" + rel, "", "", err.empty() ? "a prefab file holds one object" : err);
    return prefabs_[name] = std::move(v);
}

// Makes one object, either fresh or as a prefab instance, then applies this description's own keys
// on top. An instance is thus built complete from its prefab first, and a "name" or "position"
// beside "prefab" overrides the prefab's.
GameObject* Builder::Build(const Value& v, Transform* parent, Scope& scope, int depth, int prefabDepth) {
    if (!v.isObject()) Fail("an object description must be a JSON object");
    if (depth > kMaxObjectDepth) Fail("objects nested too deeply");
    Scope* savedScope = scope_;
    std::string savedFile = file;
    GameObject* g = nullptr;
    if (const Value* prefab = v.find("prefab")) {
        if (!prefab->isString()) Fail("\"prefab\" must name a prefab");
        if (prefabDepth >= kMaxPrefabDepth) Fail("prefabs nested too deeply (a prefab that contains itself?)");
        // The reference stays valid while nested prefabs are added, because inserting into a
        // std::map does not move its existing entries.
        const Value& pv = Prefab(prefab->asString());
        // A new scope for each instance, so two instances of one prefab can both declare the same
        // id without clashing.
        Scope& inner = NewScope("assets/prefabs/" + prefab->asString() + ".json");
        file = inner.file;
        scope_ = &inner;
        // The prefab's root takes the place of this object, so the object depth stays the same and
        // only the prefab depth grows. The parent is passed down to the call that creates the
        // object.
        g = Build(pv, parent, inner, depth, prefabDepth + 1);
        inner.root = g;
        file = savedFile;
        scope_ = &scope;
    } else {
        const Value* n = v.find("name");
        if (n && !n->isString()) Fail("\"name\" must be a string");
        g = GameObject::Create(n ? n->asString() : "GameObject", scene_);
        // Attached before the keys are applied, so the paths in error messages already include the
        // parents.
        if (parent) g->transform()->SetParent(parent, false);
    }
    // Keys written beside "prefab", including values under "set" and "add", belong to the outer
    // file, so their references use that file's ids and root and not the prefab's.
    scope_ = &scope;
    ApplyObjectKeys(g, v, scope, depth, prefabDepth);
    scope_ = savedScope;
    file = savedFile;
    return g;
}

// Keys are applied in the order members() yields them, and that order can matter: a "set" on a
// component that "add" brings in works only after the "add". Unknown keys fail, so a misspelling
// is not silently ignored.
void Builder::ApplyObjectKeys(GameObject* g, const Value& v, Scope& scope, int depth, int prefabDepth) {
    std::string savedObject = object;
    object = objectPath(g);
    field.clear();
    // True only for a list of exactly n numbers. The length is tested before anything is written,
    // so rotation can try three numbers and then four with the same buffer.
    auto floats = [&](const Value& a, int n, float* out) {
        if (!a.isArray() || static_cast<int>(a.items().size()) != n) return false;
        for (int i = 0; i < n; ++i) {
            if (!a.items()[i].isNumber()) return false;
            out[i] = static_cast<float>(a.items()[i].asNumber());
        }
        return true;
    };
    for (auto& m : v.members()) {
        const std::string& k = m.key;
        const Value& val = m.value;
        field = k;
        // Build has already handled this key; the empty branch keeps it from being reported as
        // unknown.
        if (k == "prefab") {
        } else if (k == "name") {
            if (!val.isString()) Fail("expected a string");
            g->setName(val.asString());
            // The rename changes the path, so later errors must use the new one.
            object = objectPath(g);
        } else if (k == "id") {
            // A numeric id is stored by its display text, which lets a reference written as "#"
            // plus that text find it.
            std::string id = val.isString() ? val.asString() : val.ToDisplayString();
            if (scope.ids.count(id)) Fail("id " + id + " is used twice in this file");
            scope.ids[id] = g;
        } else if (k == "tag") {
            if (!val.isString()) Fail("expected a string");
            g->setTag(val.asString());
        } else if (k == "layer") {
            // Accepts 0 up to but not including 32 and drops a fraction, so 8.9 selects layer 8. A
            // name counts as unknown when NameToLayer gives a negative number.
            if (val.isNumber() && val.asNumber() >= 0 && val.asNumber() < 32) {
                g->setLayer(static_cast<int>(val.asNumber()));
            } else if (val.isString() && LayerMask::NameToLayer(val.asString()) >= 0) {
                g->setLayer(LayerMask::NameToLayer(val.asString()));
            } else {
                Fail("unknown layer " + val.Dump());
            }
        } else if (k == "active") {
            if (!val.isBool()) Fail("expected true or false");
            g->SetActive(val.asBool());
        } else if (k == "position") {
            float p[3];
            if (!floats(val, 3, p)) Fail("expected [x, y, z]");
            g->transform()->setLocalPosition({p[0], p[1], p[2]});
        } else if (k == "rotation") {
            float r[4];
            // Three numbers are Euler degrees, four are the quaternion x, y, z, w, which is the
            // form Writer emits.
            if (floats(val, 3, r)) g->transform()->setLocalRotation(Quaternion::Euler(r[0], r[1], r[2]));
            else if (floats(val, 4, r)) g->transform()->setLocalRotation(Quaternion(r[0], r[1], r[2], r[3]));
            else Fail("expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
        } else if (k == "scale") {
            float s[3];
            if (floats(val, 3, s)) g->transform()->setLocalScale({s[0], s[1], s[2]});
            else if (val.isNumber()) {
                float u = static_cast<float>(val.asNumber());
                g->transform()->setLocalScale({u, u, u});
            } else Fail("expected [x, y, z] or one number");
        } else if (k == "components") {
            if (!val.isArray()) Fail("expected a list of components");
            AddComponents(g, val, scope);
        } else if (k == "children") {
            if (!val.isArray()) Fail("expected a list of objects");
            // Cleared so that a malformed child is not reported as a fault in a field called
            // "children".
            field.clear();
            for (auto& c : val.items()) Build(c, g->transform(), scope, depth + 1, prefabDepth);
            object = objectPath(g);
        } else if (k == "set") {
            // Tested on the description and not on the object, since a finished instance is an
            // ordinary GameObject.
            if (!v.find("prefab")) Fail("\"set\" changes fields of a prefab instance; this object is not one");
            ApplySets(g, val, scope);
        } else if (k == "add") {
            if (!v.find("prefab")) Fail("\"add\" adds components to a prefab instance's objects; this object is not one");
            AddToChildren(g, val, scope, depth, prefabDepth);
        } else {
            Fail("unknown key \"" + k + "\" (an object has name, id, tag, layer, active, position, rotation, scale, "
                 "components, children, prefab, set, add)");
        }
    }
    field.clear();
    object = savedObject;
}

// Creates each listed component by its type name, hands ownership to the object and then fills the
// fields through the returned pointer. The type name stands in as the field while errors about the
// type are reported.
void Builder::AddComponents(GameObject* g, const Value& list, Scope&) {
    for (auto& cv : list.items()) {
        field.clear();
        if (!cv.isObject()) Fail("a component must be a JSON object");
        const Value* type = cv.find("component");
        if (!type || !type->isString()) Fail("a component needs \"component\": \"TypeName\"");
        field = type->asString();
        // The transform has keys of its own on the object, so it is not accepted as a list entry.
        if (type->asString() == "Transform") Fail("the transform is set with position, rotation and scale");
        const TypeDesc* desc = FindType(type->asString());
        // A type may be known and still have no create function; such a type cannot be listed in a
        // file.
        if (!desc || !desc->create) Fail("unknown component \"" + type->asString() + "\"");
        Component* c = g->AddComponentObject(std::unique_ptr<Component>(desc->create()));
        ReadFields(c, cv, true);
    }
    field.clear();
}

// skipTypeKey passes over "component", which names the type and is not a field. A ReadError knows
// only what was wrong with the value, so it is turned into a SceneError that adds file, object and
// field.
void Builder::ReadFields(Component* c, const Value& v, bool skipTypeKey) {
    const TypeDesc& desc = c->typeDesc();
    for (auto& m : v.members()) {
        if (skipTypeKey && m.key == "component") continue;
        field = desc.name + "." + m.key;
        const FieldDesc* f = desc.FindField(m.key);
        if (!f) Fail("unknown field \"" + m.key + "\" of " + desc.name);
        try {
            f->Read(static_cast<Component*>(c), m.value, *this);
        } catch (const ReadError& e) {
            Fail(e.what());
        }
    }
}

// An empty path or "." means the instance's own root; other paths are searched from that root.
GameObject* Builder::InstanceChild(GameObject* root, const std::string& path) {
    if (path.empty() || path == ".") return root;
    Transform* t = root->transform()->Find(path);
    if (!t) Fail("no child \"" + path + "\" in this prefab instance");
    return t->gameObject();
}

// A variant's own components (a list) on objects of the prefab it builds on,
// or {"components": [...], "children": [...]}: objects of its own under them too.
void Builder::AddToChildren(GameObject* root, const Value& adds, Scope& scope, int depth, int prefabDepth) {
    if (!adds.isObject()) Fail("expected { \"child/path\": [ components ] }");
    for (auto& entry : adds.members()) {
        // The entry's key is a path inside the instance. The error context moves to that object
        // for this entry and is put back afterwards.
        GameObject* target = InstanceChild(root, entry.key);
        std::string saved = object;
        object = objectPath(target);
        const Value& add = entry.value;
        if (add.isArray()) {
            AddComponents(target, add, scope);
        } else if (add.isObject()) {
            for (auto& m : add.members()) {
                field = m.key;
                if (m.key == "components" && m.value.isArray()) {
                    AddComponents(target, m.value, scope);
                } else if (m.key == "children" && m.value.isArray()) {
                    field.clear();
                    // The new objects are built with the outer file's scope, so their ids share
                    // that file's numbering and must not repeat one of its ids.
                    for (auto& c : m.value.items()) Build(c, target->transform(), scope, depth + 1, prefabDepth);
                    object = objectPath(target);
                } else {
                    Fail("expected \"components\" or \"children\", each a list");
                }
            }
        } else {
            Fail("expected a list of components, or { \"components\": [...], \"children\": [...] }");
        }
        object = saved;
    }
    field.clear();
}

// Overrides fields of objects already built from the prefab: {"Lid": {"Door.speed": 2}} sets speed
// on the Door component of child Lid. An overriding reference also wins, because it is queued
// after the prefab's own and ResolvePending assigns in queue order.
void Builder::ApplySets(GameObject* root, const Value& sets, Scope&) {
    if (!sets.isObject()) Fail("expected { \"child/path\": { \"Component.field\": value } }");
    for (auto& entry : sets.members()) {
        GameObject* target = InstanceChild(root, entry.key);
        std::string saved = object;
        object = objectPath(target);
        if (!entry.value.isObject()) Fail("expected { \"Component.field\": value }");
        for (auto& m : entry.value.members()) {
            field = m.key;
            size_t dot = m.key.find('.');
            if (dot == std::string::npos) Fail("expected \"Component.field\"");
            std::string comp = m.key.substr(0, dot), name = m.key.substr(dot + 1);
            Component* c = target->GetComponentByTypeName(comp);
            if (!c) Fail("the object has no " + comp);
            const FieldDesc* f = c->typeDesc().FindField(name);
            if (!f) Fail("unknown field \"" + name + "\" of " + comp);
            try {
                f->Read(static_cast<Component*>(c), m.value, *this);
            } catch (const ReadError& e) {
                Fail(e.what());
            }
        }
        object = saved;
    }
    field.clear();
}

// Resolves a path by its first character. "#3" is id 3 of the same file, "." the file's root, and
// "/A/B" is searched in the scene being built and then in the persistent scene. Other paths start
// at the file's root, or at the scenes' roots when the scope has none, as in a scene file.
Object* Builder::Lookup(Scope& scope, const std::string& path) {
    if (!path.empty() && path[0] == '#') {
        auto it = scope.ids.find(path.substr(1));
        return it == scope.ids.end() ? nullptr : it->second;
    }
    if (path == ".") return scope.root;
    if (!path.empty() && path[0] == '/') {
        if (GameObject* g = scene_.FindPath(path)) return g;
        return world_.persistentScene().FindPath(path);
    }
    if (scope.root) {
        Transform* t = scope.root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    if (GameObject* g = scene_.FindPath(path)) return g;
    return world_.persistentScene().FindPath(path);
}

void Builder::ResolvePending() {
    for (auto& p : pending_) {
        // Brings back the place where the reference was read, so an error names that field and not
        // the last object built.
        file = p.file;
        object = p.object;
        field = p.field;
        Object* o = Lookup(*p.scope, p.path);
        if (!o) Fail("reference \"" + p.path + "\" names no object");
        // assign returns false when the object was found but lacks what the field needs, so this
        // message differs from the one for a missing object.
        if (!p.assign(o)) Fail("\"" + p.path + "\" has no " + p.expected);
    }
    pending_.clear();
}

}  // namespace

// ---------------------------------------------------------------- load job

struct SceneLoadJob::Impl {
    World& world;
    std::string name, file;
    Value description;
    std::unique_ptr<Scene> scene;
    // Declared after scene, so it is destroyed first; it holds a reference to the scene.
    std::unique_ptr<Builder> builder;
    Scope* scope = nullptr;
    // Points into description, which must stay unchanged while the job runs.
    const Value* objects = nullptr;
    size_t next = 0;
    bool finished = false;
    Impl(World& w) : world(w) {}
};

// Reads and checks the top level of the file at once and throws SceneError on a problem; no object
// is made until Step. ReadText takes the path without the "assets/" that error messages show.
SceneLoadJob::SceneLoadJob(World& world, const std::string& sceneName) : impl_(std::make_unique<Impl>(world)) {
    impl_->name = sceneName;
    impl_->file = "assets/scenes/" + sceneName + ".json";
    std::string text;
    if (sceneName.empty() || !Assets::ReadText("scenes/" + sceneName + ".json", text))
        throw SceneError(impl_->file, "", "", "scene \"" + sceneName + "\" not found");
    std::string err;
    impl_->description = Value::Parse(text, &err);
    if (!err.empty()) throw SceneError(impl_->file, "", "", "not valid JSON: " + err);
    if (!impl_->description.isObject()) throw SceneError(impl_->file, "", "", "a scene file holds one JSON object");
    for (auto& m : impl_->description.members())
        if (m.key != "objects" && m.key != "name")
            throw SceneError(impl_->file, "", "", "unknown key \"" + m.key + "\" (a scene has name and objects)");
    impl_->objects = impl_->description.find("objects");
    if (!impl_->objects || !impl_->objects->isArray())
        throw SceneError(impl_->file, "", "", "a scene needs \"objects\": [ ... ]");
    impl_->scene = std::make_unique<Scene>(&world, sceneName);
    impl_->builder = std::make_unique<Builder>(world, *impl_->scene);
    impl_->scope = &impl_->builder->NewScope(impl_->file);
    impl_->builder->file = impl_->file;
}

SceneLoadJob::~SceneLoadJob() = default;

bool SceneLoadJob::done() const { return impl_->finished; }

// The extra one in the divisor stands for resolving references: after 3 of 4 objects it gives 3/5
// = 0.6, and 1 is reported only once finished. It also avoids dividing by zero for an empty list.
float SceneLoadJob::progress() const {
    if (impl_->finished) return 1.0f;
    size_t total = impl_->objects ? impl_->objects->items().size() : 0;
    return static_cast<float>(impl_->next) / static_cast<float>(total + 1);
}

// Builds root objects until the limit is reached and returns true once the scene is complete. A
// positive objects count replaces the time budget. The limit is tested after each root, so a call
// makes at least one if any remain, and one large root can overrun the budget.
bool SceneLoadJob::Step(double budgetMs, int objects) {
    if (impl_->finished) return true;
    auto start = std::chrono::steady_clock::now();
    auto& items = impl_->objects->items();
    int built = 0;
    while (impl_->next < items.size()) {
        impl_->builder->file = impl_->file;
        impl_->builder->Build(items[impl_->next++], nullptr, *impl_->scope, 0, 0);
        bool full = objects > 0
                        ? ++built >= objects
                        : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >
                              budgetMs;
        // When the limit falls on the last object the call does not stop, so references are
        // resolved in the same Step.
        if (full && impl_->next < items.size()) return false;
    }
    impl_->builder->ResolvePending();
    impl_->finished = true;
    return true;
}

// Gives up ownership, so a second call returns null. The builder still refers to this scene, so
// take it once the job is done.
std::unique_ptr<Scene> SceneLoadJob::TakeScene() { return std::move(impl_->scene); }

// Builds a description that is already parsed, in one call. Unlike SceneLoadJob it looks at no
// top-level key but "objects".
std::unique_ptr<Scene> BuildScene(World& world, const Value& description, const std::string& name,
                                  const std::string& file) {
    auto scene = std::make_unique<Scene>(&world, name);
    Builder b(world, *scene);
    Scope& scope = b.NewScope(file);
    b.file = file;
    const Value* objects = description.find("objects");
    if (!objects || !objects->isArray()) throw SceneError(file, "", "", "a scene needs \"objects\": [ ... ]");
    for (auto& o : objects->items()) b.Build(o, nullptr, scope, 0, 0);
    b.ResolvePending();
    return scene;
}

void LoadSceneFromValue(World& world, const Value& description, const std::string& name) {
    // The scene is built completely before it is installed, so a description that throws never
    // reaches InstallScene.
    auto scene = BuildScene(world, description, name);
    world.InstallScene(std::move(scene));
}

// Returns null without a current World and throws SceneError when the prefab cannot be built.
GameObject* InstantiatePrefab(const std::string& name, Transform* parent) {
    World* w = World::current();
    if (!w) return nullptr;
    // Objects are built and their references resolved here first. If either step throws, the
    // half-built objects stay out of the target scene.
    Scene staging(w, "staging");
    Builder b(*w, staging);
    Scope& scope = b.NewScope("<instantiate " + name + ">");
    b.file = scope.file;
    Value v = Value::object();
    // Wrapping the name in a small description sends it through Build's prefab path, which gives
    // the instance its own scope and root.
    v["prefab"] = name;
    GameObject* g = b.Build(v, nullptr, scope, 0, 0);
    b.ResolvePending();
    // The prefab's own active flag is remembered and the object kept off during the move, so
    // SetActive below takes effect when it already has its final scene and parent.
    bool active = g->activeSelf();
    g->SetActiveSelfQuietly(false);
    Scene& target = parent && parent->gameObject()->scene() ? *parent->gameObject()->scene() : w->activeScene();
    // Must come before SetParent: the object is still a root of staging, which is destroyed when
    // this function returns.
    w->MoveRootToScene(g, target);
    if (parent) g->transform()->SetParent(parent, false);
    g->SetActive(active);
    return g;
}

// ---------------------------------------------------------------- writing

namespace {
class Writer : public WriteContext {
public:
    // Filled by Number before Object runs. An object found here is referred to as "#id", one
    // outside the dump by its "/" path.
    std::map<const GameObject*, int> ids;
    Value RefToValue(Object* target) override {
        if (!target) return Value();
        auto* g = dynamic_cast<GameObject*>(target->ownerObject());
        if (!g) return Value();
        auto it = ids.find(g);
        if (it != ids.end()) return Value("#" + std::to_string(it->second));
        return Value(std::string("/").append(g->transform()->path()));
    }
    void Number(const GameObject& g) {
        // Since C++17 the right side of an assignment is evaluated first, so size() does not yet
        // count the new entry and the first object gets 1.
        ids[&g] = static_cast<int>(ids.size()) + 1;
        for (Transform* c : g.transform()->children()) Number(*c->gameObject());
    }
    // Writes an object with the keys that Builder reads. Tag, layer and active are left out at
    // their default values, and empty component and child lists are dropped.
    Value Object(const GameObject& g) {
        Value o = Value::object();
        Transform* t = g.transform();
        o["name"] = g.name();
        // operator[] would quietly insert 0 for an object that Number has not visited, so
        // numbering has to come first.
        o["id"] = ids[&g];
        if (g.tag() != "Untagged") o["tag"] = g.tag();
        if (g.layer() != 0) o["layer"] = g.layer();
        if (!g.activeSelf()) o["active"] = false;
        Vector3 p = t->localPosition(), s = t->localScale();
        Quaternion q = t->localRotation();
        o["position"] = Value::array({p.x, p.y, p.z});
        o["rotation"] = Value::array({q.x, q.y, q.z, q.w});
        o["scale"] = Value::array({s.x, s.y, s.z});
        Value comps = Value::array();
        for (auto& c : g.components()) {
            // Already written as position, rotation and scale, and AddComponents refuses a
            // component named "Transform".
            if (dynamic_cast<Transform*>(c.get())) continue;
            Value cv = Value::object();
            cv["component"] = c->typeDesc().name;
            for (auto& f : c->typeDesc().fields) cv.members().push_back({f.name, f.Write(static_cast<const Component*>(c.get()), *this)});
            comps.push_back(std::move(cv));
        }
        if (comps.size()) o["components"] = std::move(comps);
        Value children = Value::array();
        for (Transform* c : t->children()) children.push_back(Object(*c->gameObject()));
        if (children.size()) o["children"] = std::move(children);
        return o;
    }
};
}  // namespace

// All roots are numbered before the first is written, so a reference to an object that comes later
// in the output still gets its id.
Value DumpScene(const Scene& scene) {
    Writer w;
    for (Transform* r : scene.roots()) w.Number(*r->gameObject());
    Value out = Value::object();
    out["name"] = scene.name();
    Value objects = Value::array();
    for (Transform* r : scene.roots()) objects.push_back(w.Object(*r->gameObject()));
    out["objects"] = std::move(objects);
    return out;
}

// Numbers just this object and its descendants, so references that lead out of it are written as
// paths.
Value DumpObject(const GameObject& g) {
    Writer w;
    w.Number(g);
    return w.Object(g);
}

}  // namespace th
