/*
 * Opens the level buttons the player has reached and starts the chosen level. OnSceneChosen keeps
 * the scene name, which the garage later hands back to LoadLevel together with currentLevel.
 * Progress and the chosen regime live in PlayerData, so LoadLevel writes them there before it
 * requests the scene.
 */
#include "menu/MenuController.hpp"

#include "core/PlayerData.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

namespace {
// Shows the number and hides the lock (the image on child 1).
void unlock(Button& b) {
    // The lock is looked up only when a second child exists; the numbers are searched for among
    // inactive children too.
    Transform* t = b.transform();
    if (t->childCount() > 1)
        if (Image* lock = t->GetChild(1)->gameObject()->GetComponent<Image>()) lock->setEnabled(false);
    for (Text* number : b.GetComponentsInChildren<Text>(true)) number->setEnabled(true);
}
}  // namespace

void MenuController::Start() {
    if (PlayerData* pd = PlayerData::instance.get()) pd->LoadData();
}

void MenuController::OnSceneChosen(const std::string& sceneName) {
    levelName = sceneName;
    if (gameRegime == GameRegime::Missions) OpenLevels();
}

void MenuController::OpenLevels() {
    int open = openAllLevels ? PlayerData::LASTMISSION : PlayerData::highestLevel;
    for (int i = 0; i < open && i < static_cast<int>(lvl_buttons.size()); ++i)
        if (Button* b = lvl_buttons[i].get()) {
            b->interactable = true;
            unlock(*b);
        }
    // Comes after the loop: with highestLevel 0 the loop opens nothing, then the value becomes 1,
    // and button 0 is made usable here as the latest level.
    if (PlayerData::highestLevel < 1) ++PlayerData::highestLevel;  // in memory only
    int last = PlayerData::highestLevel - 1;
    if (last >= 0 && last < static_cast<int>(lvl_buttons.size()))
        if (Button* b = lvl_buttons[last].get()) {
            b->interactable = true;
            if (Image* img = b->GetComponent<Image>()) img->sprite = lvl_opened;
        }
    if (!lvl_buttons.empty())
        if (Button* first = lvl_buttons[0].get()) unlock(*first);
}

void MenuController::SetCarType(const std::string& type) {
    // An unknown name matches nothing and leaves carType as it was.
    for (int i = 0; i < EnumNames<CarType>::count; ++i)
        if (type == EnumNames<CarType>::names[i]) {
            carType = static_cast<CarType>(i);
            return;
        }
}

void MenuController::LoadLevel(int lvl, const std::string& scene) {
    // The regime and level must be set before SaveData runs, and the save precedes the scene
    // change.
    PlayerData::SetGameRegime(gameRegime);
    PlayerData::missionLevel = lvl;
    if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
    SceneManager::LoadSceneAsync(scene);
    if (GameObject* screen = loadingScreen.get()) screen->SetActive(true);
}

void MenuController::ClearData() { PlayerPrefs::DeleteAll(); }

TH_REGISTER(MenuController)

}  // namespace th
