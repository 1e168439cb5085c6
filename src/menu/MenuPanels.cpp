#include "menu/MenuPanels.hpp"

#include "core/PlayerData.hpp"

namespace th {

void MenuPanels::Start() {
    PlayerData* pd = PlayerData::instance.get();
    openedForUpgrade_ = pd && pd->goToUpgradeMenuFlag && Find(upgradeScreen);
    Show(openedForUpgrade_ ? upgradeScreen : firstScreen);
    EaseCamera(1);
}

// The flag holds for the visit it opened, so that the next-step button,
// which starts whenever the title is first shown, still sees it; left set,
// every later visit to the menu would open on the upgrade screen.
void MenuPanels::OnDestroy() {
    if (PlayerData* pd = PlayerData::instance.get(); pd && openedForUpgrade_) pd->goToUpgradeMenuFlag = false;
}

const MenuScreen* MenuPanels::Find(const std::string& name) const {
    for (const MenuScreen& s : screens)
        if (s.name == name) return &s;
    return nullptr;
}

void MenuPanels::Show(const std::string& name) {
    if (!Find(name)) {
        Debug::LogWarning(Str("MenuPanels: no screen \"", name, "\""));
        return;
    }
    current = name;
    // Hide first, so a screen's OnEnable sees the others already gone.
    for (const MenuScreen& s : screens)
        if (GameObject* p = s.panel.get(); p && s.name != name) p->SetActive(false);
    if (GameObject* p = Find(name)->panel.get()) p->SetActive(true);
    // A mission's vehicle view may have switched the camera off.
    if (Transform* rig = cameraRig.get()) rig->gameObject()->SetActive(true);
    Remember();
}

void MenuPanels::Remember() {
    wasActive_.assign(screens.size(), false);
    for (size_t i = 0; i < screens.size(); ++i)
        if (GameObject* p = screens[i].panel.get()) wasActive_[i] = p->activeSelf();
}

void MenuPanels::LateUpdate() {
    if (wasActive_.size() != screens.size()) Remember();
    const MenuScreen* opened = nullptr;
    for (size_t i = 0; i < screens.size(); ++i) {
        GameObject* p = screens[i].panel.get();
        if (p && p->activeSelf() && !wasActive_[i]) opened = &screens[i];
    }
    if (opened)
        Show(opened->name);
    else
        Remember();
    EaseCamera(1 - std::exp(-cameraEase * Time::unscaledDeltaTime()));
}

void MenuPanels::EaseCamera(float t) {
    const MenuScreen* s = Find(current);
    Transform* rig = cameraRig.get();
    Transform* view = s ? s->view.get() : nullptr;
    if (!rig || !view) return;
    rig->SetPositionAndRotation(Vector3::Lerp(rig->position(), view->position(), t),
                                Quaternion::Slerp(rig->rotation(), view->rotation(), t));
}

TH_REGISTER(MenuPanels)

}  // namespace th
