#pragma once
#include <cstdint>
#include <functional>

#include "engine/scene/Reflect.hpp"

namespace th {

class Graphic;
class CanvasGroup;

// Easing curves, as tweening libraries name them.
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// The eased fraction for a time fraction t in 0..1 (0 gives 0, 1 gives 1).
float Evaluate(Ease ease, float t);

// A running tween, by handle: settings chain, e.g.
//   DOFade(dirtImage, 0, 2).SetEase(Ease::InCirc).OnComplete([&] { splash->Play(); });
// The value starts from wherever it is when the tween starts (after its
// delay). A tween whose target is destroyed ends quietly, without its callback.
class Tween {
public:
    Tween() = default;
    explicit Tween(uint64_t id) : id_(id) {}
    Tween& SetEase(Ease e);                       // OutQuad unless set
    Tween& SetDelay(float seconds);
    Tween& SetUpdate(bool independentUpdate);     // true: real time, runs while the game is paused
    Tween& OnComplete(std::function<void()> fn);
    // Stops it; with `complete` it jumps to its end value and runs the callback.
    void Kill(bool complete = false);
    bool IsActive() const;
    uint64_t id() const { return id_; }

private:
    uint64_t id_ = 0;
};

// Fades a graphic's colour alpha (an Image, a Text) or a canvas group's alpha.
Tween DOFade(Graphic* target, float endAlpha, float duration);
Tween DOFade(CanvasGroup* target, float endAlpha, float duration);
// Any float: `get` is read when the tween starts, `set` is called every frame.
// `owner` (optional) ends the tween when it is destroyed.
Tween DOTo(std::function<float()> get, std::function<void(float)> set, float endValue, float duration,
           Object* owner = nullptr);
// Stops every tween of a target (with `complete`, each jumps to its end).
int DOKill(Object* target, bool complete = false);

}  // namespace th

TH_ENUM_NAMES(th::Ease, "Linear", "InSine", "OutSine", "InOutSine", "InQuad", "OutQuad", "InOutQuad", "InCubic",
              "OutCubic", "InOutCubic", "InQuart", "OutQuart", "InOutQuart", "InExpo", "OutExpo", "InOutExpo",
              "InCirc", "OutCirc", "InOutCirc", "InBack", "OutBack", "InOutBack", "InElastic", "OutElastic",
              "InOutElastic", "InBounce", "OutBounce", "InOutBounce")
