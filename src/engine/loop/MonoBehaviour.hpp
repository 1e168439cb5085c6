#pragma once
#include <functional>
#include <string>

#include "engine/loop/Coroutine.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

// A scripted behaviour: hooks, stepped routines and delayed calls. Routines
// stop when the object is deactivated or destroyed; delayed calls stop when
// it is destroyed or cancelled.
class MonoBehaviour : public Behaviour {
public:
    using Super = Behaviour;
    static constexpr const char* TypeName = "MonoBehaviour";
    ~MonoBehaviour() override;

    CoroutineHandle StartCoroutine(Coroutine routine);
    void StopCoroutine(CoroutineHandle h);
    void StopAllCoroutines();

    // Calls a reflected method by name, or a function, after `delay` seconds of game time.
    void Invoke(const std::string& method, float delay);
    void Invoke(std::function<void()> fn, float delay);
    void InvokeRepeating(const std::string& method, float delay, float rate);
    void InvokeRepeating(std::function<void()> fn, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(const std::string& method);
    bool IsInvoking() const;
    bool IsInvoking(const std::string& method) const;

    template <class V>
    void Reflect(V& v) {
        Behaviour::Reflect(v);
    }
};

}  // namespace th
