/*
 * Checks a message panel's timing through its label's alpha and its active state. Show starts a
 * message that holds, fades and hides in game time and gives way to one already in view;
 * ShowTimeIndependent replaces what is there and runs in real time.
 */
#include <gtest/gtest.h>

#include "support/TestWorld.hpp"
#include "ui/PopupInfo.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// A panel with its label, left inactive so that a test sees Show bring it up. The time scale is
// global, so it is reset here in case it was changed before.
struct Panel {
    explicit Panel(TestWorld& w) {
        Time::setTimeScale(1);
        GameObject* g = w.Create("MessagePanel");
        info = g->AddComponent<PopupInfo>();
        GameObject* l = w.Create("Label");
        l->transform()->SetParent(g->transform(), false);
        info->label = l->AddComponent<Text>();
        g->SetActive(false);
    }
    bool shown() const { return info->gameObject()->activeSelf(); }
    float alpha() const { return info->label->color.a; }
    PopupInfo* info;
};
}  // namespace

TEST(PopupInfo, HoldsTheMessageFadesItAndHidesAfterHoldPlusFade) {
    TestWorld w;
    Panel p(w);  // show_time 2, flash_time 1
    p.info->Show("YOU OUT OF FUEL\n CALL RESCUE");
    EXPECT_TRUE(p.shown());
    EXPECT_EQ(p.info->label->text, "YOU OUT OF FUEL\n CALL RESCUE");
    // After the 2 s hold alpha follows 4 - t, so it passes through values above 1: 1.5 at 2.5 s,
    // 0.5 at 3.5 s.
    struct At {
        double t;
        float alpha;
        bool shown;
    } timeline[] = {{1.9, 1, true}, {2.5, 1.5f, true}, {3.5, 0.5f, true}, {3.9, 0.1f, true}, {4.1, 0, false}};
    double now = 0;
    for (const At& a : timeline) {
        // The table holds times since Show, so only the difference is stepped.
        w.StepSeconds(a.t - now);
        now = a.t;
        SCOPED_TRACE(Str("at ", a.t, " s"));
        EXPECT_EQ(p.shown(), a.shown);
        if (a.shown) {
            EXPECT_NEAR(p.alpha(), a.alpha, 0.04f);
        }
    }
}

TEST(PopupInfo, AMessageInViewStaysAndTheGameTimeFadeStandsStillWhilePaused) {
    TestWorld w;
    Panel p(w);
    p.info->Show("YOU BROKE\n CALL RESCUE");
    // 2.5 s is already in the fade, so a clock still running would show as a change in alpha.
    w.StepSeconds(2.5);
    p.info->Show("YOU OUT OF FUEL\n CALL RESCUE");
    EXPECT_EQ(p.info->label->text, "YOU BROKE\n CALL RESCUE");

    float before = p.alpha();
    Time::setTimeScale(0);
    w.StepSeconds(5);
    EXPECT_TRUE(p.shown());
    EXPECT_EQ(p.alpha(), before);

    // The real-time message replaces it and runs on while the game is stopped.
    p.info->ShowTimeIndependent("PAUSED");
    EXPECT_EQ(p.info->label->text, "PAUSED");
    EXPECT_EQ(p.alpha(), 1);
    w.StepSeconds(1.5);
    EXPECT_NEAR(p.alpha(), 0.5f, 0.04f);
    // This makes 2.1 s in all, just past the 2 s the real-time message lasts.
    w.StepSeconds(0.6);
    EXPECT_FALSE(p.shown());
    Time::setTimeScale(1);
}
