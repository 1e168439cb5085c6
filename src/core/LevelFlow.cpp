// How a level ends (won, task completed, lost) and how the player leaves it.
#include "core/AudioManager.hpp"
#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "core/Task.hpp"
#include "core/WinScreen.hpp"
#include "engine/loop/Console.hpp"

namespace th {

namespace {
void save() {
    if (PlayerData* pd = PlayerData::instance.get()) pd->SaveData();
}
// A level is being left already: a second press of a control changes nothing.
bool sceneLoading() { return SceneManager::loadProgress() >= 0; }

bool shown(GameObject* g) { return g && g->activeInHierarchy(); }

// How the level stands, by the end screen showing: for scripts and recordings.
const bool g_outcome = [] {
    Console::RegisterValue("outcome", [] {
        GameManager* gm = GameManager::instance.get();
        if (!gm) return Value("none");
        if (shown(gm->lose_screen.get())) return Value("lost");
        if (gm->winMenu && shown(gm->winMenu->gameObject())) return Value("won");
        if (gm->taskCompletionMenu && shown(gm->taskCompletionMenu->gameObject())) return Value("task done");
        return Value("playing");
    });
    return true;
}();
}  // namespace

void GameManager::ShowWinMenu() {
    if (missionPaid_) return;
    missionPaid_ = true;
    TurnOffCarsGUI();
    AudioManager::Play("win");
    Pause();
    if (PlayerData::missionLevel == PlayerData::highestLevel && PlayerData::missionLevel < PlayerData::LASTMISSION) ++PlayerData::highestLevel;
    IMissions* tc = missions();
    int reward = tc ? tc->CurrentTask().reward : 0;
    if (tc) tc->AddGold(reward);
    save();
    if (tc) SetActive(tc->GameGUI(), false);
    if (WinScreen* w = winMenu.get()) {
        bool more = PlayerData::missionLevel < PlayerData::LASTMISSION;
        if (more) w->Describe("MISSION COMPLETE", tc ? tc->CurrentTask().DoneLine() : "", true);
        else w->Describe("CAMPAIGN COMPLETE", "All thirty missions are done. The whole taiga is yours to drive.", false);
        w->Show(reward);
    }
    SetActive(towGUI, false);
    SetActive(towCarGUI, false);
    SetActive(commonGUI, false);
    save();
}

void GameManager::ShowTaskCompletionMenu() {
    // Before the pay-once test: a completion raised again in the same moment
    // comes after the free-ride stop has let time run once more.
    Pause();
    if (taskPaid_) return;
    taskPaid_ = true;
    AudioManager::Play("win");
    IFreeRideTasks* fr = freeRide();
    const Task* task = fr ? fr->RunningTask() : nullptr;
    int reward = task ? task->reward : 0;
    if (IMissions* tc = missions()) tc->AddGold(reward);
    save();
    if (WinScreen* w = taskCompletionMenu.get()) w->Show(reward);
}

void GameManager::GameOver() {
    Pause();
    if (IMissions* tc = missions()) SetActive(tc->GameGUI(), false);
    SetActive(towGUI, false);
    SetActive(commonGUI, false);
    if (GameObject* lose = lose_screen.get()) lose->SetActive(true);
    TurnOffCarsGUI();
    YouLose.Invoke();
    // Stopping a free-ride task on YouLose lets time run again; the lose
    // screen keeps it stopped until one of its buttons leaves.
    Pause();
    AudioManager::Play("fail");
}

void GameManager::Pause() { Time::setTimeScale(0); }

void GameManager::Play() {
    Time::setTimeScale(1);
    PlayerData::SetDurability(100);
    PlayerData::SetFuel(100);
}

void GameManager::Restart() {
    if (sceneLoading()) return;
    Play();
    LoadLevelScene("game");
}

void GameManager::Menu() {
    if (sceneLoading()) return;
    Play();
    LoadLevelScene("menu");
}

void GameManager::NextLevel() {
    if (sceneLoading()) return;
    Play();
    // There is no mission after the last: the campaign ends in the menu.
    if (PlayerData::missionLevel >= PlayerData::LASTMISSION) {
        LoadLevelScene("menu");
        return;
    }
    ++PlayerData::missionLevel;
    save();
    LoadLevelScene("game");
}

void GameManager::FreeRide() {
    if (sceneLoading()) return;
    Play();
    PlayerData::SetGameRegime(GameRegime::Free);
    // A player who never chose in the garage drives the first vehicle they own.
    if (PlayerData* pd = PlayerData::instance.get(); pd && !pd->GetCurrentCar())
        for (auto& car : pd->playerCars)
            if (car && car->bought) {
                car->current = true;
                break;
            }
    save();
    LoadLevelScene("game");
}

// These two leave without Play(); the next scene must still start with time
// running, or its one-second start routine would never end. The mission
// chosen here is saved: the next scene's start reads the player state again.
void GameManager::LoadLast() {
    if (sceneLoading()) return;
    PlayerData::missionLevel = PlayerData::highestLevel;
    save();
    Time::setTimeScale(1);
    LoadLevelScene("game");
}

void GameManager::UpgradeFlag() {
    if (sceneLoading()) return;
    if (PlayerData* pd = PlayerData::instance.get()) pd->goToUpgradeMenuFlag = true;
    Time::setTimeScale(1);
    LoadLevelScene("menu");
}

void GameManager::LoadLevelScene(const std::string& name) {
    if (GameObject* screen = loadingScreen.get()) screen->SetActive(true);
    SceneManager::LoadSceneAsync(name);
}

}  // namespace th
