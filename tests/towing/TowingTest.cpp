// The tow fork and the cars it takes: real trigger contacts of the fork's tips,
// the real tow joint, the yards' counting and the towed car's knocks.
#include <gtest/gtest.h>

#include <set>

#include "core/ObjectPool.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "engine/ui/UI.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "support/PhysicsFixtures.hpp"
#include "support/game/GameSceneKit.hpp"
#include "tasks/Timer.hpp"
#include "towing/CarEvacuation.hpp"
#include "towing/TowController.hpp"
#include "towing/TowCrane.hpp"
#include "towing/TowingLinks.hpp"
#include "logging/ManipulatorScrollbar.hpp"
#include "logging/Stabilisers.hpp"
#include "engine/render/Render.hpp"
#include "core/PlayerCar.hpp"

using namespace th;
using namespace th::test;

namespace {

// Remembers the floating texts the game manager shows.
class PopupRecord : public MonoBehaviour, public IPopup {
    TH_COMPONENT(PopupRecord, MonoBehaviour)
    static std::vector<std::string>& shown() {
        static std::vector<std::string> s;
        return s;
    }
    void Show(Vector3, Color, const std::string& val, float) override { shown().push_back(val); }
};

GameObject* Child(GameObject* parent, const std::string& name, Vector3 at = {}) {
    GameObject* g = GameObject::Create(name);
    g->transform()->SetParent(parent->transform(), false);
    g->transform()->setLocalPosition(at);
    return g;
}

// A car that may be towed: its tagged collider and its body on one object,
// kinematic as the map leaves it.
CarEvacuation* Car(TestWorld& w, const std::string& name, Vector3 at) {
    GameObject* g = w.Create(name);
    g->setTag("CarToEvacuate");
    g->transform()->setPosition(at);
    auto* box = g->AddComponent<BoxCollider>();
    box->size = {1.8f, 1.4f, 4};
    box->center = {0, 0.7f, 0};
    auto* rb = g->AddComponent<Rigidbody>();
    rb->mass = 1200;
    rb->isKinematic = true;
    auto* ev = g->AddComponent<CarEvacuation>();
    ev->halo = Child(g, "Halo");
    return ev;
}

// The game scene's kit (for the manager, the counters and the pool) and a tow
// truck: a body on the ground with a vehicle controller, the hand at the
// fork and the two tips' trigger volumes 1.5 m apart behind it.
struct Fork {
    explicit Fork(TestWorld& world) : w(world), kit(world) {
        Ground(w, {400, 1, 400});
        GameObject* popup = kit.pool->transform()->Find("Popup/Template")->gameObject();
        popup->AddComponent<PopupRecord>();
        PopupRecord::shown().clear();
        GameObject* t = w.Create("TowTruckUnderTest");
        t->transform()->setPosition({0, 0, 100});
        truck = t->AddComponent<Rigidbody>();
        truck->mass = 10000;
        auto* chassis = Child(t, "Chassis", {0, 0.6f, 0})->AddComponent<BoxCollider>();
        chassis->size = {2.2f, 1.2f, 8};
        vc = t->AddComponent<VehicleController>();
        vc->towOn = true;
        GameObject* hand = Child(t, "CarHand", {0, 0.8f, -5});
        for (float x : {-0.75f, 0.75f}) {
            GameObject* tip = Child(t, x < 0 ? "TipL" : "TipR", {x, 0.8f, -5.3f});
            auto* v = tip->AddComponent<BoxCollider>();
            v->isTrigger = true;
            v->size = {0.3f, 0.4f, 0.8f};
            (x < 0 ? left : right) = tip->AddComponent<Tow>();
        }
        GameObject* button = w.Create("Attach");
        attach = button->AddComponent<Button>();
        label = Child(button, "Label")->AddComponent<Text>();
        timerGO = w.Create("Countdown");
        timer = timerGO->AddComponent<Timer>();
        tow = t->AddComponent<TowController>();
        tow->carHand = hand->transform();
        tow->towTipLeft = left;
        tow->towTipRight = right;
        tow->attachCar = attach;
        tow->timer = timer;
        tow->standartOffset = {0, 0.8f, 2.2f};
        tow->CarDecoupled.Add([this] { ++decoupled; });
        tow->CarCoupled.Add([this](const std::string& n) { coupledNames.push_back(n); });
        kit.Start();
        Seconds(w, 0.5);
    }
    // A car whose nose meets the fork: both tips inside it, or with `sideways` only the right one.
    CarEvacuation* CarAtFork(const std::string& name = "BrokenVolga", float sideways = 0) {
        Vector3 p = truck->transform()->position();
        return Car(w, name, {p.x + sideways, 0, p.z - 6.9f});
    }
    bool Coupled(const CarEvacuation* c) const {
        return tow->joint1 && tow->joint1->connectedBody.get() == c->rb.get() && vc->towCoupled &&
               c->State() == EvacuationState::Coupled;
    }
    void Click() { tow->ClickedAttach(); }

