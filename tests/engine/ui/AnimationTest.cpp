/*
 * Runs animator states, ease curves and tweens in simulated time and compares the fields they
 * drive with values worked out by hand. The animator tests load kScene as a world, play its states
 * by name and let their events call Counter through its reflected method. The tween tests start
 * fades on UI objects and watch alpha and callbacks as StepSeconds moves time on. The time scale
 * is static state shared with the engine, so a test that sets it to 0 puts it back to 1 before
 * checking anything that needs game time.
 */
#include <gtest/gtest.h>

#include "engine/loop/Console.hpp"
#include "engine/loop/Time.hpp"
#include "engine/ui/Animator.hpp"
#include "engine/ui/Tween.hpp"
#include "support/UIKit.hpp"

using namespace th;
using th::test::TestWorld;
using th::test::UIKit;

namespace {
// Keeps both a count and the last argument, so a test can tell an event that fired twice from one
// that fired once with the right text.
class Counter : public MonoBehaviour {
    TH_COMPONENT(Counter, MonoBehaviour)
    int marks = 0;
    std::string last;
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        // The scene's events find the method by this string. WinScreen writes it as "Mark" and
        // Pulse as "Counter.Mark", and both forms have to arrive here.
        v.method("Mark", &Counter::Mark);
    }
    void Mark(const std::string& s) {
        ++marks;
        last = s;
    }
};
TH_REGISTER(Counter)

// A win screen: its panel slides up and fades in, "Mark" fires at 0.25 s.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"component": "Canvas"}], "children": [
    {"name": "Screen", "components": [
       {"component": "RectTransform"},
       {"component": "Counter"},
       {"component": "Animator", "updateMode": "UnscaledTime", "states": [
         {"name": "WinScreen", "tracks": [
            {"path": "Panel", "property": "position", "keys": [[0, 0, -200, 0], [0.5, 0, 0, 0]]},
            {"path": "Panel", "property": "alpha", "keys": [[0, 0, 0, 0], [0.5, 1, 0, 0]]},
            {"path": "Badge", "property": "active", "keys": [[0, 0, 0, 0], [0.4, 1, 0, 0]]}],
          "events": [{"time": 0.25, "function": "Mark", "arg": "money"}]},
         {"name": "Pulse", "loop": true, "tracks": [
            {"path": "Panel", "property": "scale", "ease": "InOutSine", "keys": [[0, 1, 1, 1], [0.5, 1.2, 1.2, 1], [1, 1, 1, 1]]}],
          "events": [{"time": 0.5, "function": "Counter.Mark", "arg": "beat"}]}]}],
     "children": [
       {"name": "Panel", "components": [{"component": "RectTransform"}, {"component": "CanvasGroup"}]},
       {"name": "Badge", "active": false, "components": [{"component": "RectTransform"}]}]}]}]})";
}  // namespace

TEST(Animator, PlaysANamedStateWithItsKeysAndEventsOnRealTime) {
    TestWorld w;
    w.LoadScene(Value::Parse(kScene));
    GameObject* screen = Console::FindObject("/Canvas/Screen");
    ASSERT_NE(screen, nullptr);
    auto* anim = screen->GetComponent<Animator>();
    auto* counter = screen->GetComponent<Counter>();
    auto* panel = Console::FindObject("/Canvas/Screen/Panel")->GetComponent<RectTransform>();
    auto* group = panel->GetComponent<CanvasGroup>();
    GameObject* badge = Console::FindObject("/Canvas/Screen/Badge");

    // WinScreen's animator is set to UnscaledTime, so it must advance even though game time does
    // not.
    Time::setTimeScale(0);  // an end screen: game time stopped
    anim->Play("WinScreen");
    EXPECT_EQ(panel->anchoredPosition, Vector2(0, -200));  // posed at once
    EXPECT_EQ(group->alpha, 0.0f);
    // Half of the 0.5 s track: y is -200 + 0.5 * 200 = -100 and alpha is 0.5. The event at 0.25 s
    // is already due. The badge's keys run from 0 to 1 over 0.4 s, and a time between them must
    // not switch it on yet.
    w.StepSeconds(0.25);
    EXPECT_NEAR(panel->anchoredPosition.y, -100, 1.0f);
    EXPECT_NEAR(group->alpha, 0.5f, 0.02f);
    EXPECT_EQ(counter->marks, 1);
    EXPECT_EQ(counter->last, "money");
    EXPECT_FALSE(badge->activeSelf());
    // Now 0.75 s in, past the last key at 0.5 s. The state does not loop, so it stops there and
    // its event is not fired again.
    w.StepSeconds(0.5);
    EXPECT_EQ(panel->anchoredPosition, Vector2(0, 0));  // holds its last pose
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(counter->marks, 1);
    // Pulse below runs on game time and would not move at scale 0.
    Time::setTimeScale(1);

    // A looping state fires its event every round.
    anim->updateMode = AnimatorUpdateMode::Normal;
    anim->Play("Pulse");
    w.StepSeconds(2.6);
    EXPECT_TRUE(anim->IsInState("Pulse"));
    EXPECT_TRUE(anim->IsPlaying());
    // Pulse lasts 1 s with its event at 0.5 s, so 2.6 s pass it at 0.5, 1.5 and 2.5: three calls
    // on top of the one from WinScreen.
    EXPECT_EQ(counter->marks, 1 + 3);
    EXPECT_EQ(counter->last, "beat");

    // Game time frozen: a normal-mode animator stands still.
    Time::setTimeScale(0);
    float t = anim->stateTime();
    w.StepSeconds(0.3);
    EXPECT_EQ(anim->stateTime(), t);
    Time::setTimeScale(1);

    // An unknown name is logged with the object's path, and the state already playing is left as
    // it was.
    anim->Play("NoSuchState");
    EXPECT_TRUE(TestWorld::LogContains("Animator on 'Canvas/Screen': no state \"NoSuchState\""));
    EXPECT_TRUE(anim->IsInState("Pulse"));
}

