#pragma once
// The heads-up display's own helpers: the on-screen controls that step
// aside for keys and gamepads, and the speedometer with the gear.
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// Fades the on-screen driving controls out while the player drives with keys
// or a gamepad and back in at the first touch (a hidden control still takes
// that touch). The stored setting "TouchControls" forces them: 1 always
// shown, 2 never (then they take no touches either); 0 or nothing stored
// follows the player.
class TouchControlsView : public MonoBehaviour {
    TH_COMPONENT(TouchControlsView, MonoBehaviour)
    enum Mode { Auto = 0, Always = 1, Never = 2 };
    static constexpr const char* kModeKey = "TouchControls";

    std::vector<Ref<GameObject>> controls;
    float fadeTime = 0.25f;  // real seconds
    float alpha = 1;         // run time: how visible the controls are

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("controls", controls);
        v.field("fadeTime", fadeTime);
        v.field("alpha", alpha);
    }

    static Mode mode();
    static void SetMode(int mode);
    // Whether the controls are wanted on screen now.
    static bool Wanted();

    void Awake() override;
    void Update() override;

private:
    void Apply();
    std::vector<Ref<CanvasGroup>> groups_;
};

// The speed in km/h and the gear of the player's vehicle: "R" in reverse,
// "1" upwards forward, "L1" in low gear, "-" with the engine off; `tags`
// names the low gear and the differential lock while they are on.
class Speedometer : public MonoBehaviour {
    TH_COMPONENT(Speedometer, MonoBehaviour)
    Ref<Text> speed, gear, tags;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("speed", speed);
        v.field("gear", gear);
        v.field("tags", tags);
    }

    void Update() override;
    static std::string GearLabel(bool engineRunning, bool reversing, int gear, bool lowGear);
};

}  // namespace th
