// The winch on a body of its own: the let-go distances, the pull along the
// cable, its sound, anchoring by a tap and by key, and the short rope.
#include <gtest/gtest.h>

#include "core/AudioManager.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/LineRenderer.hpp"
#include "engine/ui/RectTransform.hpp"
#include "support/game/DrivingKit.hpp"
#include "towing/WinchLogic.hpp"

using namespace th;
using namespace th::test;

namespace {
// The game scene's driving kit with the player moved into a free-floating
// body whose winch point sits at its centre: distances come out exact.
struct WinchRig {
    // Declared ahead of the pointers below, which all lead to objects created in this kit's world.
    DrivingKit k;
    Rigidbody* body = nullptr;
    Transform* point = nullptr;
    WinchLogic* winch = nullptr;
    Button *winchButton = nullptr, *dragButton = nullptr, *stopButton = nullptr;
    int stops = 0;  // the stop button's click actions run

    explicit WinchRig(Vector3 at = {0, 1.5f, 60}) {  // clear of the ground, which is within 3 m of an anchor
        k.Start();
        GameObject* g = k.w.Create("Puller");
        g->transform()->setPosition(at);
        g->AddComponent<BoxCollider>()->size = {2, 2, 4};
        body = g->AddComponent<Rigidbody>();
        body->mass = 1000;
        // Without gravity, a velocity read back from the body comes from the winch or from the
        // test itself.
        body->useGravity = false;
        point = k.w.Create("PlayerWinch")->transform();
        // With false the point keeps its local offset instead of its world position, so it lands
        // on the body's centre and moves with the body.
        point->SetParent(g->transform(), false);
        k.gm->playerTransform = g->transform();

        // The fuel button's parent serves as the HUD, so the three new buttons become its
        // siblings.
        GameObject* hud = k.fuelButton->transform()->parent()->gameObject();
        auto button = [&](const char* name, const char* key, Vector2 at) {
            GameObject* b = k.Child(hud, name);
            auto* rt = b->AddComponent<RectTransform>();
            rt->anchoredPosition = at;
            rt->sizeDelta = {160, 80};
            b->AddComponent<Image>();
            auto* btn = b->AddComponent<Button>();
            btn->keyBinding = key;
            return btn;
        };
        winchButton = button("WinchButton", "Winch", {-600, -300});
        dragButton = button("PullButton", "WinchPull", {-600, -200});
        stopButton = button("StopButton", "WinchStop", {-600, -100});

        GameObject* wg = k.w.Create("Winch");
        wg->AddComponent<LineRenderer>();
        winch = wg->AddComponent<WinchLogic>();
        winch->dragButton = dragButton;
        winch->stopButton = stopButton;
        // Default belongs to the input and ground masks but not to the anchor mask, which is why
        // Post puts its object on Props.
        winch->inputMask = LayerMask::GetMask({"Default", "Props", "Trees"});
        winch->anchorMask = LayerMask::GetMask({"Props", "Trees"});
        winch->groundMask = LayerMask::GetMask({"Default"});
        // The winch button only arms the winch. The stop button counts before it stops, so stops
        // rises when a let-go runs through the button and stays put when a test calls StopDragging
        // itself.
        winchButton->onClick.AddListener([this] { winch->CanAttach(true); });
        stopButton->onClick.AddListener([this] {
            ++stops;
            winch->StopDragging();
        });
        k.gm->winch = wg;
        k.Steps(1);
    }
    // Simulated input is shared by all rigs. The distance test ends each case with the pull key
    // still down, and without this reset the next rig would start with it held.
    ~WinchRig() { Input::ResetInputAxes(); }

    // An anchor at a point, as a tap that hit it would set (the ground check included).
    void AnchorAt(Vector3 p) {
        // Only the point is filled in, so Attach works here from a position alone, with no
        // collider to name.
        RaycastHit hit;
        hit.point = p;
        winch->Attach(hit);
    }
    void Hold(const char* button, bool down) {
        Input::SimulateButton(button, down);
        k.Steps(1);  // the key reaches the button in this frame's Update
    }
    // Takes two steps, one with the key down and one with it up, so the winch also runs twice.
    void Press(const char* button) {
        Hold(button, true);
        Hold(button, false);
    }
    // A post of the anchor layers, standing on the ground.
    GameObject* Post(const char* name, Vector3 at) {
        GameObject* g = k.w.Create(name);
        g->setLayer(LayerMask::NameToLayer("Props"));
        g->transform()->setPosition(at);
        // The box is centred on the given position: it reaches 3 m above and below it and 0.2 m to
        // each side.
        g->AddComponent<BoxCollider>()->size = {0.4f, 6, 0.4f};
        return g;
    }
};
}  // namespace

