/*
 * Animates float values over time through getter and setter functions. DOFade and DOTo add a
 * record to the current world's TweenSystem and return a Tween that holds just its id, looked up
 * again on each call. BeforeUpdate advances the records, eases the progress and calls the setters.
 * Finished or killed records are only marked dead and are erased at the end of the next pass, so
 * callbacks may add or kill tweens while a pass is running.
 */
#include "engine/ui/Tween.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/loop/World.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

float Evaluate(Ease ease, float t) {
    constexpr float pi = Mathf::PI;
    // c3 is c1 + 1 so that InBack ends on c3 - c1 = 1.
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    constexpr float c4 = 2 * pi / 3, c5 = 2 * pi / 4.5f;
    // Besides limiting progress, this keeps the square roots of the circular eases from going
    // negative.
    t = Mathf::Clamp01(t);
    // Four parabolas that meet at height 1, with low points at 0, 0.75, 0.9375 and 0.984375, each
    // bounce shallower than the last.
    auto outBounce = [](float x) {
        const float n1 = 7.5625f, d1 = 2.75f;
        if (x < 1 / d1) return n1 * x * x;
        if (x < 2 / d1) {
            x -= 1.5f / d1;
            return n1 * x * x + 0.75f;
        }
        if (x < 2.5f / d1) {
            x -= 2.25f / d1;
            return n1 * x * x + 0.9375f;
        }
        x -= 2.625f / d1;
        return n1 * x * x + 0.984375f;
    };
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * pi / 2);
        case Ease::OutSine: return std::sin(t * pi / 2);
        case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        // The InOut eases join a halved In curve to its mirror image at t = 0.5. Here 0.25 gives
        // 0.125 and 0.75 gives 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        // exp2(-10) is about 0.001, not 0, so the exact end is returned by hand; the other
        // exponential and elastic eases do likewise.
        case Ease::InExpo: return t == 0 ? 0.0f : std::exp2(10 * t - 10);
        case Ease::OutExpo: return t == 1 ? 1.0f : 1 - std::exp2(-10 * t);
        case Ease::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
        // Dips below zero before rising: t = 0.5 gives about -0.09. Callers must accept results
        // outside 0..1.
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InElastic:
            if (t == 0 || t == 1) return t;
            return -std::exp2(10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
        case Ease::OutElastic:
            if (t == 0 || t == 1) return t;
            return std::exp2(-10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        case Ease::InOutElastic:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                            : (std::exp2(-20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
        case Ease::InBounce: return 1 - outBounce(1 - t);
        case Ease::OutBounce: return outBounce(t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value outside the enumerators, which then runs linearly.
    return t;
}

namespace {

struct TweenRecord {
    uint64_t id = 0;
    Ref<Object> owner;
    // Empty both for a tween made without an owner and for one whose owner has gone; `owned` tells
    // the two apart.
    bool owned = false;
    std::function<float()> get;
    std::function<void(float)> set;
    std::function<void()> onComplete;
    float from = 0, to = 0, duration = 0, delay = 0, elapsed = 0;
    Ease ease = Ease::OutQuad;
    bool unscaled = false, started = false, dead = false;
};

// Runs the tweens of a world, before Update, on game or real time.
class TweenSystem : public EngineSystem {
public:
    static TweenSystem* Of(World* w) { return w ? &w->GetOrCreateSystem<TweenSystem>() : nullptr; }

    TweenRecord& Add() {
        // Held by pointer so that references to a record stay valid when a callback adds tweens
        // and the vector grows.
        auto r = std::make_unique<TweenRecord>();
        r->id = ++next_;
        tweens_.push_back(std::move(r));
        return *tweens_.back();
    }
    TweenRecord* Find(uint64_t id) {
        for (auto& t : tweens_)
            if (t->id == id && !t->dead) return t.get();
        return nullptr;
    }
    void Finish(TweenRecord& t, bool complete) {
        if (t.dead) return;
        // Marked before any callback runs, so a callback that kills this same tween returns at
        // once.
        t.dead = true;
        if (!complete || (t.owned && !t.owner)) return;
        if (!t.started) t.from = t.get();
        // Writes the exact end value, free of easing and rounding error.
        t.set(t.to);
        if (t.onComplete) World::Guard("tween completion", nullptr, t.onComplete);
    }
    int KillOf(Object* target, bool complete) {
        int n = 0;
        // Indexed, with the size read each time round, because a completion callback may add to
        // the list.
        for (size_t i = 0; i < tweens_.size(); ++i) {
            TweenRecord& t = *tweens_[i];
            if (t.dead || !t.owned || t.owner.get() != target) continue;
            Finish(t, complete);
            ++n;
        }
        return n;
    }

    void BeforeUpdate() override {
        World* w = World::current();
        size_t n = tweens_.size();  // tweens made by callbacks start next frame
        for (size_t i = 0; i < n; ++i) {
            TweenRecord& t = *tweens_[i];
            if (t.dead) continue;
            // The setter may reach into the owner, so a tween whose owner has gone ends without
            // another call to it.
            if (t.owned && !t.owner) {
                t.dead = true;
                continue;
            }
            float dt = t.unscaled ? w->time.unscaledDeltaTime : w->time.deltaTime;
            if (t.delay > 0) {
                t.delay -= dt;
                if (t.delay > 0) continue;
                // Time left over from the delay goes into the tween: with 0.1 s of delay left and
                // a 0.25 s frame, it starts 0.15 s in.
                dt = -t.delay;
                t.delay = 0;
            }
            if (!t.started) {
                // Read when the delay is over, not at creation, so the tween starts from whatever
                // the value has become by then.
                t.from = t.get();
                t.started = true;
            }
            t.elapsed += dt;
            // A zero duration finishes on its first step without dividing by zero.
            float k = t.duration > 0 ? Mathf::Min(1.0f, t.elapsed / t.duration) : 1.0f;
            if (k >= 1) {
                Finish(t, true);
            } else {
                // Unclamped so that the back and elastic eases can overshoot. From 0 to 100,
                // OutQuad at k = 0.5 eases to 0.75 and sets 75.
                t.set(Mathf::LerpUnclamped(t.from, t.to, Evaluate(t.ease, k)));
            }
        }
        std::erase_if(tweens_, [](const std::unique_ptr<TweenRecord>& t) { return t->dead; });
    }

private:
    std::vector<std::unique_ptr<TweenRecord>> tweens_;
    uint64_t next_ = 0;
};

TweenRecord* find(uint64_t id) {
    TweenSystem* s = TweenSystem::Of(World::current());
    return s ? s->Find(id) : nullptr;
}

Tween make(Object* owner, std::function<float()> get, std::function<void(float)> set, float to, float duration) {
    TweenSystem* s = TweenSystem::Of(World::current());
    // With no current world the returned Tween refers to no record.
    if (!s) return Tween();
    TweenRecord& r = s->Add();
    r.owner.reset(owner);
    r.owned = owner != nullptr;
    r.get = std::move(get);
    r.set = std::move(set);
    r.to = to;
    r.duration = Mathf::Max(0.0f, duration);
    return Tween(r.id);
}

}  // namespace

Tween& Tween::SetEase(Ease e) {
    if (auto* r = find(id_)) r->ease = e;
    return *this;
}
Tween& Tween::SetDelay(float s) {
    // Set on a running tween, this pauses it for that long; the elapsed time is kept.
    if (auto* r = find(id_)) r->delay = Mathf::Max(0.0f, s);
    return *this;
}
Tween& Tween::SetUpdate(bool independent) {
    // True counts unscaled time, so the tween does not follow changes to the game's time scale.
    if (auto* r = find(id_)) r->unscaled = independent;
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    // Replaces an earlier callback; there is room for one.
    if (auto* r = find(id_)) r->onComplete = std::move(fn);
    return *this;
}
void Tween::Kill(bool complete) {
    // A record was found, so the system is known to exist.
    if (auto* r = find(id_)) TweenSystem::Of(World::current())->Finish(*r, complete);
}
bool Tween::IsActive() const { return find(id_) != nullptr; }

Tween DOFade(Graphic* g, float endAlpha, float duration) {
    if (!g) return Tween();
    Ref<Graphic> ref(g);
    // The functions hold a Ref, not the bare pointer, and the graphic is also the owner, so the
    // tween ends when it goes.
    return make(g, [ref] { return ref->color.a; }, [ref](float a) { ref->color.a = a; }, endAlpha, duration);
}

Tween DOFade(CanvasGroup* g, float endAlpha, float duration) {
    if (!g) return Tween();
    Ref<CanvasGroup> ref(g);
    return make(g, [ref] { return ref->alpha; }, [ref](float a) { ref->alpha = a; }, endAlpha, duration);
}

Tween DOTo(std::function<float()> get, std::function<void(float)> set, float endValue, float duration, Object* owner) {
    // Without an owner DOKill cannot reach the tween, and what the functions capture must outlive
    // it.
    return make(owner, std::move(get), std::move(set), endValue, duration);
}

int DOKill(Object* target, bool complete) {
    TweenSystem* s = TweenSystem::Of(World::current());
    // A null target is refused, since it would match the tweens whose owners have gone.
    return s && target ? s->KillOf(target, complete) : 0;
}

}  // namespace th
