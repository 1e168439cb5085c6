#pragma once
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"

namespace th {

// The settings: sound volume, graphics quality (the Low, Medium and High
// presets), fullscreen, the on-screen controls and the day's length, kept in the stored
// settings and applied when the menu starts; and the steering choice, kept
// in the player state. Sits
// on an object that is always on, so the stored values apply before the
// settings panel is ever opened; its keys work while `panel` is shown.
class SettingsScreen : public MonoBehaviour {
    TH_COMPONENT(SettingsScreen, MonoBehaviour)
    enum Quality { Low = 0, Medium = 1, High = 2 };
    static constexpr const char* kVolumeKey = "SoundVolume";       // percent
    static constexpr const char* kQualityKey = "GraphicsQuality";  // 0, 1, 2
    static constexpr const char* kFullScreenKey = "FullScreen";    // 0, 1

    Ref<GameObject> panel;
    Ref<Slider> volumeSlider;  // 0..1
    Ref<Text> volumeText;
    std::vector<Ref<Button>> qualityButtons;  // low, medium, high
    Color selectedColor{0.95f, 0.6f, 0.2f, 1};
    Color idleColor{0.16f, 0.22f, 0.26f, 1};
    Ref<Toggle> fullScreenToggle;
    Ref<RectTransform> fullScreenKnob;         // slides to the side the switch is on
    std::vector<Ref<Button>> steeringButtons;  // wheel, tilt, buttons
    std::vector<Ref<Button>> touchButtons;     // the on-screen controls: auto, always, never
    std::vector<Ref<Button>> dayButtons;       // the day's length: always day, 10, 20, 40 minutes
    std::string volumeDown = "MenuLeft", volumeUp = "MenuRight", qualityDown = "MenuDown", qualityUp = "MenuUp",
                nextSteering = "MenuSteering", nextTouch = "MenuTouch", nextDayLength = "MenuDayLength";

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("panel", panel);
        v.field("volumeSlider", volumeSlider);
        v.field("volumeText", volumeText);
        v.field("qualityButtons", qualityButtons);
        v.field("selectedColor", selectedColor);
        v.field("idleColor", idleColor);
        v.field("fullScreenToggle", fullScreenToggle);
        v.field("fullScreenKnob", fullScreenKnob);
        v.field("steeringButtons", steeringButtons);
        v.field("touchButtons", touchButtons);
        v.field("dayButtons", dayButtons);
        v.field("volumeDown", volumeDown);
        v.field("volumeUp", volumeUp);
        v.field("qualityDown", qualityDown);
        v.field("qualityUp", qualityUp);
        v.field("nextSteering", nextSteering);
        v.field("nextTouch", nextTouch);
        v.field("nextDayLength", nextDayLength);
        v.method("SetVolume", &SettingsScreen::SetVolume);
        v.method("SetQuality", &SettingsScreen::SetQuality);
        v.method("SetFullScreen", &SettingsScreen::SetFullScreen);
        v.method("SetTouchControls", &SettingsScreen::SetTouchControls);
        v.method("SetDayLength", &SettingsScreen::SetDayLength);
        v.method("ShowValues", &SettingsScreen::ShowValues);
    }

    void Awake() override;
    void Update() override;

    void SetVolume(float volume);
    void SetQuality(int quality);
    void SetFullScreen(bool on);
    // 0 the on-screen controls step aside for keys and gamepads, 1 always shown, 2 never.
    void SetTouchControls(int mode);
    // Minutes of game time a day lasts from the next drive on; 0 for always day.
    void SetDayLength(int minutes);
    static constexpr int kDayLengths[] = {0, 10, 20, 40};
    // Puts the current values on the controls, quietly.
    void ShowValues();

    static int quality();
    // Applies what the stored settings hold; missing keys leave things as they are.
    static void ApplyStored();
    static void ApplyQuality(int quality);

private:
    bool open_ = false;
};

}  // namespace th