    TestWorld& w;
    GameSceneKit kit;
    Rigidbody* truck = nullptr;
    VehicleController* vc = nullptr;
    TowController* tow = nullptr;
    Tow *left = nullptr, *right = nullptr;
    Button* attach = nullptr;
    Text* label = nullptr;
    GameObject* timerGO = nullptr;
    Timer* timer = nullptr;
    int decoupled = 0;
    std::vector<std::string> coupledNames;
};

Collision Knock(float speed, const std::string& other = "Rock", bool contact = true) {
    Collision c;
    c.relativeVelocity = {0, 0, speed};
    if (contact) c.contacts.push_back(ContactPoint{});
    GameObject* g = GameObject::Create(other);
    c.gameObject = g;
    return c;
}

}  // namespace

TH_DESCRIBE(PopupRecord)

TEST(TowFork, OneTipOnACarLeavesTheButtonUnusableAndBothTipsCoupleAfterAClick) {
    TestWorld w;
    Fork f(w);
    CarEvacuation* car = f.CarAtFork("BrokenVolga", 1.4f);
    Steps(w, 3);
    EXPECT_TRUE(f.right->carToEvacuate);
    EXPECT_FALSE(f.left->carToEvacuate);
    EXPECT_FALSE(f.attach->interactable);
    EXPECT_EQ(f.label->text, "ATTACH");
    f.tow->ClickedAttach();
    Seconds(w, 1.1);
    EXPECT_FALSE(f.Coupled(car));

    // Both tips in the car: usable, and a click couples it.
    car->transform()->setPosition(car->transform()->position() - Vector3(1.4f, 0, 0));
    Steps(w, 3);
    EXPECT_TRUE(f.attach->interactable);
    EXPECT_EQ(f.label->text, "ATTACH");
    EXPECT_FALSE(f.Coupled(car));  // no click yet: a click is forgotten after a second
    f.Click();
    Steps(w, 2);
    ASSERT_TRUE(f.Coupled(car));
    EXPECT_FALSE(car->rb->isKinematic);
    EXPECT_FALSE(car->halo->activeSelf());
    EXPECT_EQ(f.coupledNames, std::vector<std::string>{"BrokenVolga"});
    EXPECT_TRUE(f.attach->interactable);
    EXPECT_EQ(f.label->text, "DETACH");
    // Held by the real joint: the car's point sits at the hand.
    Seconds(w, 1);
    Vector3 held = car->transform()->TransformPoint(f.tow->standartOffset);
    EXPECT_LT(Vector3::Distance(held, f.tow->carHand->position()), 0.1f);

    // One tip off the car while coupled: still "DETACH".
    f.right->carToEvacuate = nullptr;
    Steps(w, 1);
    EXPECT_EQ(f.label->text, "DETACH");
    EXPECT_TRUE(f.attach->interactable);
}

TEST(TowFork, TowModeOffReleasesTheCarNextFrameAndTheCoolDownHoldsOffTheNextCoupling) {
    TestWorld w;
    Fork f(w);
    CarEvacuation* car = f.CarAtFork();
    Steps(w, 3);
    f.Click();
    Steps(w, 2);
    ASSERT_TRUE(f.Coupled(car));

    f.vc->towOn = false;
    Steps(w, 1);
    EXPECT_EQ(car->State(), EvacuationState::Decoupled);
    EXPECT_FALSE(f.vc->towCoupled);
    EXPECT_FALSE(f.tow->joint1);
    EXPECT_FALSE(f.tow->car);
    EXPECT_LT(f.tow->cullDownTimer, 0.05f);
    EXPECT_EQ(f.decoupled, 1);
    EXPECT_TRUE(car->halo->activeSelf());
    EXPECT_FALSE(car->rb->isKinematic);

    // Tow mode on again with the car still on the fork: a click within three
    // seconds of the release does nothing, and is forgotten a second later.
    Seconds(w, 0.9);
    f.vc->towOn = true;
    Steps(w, 2);
    ASSERT_TRUE(f.attach->interactable);
    f.Click();
    Seconds(w, 1.2);
    EXPECT_FALSE(f.Coupled(car));
    EXPECT_TRUE(car->rb->isKinematic);  // frozen where it stood 2 s after the release
    Seconds(w, 1);
    EXPECT_FALSE(f.Coupled(car));
    f.Click();
    Steps(w, 2);
    EXPECT_TRUE(f.Coupled(car));
}

TEST(TowFork, DetachLetsGoThroughTheTowMode) {
    TestWorld w;
    Fork f(w);
    CarEvacuation* car = f.CarAtFork();
    Steps(w, 3);
    f.Click();
    Steps(w, 2);
    ASSERT_TRUE(f.Coupled(car));
    f.tow->ClickedAttach();  // "DETACH"
    EXPECT_FALSE(f.vc->towOn);
    Steps(w, 2);
    EXPECT_EQ(car->State(), EvacuationState::Decoupled);
    EXPECT_EQ(f.label->text, "ATTACH");
}

