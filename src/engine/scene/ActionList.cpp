/*
 * Resolves a scene-stored call by name on each run: target object, then component, then method.
 */
#include "engine/scene/ActionList.hpp"

#include "engine/base/Log.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

bool PersistentCall::Run(const Value& dynamicArg) const {
    GameObject* g = target.get();
    if (!g) {
        Debug::LogError("Click action " + method + ": its target object is missing");
        return false;
    }
    // "Door.Open" splits at 4 into "Door" and "Open"; without a dot the component stays null and
    // the lookup fails.
    size_t dot = method.find('.');
    Component* c = dot == std::string::npos ? nullptr : g->GetComponentByTypeName(method.substr(0, dot));
    const MethodDesc* m = c ? c->typeDesc().FindMethod(method.substr(dot + 1)) : nullptr;
    if (!m) {
        Debug::LogError("Click action " + method + ": no such method on '" + g->name() + "'");
        return false;
    }
    const Value& a = arg.isNull() ? dynamicArg : arg;
    // An exception thrown by the method is logged here, and Run still returns true.
    CallGuarded(method.c_str(), c, [&] { m->invoke(c, a); });
    return true;
}

}  // namespace th
