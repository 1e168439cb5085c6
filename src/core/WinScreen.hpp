#pragma once
#include "engine/Engine.hpp"
#include "engine/ui/Animator.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// The mission-won and task-completed screens: they stop game time, appear
// and count the reward up on real time.
class WinScreen : public MonoBehaviour {
    TH_COMPONENT(WinScreen, MonoBehaviour)
    Ref<Text> money;
    Ref<Animator> anim;
    Ref<Text> title, subtitle;  // what was won; may be absent
    Ref<GameObject> next;       // the next mission's button; may be absent
    Ref<GameObject> last;       // in its place after the last mission
    float money_anim_time = 1;
    int reward = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("money", money);
        v.field("anim", anim);
        v.field("title", title);
        v.field("subtitle", subtitle);
        v.field("next", next);
        v.field("last", last);
        v.field("money_anim_time", money_anim_time);
        v.field("reward", reward);
        v.method("Show", &WinScreen::Show);
        v.method("AE_ShowMoney", &WinScreen::AE_ShowMoney);
    }

    void Show(int reward);
    // What the screen says of the level won, and whether a next mission follows.
    void Describe(const std::string& heading, const std::string& line, bool more);
    // Starts the count-up (again); the appearance animation may call it too.
    void AE_ShowMoney();

private:
    Coroutine CountUp();
    CoroutineHandle countUp_;
};

}  // namespace th
