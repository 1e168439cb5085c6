#pragma once
// Small parts the game's screens are made of: a panel that buttons show and
// hide, the controls that leave or resume a level, the pause menu and the
// loading screen.
#include <string>

#include "engine/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Slider.hpp"

namespace th {

// A panel shown and hidden by buttons' click lists.
class UIPanel : public MonoBehaviour {
    TH_COMPONENT(UIPanel, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.method("Show", &UIPanel::Show);
        v.method("Hide", &UIPanel::Hide);
    }
    void Show() { gameObject()->SetActive(true); }
    void Hide() { gameObject()->SetActive(false); }
};

// The level operations for buttons of screens that are prefabs of their own:
// each goes to the live game manager, so a screen needs no path to it.
class LevelControls : public MonoBehaviour {
    TH_COMPONENT(LevelControls, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.method("Pause", &LevelControls::Pause);
        v.method("Play", &LevelControls::Play);
        v.method("ResumeTime", &LevelControls::ResumeTime);
        v.method("Restart", &LevelControls::Restart);
        v.method("Menu", &LevelControls::Menu);
        v.method("NextLevel", &LevelControls::NextLevel);
        v.method("FreeRide", &LevelControls::FreeRide);
        v.method("LoadLast", &LevelControls::LoadLast);
        v.method("UpgradeFlag", &LevelControls::UpgradeFlag);
        v.method("TutorialCompleted", &LevelControls::TutorialCompleted);
        v.method("TutorialCompletedTimber", &LevelControls::TutorialCompletedTimber);
        v.method("TutorialCompletedTow", &LevelControls::TutorialCompletedTow);
    }
    void Pause();
    void Play();
    // Lets game time run again without the refill of Play (a task's text read).
    void ResumeTime() { Time::setTimeScale(1); }
    void Restart();
    void Menu();
    void NextLevel();
    void FreeRide();
    void LoadLast();
    void UpgradeFlag();
    void TutorialCompleted();
    void TutorialCompletedTimber();
    void TutorialCompletedTow();
};

// The pause menu: its key (Escape, a gamepad's Start) opens it while the game
// runs and closes it again; a stopped game (an end screen, a task's text)
// is left alone, and so is the key while a screen above (an advert) holds it.
class PauseMenu : public MonoBehaviour {
    TH_COMPONENT(PauseMenu, MonoBehaviour)
    Ref<GameObject> panel;
    std::string key = "Pause";

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("panel", panel);
        v.field("key", key);
        v.method("Open", &PauseMenu::Open);
        v.method("Resume", &PauseMenu::Resume);
    }
    void Open();
    void Resume();
    bool isOpen() const { return panel && panel->activeSelf(); }
    void Update() override;
};

// A screen over the game (the pause menu, the end screens, a task's text):
// while it is up, the controls of the canvases under it take no presses
// and no keys, so a key meant for the screen reaches nothing below.
class ModalScreen : public MonoBehaviour {
    TH_COMPONENT(ModalScreen, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
    void OnEnable() override { Lock(); }
    void Update() override { Lock(); }  // canvases switched on meanwhile too
    void OnDisable() override { lock_.Unlock(); }

private:
    void Lock();
    CanvasLock lock_;
};

// Follows the scene load in flight with its bar and percentage.
class LoadingScreen : public MonoBehaviour {
    TH_COMPONENT(LoadingScreen, MonoBehaviour)
    Ref<Slider> bar;
    Ref<Text> percent;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("bar", bar);
        v.field("percent", percent);
    }
    void OnEnable() override { Update(); }
    void Update() override;
};

}  // namespace th
