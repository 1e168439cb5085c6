#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Reflect.hpp"

namespace th {

class GameObject;
class Transform;
class Collider;
struct Collision;
class RenderTexture;

// Base of everything attached to a game object. The hooks are called by the
// frame loop (see World); a type that does not override Update, FixedUpdate or
// LateUpdate costs nothing per frame.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const override;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;
    Object* ownerObject() override;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    virtual const TypeDesc& typeDesc() const = 0;
    // Components without the enabled flag count as always enabled.
    virtual bool enabledFlag() const { return true; }
    bool isAwake() const { return awoken_; }
    bool isStarted() const { return started_; }
    // Awake has run, the object is active and the component enabled.
    bool isLive() const { return live_; }

    template <class V>
    void Reflect(V&) {}

    // Frame hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    // Contact hooks, sent by the physics after each step.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    // Image effect on a camera's object: read `source`, write `destination`.
    virtual bool HasImageEffect() const { return false; }
    virtual void OnRenderImage(RenderTexture& /*source*/, RenderTexture& /*destination*/) {}

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;
    bool startQueued_ = false;
    int listSlot_[3] = {-1, -1, -1};
};

// A component with an enabled flag.
class Behaviour : public Component {
public:
    using Super = Component;
    static constexpr const char* TypeName = "Behaviour";
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool enabledFlag() const override { return enabled_; }
    bool isActiveAndEnabled() const;

    template <class V>
    void Reflect(V& v) {
        v.property("enabled", &Behaviour::enabled, &Behaviour::setEnabled);
    }

private:
    bool enabled_ = true;
};

// ---- type registration ----

namespace detail {
void registerType(const char* name, const TypeDesc& (*desc)());
template <class T>
uint32_t hookFlags() {
    uint32_t f = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) f |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>) f |= HookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>) f |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Start), decltype(&Component::Start)>) f |= HookStart;
    return f;
}
}  // namespace detail

template <class T>
const TypeDesc& typeDescOf() {
    static const TypeDesc desc = [] {
        TypeDesc d;
        d.name = T::TypeName;
        if constexpr (!std::is_same_v<typename T::Super, Component>) d.base = &typeDescOf<typename T::Super>();
        d.hooks = detail::hookFlags<T>();
        if constexpr (!std::is_abstract_v<T>) {
            d.create = []() -> Component* { return new T(); };
            auto tmp = std::make_unique<T>();
            Describer<Component> v(d, static_cast<const Component*>(tmp.get()));
            tmp->Reflect(v);
        }
        return d;
    }();
    return desc;
}

template <class T>
struct TypeRegistrar {
    TypeRegistrar() { detail::registerType(T::TypeName, &typeDescOf<T>); }
};

// Runs `fn` and logs an exception it throws instead of letting it out, with
// the component (if any) and its object named: how hooks and scene-bound
// calls run, so that one failing component does not stop the frame.
void CallGuarded(const char* what, const Component* c, const std::function<void()>& fn);
void ReportHookException(const char* what, const Component* c, const std::exception& e);

// Type registry lookups (for scene files and the console).
const TypeDesc* FindType(std::string_view name);
std::vector<std::string> RegisteredTypeNames();

}  // namespace th

// Inside a component class: TH_COMPONENT(ClassName, BaseClass). The type's
// description (its reflected fields and methods) is built in the one source
// file that names it in TH_REGISTER or TH_DESCRIBE, not in every file that
// includes the class.
#define TH_COMPONENT(T, Base)                                                  \
public:                                                                        \
    using Super = Base;                                                        \
    static constexpr const char* TypeName = #T;                                \
    const ::th::TypeDesc& typeDesc() const override;                           \
                                                                               \
public:

// In one source file per component type, so scene files can name it.
#define TH_REGISTER(T)                                                         \
    TH_DESCRIBE(T)                                                             \
    static const ::th::TypeRegistrar<T> th_registrar_##T##_{};

// In one source file for a type that scene files do not name: an abstract
// base, or a component that only code adds.
#define TH_DESCRIBE(T) \
    const ::th::TypeDesc& T::typeDesc() const { return ::th::typeDescOf<T>(); }
