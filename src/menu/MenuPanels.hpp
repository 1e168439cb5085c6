#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"

namespace th {

// One screen of the menu: its panel and where the camera looks from while it is up.
struct MenuScreen {
    TH_RECORD(MenuScreen)
    std::string name;
    Ref<GameObject> panel;
    Ref<Transform> view;  // a pose for the camera; empty keeps the camera where it is

    template <class V>
    void Reflect(V& v) {
        v.field("name", name);
        v.field("panel", panel);
        v.field("view", view);
    }
};

// Keeps exactly one menu screen up: the one shown last, whether a button
// asked for it by name or some component switched its panel on, and eases
// the camera to that screen's view. The menu opens on the upgrade screen
// when the player left a level for it, else on the first screen. Screens
// the menu's first frame opens come after the menu controller has loaded
// the player state, as this component comes after it in the scene.
class MenuPanels : public MonoBehaviour {
    TH_COMPONENT(MenuPanels, MonoBehaviour)
    std::vector<MenuScreen> screens;
    Ref<Transform> cameraRig;
    float cameraEase = 3;  // 1/s
    std::string firstScreen = "Title";
    std::string upgradeScreen = "Upgrade";
    // Run time.
    std::string current;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("screens", screens);
        v.field("cameraRig", cameraRig);
        v.field("cameraEase", cameraEase);
        v.field("firstScreen", firstScreen);
        v.field("upgradeScreen", upgradeScreen);
        v.field("current", current);
        v.method("Show", &MenuPanels::Show);
        v.method("Quit", &MenuPanels::Quit);
    }

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Shows the screen named `name` and hides the others; an unknown name changes nothing.
    void Show(const std::string& name);
    void Quit() { Application::Quit(); }

private:
    const MenuScreen* Find(const std::string& name) const;
    void Remember();
    void EaseCamera(float t);
    std::vector<bool> wasActive_;
    bool openedForUpgrade_ = false;
};

}  // namespace th
