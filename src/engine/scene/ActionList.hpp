#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Event.hpp"
#include "engine/scene/Reflect.hpp"

namespace th {

class GameObject;

// A call stored in a scene file: "method" is "Component.Method" on the
// target object, with an optional fixed argument.
struct PersistentCall {
    TH_RECORD(PersistentCall)
    Ref<GameObject> target;
    std::string method;
    Value arg;  // null: the method's own argument (for lists that carry one) or none

    template <class V>
    void Reflect(V& v) {
        v.field("target", target);
        v.field("method", method);
        v.field("arg", arg);
    }
    // Runs the call; false (and one logged error) when the target, component or method is missing.
    bool Run(const Value& dynamicArg) const;
};

// A click list (a button's onClick, a slider's onValueChanged): the calls set
// in the scene, and handlers added at run time. RemoveAllListeners takes away
// only the run-time handlers; Invoke runs the scene's calls, then the handlers.
template <class... Args>
class ActionListOf {
public:
    static_assert(sizeof...(Args) <= 1, "a click list carries at most one argument");
    std::vector<PersistentCall> calls;

    EventToken AddListener(std::function<void(Args...)> fn) { return handlers_.Add(std::move(fn)); }
    void RemoveListener(EventToken t) { handlers_.Remove(t); }
    void RemoveAllListeners() { handlers_.Clear(); }
    size_t listenerCount() const { return handlers_.count(); }

    void Invoke(Args... args) const {
        Value dyn;
        if constexpr (sizeof...(Args) == 1) dyn = Value(args...);
        for (auto& c : std::vector<PersistentCall>(calls)) c.Run(dyn);
        handlers_.Invoke(args...);
    }

private:
    Event<Args...> handlers_;
};

using ActionList = ActionListOf<>;

template <class... Args>
struct TypeOpsFor<ActionListOf<Args...>> {
    using L = ActionListOf<Args...>;
    static std::string name() { return "click list"; }
    static void read(void* f, const Value& v, ReadContext& c) {
        typeOps<std::vector<PersistentCall>>().read(&static_cast<L*>(f)->calls, v, c);
    }
    static Value write(const void* f, WriteContext& c) {
        return typeOps<std::vector<PersistentCall>>().write(&static_cast<const L*>(f)->calls, c);
    }
    // A copy keeps the scene's calls (remapped into the copy); run-time handlers stay behind.
    static void copy(void* d, const void* s, CloneContext& c) {
        typeOps<std::vector<PersistentCall>>().copy(&static_cast<L*>(d)->calls, &static_cast<const L*>(s)->calls, c);
    }
};

}  // namespace th
