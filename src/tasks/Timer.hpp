#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

class TaskController;

// The countdown of timed missions, on the HUD. When the mission being played
// is listed in `levels`, it counts its limit down once a second of game
// time; reaching zero before the mission is completed loses the level.
class Timer : public MonoBehaviour {
    TH_COMPONENT(Timer, MonoBehaviour)
    Ref<Text> timerText;
    Ref<GameObject> timerObj;  // the HUD frame
    float residualTime = 0;    // seconds left
    bool timerActive = false;
    std::vector<int> levels;   // missions with a limit
    std::vector<float> time;   // their limits in seconds, by the index of `levels`
    bool missionComplete = false;
    Event<> TimeRunOut;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("timerText", timerText);
        v.field("timerObj", timerObj);
        v.field("residualTime", residualTime);
        v.field("timerActive", timerActive);
        v.field("levels", levels);
        v.field("time", time);
        v.field("missionComplete", missionComplete);
        v.method("StartCountDown", &Timer::StartCountDown);
        v.method("AddTime", &Timer::AddTime);
        v.method("PlayerCompletedMission", &Timer::PlayerCompletedMission);
        v.method("UpdateText", &Timer::UpdateText);
    }

    // "MM:SS" of the minutes and seconds of `seconds` (whole hours are not shown).
    static std::string Format(float seconds);

    void StartCountDown(float seconds);
    void AddTime(float amountOfTime) { residualTime += amountOfTime; }
    void PlayerCompletedMission() { missionComplete = true; }
    void OnTimeRunOut();
    void UpdateText();

    void Start() override;
    void OnDestroy() override;

private:
    Coroutine CountDown();
    CoroutineHandle countDown_;
    Ref<TaskController> missions_;
    EventToken completedToken_ = 0;
};

}  // namespace th
