/*
 * Checks when coroutines and delayed calls run by stepping a small world by hand and reading the
 * log that a test component fills. Starting a routine runs it to its first wait; later parts run
 * only as the world is stepped. The tests compare game time with real time, fix the order of
 * phases within a frame, and show which ways of switching things off end a routine.
 */
#include <gtest/gtest.h>

#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
class Routines : public MonoBehaviour {
    TH_COMPONENT(Routines, MonoBehaviour)
    std::vector<std::string> log;
    int invoked = 0;
    void Ping() { ++invoked; }
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        // Registers the method under the name that Invoke("Ping", ...) looks up; the lambda given
        // to InvokeRepeating needs no entry.
        v.method("Ping", &Routines::Ping);
    }

    Coroutine Game() {
        log.push_back("game-start");
        co_await WaitForSeconds(1);
        log.push_back("game-1s");
    }
    Coroutine Real() {
        co_await WaitForSecondsRealtime(1);
        log.push_back("real-1s");
    }
    Coroutine Frames() {
        log.push_back("f0");
        co_await NextFrame{};
        log.push_back("f1");
        co_await NextFrame{};
        log.push_back("f2");
    }
    Coroutine Child() {
        co_await WaitForSeconds(0.5f);
        log.push_back("child-done");
    }
    Coroutine Parent() {
        log.push_back("parent-start");
        // The parent resumes only once the child has run to its end, so the child's line always
        // precedes the parent's last one.
        co_await Child();
        log.push_back("parent-after-child");
    }
    Coroutine Fixed() {
        co_await WaitForFixedUpdate{};
        log.push_back("fixed");
        co_await WaitForEndOfFrame{};
        log.push_back("end-of-frame");
    }
};
TH_REGISTER(Routines)

bool has(const std::vector<std::string>& l, const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); }
}  // namespace

TEST(Routines, StoppedGameTimeFreezesWaitsAndInvokesButNotRealTime) {
    TestWorld w;
    auto* r = w.Add<Routines>();
    r->StartCoroutine(r->Game());
    r->StartCoroutine(r->Real());
    r->Invoke("Ping", 0.5f);
    r->InvokeRepeating([r] { r->log.push_back("tick"); }, 0.1f, 0.1f);
    EXPECT_TRUE(has(r->log, "game-start"));  // runs at once up to its first wait
    Time::setTimeScale(0);
    // Two seconds pass the one-second real wait, while the game clock stands still and no fixed
    // step runs.
    w.StepSeconds(2);
    EXPECT_TRUE(has(r->log, "real-1s"));
    EXPECT_FALSE(has(r->log, "game-1s"));
    EXPECT_EQ(r->invoked, 0);
    EXPECT_FALSE(has(r->log, "tick"));
    EXPECT_EQ(w->stats.fixedSteps, 0);
    Time::setTimeScale(1);
    w.StepSeconds(1.05);
    EXPECT_TRUE(has(r->log, "game-1s"));
    EXPECT_EQ(r->invoked, 1);
    // Ticks fall due at 0.1, 0.2 and so on to 1.0, about ten in 1.05 seconds; nine leaves room for
    // one landing late.
    EXPECT_GE(std::count(r->log.begin(), r->log.end(), "tick"), 9);
    r->CancelInvoke();
    EXPECT_FALSE(r->IsInvoking());
}

TEST(Routines, FramesNestingAndPhases) {
    TestWorld w;
    auto* r = w.Add<Routines>();
    r->StartCoroutine(r->Frames());
    EXPECT_EQ(r->log, (std::vector<std::string>{"f0"}));
    // One step must release one wait only: if both went at once, the last entry would already be
    // "f2".
    w.Step();
    EXPECT_EQ(r->log.back(), "f1");
    w.Step();
    EXPECT_EQ(r->log.back(), "f2");

    r->log.clear();
    r->StartCoroutine(r->Parent());
    w.StepSeconds(0.4);
    EXPECT_FALSE(has(r->log, "child-done"));
    // The total is now 0.6 seconds, past the child's wait of 0.5.
    w.StepSeconds(0.2);
    EXPECT_EQ(r->log, (std::vector<std::string>{"parent-start", "child-done", "parent-after-child"}));

    r->log.clear();
    r->StartCoroutine(r->Fixed());
    w.Step(1, 0.05);
    EXPECT_EQ(r->log, (std::vector<std::string>{"fixed", "end-of-frame"}));
}

TEST(Routines, StopWhenTheObjectIsSwitchedOffOrTheRoutineIsStopped) {
    TestWorld w;
    auto* r = w.Add<Routines>();
    r->StartCoroutine(r->Game());
    auto h = r->StartCoroutine(r->Real());
    r->StopCoroutine(h);
    r->gameObject()->SetActive(false);
    // The handle stopped one routine and switching the object off ended the other, so none is
    // left.
    EXPECT_EQ(w->coroutineCount(), 0u);
    r->gameObject()->SetActive(true);
    // Switching the object on again must not revive them, even after both one-second waits would
    // have ended.
    w.StepSeconds(1.5);
    EXPECT_FALSE(has(r->log, "game-1s"));
    EXPECT_FALSE(has(r->log, "real-1s"));
    // Disabling only the component keeps its routines, as game code expects.
    r->StartCoroutine(r->Game());
    r->setEnabled(false);
    w.StepSeconds(1.1);
    EXPECT_TRUE(has(r->log, "game-1s"));
    // A routine cannot start on an inactive object.
    r->gameObject()->SetActive(false);
    // The refusal is a handle that tests false and a logged message, not an exception.
    EXPECT_FALSE(r->StartCoroutine(r->Game()));
    EXPECT_TRUE(TestWorld::LogContains("Coroutine couldn't be started"));
}
