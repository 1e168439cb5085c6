/*
 * Passes a behaviour's routines and delayed calls to the current World together with the
 * behaviour's own pointer, so the World can find them again by owner; nothing is stored here.
 */
#include "engine/loop/MonoBehaviour.hpp"

#include "engine/base/Log.hpp"
#include "engine/loop/World.hpp"

namespace th {

namespace {
// Throws instead of returning null, so the callers below can use the result directly but need a
// current World.
World& world() {
    World* w = World::current();
    if (!w) throw std::logic_error("no running world");
    return *w;
}
}  // namespace

MonoBehaviour::~MonoBehaviour() = default;

CoroutineHandle MonoBehaviour::StartCoroutine(Coroutine routine) { return world().StartCoroutine(this, std::move(routine)); }
void MonoBehaviour::StopCoroutine(CoroutineHandle h) {
    // An empty handle is ignored before world() is asked for, so stopping one does not throw even
    // without a World.
    if (h) world().StopCoroutine(h.id);
}
void MonoBehaviour::StopAllCoroutines() { world().StopCoroutines(this); }

void MonoBehaviour::Invoke(const std::string& method, float delay) {
    // Checked at the time of the request: an unknown name is logged and nothing is queued.
    if (!typeDesc().FindMethod(method)) {
        Debug::LogError("Trying to Invoke method: " + typeDesc().name + "." + method + " couldn't be called.");
        return;
    }
    world().AddInvoke(this, method, nullptr, delay, -1);
}
void MonoBehaviour::Invoke(std::function<void()> fn, float delay) { world().AddInvoke(this, "", std::move(fn), delay, -1); }
void MonoBehaviour::InvokeRepeating(const std::string& method, float delay, float rate) {
    if (!typeDesc().FindMethod(method)) {
        Debug::LogError("Trying to Invoke method: " + typeDesc().name + "." + method + " couldn't be called.");
        return;
    }
    // A rate of zero or less becomes 0.0001 seconds, so a repeating call keeps a positive
    // interval, unlike the -1 passed by Invoke.
    world().AddInvoke(this, method, nullptr, delay, rate > 0 ? rate : 0.0001f);
}
void MonoBehaviour::InvokeRepeating(std::function<void()> fn, float delay, float rate) {
    world().AddInvoke(this, "", std::move(fn), delay, rate > 0 ? rate : 0.0001f);
}
// A null name stands for all of this behaviour's calls; the overload below narrows it to one
// method.
void MonoBehaviour::CancelInvoke() { world().CancelInvokes(this, nullptr); }
void MonoBehaviour::CancelInvoke(const std::string& method) { world().CancelInvokes(this, &method); }
bool MonoBehaviour::IsInvoking() const { return world().HasInvoke(this, nullptr); }
bool MonoBehaviour::IsInvoking(const std::string& method) const { return world().HasInvoke(this, &method); }

}  // namespace th