TEST(Animator, BadStateDataIsRefusedWhenTheSceneLoads) {
    TestWorld w;
    std::string scene = kScene;
    // 11 is the length of "InOutSine" with its two quotes, so the scene stays valid JSON and just
    // the ease name is wrong.
    scene.replace(scene.find("\"InOutSine\""), 11, "\"Wobbly\"");
    try {
        w.LoadScene(Value::Parse(scene));
        // Reached if loading did not throw. FAIL also returns from the test.
        FAIL() << "loaded";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"Wobbly\" is not a value of enum"), std::string::npos) << e.what();
    }
}

TEST(Ease, CurvesStartAtZeroEndAtOneAndHaveTheirShape) {
    for (int i = 0; i < EnumNames<Ease>::count; ++i) {
        // The cast relies on the enum's values running from 0 without gaps, in step with the names
        // table.
        Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-5) << EnumNames<Ease>::names[i];
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-5) << EnumNames<Ease>::names[i];
    }
    // Mid-curve values tell apart curves that share their end points. At 0.5, OutQuad gives 1 -
    // 0.5 * 0.5 = 0.75, InCirc 1 - sqrt(1 - 0.25) = 0.133975 and InExpo 2^-5 = 0.03125.
    struct Case {
        Ease e;
        float t, v;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},     {Ease::OutQuad, 0.5f, 0.75f},   {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InOutCubic, 0.5f, 0.5f}, {Ease::InCirc, 0.5f, 0.133975f}, {Ease::OutSine, 0.5f, 0.707107f},
        {Ease::InExpo, 0.5f, 0.03125f}, {Ease::OutBounce, 0.5f, 0.765625f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.e, c.t), c.v, 1e-4) << static_cast<int>(c.e);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);   // pulls back first
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots
}

TEST(Tween, FadeEasesToItsEndThenCallsBackOnce) {
    TestWorld w;
    UIKit ui(w);
    Image* dirt = ui.Panel("Dirt", {500, 500}, {100, 100});
    dirt->color.a = 0;
    // The mud splash: in over 0.2 s, then out over 2 s on the in-circ curve.
    std::vector<std::string> steps;
    // The second fade is started from the first one's callback, so it begins at alpha 1. Both
    // callbacks hold references to locals of this test and must run before it returns.
    DOFade(dirt, 1, 0.2f).SetEase(Ease::Linear).OnComplete([&] {
        steps.push_back("in");
        DOFade(dirt, 0, 2).SetEase(Ease::InCirc).OnComplete([&] { steps.push_back("out"); });
    });
    w.StepSeconds(0.1);
    EXPECT_NEAR(dirt->color.a, 0.5f, 0.02f);
    // 0.22 s in all: the first fade is over, and the second has run about 0.02 of its 2 s, too
    // little on this curve to show in alpha.
    w.StepSeconds(0.12);
    EXPECT_NEAR(dirt->color.a, 1.0f, 0.01f);
    EXPECT_EQ(steps, (std::vector<std::string>{"in"}));
    w.StepSeconds(1.0);
    EXPECT_NEAR(dirt->color.a, 1 - 0.133975f, 0.02f);  // in-circ: slow at first
    // 2.32 s in all, beyond the 0.2 + 2 s that both fades need.
    w.StepSeconds(1.1);
    EXPECT_EQ(dirt->color.a, 0.0f);
    EXPECT_EQ(steps, (std::vector<std::string>{"in", "out"}));
}

TEST(Tween, GameTimeTweensPauseAndRealTimeOnesRunOn) {
    TestWorld w;
    UIKit ui(w);
    auto* group = ui.canvas->AddComponent<CanvasGroup>();
    Image* img = ui.Panel("Icon", {500, 500}, {100, 100});
    Tween game = DOFade(img, 0, 1).SetEase(Ease::Linear);
    // SetUpdate(true) puts this fade on real time, while the one above stays on game time.
    Tween real = DOFade(group, 0, 1).SetEase(Ease::Linear).SetUpdate(true);
    Time::setTimeScale(0);
    w.StepSeconds(0.5);
    EXPECT_EQ(img->color.a, 1.0f);
    EXPECT_NEAR(group->alpha, 0.5f, 0.02f);
    Time::setTimeScale(1);
    EXPECT_TRUE(game.IsActive());

    // Killed with `complete`: at its end at once, callback run.
    bool done = false;
    // No step follows, so the jump to the end value and the callback must both happen inside Kill.
    game.OnComplete([&] { done = true; }).Kill(true);
    EXPECT_EQ(img->color.a, 0.0f);
    EXPECT_TRUE(done);
    EXPECT_FALSE(game.IsActive());

    // A tween whose target is destroyed ends quietly.
    bool called = false;
    real.OnComplete([&] { called = true; });
    // The faded group sits on this canvas and goes with it. The tween had about 0.5 s left, so the
    // 1 s step would have completed it had it lived on.
    DestroyImmediate(ui.canvas);
    w.StepSeconds(1);
    EXPECT_FALSE(called);
    EXPECT_FALSE(real.IsActive());
}
