// The countdown of timed missions, on the game manager's kit in missions.
#include <gtest/gtest.h>

#include "support/game/GameSceneKit.hpp"
#include "tasks/Timer.hpp"

using namespace th;
using namespace th::test;

namespace {
// Mission `mission` of the kit (two logs in the cart win it) with the game's countdown.
struct TimedMission {
    // The mission, regime and limits are all in place before kit.Start(), and one frame is then
    // played, so a test's first check sees the timer after its first update rather than as the
    // prefab left it.
    TimedMission(TestWorld& w, std::vector<int> levels, std::vector<float> limits, int mission = 3,
                 GameRegime regime = GameRegime::Missions)
        : kit(w) {
        PlayerData::SetGameRegime(regime);
        PlayerData::missionLevel = mission;
        kit.pd->playerCars[0]->current = true;
        kit.SaveState();
        timer = InstantiatePrefab("ui/countdown")->GetComponent<Timer>();
        frame = timer->timerObj.get();
        timer->levels = std::move(levels);
        timer->time = std::move(limits);
        kit.Start();
        w.Step();
    }
    bool shown() const { return frame->activeSelf() && timer->timerText->gameObject()->activeSelf(); }
    std::string text() const { return timer->timerText->text; }
    bool lost() { return kit.Shown("lose_screen"); }
    GameSceneKit kit;
    Timer* timer = nullptr;
    GameObject* frame = nullptr;
};

// Runs frames until the game clock, not the frame count, has moved on by `seconds`, so the last
// step may overshoot slightly.
void StepGameTime(TestWorld& w, double seconds) {
    // Bounded: a game stopped on the way (an end screen) stops the clock.
    double end = Time::timeAsDouble() + seconds;
    // The cap is 60 frames a second plus ten spare: 5.5 s allows 340 steps. Without it a clock
    // stopped by the lose screen would keep the loop running forever.
    for (int frames = static_cast<int>(seconds * 60) + 10; frames > 0 && Time::timeAsDouble() < end; --frames) w.Step();
}
}  // namespace

TEST(Timer, ShowsTheMinutesAndSecondsLeftWithoutHours) {
    struct Case {
        // 3725 s is 1 h 2 min 5 s, and the hour is dropped. Fractions are cut, not rounded, so
        // 59.9 stays at 59, and a negative rest reads as zero.
        float seconds;
        const char* shown;
    } cases[] = {{125, "02:05"}, {3725, "02:05"}, {10.5f, "00:10"}, {59.9f, "00:59"}, {0, "00:00"}, {-3, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(Timer::Format(c.seconds), c.shown) << c.seconds;
}

// The rest falls by one whole second a tick: five ticks leave 5.5, shown as 00:05, ten leave 0.5,
// shown as 00:00, and the eleventh takes it below zero, which loses the level.
TEST(Timer, CountsDownOnGameTimeAndTheLevelIsLostOnTheEleventhTickOfTenAndAHalfSeconds) {
    TestWorld w;
    TimedMission m(w, {3}, {10.5f});
    EXPECT_TRUE(m.shown());
    EXPECT_TRUE(m.timer->timerActive);
    EXPECT_EQ(m.text(), "00:10");
    double start = Time::timeAsDouble();

    StepGameTime(w, 5.5);
    EXPECT_EQ(m.text(), "00:05");
    Time::setTimeScale(0);
    // StepGameTime waits on the very clock that is stopped here, so it would just use up its frame
    // cap.
    w.StepSeconds(30);  // a stopped game does not count down
    EXPECT_EQ(m.text(), "00:05");
    Time::setTimeScale(1);

    // Measured from `start`, so overshoot in the earlier steps does not add up. It stops between
    // the tenth tick and the eleventh, which the next 0.3 s crosses.
    StepGameTime(w, 10.9 - (Time::timeAsDouble() - start));
    EXPECT_EQ(m.text(), "00:00");  // half a second left
    EXPECT_FALSE(m.lost());
    StepGameTime(w, 0.3);
    EXPECT_TRUE(m.lost());
    EXPECT_EQ(m.timer->residualTime, 0);  // -0.5 shown as nothing left
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST(Timer, AZeroLimitLosesTheLevelOnItsFirstFrame) {
    TestWorld w;
    TimedMission m(w, {3}, {0});
    EXPECT_TRUE(m.lost());
}

TEST(Timer, AMissionCompletedInTimeHidesTheTimerWhenItRunsOut) {
    TestWorld w;
    TimedMission m(w, {3}, {5});
    m.kit.tasks->IncrementItem(ItemType::LogInCart, 2);
    EXPECT_TRUE(m.kit.winMenu->gameObject()->activeSelf());
    EXPECT_TRUE(m.timer->missionComplete);
    m.kit.gm->Play();  // time runs on behind the win screen
    // Six seconds outlast the limit of five, so the timer does run out, but with the mission
    // already complete it hides instead of losing the level.
    StepGameTime(w, 6);
    EXPECT_FALSE(m.timer->gameObject()->activeSelf());
    EXPECT_FALSE(m.lost());
}

TEST(Timer, OnlyAListedMissionIsTimedAndTheLastListingGivesItsLimit) {
    struct Case {
        const char* what;
        std::vector<int> levels;
        std::vector<float> limits;
        GameRegime regime;
        bool timed;
        const char* shown;
    } cases[] = {
        {"listed twice", {3, 5, 3}, {20, 30, 7}, GameRegime::Missions, true, "00:07"},
        {"not listed", {1, 5}, {20, 30}, GameRegime::Missions, false, nullptr},
        {"free ride keeps the last mission's number", {3}, {20}, GameRegime::Free, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        TimedMission m(w, c.levels, c.limits, 3, c.regime);
        EXPECT_EQ(m.shown(), c.timed);
        EXPECT_EQ(m.timer->timerActive, c.timed);
        if (c.timed) {
            EXPECT_EQ(m.text(), c.shown);
        }
        // Long enough to pass the 7 s limit, and also the 20 s one that the free ride would lose
        // to if it were timed.
        StepGameTime(w, 25);
        EXPECT_EQ(m.lost(), c.timed);
    }
}

TEST(Timer, ALimitMissingForAListedMissionIsNamedAndNothingCounts) {
    TestWorld w;
    // Mission 3 is at index 1, but the limits end at index 0. The 45 s below outlast the 40 too,
    // so borrowing mission 1's limit would show up as a loss.
    TimedMission m(w, {1, 3}, {40});
    EXPECT_TRUE(TestWorld::LogContains("Timer: mission 3 is listed at 1 of levels, but time has 1 limits"));
    StepGameTime(w, 45);
    EXPECT_FALSE(m.lost());
}