TEST(Winch, PullingGoesOnFromThreeMetresAndLetsGoJustInside) {
    struct Case {
        // Both limits are inclusive: exactly 3 m and exactly 50 m still pull, and one centimetre
        // past either one lets go.
        float distance;
        bool pulls;
    } cases[] = {{3.0f, true}, {2.99f, false}, {50.0f, true}, {50.01f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        WinchRig r;
        // The key goes down before the anchor is set because Hold runs a step. The other way
        // round, that step would already let go at 2.99 m and the check for an attached winch
        // would fail.
        r.Hold("WinchPull", true);
        r.AnchorAt(r.point->position() + Vector3{c.distance, 0, 0});
        ASSERT_TRUE(r.winch->Attached());
        r.k.Steps(1);
        EXPECT_EQ(r.winch->Attached(), c.pulls);
        EXPECT_EQ(r.stops, c.pulls ? 0 : 1) << "a let-go runs the stop button's actions";
        // The anchor lies straight along x, so the full 0.8 m/s shows up in that one component.
        EXPECT_NEAR(r.body->velocity().x, c.pulls ? 0.8f : 0.0f, 1e-4f);
    }
}

TEST(Winch, AnAnchoredWinchLetsGoOfAVehicleDrivenPastFiftyMetresWithoutPulling) {
    WinchRig r;
    // No pull key is held in this test, so the let-go has to come from the distance alone: 49 m,
    // then 50, then 51.
    r.AnchorAt(r.point->position() + Vector3{0, 0, 49});
    r.body->transform()->setPosition(r.body->transform()->position() + Vector3{0, 0, -1});  // 50 m: held
    r.k.Steps(2);
    EXPECT_TRUE(r.winch->Attached());
    r.body->transform()->setPosition(r.body->transform()->position() + Vector3{0, 0, -1});  // 51 m
    r.k.Steps(2);
    EXPECT_FALSE(r.winch->Attached());
    EXPECT_EQ(r.stops, 1);
}

TEST(Winch, PullingDrawsTheVehicleAlongTheStraightCableAtPointEightMetresASecond) {
    WinchRig r;
    Vector3 start = r.point->position();
    // The vector (3, 4, 12) has length 13, so the direction is about (0.23, 0.31, 0.92) and the
    // anchor 30 m along it lies some 9.2 m above the winch point.
    Vector3 along = Vector3{3, 4, 12}.normalized();  // up a steep slope, to one side
    Vector3 anchor = start + along * 30;
    // The ledge sits one metre under the anchor, within reach of the ground check. With nothing
    // below it the anchor would be lowered and the cable would no longer follow the chosen
    // direction.
    r.k.w.Create("Ledge")->AddComponent<BoxCollider>()->transform()->setPosition(anchor - Vector3{0, 1, 0});
    // AnchorAt takes no step of its own, so the ledge gets one before the ground check looks for
    // it.
    r.k.Steps(1);
    r.AnchorAt(anchor);
    ASSERT_EQ(r.winch->AnchorPoint(), anchor) << "ground below it: not lowered";
    r.Hold("WinchPull", true);
    // Set after Hold, whose step has already pulled once, so the next step must overwrite this
    // velocity. A pull that merely added to it would leave most of the slide in place.
    r.body->setVelocity({5, -3, 1});  // sliding away and falling: all of it is replaced
    r.k.Steps(1);
    Vector3 v = r.body->velocity();
    EXPECT_NEAR((v - along * 0.8f).magnitude(), 0, 1e-3f) << v.x << " " << v.y << " " << v.z;
    r.k.Seconds(5);
    Vector3 moved = r.point->position() - start;
    // Five seconds at 0.8 m/s make 4 m, which leaves about 26 m of cable, far from the 3 m limit.
    // The tolerance also takes in the steps pulled before the five seconds began.
    EXPECT_NEAR(moved.magnitude(), 5 * 0.8f, 0.05f);
    // The cross product of two unit vectors has the sine of their angle as its length, so this
    // bounds the drift off the line whatever the distance covered.
    EXPECT_NEAR(Vector3::Cross(moved.normalized(), along).magnitude(), 0, 1e-3f) << "on the cable's line";
    r.Hold("WinchPull", false);
    r.k.Steps(1);
    EXPECT_TRUE(r.winch->Attached()) << "released, the anchor stays";
}

TEST(Winch, ThePullsSoundStopsWhenThePullControlIsLetGoAndLeavesOtherSoundsAlone) {
    // The class state outlives a single test, so it is cleared here and again at the end, before
    // the rig and its audio object go away.
    AudioManager::ResetClassState();
    WinchRig r;
    GameObject* ag = r.k.w.Create("Audio");
    auto* am = ag->AddComponent<AudioManager>();
    am->source = ag->AddComponent<AudioSource>();
    // 80000 samples at 8000 a second last ten seconds, so the clip can't run out by itself within
    // the few steps before the release.
    am->clips = {AudioClip::Create("hydraulic", 1, 8000, std::vector<int16_t>(80000, 1000))};
    r.k.Steps(1);
    r.AnchorAt(r.point->position() + Vector3{0, 0, 30});
    r.Hold("WinchPull", true);
    r.k.Steps(2);
    EXPECT_TRUE(am->source->isPlaying());
    r.Hold("WinchPull", false);
    r.k.Steps(1);
    EXPECT_FALSE(am->source->isPlaying()) << "silent from the first step without the pull";
    // A crane's hydraulics, say, played while the winch stands idle.
    am->PlaySoundClip("hydraulic", true);
    // The winch runs ten idle steps here. If it stopped the sound on every step without a pull,
    // instead of once at the release, this clip would fall silent.
    r.k.Steps(10);
    EXPECT_TRUE(am->source->isPlaying());
    AudioManager::ResetClassState();
}

TEST(Winch, ATapOnTheWorldWithinFiftyMetresAnchorsAndOneOnTheHudOrBeyondDoesNot) {
    WinchRig r;
    GameObject* camObj = r.k.w.Create("Camera");
    camObj->setTag("MainCamera");
    auto* cam = camObj->AddComponent<Camera>();
    // The reach counts from the winch point, not the eye. A post 60 m ahead of the eye is about 55
    // m from the point, and one at 30 m is about 25 m from it.
    Vector3 eye = r.point->position() + Vector3{0, 2, -5};
    camObj->transform()->setPosition(eye);
    struct Case {
        float distance;  // of the post in front of the camera
        bool anchors;
    } cases[] = {{60, false}, {30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        GameObject* post = r.Post("Post", eye + Vector3{0, 0, c.distance});
        camObj->transform()->LookAt(post->transform()->position());
        r.k.Steps(1);
        r.winch->CanAttach(true);
        // Projected after the camera has turned to the post, so the touch falls on the post's
        // centre.
        Vector3 s = cam->WorldToScreenPoint(post->transform()->position());
        Input::SimulateTouch(0, {s.x, s.y}, true);
        r.k.Steps(2);
        Input::SimulateTouch(0, {s.x, s.y}, false);
        r.k.Steps(1);
        EXPECT_EQ(r.winch->Attached(), c.anchors);
        EXPECT_EQ(r.winch->Armed(), !c.anchors) << "a miss leaves the winch armed";
        if (c.anchors) {
            EXPECT_TRUE(TestWorld::LogContains("The Winch's been attached to Post"));
            // Nothing below the post within 3 m: the anchor is lowered.
            EXPECT_TRUE(TestWorld::LogContains("Correction"));
            // The tap meets the face towards the camera, 0.2 m before the post's centre. Lowering
            // the anchor changes its height and leaves z alone.
            EXPECT_NEAR(r.winch->AnchorPoint().z, eye.z + c.distance - 0.2f, 0.05f);
        }
        // Removed at once, so the post can't stand in the way of the next case's tap.
        DestroyImmediate(post);
        r.winch->StopDragging();
    }
    // A touch on the interface is the interface's.
    r.winch->CanAttach(true);
    r.Post("Behind the button", eye + Vector3{0, 0, 20});
    camObj->transform()->LookAt(eye + Vector3{0, 0, 20});
    r.k.Steps(1);
    auto* rt = r.stopButton->GetComponent<RectTransform>();
    Vector2 onButton = rt->screenCenter();
    Input::SimulateTouch(0, onButton, true);
    r.k.Steps(2);
    Input::SimulateTouch(0, onButton, false);
    r.k.Steps(1);
    EXPECT_FALSE(r.winch->Attached());
}

TEST(Winch, TheWinchKeyMarksTheNearestAnchorAheadAndTakesItOnTheSecondPress) {
    WinchRig r;
    GameObject* marker = r.k.w.Create("Marker");
    r.winch->anchorMarker = marker;
    Vector3 p = r.point->position();
    // The body isn't turned, so ahead means +z. Near is about 15.8 m off and Far about 30.3 m, yet
    // Behind, Too close and Abeam are all nearer than Near: distance alone would pick the wrong
    // post.
    r.Post("Behind", p + Vector3{0, 0, -6});
    r.Post("Too close", p + Vector3{1.5f, 0, 3});
    r.Post("Far", p + Vector3{4, 0, 30});
    r.Post("Near", p + Vector3{-5, 0, 15});
    r.Post("Out of reach", p + Vector3{0, 0, 55});
    r.Post("Abeam", p + Vector3{10, 0, 1});
    r.k.Steps(2);
    EXPECT_FALSE(marker->activeSelf()) << "no marker until the winch is armed";
    r.Press("Winch");
    EXPECT_TRUE(r.winch->Armed());
    ASSERT_TRUE(r.winch->AnchorInSight());
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_LT(Vector3::Distance(marker->transform()->position(), p + Vector3{-5, 0, 15}), 0.5f);
    r.Press("Winch");
    EXPECT_TRUE(r.winch->Attached());
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_TRUE(TestWorld::LogContains("The Winch's been attached to Near"));
    // The cable runs from the winch point to the anchor.
    auto* line = r.winch->GetComponent<LineRenderer>();
    ASSERT_EQ(line->positions.size(), 2u);
    EXPECT_LT(Vector3::Distance(line->positions[1], r.winch->AnchorPoint()), 1e-4f);
    EXPECT_LT(Vector3::Distance(line->positions[0], r.point->position()), 1e-4f);
    // Pulled in with its key, then stopped with its own.
    r.Hold("WinchPull", true);
    // One second takes in only 0.8 m of nearly 16, so the winch is still attached when the stop
    // key is pressed.
    r.k.Seconds(1);
    EXPECT_GT(r.body->velocity().magnitude(), 0.79f);
    r.Press("WinchStop");
    EXPECT_FALSE(r.winch->Attached());
    EXPECT_LT(Vector3::Distance(line->positions[1], line->positions[0]), 1e-4f) << "the cable is wound in";
}

TEST(Winch, ARopeIsDrawnUpToFiveMetresAndHiddenBeyond) {
    TestWorld w;
    Transform* a = w.Create("A")->transform();
    Transform* b = w.Create("B")->transform();
    GameObject* g = w.Create("Rope");
    auto* line = g->AddComponent<LineRenderer>();
    auto* rope = g->AddComponent<Rope>();
    rope->startPosition = a;
    rope->endPosition = b;
    a->setPosition({1, 2, 3});
    // The order shown, hidden, shown proves that the line also comes back once the ends are close
    // again.
    for (auto [apart, shown] : {std::pair{5.0f, true}, {5.01f, false}, {1.0f, true}}) {
        b->setPosition({1, 2, 3 + apart});
        w.Step();
        EXPECT_EQ(line->enabled(), shown) << apart;
        // The end point is followed even while the line is hidden, at 5.01 m as well.
        EXPECT_FLOAT_EQ(line->positions[1].z, 3 + apart);
    }
    EXPECT_FLOAT_EQ(line->startWidth, 0.05f);
}

TEST(Winch, TheHudsWinchSetShowsWhileDrivingAVehicleWithAWinchPoint) {
    WinchRig r;
    GameObject* set = r.k.w.Create("Set");
    GameObject* carControls = r.k.w.Create("CarCommon");
    r.winch->winchGUI = set;
    r.k.gm->commonCarGUI = carControls;
    r.k.Steps(1);
    EXPECT_TRUE(set->activeSelf());
    carControls->SetActive(false);  // working a crane
    r.k.Steps(1);
    EXPECT_FALSE(set->activeSelf());
    // Switched back on so that the missing winch point is the only reason left to hide the set.
    carControls->SetActive(true);
    // A vehicle without a winch point.
    GameObject* bare = r.k.w.Create("Bare");
    bare->AddComponent<Rigidbody>()->useGravity = false;
    r.k.gm->playerTransform = bare->transform();
    r.k.Steps(1);
    EXPECT_FALSE(set->activeSelf());
}

TEST(Winch, ARescueToARoadLetsGoOfTheAnchor) {
    WinchRig r;
    // The road point is 20 m behind and the anchor 20 m ahead, 40 m apart. That is inside the 50 m
    // limit, so distance can't explain the let-go, and no step runs between the rescue and the
    // checks.
    r.k.ResetPoint(r.point->position() + Vector3{0, 0, -20});
    r.AnchorAt(r.point->position() + Vector3{0, 0, 20});
    r.k.gm->RescueButton();
    EXPECT_FALSE(r.winch->Attached());
    EXPECT_EQ(r.stops, 1);
}
