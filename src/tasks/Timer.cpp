/*
 * Times a mission and ends the level when the time is gone. Start looks the mission number up in
 * levels and uses its index to take the limit from time; CountDown then lowers residualTime in
 * one-second steps and raises TimeRunOut at zero. The listener reads missionComplete, set through
 * the controller's MissionCompleted event, to choose between hiding the timer and game over.
 */
#include "tasks/Timer.hpp"

#include <cmath>
#include <cstdio>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "tasks/TaskController.hpp"

namespace th {

// 125.9996 s rounds to 126000 ms and gives "02:06"; 3725 s gives "02:05", the hour being dropped.
// Negative input reads "00:00".
std::string Timer::Format(float seconds) {
    // Whole milliseconds first, as a time span reads them, then truncated components.
    long long ms = std::llround(static_cast<double>(std::max(0.0f, seconds)) * 1000.0);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", ms / 60000 % 60, ms / 1000 % 60);
    return buf;
}

void Timer::Start() {
    auto show = [this](bool on) {
        if (Text* t = timerText.get()) t->gameObject()->SetActive(on);
        if (GameObject* g = timerObj.get()) g->SetActive(on);
    };
    show(false);
    timerActive = false;

    // Free ride has no mission of its own: a number left from the last mission played must not time it.
    int found = -1;
    if (PlayerData::GameRegime() == GameRegime::Missions)
        for (size_t i = 0; i < levels.size(); ++i) {
            if (levels[i] != PlayerData::missionLevel) continue;
            show(true);
            timerActive = true;
            TimeRunOut.Add([self = Ref<Timer>(this)] {
                if (self) self->OnTimeRunOut();
            });
            found = static_cast<int>(i);
        }
    // The cast keeps this comparison signed: with an unsigned size, a found of -1 would turn into
    // a huge number and report an error for missions without a limit.
    if (found >= static_cast<int>(time.size())) {
        Debug::LogError(Str("Timer: mission ", PlayerData::missionLevel, " is listed at ", found, " of levels, but time has ",
                            time.size(), " limits"));
        found = -1;
    }
    if (found >= 0) StartCountDown(time[found]);

    missions_ = TaskController::OfGame();
    if (TaskController* tc = missions_.get())
        completedToken_ = tc->MissionCompleted.Add([self = Ref<Timer>(this)] {
            if (self) self->PlayerCompletedMission();
        });
}

void Timer::OnDestroy() {
    if (TaskController* tc = missions_.get()) tc->MissionCompleted.Remove(completedToken_);
}

void Timer::StartCountDown(float seconds) {
    residualTime = seconds;
    UpdateText();
    // Two routines running together would take off two seconds per second.
    StopCoroutine(countDown_);
    countDown_ = StartCoroutine(CountDown());
}

Coroutine Timer::CountDown() {
    while (residualTime > 0) {
        co_await WaitForSeconds(1);
        // Works on the field, not a local copy, so time added or taken off during the wait counts.
        // From 0.5 this gives -0.5, which UpdateText raises to 0, and the loop ends.
        residualTime -= 1;
        UpdateText();
    }
    TimeRunOut.Invoke();
}

void Timer::OnTimeRunOut() {
    if (missionComplete) gameObject()->SetActive(false);
    else if (GameManager* gm = GameManager::instance.get()) gm->GameOver();
}

void Timer::UpdateText() {
    if (residualTime < 0) residualTime = 0;
    if (Text* t = timerText.get()) t->text = Format(residualTime);
}

TH_REGISTER(Timer)

}  // namespace th