// The guards against the physics engine's jumps ride only on the coupled car:
// on at the coupling, off at the release. A logging truck with logs on its bed,
// laid out so its rule's tow point (9 m ahead of it, 2 m down) meets the fork.
TEST(TowedCarGuards, TheCoupledCarCarriesTheGuardsUntilItsReleaseAndItsLogsStayOnItsBed) {
    TestWorld w;
    Fork f(w);
    f.truck->gameObject()->AddComponent<TowedCarGuards>();
    Vector3 hand = f.tow->carHand->position();
    CarEvacuation* truck = Car(w, "BrokenLoggingTruck", hand - Vector3(0, 1.99f, 8.96f));
    truck->gameObject()->AddComponent<TowedTrailer>();  // as the map's cars roll behind the truck
    auto* cab = truck->GetComponent<BoxCollider>();
    cab->center = {0, 1.99f + 0.7f, 8.96f - 0.35f - 2};
    GameObject* model = Child(truck->gameObject(), "Model", {0, 1.99f, 6.6f});
    auto* bed = Child(model, "Bed", {0, 0.2f, -3})->AddComponent<BoxCollider>();
    bed->size = {2.2f, 0.2f, 4};
    GameObject* load = Child(model, "Load");
    std::vector<GameObject*> logs;
    for (float x : {-0.5f, 0.5f}) {
        GameObject* log = Child(load, "Log", {x, 0.6f, -3});
        log->AddComponent<BoxCollider>()->size = {0.45f, 0.45f, 3.5f};
        logs.push_back(log);
    }
    CarEvacuation* bystander = Car(w, "BrokenUAZ", {8, 0, 60});
    auto logsHaveBodies = [&] {
        int n = 0;
        for (GameObject* l : logs) n += l->GetComponent<Rigidbody>() != nullptr;
        return n;
    };
    auto guards = [](CarEvacuation* c) {
        GameObject* g = c->gameObject();
        return int(g->GetComponents<VehicleJumpDamper>().size()) + int(g->GetComponents<TowedTruckColliderFlicker>().size()) +
               int(g->GetComponents<TowedLoadBodies>().size());
    };
    Steps(w, 3);
    EXPECT_EQ(guards(truck), 0);
    f.Click();
    Steps(w, 2);
    ASSERT_TRUE(f.Coupled(truck));
    EXPECT_EQ(guards(truck), 3);
    EXPECT_EQ(guards(bystander), 0);

    Seconds(w, 1.6);
    auto* damper = truck->GetComponent<VehicleJumpDamper>();
    ASSERT_NE(damper, nullptr);
    EXPECT_TRUE(damper->running());
    EXPECT_FALSE(damper->stripped);
    EXPECT_FALSE(cab->enabled());  // off from 1.5 s while towed
    EXPECT_TRUE(bed->enabled());
    EXPECT_EQ(logsHaveBodies(), 0);
    Seconds(w, 1.6);
    EXPECT_EQ(logsHaveBodies(), 2);
    Seconds(w, 2);
    // Bodies of their own, lying on the bed, held by the real joint at the fork.
    for (GameObject* l : logs) {
        Vector3 onBed = bed->transform()->InverseTransformPoint(l->transform()->position());
        EXPECT_GT(onBed.y, 0.2f) << "fell through the bed";
        EXPECT_LT(onBed.y, 0.6f);
    }
    EXPECT_TRUE(f.Coupled(truck));

    f.vc->towOn = false;
    Steps(w, 2);
    EXPECT_EQ(truck->State(), EvacuationState::Decoupled);
    EXPECT_EQ(guards(truck), 0);
    EXPECT_TRUE(cab->enabled());
    EXPECT_EQ(logsHaveBodies(), 0);
    ASSERT_NE(truck->rb.get(), nullptr);

    // Coupled again after the cool-down: one set of guards, the logs' wait anew.
    Seconds(w, 3.1);
    f.vc->towOn = true;
    Steps(w, 2);
    f.Click();
    Steps(w, 2);
    ASSERT_TRUE(f.Coupled(truck));
    EXPECT_EQ(guards(truck), 3);
    Seconds(w, 2.5);
    EXPECT_EQ(logsHaveBodies(), 0);
}

// On a gamepad the attach button (B) also works tow mode: on from driving,
// off again when there is nothing on the fork to take; with a car to take or
// on the fork the press is the attach button's.
TEST(TowModeButton, ThePadsAttachButtonSwitchesTowModeOnAndOffWhenTheForkHasNothingToTake) {
    TestWorld w;
    Fork f(w);
    f.kit.gm->playerTransform = f.truck->transform();
    f.kit.gm->playerCarController = f.vc;
    auto* mode = w.Create("TowButton")->AddComponent<TowModeButton>();
    auto pressB = [&] {
        Input::SimulateGamepadButton(GamepadButton::B, true);
        Steps(w, 1);
        Input::SimulateGamepadButton(GamepadButton::B, false);
        Steps(w, 1);
    };
    f.vc->towOn = false;
    Steps(w, 2);
    pressB();
    EXPECT_TRUE(f.vc->towOn);
    EXPECT_TRUE(f.kit.Shown("towGUI"));
    Steps(w, 2);
    ASSERT_FALSE(f.attach->interactable);  // nothing at the fork
    pressB();
    EXPECT_FALSE(f.vc->towOn);
    EXPECT_FALSE(f.kit.Shown("towGUI"));

    // A car at the fork: the press is the attach button's, and tow mode stays on.
    CarEvacuation* car = f.CarAtFork();
    mode->SetTowMode(true);
    Steps(w, 3);
    ASSERT_TRUE(f.attach->interactable);
    pressB();
    EXPECT_TRUE(f.vc->towOn);
    f.Click();
    Steps(w, 2);
    ASSERT_TRUE(f.Coupled(car));
    pressB();
    EXPECT_TRUE(f.vc->towOn) << "DETACH is the attach button's";
    EXPECT_TRUE(f.Coupled(car));

    // The keyboard's E is the tow button's own key: this path leaves it alone.
    Input::SimulateKey(KeyCode::E, true);
    Steps(w, 1);
    Input::SimulateKey(KeyCode::E, false);
    Steps(w, 1);
    EXPECT_TRUE(f.vc->towOn);

    // While the game stands (a menu up), B is the menu's "back".
    f.vc->towOn = false;
    Time::setTimeScale(0);
    pressB();
    Time::setTimeScale(1);
    EXPECT_FALSE(f.vc->towOn);
}

