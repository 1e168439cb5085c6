/*
 * Carries out what the screens' buttons and keys ask for. Level operations go through withManager
 * to the live GameManager. PauseMenu stops the game through it too, but resumes by setting the
 * time scale itself. ModalScreen renews its canvas lock every frame, and LoadingScreen polls the
 * scene load.
 */
#include "hud/Screens.hpp"

#include "core/GameManager.hpp"
#include "engine/input/Input.hpp"

namespace th {

namespace {
// Without a manager f is not called and only a warning is logged.
template <class F>
void withManager(F&& f) {
    if (GameManager* gm = GameManager::instance.get()) f(*gm);
    else Debug::LogWarning("This control needs the game scene's GameManager");
}
}  // namespace

void LevelControls::Pause() { withManager([](GameManager& gm) { gm.Pause(); }); }
void LevelControls::Play() { withManager([](GameManager& gm) { gm.Play(); }); }
void LevelControls::Restart() { withManager([](GameManager& gm) { gm.Restart(); }); }
void LevelControls::Menu() { withManager([](GameManager& gm) { gm.Menu(); }); }
void LevelControls::NextLevel() { withManager([](GameManager& gm) { gm.NextLevel(); }); }
void LevelControls::FreeRide() { withManager([](GameManager& gm) { gm.FreeRide(); }); }
void LevelControls::LoadLast() { withManager([](GameManager& gm) { gm.LoadLast(); }); }
void LevelControls::UpgradeFlag() { withManager([](GameManager& gm) { gm.UpgradeFlag(); }); }
void LevelControls::TutorialCompleted() { withManager([](GameManager& gm) { gm.TutorialCompleted(); }); }
void LevelControls::TutorialCompletedTimber() { withManager([](GameManager& gm) { gm.TutorialCompletedTimber(); }); }
void LevelControls::TutorialCompletedTow() { withManager([](GameManager& gm) { gm.TutorialCompletedTow(); }); }

void PauseMenu::Open() {
    // A time scale of 0 means something else has stopped the game; opening here would let Resume
    // start time under it.
    if (isOpen() || Time::timeScale() == 0) return;
    withManager([](GameManager& gm) { gm.Pause(); });
    if (GameObject* p = panel.get()) p->SetActive(true);
}

void PauseMenu::Resume() {
    // isOpen also proves that panel is set, so it can be used unchecked below.
    if (!isOpen()) return;
    panel->SetActive(false);
    // Only time runs again: the refill and repair of Play belong to a new start.
    Time::setTimeScale(1);
}

void PauseMenu::Update() {
    if (key.empty() || !Input::GetButtonDown(key)) return;
    if (!GroupStateOf(gameObject()).interactable) return;
    if (isOpen()) Resume();
    else Open();
}

void ModalScreen::Lock() {
    Canvas* own = GetComponentInParent<Canvas>();
    // Locks relative to the sorting order of the canvas this screen sits in; outside a canvas
    // nothing is locked.
    if (own) lock_.Lock(own->gameObject(), own->sortingOrder);
}

void LoadingScreen::Update() {
    float p = Mathf::Clamp01(SceneManager::loadProgress());
    if (Slider* b = bar.get()) b->SetValueWithoutNotify(p);
    // The cast cuts the fraction off: 0.999 reads 99%, and 100% appears only at full progress.
    if (Text* t = percent.get()) t->text = std::to_string(static_cast<int>(p * 100)) + "%";
}

TH_REGISTER(UIPanel)
TH_REGISTER(LevelControls)
TH_REGISTER(PauseMenu)
TH_REGISTER(ModalScreen)
TH_REGISTER(LoadingScreen)

}  // namespace th
