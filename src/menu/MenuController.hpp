#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/CarType.hpp"
#include "engine/Engine.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Sprite.hpp"

namespace th {

// The menu's level choice: the mode, the scene, the mission buttons and the
// load of the chosen level.
class MenuController : public MonoBehaviour {
    TH_COMPONENT(MenuController, MonoBehaviour)
    std::shared_ptr<Sprite> lvl_opened, lvl_completed, lvl_blocked;
    std::vector<Ref<Button>> lvl_buttons;  // button i starts mission i + 1
    Ref<GameObject> levelsContainer;
    bool openAllLevels = false;
    int currentLevel = 0;
    CarType carType = CarType::LoggingTruck;
    GameRegime gameRegime = GameRegime::Free;
    std::string levelName;
    Ref<GameObject> loadingScreen;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("lvl_opened", lvl_opened);
        v.field("lvl_completed", lvl_completed);
        v.field("lvl_blocked", lvl_blocked);
        v.field("lvl_buttons", lvl_buttons);
        v.field("levelsContainer", levelsContainer);
        v.field("openAllLevels", openAllLevels);
        v.field("currentLevel", currentLevel);
        v.field("carType", carType);
        v.field("gameRegime", gameRegime);
        v.field("levelName", levelName);
        v.field("loadingScreen", loadingScreen);
        v.method("SetGameRegimeFree", &MenuController::SetGameRegimeFree);
        v.method("SetGameRegimeMissions", &MenuController::SetGameRegimeMissions);
        v.method("OnSceneChosen", &MenuController::OnSceneChosen);
        v.method("OpenLevels", &MenuController::OpenLevels);
        v.method("SetCarType", &MenuController::SetCarType);
        v.method("LoadLevel", static_cast<void (MenuController::*)(int)>(&MenuController::LoadLevel));
        v.method("StartGame", &MenuController::StartGame);
        v.method("ClearData", &MenuController::ClearData);
    }

    void Start() override;
    void SetGameRegimeFree() { gameRegime = GameRegime::Free; }
    void SetGameRegimeMissions() { gameRegime = GameRegime::Missions; }
    void OnSceneChosen(const std::string& sceneName);
    void OpenLevels();
    // A name that is no vehicle type leaves carType as it was.
    void SetCarType(const std::string& type);
    void LoadLevel(int lvl) { currentLevel = lvl; }
    void StartGame() { LoadLevel(currentLevel, levelName); }
    // Stores the mode and the mission, saves, and loads `scene` behind the loading screen.
    void LoadLevel(int lvl, const std::string& scene);
    void ClearData();
};

}  // namespace th