// While towing, the tow set is up with the driving set, the winch set (a stuck
// tow is winched out) and the minimap: no control of the tow set lies over
// another control or the minimap.
TEST(TowHud, TheTowSetsControlsLieClearOfTheOtherControlsAndTheMinimap) {
    TestWorld w;
    PlayerData::ResetClassState();
    w.LoadScene(std::string("game"));
    w.Step(2);
    GameObject* hud = Console::FindObject("/HUD");
    GameObject* winch = Console::FindObject("/WinchHUD");
    GameObject* minimap = Console::FindObject("/Map HUD/Minimap");
    ASSERT_TRUE(hud && winch && minimap);
    for (const char* set : {"Driving", "Driving/Tow", "Driving/TowCar"}) hud->transform()->Find(set)->gameObject()->SetActive(true);
    winch->transform()->Find("Set")->gameObject()->SetActive(true);
    w.Step();
    auto controls = [](GameObject* root, const char* set) {
        std::vector<Selectable*> out = root->transform()->Find(set)->gameObject()->GetComponentsInChildren<Selectable>();
        EXPECT_FALSE(out.empty()) << set;
        return out;
    };
    auto inTowSet = [](Selectable* s) {
        const std::string path = s->transform()->path();
        return path.find("/Driving/Tow/") != std::string::npos || path.find("/Driving/TowCar/") != std::string::npos;
    };
    std::vector<RectTransform*> others{minimap->GetComponent<RectTransform>()};
    for (Selectable* s : controls(winch, "Set")) others.push_back(s->GetComponent<RectTransform>());
    std::vector<Selectable*> tow;
    for (Selectable* s : controls(hud, "Driving")) {
        if (inTowSet(s)) tow.push_back(s);
        else others.push_back(s->GetComponent<RectTransform>());
    }
    ASSERT_FALSE(tow.empty());
    for (Selectable* a : tow)
        for (RectTransform* b : others)
            EXPECT_FALSE(a->GetComponent<RectTransform>()->screenRect().Overlaps(b->screenRect()))
                << a->transform()->path() << " over " << b->transform()->path();
}

