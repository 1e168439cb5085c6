/*
 * Plays keyframed states on the objects below the animator. Play picks a state by name, poses it
 * at time 0 and fires its opening events. Each Update then moves time_ on, samples the tracks into
 * the targets and fires the events whose times were crossed. state_ indexes states, with -1 for
 * stopped, and current() turns a bad index into null. Event methods may call back into Play, so
 * state_ is compared after they run.
 */
#include "engine/ui/Animator.hpp"

#include "engine/base/Log.hpp"
#include "engine/loop/Time.hpp"
#include "engine/loop/World.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

TH_REGISTER(Animator)

namespace {
const std::string kNoState;

// `steps`: each key holds until the next (switching objects on and off).
Vector3 sampleTrack(const AnimationTrack& tr, float t, bool steps) {
    const auto& k = tr.keys;
    auto val = [](const Vector4& key) { return Vector3(key.y, key.z, key.w); };
    // Needs at least one key, which Sample checks, and keys in ascending time order. Times outside
    // the keys hold the first or last value.
    if (t <= k.front().x) return val(k.front());
    for (size_t i = 0; i + 1 < k.size(); ++i) {
        if (t >= k[i + 1].x) continue;
        if (steps) return val(k[i]);
        float span = k[i + 1].x - k[i].x;
        // Linear keys at 0 and 2 sampled at 0.5 give f = 0.25. With steps on, the value of the key
        // at 0 would have been returned above.
        float f = span > 0 ? Evaluate(tr.ease, (t - k[i].x) / span) : 1.0f;
        return Vector3::LerpUnclamped(val(k[i]), val(k[i + 1]), f);
    }
    return val(k.back());
}
}  // namespace

const AnimatorState* Animator::current() const {
    return state_ >= 0 && state_ < static_cast<int>(states.size()) ? &states[state_] : nullptr;
}

float Animator::LengthOf(const AnimatorState& s) const {
    // A set length wins even over later keys. Otherwise the latest key or event counts: keys up to
    // 1.5 and an event at 2 give 2.
    if (s.length > 0) return s.length;
    float len = 0;
    for (auto& tr : s.tracks)
        for (auto& k : tr.keys) len = Mathf::Max(len, k.x);
    for (auto& e : s.events) len = Mathf::Max(len, e.time);
    return len;
}

// Restarts the state even if it is already playing. An unknown name only warns, and the current
// state runs on.
void Animator::Play(const std::string& name) {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name != name) continue;
        state_ = static_cast<int>(i);
        time_ = 0;
        Sample(states[i], 0);
        // The window leaves out its start, so -1 lets events at time 0 fire.
        FireEvents(states[i], -1, 0);
        return;
    }
    Debug::LogWarning("Animator on '" + transform()->path() + "': no state \"" + name + "\"");
}

// Objects keep the pose they have, and time_ keeps its value.
void Animator::Stop() { state_ = -1; }

bool Animator::IsPlaying() const {
    const AnimatorState* s = current();
    return s && (s->loop || time_ < LengthOf(*s));
}

bool Animator::IsInState(const std::string& name) const {
    const AnimatorState* s = current();
    return s && s->name == name;
}

const std::string& Animator::currentStateName() const {
    const AnimatorState* s = current();
    return s ? s->name : kNoState;
}

void Animator::OnEnable() {
    if (!defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
    const AnimatorState* s = current();
    if (!s) return;
    float len = LengthOf(*s);
    float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    float step = dt * speed * s->speed;
    // A finished state is not sampled again, so its targets can be moved freely by other code.
    if (step <= 0 || (!s->loop && time_ >= len)) return;
    int index = state_;
    float from = time_;
    time_ += step;
    // With length 2, a step from 1.9 to 2.2 fires the events in (1.9, 2], wraps to 0.2, then fires
    // those from 0 up to 0.2.
    if (s->loop && len > 0 && time_ > len) {
        FireEvents(*s, from, len);
        if (state_ != index) return;  // an event played another state
        time_ = std::fmod(time_, len);
        from = -1;
    } else if (!s->loop) {
        // Stopping exactly on the length gives the true last pose and still catches an event
        // placed there.
        time_ = Mathf::Min(time_, len);
    }
    Sample(*s, time_);
    FireEvents(*s, from, time_);
}

void Animator::Sample(const AnimatorState& s, float t) {
    for (const AnimationTrack& tr : s.tracks) {
        if (tr.keys.empty()) continue;
        // Looked up on every sample, so a renamed or missing object is skipped without a warning.
        Transform* target = tr.path.empty() ? transform() : transform()->Find(tr.path);
        if (!target) continue;
        GameObject* g = target->gameObject();
        Vector3 v = sampleTrack(tr, t, tr.property == "active");
        if (tr.property == "position") {
            if (auto* rt = g->GetComponent<RectTransform>()) rt->anchoredPosition = Vector2(v.x, v.y);
            else target->setLocalPosition(v);
        } else if (tr.property == "scale") {
            target->setLocalScale(v);
        } else if (tr.property == "rotation") {
            target->setLocalRotation(Quaternion::Euler(0, 0, v.x));
        } else if (tr.property == "alpha") {
            if (auto* cg = g->GetComponent<CanvasGroup>()) cg->alpha = v.x;
            else if (auto* gr = g->GetComponent<Graphic>()) gr->color.a = v.x;
        } else if (tr.property == "active") {
            // Tracks are sampled every frame, so SetActive is called only on a real change.
            if (g->activeSelf() != (v.x > 0.5f)) g->SetActive(v.x > 0.5f);
        }
    }
}

void Animator::FireEvents(const AnimatorState& s, float from, float to) {
    // Copied: an event may play another state or change the list.
    std::vector<AnimationEvent> events = s.events;
    int index = state_;
    for (const AnimationEvent& e : events) {
        // Open at the start and closed at the end, so back-to-back windows neither repeat nor miss
        // an event. Events fire in list order, not sorted by time.
        if (!(e.time > from && e.time <= to)) continue;
        std::string comp, method = e.function;
        // "Door.Open" splits into component "Door" and method "Open"; without a dot, every
        // component that has the method is called.
        if (size_t dot = method.find('.'); dot != std::string::npos) {
            comp = method.substr(0, dot);
            method = method.substr(dot + 1);
        }
        bool found = false;
        // Indexed with the size read anew each turn, because an invoked method may add components
        // and move the list.
        for (size_t i = 0; i < gameObject()->components().size(); ++i) {
            Component* c = gameObject()->components()[i].get();
            if (!comp.empty() && !c->typeDesc().IsA(comp)) continue;
            const MethodDesc* m = c->typeDesc().FindMethod(method);
            if (!m) continue;
            found = true;
            World::Guard(method.c_str(), c, [&] { m->invoke(c, e.arg); });
        }
        if (!found)
            Debug::LogWarning("Animator on '" + transform()->path() + "': no method " + e.function + " for its event");
        if (state_ != index) return;
    }
}

}  // namespace th
