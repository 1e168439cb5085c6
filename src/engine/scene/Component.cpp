/*
 * Keeps the name-to-type registry and the component code that needs the full GameObject and Scene
 * types. Registrars fill the registry with functions, and FindType calls the matching one to get
 * the description. Hooks and scene-bound calls go through CallGuarded, which hands exceptions to
 * ReportHookException for logging.
 */
#include "engine/scene/Component.hpp"

#include <algorithm>
#include <map>

#include "engine/base/Log.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/Scene.hpp"

namespace th {

namespace {
// A function-local static is built on first use, so registrars running during static
// initialisation in other source files find a constructed map whatever their order.
std::map<std::string, const TypeDesc& (*)(), std::less<>>& registry() {
    static std::map<std::string, const TypeDesc& (*)(), std::less<>> r;
    return r;
}
const std::string& emptyString() {
    static const std::string s;
    return s;
}
}  // namespace

namespace detail {
// Stores the function without calling it, so the description is built on first request.
// Registering a name again replaces the earlier entry.
void registerType(const char* name, const TypeDesc& (*desc)()) { registry()[name] = desc; }

Object* findComponentIf(Object* owner, bool (*pred)(Object*)) {
    auto* g = dynamic_cast<GameObject*>(owner);
    if (!g) return nullptr;
    for (auto& c : g->components())
        if (pred(c.get())) return c.get();
    return nullptr;
}
}  // namespace detail

const TypeDesc* FindType(std::string_view name) {
    auto it = registry().find(name);
    if (it == registry().end()) return nullptr;
    return &it->second();
}

std::vector<std::string> RegisteredTypeNames() {
    std::vector<std::string> names;
    for (auto& [n, _] : registry()) names.push_back(n);
    return names;
}

Component::~Component() = default;

void ReportHookException(const char* what, const Component* c, const std::exception& e) {
    // A null component leaves just the hook name; otherwise the text reads like "Door.Update".
    std::string where = c ? c->typeDesc().name + "." + what : std::string(what);
    std::string obj = c && c->gameObject() ? " (object '" + c->transform()->path() + "')" : "";
    const char* kind = dynamic_cast<const NullReferenceError*>(&e) ? "NullReferenceException: " : "";
    Debug::LogError(where + ": " + kind + e.what() + obj);
}

void CallGuarded(const char* what, const Component* c, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ReportHookException(what, c, e);
    }
}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : emptyString(); }
const std::string& Component::tag() const { return gameObject_ ? gameObject_->tag() : emptyString(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_ && gameObject_->CompareTag(t); }
Object* Component::ownerObject() { return gameObject_; }

void Behaviour::setEnabled(bool e) {
    if (enabled_ == e) return;
    // The flag changes before the host is told, so enabled() already gives the new value during
    // that call. Without a scene or host, only the flag changes.
    enabled_ = e;
    if (gameObject() && gameObject()->scene())
        if (SceneHost* host = gameObject()->scene()->host()) host->ComponentEnabledChanged(this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject() && gameObject()->activeInHierarchy(); }

}  // namespace th