TEST(TowJoint, TheFirstRuleTheNameHoldsSetsAnchorsAxesAndLimits) {
    TestWorld w;
    GameObject* truck = w.Create("Truck");
    truck->AddComponent<Rigidbody>()->isKinematic = true;
    using M = ConfigurableJointMotion;
    struct Case {
        const char* name;
        Vector3 connected, anchor;
        M yaw;
        float pitch, yawLimit;
    };
    const Vector3 hand{0, 1, -5};
    const Case cases[] = {
        {"FuelTruckKamaz", {0, 1.5f, 7}, hand, M::Limited, 60, 30},
        {"WreckOfALoggingTruck2", {0, 0, 8.96f}, hand + Vector3(0, -1.99f, 0), M::Free, 60, 0},
        {"HarvesterTow", {0, 2.34f, 8.2f}, hand, M::Free, 60, 0},
        {"OldUAZandKRAZ", {0, 2.34f, 6.6f}, hand, M::Limited, 60, 30},
        {"BrokenKRAZ", {0, 1, 7}, hand, M::Limited, 60, 30},
        {"TowKirovets", {0, 2.9f, 9}, hand, M::Limited, 70, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* joint = truck->AddComponent<ConfigurableJoint>();
        Rigidbody* car = Box(w, c.name, {0, 0, -10});
        car->isKinematic = true;
        TowController::SetUpJoint(*joint, *car, {9, 9, 9}, hand);
        EXPECT_EQ(joint->connectedAnchor, c.connected);
        EXPECT_EQ(joint->anchor, c.anchor);
        EXPECT_FALSE(joint->autoConfigureConnectedAnchor);
        EXPECT_EQ(joint->xMotion, M::Locked);
        EXPECT_EQ(joint->yMotion, M::Limited);
        EXPECT_EQ(joint->zMotion, M::Locked);
        EXPECT_EQ(joint->angularXMotion, M::Limited);
        EXPECT_EQ(joint->angularYMotion, c.yaw);
        EXPECT_EQ(joint->angularZMotion, M::Limited);
        EXPECT_EQ(joint->lowAngularXLimit.limit, -c.pitch);
        EXPECT_EQ(joint->highAngularXLimit.limit, c.pitch);
        if (c.yaw == M::Limited) {
            EXPECT_EQ(joint->angularYLimit.limit, c.yawLimit);
        }
        EXPECT_EQ(joint->angularZLimit.limit, 5);
        EXPECT_EQ(joint->yDrive.positionSpring, 50);
        EXPECT_EQ(joint->yDrive.positionDamper, 5);
        EXPECT_EQ(joint->yDrive.maximumForce, 0);
        EXPECT_FALSE(joint->enablePreprocessing);
        EXPECT_EQ(joint->connectedBody.get(), car);
        EXPECT_FALSE(car->isKinematic);
        DestroyImmediate(joint);
    }
    // No rule: everything linear locked, everything angular free, the standard offset.
    auto* joint = truck->AddComponent<ConfigurableJoint>();
    Rigidbody* car = Box(w, "uaz-lowercase", {0, 0, -10});
    TowController::SetUpJoint(*joint, *car, {9, 9, 9}, hand);
    EXPECT_EQ(joint->connectedAnchor, Vector3(9, 9, 9));
    EXPECT_EQ(joint->yMotion, M::Locked);
    EXPECT_EQ(joint->angularXMotion, M::Free);
    EXPECT_EQ(joint->angularYMotion, M::Free);
    EXPECT_TRUE(joint->enablePreprocessing);
}

TEST(TowPenalty, AKnockOfSevenCostsThirtySecondsOnceInFiveAndNeverBelowZero) {
    TestWorld w;
    Fork f(w);
    f.timer->timerActive = true;
    f.timer->residualTime = 100;
    f.timer->setEnabled(false);  // hold the clock so the sums are exact
    f.tow->OnCollisionEnter(Knock(6.99f));
    EXPECT_EQ(f.timer->residualTime, 100);
    f.tow->OnCollisionEnter(Knock(50, "Rock", false));
    EXPECT_EQ(f.timer->residualTime, 100);
    f.tow->OnCollisionEnter(Knock(7));
    EXPECT_EQ(f.timer->residualTime, 70);
    Seconds(w, 3);
    f.tow->OnCollisionEnter(Knock(8));  // 3 s later: free
    EXPECT_EQ(f.timer->residualTime, 70);
    Seconds(w, 2.1);
    f.timer->residualTime = 12;
    f.tow->OnCollisionEnter(Knock(8));
    EXPECT_EQ(f.timer->residualTime, 0);
    EXPECT_EQ(PopupRecord::shown(), (std::vector<std::string>{"-30 sec", "-30 sec"}));
    EXPECT_EQ(TestWorld::LogCount("Boom"), 2);

    // Without a running countdown a knock costs nothing.
    Seconds(w, 5.1);
    f.timer->timerActive = false;
    f.timer->residualTime = 50;
    f.tow->OnCollisionEnter(Knock(20));
    EXPECT_EQ(f.timer->residualTime, 50);
}

TEST(TowPenalty, ARealKnockOnTheTruckCostsTimeOnTheClock) {
    TestWorld w;
    Fork f(w);
    f.timer->setEnabled(false);
    f.timer->timerActive = true;
    f.timer->residualTime = 100;
    Rigidbody* rock = Box(w, "Rock", {6, 1, 100}, {1, 1, 1}, 500);
    rock->useGravity = false;
    rock->setVelocity({-12, 0, 0});
    Seconds(w, 1);
    EXPECT_EQ(f.timer->residualTime, 70);
}

namespace {
// The kit's game scene with two yards side by side, overlapping in the middle.
struct Yards {
    explicit Yards(TestWorld& world) : w(world), kit(world) {
        Ground(w, {400, 1, 400});
        for (int i = 0; i < 2; ++i) {
            GameObject* z = w.Create("Yard" + std::to_string(i));
            z->transform()->setPosition({i * 8.0f, 0, 0});
            auto* box = z->AddComponent<BoxCollider>();
            box->isTrigger = true;
            box->size = {10, 4, 10};
            z->AddComponent<AudioSource>();
            zones[i] = z->AddComponent<EvacuationZone>();
            prompts[i] = w.Create("Prompt" + std::to_string(i));
            prompts[i]->SetActive(false);
            zones[i]->detachMessage = prompts[i];
        }
        kit.Start();
        Seconds(w, 0.5);
    }
    int count() const { return kit.tasks->CurrentCarsEvacuated(); }
    TestWorld& w;
    GameSceneKit kit;
    EvacuationZone* zones[2] = {};
    GameObject* prompts[2] = {};
};
}  // namespace

TEST(EvacuationZones, ACoupledCarShowsThePromptAndCountsOnceReleasedOncePerStay) {
    TestWorld w;
    Yards y(w);
    CarEvacuation* car = Car(w, "BrokenVolga", {-20, 0, 0});
    car->ChangeState(EvacuationState::Coupled);  // on a fork: a body that moves
    car->rb->useGravity = false;
    car->rb->setVelocity({10, 0, 0});
    Seconds(w, 1.5);  // at x = -5: inside the first yard only
    car->rb->setVelocity({});
    Steps(w, 2);
    EXPECT_TRUE(y.prompts[0]->activeSelf());
    EXPECT_FALSE(y.prompts[1]->activeSelf());
    EXPECT_EQ(y.count(), 0);

    car->ChangeState(EvacuationState::Decoupled);
    Steps(w, 1);
    EXPECT_EQ(y.count(), 1);
    EXPECT_FALSE(y.prompts[0]->activeSelf()) << "let go: nothing left to detach";
    Seconds(w, 3);
    EXPECT_EQ(y.count(), 1);  // once per stay
    EXPECT_TRUE(car->rb->isKinematic);

    // Dragged out: un-counted and the prompt goes; back in and left there: counted again.
    car->transform()->setPosition({-20, 0, 0});
    Steps(w, 2);
    EXPECT_EQ(y.count(), 0);
    EXPECT_FALSE(y.prompts[0]->activeSelf());
    car->transform()->setPosition({-4, 0, 0});
    Steps(w, 2);
    EXPECT_EQ(y.count(), 1);
    EXPECT_FALSE(y.prompts[0]->activeSelf());
}

TEST(EvacuationZones, TwoYardsHoldingTheSameCarEachCountIt) {
    TestWorld w;
    Yards y(w);
    Car(w, "BrokenVolga", {4, 0, 0});  // where the yards overlap, never coupled
    Steps(w, 2);
    EXPECT_EQ(y.count(), 2);
    EXPECT_FALSE(y.prompts[0]->activeSelf()) << "the prompt is for a car on the fork";
    EXPECT_FALSE(y.prompts[1]->activeSelf());
}

TEST(TowedCar, KnocksAreReportedFromSixExceptWithLogsOrWhileBlocked) {
    TestWorld w;
    CarEvacuation* car = Car(w, "BrokenVolga", {0, 0, 0});
    int reported = 0;
    car->CollisionHappened.Add([&] { ++reported; });
    struct Case {
        float speed;
        const char* other;
        bool contact;
        int expected;
    };
    const Case cases[] = {{6, "Rock", true, 1}, {5.99f, "Rock", true, 0}, {6, "Rock", false, 0},
                          {80, "Log 3", true, 0}, {80, "LoggingTruckCargo", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        reported = 0;
        car->OnCollisionEnter(Knock(c.speed, c.other, c.contact));
        EXPECT_EQ(reported, c.expected);
    }
    // Real contacts: a log flung at the car goes unreported, a rock does not.
    car->ChangeState(EvacuationState::Coupled);
    car->rb->useGravity = false;
    reported = 0;
    Rigidbody* log = Box(w, "Log 7", {-5, 0.7f, 0}, {1, 0.5f, 0.5f}, 300);
    log->useGravity = false;
    log->setVelocity({15, 0, 0});
    Seconds(w, 1);
    EXPECT_EQ(reported, 0);
    DestroyImmediate(log->gameObject());
    car->rb->setVelocity({});
    Rigidbody* rock = Box(w, "Rock", {car->transform()->position().x + 5, 0.7f, 0}, {0.5f, 0.5f, 0.5f}, 300);
    rock->useGravity = false;
    rock->setVelocity({-15, 0, 0});
    Seconds(w, 1);
    EXPECT_EQ(reported, 1);

    // The blocker: called twice 3 s apart, it ends 5 s after the first call.
    car->DamageBlocker();
    Seconds(w, 3);
    car->DamageBlocker();
    Seconds(w, 1.9);
    EXPECT_TRUE(car->block);
    Seconds(w, 0.2);
    EXPECT_FALSE(car->block);
}

TEST(TowedCar, TheMissionCounterEndsTheLevelAtTheThirdHit) {
    TestWorld w;
    GameSceneKit kit(w);
    PlayerData::missionLevel = 14;
    CarEvacuation* car = Car(w, "BrokenVolga", {0, 0, 0});
    GameObject* shown = w.Create("Damage");
    auto* dc = w.Add<DamageController>("DamageCounter");
    dc->damageObj = shown;
    dc->damageText = Child(shown, "Text")->AddComponent<Text>();
    dc->levels = {14, 29};
    kit.Start();
    Steps(w, 2);
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_EQ(dc->damageText->text, "3/3");
    int lost = 0;
    kit.gm->YouLose.Add([&] { ++lost; });
    car->OnCollisionEnter(Knock(10));
    car->OnCollisionEnter(Knock(10));
    EXPECT_EQ(dc->damageText->text, "1/3");
    EXPECT_EQ(lost, 0);
    car->OnCollisionEnter(Knock(10));
    EXPECT_EQ(dc->damageText->text, "0/3");
    EXPECT_TRUE(kit.sets["lose_screen"]->activeSelf());
}

TEST(TowedCar, OtherMissionsHideTheCounter) {
    TestWorld w;
    GameSceneKit kit(w);
    PlayerData::missionLevel = 5;
    Car(w, "BrokenVolga", {0, 0, 0});
    GameObject* shown = w.Create("Damage");
    auto* dc = w.Add<DamageController>("DamageCounter");
    dc->damageObj = shown;
    dc->levels = {14};
    kit.Start();
    Steps(w, 2);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_FALSE(dc->damageActive);
}

namespace {
// The fork's truck with its crane: boom, hand, rope with two strands, the
// two hooks, and three levers held by hand in the tests.
struct Crane {
    explicit Crane(Fork& f) : fork(f) {
        GameObject* t = f.truck->gameObject();
        GameObject* boom = Child(t, "Crane", {0, 2.5f, -0.5f});
        boom->transform()->setLocalRotation(Quaternion::Euler(0, 180, 0));
        GameObject* hand = Child(boom, "Hand");
        GameObject* rope = Child(hand, "Rope", {0, 0, 4});
        rope->transform()->setLocalScale({1, 6, 1});
        for (float x : {-0.15f, 0.15f}) {
            GameObject* strand = Child(rope, x < 0 ? "RopeL" : "RopeR", {x, -0.075f, 0});
            strand->transform()->setLocalScale({0.05f, 0.075f, 0.05f});
            strand->AddComponent<MeshFilter>()->sharedMesh = Mesh::Load("primitive:cylinder");
            strand->AddComponent<MeshRenderer>();
            Child(strand, "End", {0, -1, 0});
            (x < 0 ? crane_left : crane_right) = strand;
        }
        crane = t->AddComponent<Manipulator>();
        crane->craneUnit = boom->transform();
        crane->handUnit = hand->transform();
        crane->ropeUnit = rope->transform();
        crane->leftRope = crane_left;
        crane->rightRope = crane_right;
        crane->leftCrook = Child(t, "HookL")->transform();
        crane->rightCrook = Child(t, "HookR")->transform();
        for (auto* l : {&boomLever, &handLever, &ropeLever}) *l = w().Add<ManipulatorScrollbar>("Lever");
        crane->craneScrollbar = boomLever;
        crane->handScrollbar = handLever;
        crane->ropeScrollbar = ropeLever;
        Steps(w(), 2);
    }
    TestWorld& w() { return fork.w; }
    static void Hold(ManipulatorScrollbar* l, float v) {
        l->pressed = true;
        l->value = v;
    }
    Fork& fork;
    Manipulator* crane = nullptr;
    GameObject *crane_left = nullptr, *crane_right = nullptr;
    ManipulatorScrollbar *boomLever = nullptr, *handLever = nullptr, *ropeLever = nullptr;
};
}  // namespace

TEST(TowCrane, HooksHangAtTheRopeEndsThenOnTheCoupledCar) {
    TestWorld w;
    Fork f(w);
    Crane c(f);
    Vector3 leftEnd = c.crane_left->transform()->GetChild(0)->position();
    EXPECT_LT(Vector3::Distance(c.crane->leftCrook->position(), leftEnd), 0.01f);
    EXPECT_LT(Vector3::Distance(c.crane->rightCrook->position(), c.crane_right->transform()->GetChild(0)->position()), 0.01f);

    // Paying the rope out lowers the ends, and the hooks with them.
    Crane::Hold(c.ropeLever, 0);
    Seconds(w, 1);
    c.ropeLever->pressed = false;
    EXPECT_GT(c.crane->ropeUnit->localScale().y, 6.9f);
    EXPECT_LT(c.crane->leftCrook->position().y, leftEnd.y - 0.1f);

    CarEvacuation* car = f.CarAtFork();
    car->hookPos = Child(car->gameObject(), "HookPos", {0, 1.4f, 1.6f})->transform();
    Steps(w, 3);
    f.Click();
    Steps(w, 3);
    ASSERT_TRUE(f.Coupled(car));
    EXPECT_LT(Vector3::Distance(c.crane->leftCrook->position(), car->hookPos->position()), 0.05f);
    EXPECT_LT(Vector3::Distance(c.crane->rightCrook->position(), car->hookPos->position()), 0.05f);
    f.vc->towOn = false;  // let go: back to the rope's ends
    Steps(w, 3);
    EXPECT_LT(Vector3::Distance(c.crane->leftCrook->position(), c.crane_left->transform()->GetChild(0)->position()), 0.01f);
}

TEST(TowCrane, TheBoomRisesFifteenDegreesAtMostAndTheRopeOvershootsByOneStep) {
    TestWorld w;
    Fork f(w);
    Crane c(f);
    float start = c.crane->craneUnit->localEulerAngles().x;
    Crane::Hold(c.boomLever, 0);  // towards default - 15
    float last = start, biggest = 0;
    for (int i = 0; i < 2000; ++i) {
        Steps(w, 1);
        float x = c.crane->craneUnit->localEulerAngles().x;
        float moved = std::fabs(Mathf::DeltaAngle(last, x));
        biggest = std::max(biggest, moved);
        last = x;
    }
    EXPECT_LE(biggest, 0.1201f);
    float up = Mathf::DeltaAngle(start, last);
    EXPECT_LT(up, 0.0f);
    EXPECT_GT(up, -15.0f);  // approached ever more slowly, never passed
    EXPECT_LT(up, -14.0f);
    c.boomLever->pressed = false;

    // The hand held exactly in the middle moves nothing and still sounds.
    Vector3 hand = c.crane->handUnit->localPosition();
    Crane::Hold(c.handLever, 0.5f);
    Steps(w, 1);
    EXPECT_EQ(c.crane->handUnit->localPosition(), hand);
    EXPECT_TRUE(c.crane->playSound);
    c.handLever->pressed = false;

    // Paying out stops past 16 and winding in past 1, each tested before the step.
    Crane::Hold(c.ropeLever, 0);
    Seconds(w, 20);
    float longest = c.crane->ropeUnit->localScale().y;
    EXPECT_GT(longest, 16);
    EXPECT_LE(longest, 16 + 1.01f * Time::fixedDeltaTime());
    Crane::Hold(c.ropeLever, 1);
    Seconds(w, 20);
    float shortest = c.crane->ropeUnit->localScale().y;
    EXPECT_LT(shortest, 1);
    EXPECT_GE(shortest, 1 - 1.01f * Time::fixedDeltaTime());
}

// The shipped tow truck: its upgrades apply once (it carries only the tow
// truck's kind of the shared upgrade component), and the steering level speeds its crane.
TEST(TowTruckUpgrades, TheShippedTruckTakesEachLevelOnceAndItsSteeringLevelSpeedsTheCrane) {
    TestWorld w;
    PlayerData* pd = w.Add<PlayerData>("PlayerData");
    w.Step();
    struct Case {
        int engine, brake, steer;
        float torque, brakes, boom, hand;
    };
    float torque0 = 0, brake0 = 0;
    for (Case c : {Case{0, 0, 0, 1, 1, 1, 0.3f}, Case{2, 1, 5, 1.1f, 1.05f, 1.25f, 0.3f + 0.5f / 70}}) {
        SCOPED_TRACE(c.steer);
        auto record = std::make_shared<PlayerCar>(CarType::TowTruck, 0, true, 100.0f, 100.0f);
        record->engineUpgrade = c.engine;
        record->brakeUpgrade = c.brake;
        record->steerUpgrade = c.steer;
        pd->playerCars = {record};
        GameObject* truck = InstantiatePrefab(std::string("game/vehicles/tow_truck"));
        ASSERT_NE(truck, nullptr);
        EXPECT_EQ(truck->GetComponents<Modifications>().size(), 1u);
        ASSERT_NE(truck->GetComponent<TowTruckModification>(), nullptr);
        w.Step(2);
        auto* vc = truck->GetComponent<VehicleController>();
        auto* crane = truck->GetComponent<Manipulator>();
        if (c.engine == 0) torque0 = vc->engineTorque, brake0 = vc->brakeTorque;
        ASSERT_GT(torque0, 0);
        EXPECT_FLOAT_EQ(vc->engineTorque, torque0 * c.torque);
        EXPECT_FLOAT_EQ(vc->brakeTorque, brake0 * c.brakes);
        EXPECT_FLOAT_EQ(crane->sensitivity, c.boom);
        EXPECT_FLOAT_EQ(crane->handSensitivity, c.hand);
        DestroyImmediate(truck);
    }
    // In a mission the truck is the game manager's vehicle: with no record of
    // its own it starts with a fresh one's levels, not the free-ride vehicle's.
    auto kirovets = std::make_shared<PlayerCar>(CarType::Kirovets, 0, true, 100.0f, 100.0f);
    kirovets->engineUpgrade = 4;
    kirovets->current = true;
    pd->playerCars = {kirovets};
    PlayerData::currentCar = 0;
    GameObject* hub = w.Create("GameManager");
    hub->SetActive(false);  // never started: only its record of the vehicle is wanted
    auto* gm = hub->AddComponent<GameManager>();
    auto fresh = std::make_shared<PlayerCar>(CarType::TowTruck, 0, true, 100.0f, 100.0f);
    fresh->engineUpgrade = 0;
    gm->currentPlayerCarInfo = fresh;
    GameManager::instance = gm;
    GameObject* truck = InstantiatePrefab(std::string("game/vehicles/tow_truck"));
    w.Step(2);
    EXPECT_FLOAT_EQ(truck->GetComponent<VehicleController>()->engineTorque, torque0);
    GameManager::instance = nullptr;
}

TEST(TowingScene, EveryJointRuleHasACarAndEveryCarsTowPointSitsAtItsNose) {
    TestWorld w;
    PlayerData::ResetClassState();
    w.LoadScene(std::string("game"));
    w.Step(2);
    auto tows = FindObjectsOfType<TowController>(true);
    ASSERT_EQ(tows.size(), 1u);
    TowController* tow = tows[0];
    std::set<std::string> rulesUsed;
    int withoutRule = 0, cars = 0;
    for (CarEvacuation* car : FindObjectsOfType<CarEvacuation>(true)) {
        ++cars;
        GameObject* g = car->gameObject();
        SCOPED_TRACE(g->name());
        EXPECT_TRUE(g->CompareTag("CarToEvacuate"));
        ASSERT_TRUE(g->GetComponent<Rigidbody>() && car->halo && car->hookPos);
        const TowJointRule* rule = TowJointRuleFor(g->name());
        Vector3 towPoint = rule ? rule->connectedAnchor : tow->standartOffset;
        if (rule) rulesUsed.insert(rule->text);
        else ++withoutRule;
        // The tow point is the middle of the nose, a little inside it.
        auto* box = g->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_NEAR(box->center.z + box->size.z / 2 - towPoint.z, 0.35f, 0.02f);
        EXPECT_NEAR(box->center.x, towPoint.x, 0.01f);
        // The log truck's load lies on a bed of its own, which stays solid while
        // the truck's collider is off under tow.
        if (rule && std::string(rule->text) == "LoggingTruck") {
            Transform* load = g->transform()->Find("Model/Load");
            ASSERT_NE(load, nullptr);
            EXPECT_GE(load->childCount(), 3);
            for (int i = 0; i < load->childCount(); ++i) EXPECT_NE(load->GetChild(i)->GetComponent<BoxCollider>(), nullptr);
            EXPECT_NE(g->transform()->Find("Model/Bed")->GetComponent<BoxCollider>(), nullptr);
        }
    }
    EXPECT_EQ(cars, 7);  // five in the four missions, two in free ride
    EXPECT_EQ(rulesUsed.size(), 6u);
    EXPECT_GE(withoutRule, 1);
}
