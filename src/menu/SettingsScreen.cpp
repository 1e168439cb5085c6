/*
 * Applies and stores the player's settings and mirrors them on the settings panel. Awake applies
 * the stored values; later each setter changes or stores its value and calls ShowValues, which
 * reads the current state back into the controls. While the panel is open, Update feeds the same
 * setters from named input buttons.
 */
#include "menu/SettingsScreen.hpp"

#include <algorithm>
#include <cmath>

#include "core/PlayerData.hpp"
#include "engine/app/Screen.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Light.hpp"
#include "hud/DrivingHud.hpp"
#include "world/DayNight.hpp"

namespace th {

int SettingsScreen::quality() { return QualitySettings::qualityLevel(); }

void SettingsScreen::ApplyQuality(int q) { QualitySettings::SetQualityLevel(q); }

void SettingsScreen::ApplyStored() {
    // A stored 70 becomes 0.7; the clamp holds a number outside 0 to 100 to the nearer end.
    if (PlayerPrefs::HasKey(kVolumeKey))
        AudioListener::volume = std::clamp(PlayerPrefs::GetInt(kVolumeKey), 0, 100) / 100.0f;
    if (PlayerPrefs::HasKey(kQualityKey)) ApplyQuality(PlayerPrefs::GetInt(kQualityKey));
    if (PlayerPrefs::HasKey(kFullScreenKey)) Screen::SetFullScreen(PlayerPrefs::GetInt(kFullScreenKey) != 0);
}

void SettingsScreen::Awake() {
    ApplyStored();
    ShowValues();
}

void SettingsScreen::SetVolume(float volume) {
    AudioListener::volume = Mathf::Clamp01(volume);
    // Kept as a whole percent: 0.456 is stored as 46 and comes back as 0.46 at the next
    // ApplyStored.
    PlayerPrefs::SetInt(kVolumeKey, static_cast<int>(std::lround(AudioListener::volume * 100)));
    PlayerPrefs::Save();
    ShowValues();
}

void SettingsScreen::SetQuality(int q) {
    ApplyQuality(q);
    // Stores the level read back rather than `q`, so the setting matches what is in force even
    // when a key asked for a step past the end.
    PlayerPrefs::SetInt(kQualityKey, quality());
    PlayerPrefs::Save();
    ShowValues();
}

void SettingsScreen::SetFullScreen(bool on) {
    Screen::SetFullScreen(on);
    PlayerPrefs::SetInt(kFullScreenKey, on ? 1 : 0);
    PlayerPrefs::Save();
    ShowValues();
}

void SettingsScreen::SetTouchControls(int mode) {
    TouchControlsView::SetMode(mode);
    ShowValues();
}

void SettingsScreen::SetDayLength(int minutes) {
    PlayerPrefs::SetInt(DayLengthSetting::kKey, std::max(0, minutes));
    PlayerPrefs::Save();
    ShowValues();
}

namespace {
// Gives the index of the stored length in kDayLengths. For a length not in the list it gives -1,
// which lights no button and makes the key in Update start again at index 0.
int dayChoice() {
    int minutes = DayLengthSetting::Minutes();
    for (size_t i = 0; i < std::size(SettingsScreen::kDayLengths); ++i)
        if (SettingsScreen::kDayLengths[i] == minutes) return static_cast<int>(i);
    return -1;
}

// The chosen one of a row of buttons in the selected colour, the others idle.
void showChoice(const std::vector<Ref<Button>>& row, int chosen, Color on, Color off) {
    for (size_t i = 0; i < row.size(); ++i)
        if (Button* b = row[i].get())
            if (Image* img = b->GetComponent<Image>()) img->color = static_cast<int>(i) == chosen ? on : off;
}
}  // namespace

void SettingsScreen::ShowValues() {
    // The slider and the switch are set without notifying, since a listener that calls a setter
    // would store the value again and come back here.
    if (Slider* s = volumeSlider.get()) s->SetValueWithoutNotify(AudioListener::volume);
    if (Text* t = volumeText.get()) t->text = std::to_string(std::lround(AudioListener::volume * 100)) + "%";
    showChoice(qualityButtons, quality(), selectedColor, idleColor);
    // steeringType counts from 1, the buttons from 0.
    showChoice(steeringButtons, PlayerData::steeringType - 1, selectedColor, idleColor);
    showChoice(touchButtons, TouchControlsView::mode(), selectedColor, idleColor);
    showChoice(dayButtons, dayChoice(), selectedColor, idleColor);
    if (Toggle* t = fullScreenToggle.get()) t->SetIsOnWithoutNotify(Screen::fullScreen());
    // The absolute value keeps only the distance from the middle, so -18 and 18 both become 18 in
    // fullscreen and -18 otherwise, however often this runs.
    if (RectTransform* k = fullScreenKnob.get())
        k->anchoredPosition.x = std::fabs(k->anchoredPosition.x) * (Screen::fullScreen() ? 1 : -1);
}

void SettingsScreen::Update() {
    GameObject* p = panel.get();
    bool open = p && p->activeInHierarchy();
    if (open && !open_) ShowValues();  // the steering may have been chosen elsewhere since
    open_ = open;
    if (!open) return;
    // Steps in whole tenths: 0.72 goes down to 0.6 or up to 0.8. SetVolume clamps a step past
    // either end.
    if (Input::GetButtonDown(volumeDown)) SetVolume(std::round(AudioListener::volume * 10 - 1) / 10);
    if (Input::GetButtonDown(volumeUp)) SetVolume(std::round(AudioListener::volume * 10 + 1) / 10);
    if (Input::GetButtonDown(qualityDown)) SetQuality(quality() - 1);
    if (Input::GetButtonDown(qualityUp)) SetQuality(quality() + 1);
    if (Input::GetButtonDown(nextTouch)) SetTouchControls((TouchControlsView::mode() + 1) % 3);
    if (Input::GetButtonDown(nextDayLength))
        SetDayLength(kDayLengths[(dayChoice() + 1) % static_cast<int>(std::size(kDayLengths))]);
    if (Input::GetButtonDown(nextSteering)) {
        // Cycles 1, 2, 3 and back, as 3 % 3 + 1 is 1; without a tilt sensor 1 goes straight to 3.
        int next = PlayerData::steeringType % 3 + 1;
        if (next == 2 && !Input::hasTiltSensor()) next = 3;  // tilt needs a sensor
        if (PlayerData* pd = PlayerData::instance.get()) pd->SetSteeringType(next);
        ShowValues();
    }
}

TH_REGISTER(SettingsScreen)

}  // namespace th
