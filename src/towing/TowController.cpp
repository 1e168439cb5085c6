/*
 * Couples a broken-down car to the player's truck and releases it. The two fork tips note the car
 * they touch; once both hold the same one, TowController::Update enables the attach button, whose
 * click sets canAttach, and a later Update builds the joint in Couple. Detaching goes through
 * towOn: tow mode is switched off and the next Update calls Release. The vehicle's towOn and
 * towCoupled flags are the state shared by button, controller and vehicle. TowGear separately
 * switches the truck between forward and reverse.
 */
#include "towing/TowController.hpp"

#include <cmath>

#include "core/GameManager.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/ui/UI.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "tasks/Timer.hpp"
#include "towing/CarEvacuation.hpp"

namespace th {

TH_REGISTER(Tow)
TH_REGISTER(TowModeButton)
TH_REGISTER(TowController)
TH_REGISTER(TowGear)

// ---- the fork tips ----

void Tow::OnTriggerEnter(Collider& other) {
    if (IsCarToEvacuate(other)) carToEvacuate = other.gameObject();
}

void Tow::OnTriggerExit(Collider& other) {
    if (IsCarToEvacuate(other)) carToEvacuate = nullptr;
}

// ---- the tow-mode button ----

void TowModeButton::OnEnable() {
    // The mark is read afresh from the vehicle, since tow mode may have changed while the button
    // was hidden.
    if (GameObject* m = onMark.get()) m->SetActive(towModeOn());
}

bool TowModeButton::towModeOn() const {
    GameManager* gm = GameManager::instance.get();
    VehicleController* c = gm ? gm->PlayerVehicleController() : nullptr;
    return c && c->towOn;
}

void TowModeButton::Update() {
    if (padBinding.empty() || !Input::GetButtonDown(padBinding) || Input::GetButtonDown(keyBinding)) return;
    if (Time::timeScale() == 0) return;  // B is a menu's "back" while the game stands
    if (!towModeOn()) {
        SetTowMode(true);
        return;
    }
    // Tow mode on: the press is the attach button's unless it has nothing to take.
    GameManager* gm = GameManager::instance.get();
    Transform* player = gm ? gm->playerTransform.get() : nullptr;
    TowController* tow = player ? player->gameObject()->GetComponentInChildren<TowController>() : nullptr;
    const Button* attach = tow ? tow->attachCar.get() : nullptr;
    // Switches tow mode off when the attach button is there but greyed out and no car is coupled.
    // With a car coupled or ready to couple, the press is left to the attach button.
    if (tow && !tow->coupled() && attach && !attach->IsInteractable()) SetTowMode(false);
}

void TowModeButton::Toggle() { SetTowMode(!towModeOn()); }

void TowModeButton::SetTowMode(bool on) {
    // Writes to vehicles that are under control and active; the work GUI and the mark follow even
    // when no vehicle matched.
    for (VehicleController* c : FindObjectsOfType<VehicleController>())
        if (c->canControl && c->isActiveAndEnabled()) c->towOn = on;
    if (GameManager* gm = GameManager::instance.get())
        if (GameObject* work = gm->towGUI.get()) work->SetActive(on);
    if (GameObject* m = onMark.get()) m->SetActive(on);
}

// ---- the joint's rules ----

const TowJointRule* TowJointRuleFor(const std::string& carName) {
    // Static, because callers receive a pointer into this table.
    static const TowJointRule rules[] = {
        {"FuelTruckKamaz", TowController::KAMAZOFFSET, false, {}, true, 60},
        {"LoggingTruck", {0, 0, 8.96f}, true, {0, -1.99f, 0}, false, 60},
        {"HarvesterTo", {0, 2.34f, 8.2f}, false, {}, false, 60},
        {"UAZ", {0, 2.34f, 6.6f}, false, {}, true, 60},
        {"KRAZ", {0, 1, 7}, false, {}, true, 60},
        {"TowKirovets", {0, 2.9f, 9}, false, {}, true, 70},
    };
    // The rule's text may stand anywhere in the object's name, so "UAZ (Clone)" still finds "UAZ".
    // The first match wins: an entry whose text contains another's must stand before it.
    for (const TowJointRule& r : rules)
        if (carName.find(r.text) != std::string::npos) return &r;
    return nullptr;
}

// Sets the joint up as a ball joint: position locked, rotation free, with handAnchor on the holder
// and standartOffset on the car. A car with a rule gets its own connected anchor and angular
// limits instead. "LoggingTruck" has its connected anchor at {0, 0, 8.96}, the hand anchor lowered
// by 1.99, pitch held within 60 degrees either way and roll within 5, while yaw stays free.
void TowController::SetUpJoint(ConfigurableJoint& joint, Rigidbody& carBody, Vector3 standartOffset, Vector3 handAnchor) {
    using M = ConfigurableJointMotion;
    joint.xMotion = joint.yMotion = joint.zMotion = M::Locked;
    joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = M::Free;
    joint.axis = {1, 0, 0};
    joint.secondaryAxis = {0, 1, 0};
    // Left on, the engine would compute the connected anchor itself and override the offsets given
    // here.
    joint.autoConfigureConnectedAnchor = false;
    joint.connectedAnchor = standartOffset;
    joint.anchor = handAnchor;
    const std::string& name = carBody.gameObject()->name();
    if (const TowJointRule* r = TowJointRuleFor(name)) {
        joint.connectedAnchor = r->connectedAnchor;
        if (r->setsAnchor) joint.anchor = handAnchor + r->anchor;
        joint.yMotion = M::Limited;
        joint.angularXMotion = M::Limited;
        joint.angularZMotion = M::Limited;
        // The low limit is the negative side: a pitchLimit of 60 allows -60 to 60.
        joint.lowAngularXLimit.limit = -r->pitchLimit;
        joint.highAngularXLimit.limit = r->pitchLimit;
        if (r->limitsYaw) {
            joint.angularYMotion = M::Limited;
            joint.angularYLimit.limit = 30;
        }
        joint.angularZLimit.limit = 5;
        joint.yDrive.positionSpring = 50;
        joint.yDrive.positionDamper = 5;
        joint.yDrive.maximumForce = 0;
        for (SoftJointLimit* l : {&joint.linearLimit, &joint.lowAngularXLimit, &joint.highAngularXLimit,
                                  &joint.angularYLimit, &joint.angularZLimit}) {
            l->bounciness = 0;
            l->contactDistance = 0;
        }
        joint.enablePreprocessing = false;
    }
    Debug::Log(name);
    // The car is connected last, when anchors and limits are in place, so the joint does not pull
    // it towards default values.
    joint.connectedBody = &carBody;
    // A released car is frozen as kinematic and would otherwise hold its place against the joint.
    carBody.isKinematic = false;
}

// ---- the controller ----

void TowController::Start() {
    // Both timers begin at their thresholds, so the first collision and the first coupling need
    // not sit out a pause.
    damageTimer = 5;
    cullDownTimer = 3;
    if (Button* b = attachCar.get()) {
        // The argument includes inactive children, so the label is found even while it is hidden.
        attachCarText = b->GetComponentInChildren<Text>(true);
        // The HUD comes as its own prefab: its button is bound here.
        Ref<TowController> self(this);
        b->onClick.AddListener([self] {
            if (TowController* t = self.get()) t->ClickedAttach();
        });
    }
    if (GameObject* t = towObject.get()) towButton = t->GetComponent<TowModeButton>();
    vehicleController = GetComponent<VehicleController>();
}

bool TowController::coupled() const {
    const VehicleController* vc = vehicleController.get();
    return vc && vc->towCoupled;
}

void TowController::ClickedAttach() {
    // While coupled, the click just turns tow mode off; the joint itself is taken down by Release
    // in the next Update. Without a tow button, the vehicle's flag is cleared directly.
    if (coupled() && joint1) {
        if (TowModeButton* b = towButton.get()) b->SetTowMode(false);
        else if (VehicleController* vc = vehicleController.get()) vc->towOn = false;
        return;
    }
    // The click only records the wish. Update acts on it once the fork is in place and the pause
    // after a release is over.
    canAttach = true;
    Invoke("CantBeAttached", 1.0f);
}

void TowController::Update() {
    float dt = Time::deltaTime();
    damageTimer += dt;
    cullDownTimer += dt;
    VehicleController* vc = vehicleController.get();
    if (!vc) return;
    ConfigurableJoint* j = joint1.get();
    // Ends the coupling when tow mode goes off, when the towed body no longer exists, or when
    // other code has cleared towCoupled.
    if (j && (!vc->towOn || !j->connectedBody || !vc->towCoupled)) {
        Release();
        return;
    }
    // Eligible is also false while a car hangs on the joint, so this branch serves both cases: a
    // usable detach button when coupled, a greyed attach button when there is nothing to take.
    if (!Eligible()) {
        if (vc->towCoupled) SetButton(true, DETACH);
        else SetButton(false, ATTACH);
        return;
    }
    SetButton(true, ATTACH);
    // Release resets cullDownTimer, so a car just let go cannot be coupled again for three
    // seconds, though the button is already enabled.
    if (cullDownTimer <= 3 || !canAttach) return;
    Couple();
}

bool TowController::Eligible() const {
    const Tow* r = towTipRight.get();
    const Tow* l = towTipLeft.get();
    if (!r || !l || !r->carToEvacuate || !l->carToEvacuate) return false;
    // Both tips must touch the same car; one that touches a single tip, or a different car on
    // each, is not offered.
    if (r->carToEvacuate.get() != l->carToEvacuate.get()) return false;
    const ConfigurableJoint* j = joint1.get();
    return !j || !j->connectedBody;
}

void TowController::SetButton(bool usable, const char* label) {
    if (Button* b = attachCar.get()) b->interactable = usable;
    if (Text* t = attachCarText.get()) t->text = label;
}

void TowController::Release() {
    // The car is told first, while the reference still exists; this starts its delayed freeze and
    // shows its halo again.
    if (CarEvacuation* c = car.get()) c->ChangeState(EvacuationState::Decoupled);
    car = nullptr;
    if (ConfigurableJoint* j = joint1.get()) {
        // Gone at the end of the frame, before the next physics step.
        Destroy(j);
    }
    // Forgotten at once, because the component lives on until the frame ends and must not be taken
    // for a working joint.
    joint1 = nullptr;
    cullDownTimer = 0;
    if (VehicleController* vc = vehicleController.get()) vc->towCoupled = false;
    CarDecoupled.Invoke();
}

// Turns the hand's world position into the local space of the joint's object, which is where the
// joint expects its anchor.
Vector3 TowController::HandAnchor(Transform& jointObject) const {
    const Transform* hand = carHand.get();
    return hand ? jointObject.InverseTransformPoint(hand->position()) : Vector3::zero;
}

void TowController::Couple() {
    // Relies on Eligible having just confirmed that both tips exist and hold the same car, so
    // either one would do.
    GameObject* target = towTipLeft->carToEvacuate.get();
    Rigidbody* body = target ? target->GetComponent<Rigidbody>() : nullptr;
    Transform* hand = carHand.get();
    if (!body || !hand) return;
    // The wish is used up only after the body and the hand are found; until then nothing has been
    // changed.
    canAttach = false;
    vehicleController->towCoupled = true;
    Debug::Log("сцепить");
    // The joint goes on the body that carries the hand, anchored at the hand.
    GameObject* holder = hand->gameObject()->GetComponent<Rigidbody>() ? hand->gameObject()
                                                                        : hand->gameObject()->GetComponentInParent<Rigidbody>()->gameObject();
    ConfigurableJoint* j = joint1.get();
    if (!j) joint1 = j = holder->AddComponent<ConfigurableJoint>();
    SetUpJoint(*j, *body, standartOffset, HandAnchor(*holder->transform()));
    car = target->GetComponent<CarEvacuation>();
    // A car without a CarEvacuation component is still coupled, but has no state or halo to
    // update.
    if (CarEvacuation* c = car.get()) c->ChangeState(EvacuationState::Coupled);
    CarCoupled.Invoke(target->name());
}

void TowController::OnCollisionEnter(const Collision& c) {
    if (c.contacts.empty()) return;
    // At most one hit in five seconds counts: after one at 10 s, another at 13 s is ignored and
    // the next can count after 15 s.
    if (c.relativeVelocity.magnitude() < 7 || damageTimer <= 5) return;
    // The pause starts even when no mission timer is running.
    damageTimer = 0;
    Debug::Log("Boom");
    Timer* t = timer.get();
    if (!t || !t->timerActive) return;
    // 45 s left becomes 15, and 20 becomes 0. At 0 the level is not ended here: the timer's
    // CountDown notices at its next one-second step.
    t->residualTime = t->residualTime > 30 ? t->residualTime - 30 : 0;
    if (GameManager* gm = GameManager::instance.get()) gm->Popup("-30 sec");
}

// ---- the gear switch ----

namespace {
// The scrollbar runs from 0 to 1: 0.3 rounds to forward, 0.7 to reverse.
bool Reverse(float v) { return Mathf::Round(v) != 0; }
}  // namespace

void TowGear::Start() {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->playerTransform) vehicleController = gm->playerTransform->gameObject()->GetComponent<VehicleController>();
    Button* b = gearBoxButton.get();
    if (!b) return;
    // Handlers already on the button are dropped, so that a click does not switch the gear twice.
    b->onClick.calls.clear();
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([this] {
        VehicleController* vc = vehicleController.get();
        Scrollbar* s = gearBoxScrollbar.get();
        // Gear 0 is first gear, so the direction can be changed from there or from reverse, but
        // not from a higher gear.
        if (!vc || !s || vc->currentGear > 0) return;
        s->SetValue(Reverse(s->value()) ? 0.0f : 1.0f);
        ChangeGear(s->value());
    });
}

// Our gearbox counts first gear as 0 and keeps reverse apart (`direction`).
void TowGear::ChangeGear(float val) {
    VehicleController* vc = vehicleController.get();
    Scrollbar* s = gearBoxScrollbar.get();
    bool reverse = Reverse(val);
    // Snaps the bar to its end without raising its change event, which could lead back into this
    // method.
    if (s) s->SetValueWithoutNotify(reverse ? 1.0f : 0.0f);
    if (!vc) return;
    vc->changingGear = false;
    // For 0.8 the result is automatic shifting off, gear 0 and direction -1; for 0.2 it is
    // automatic on, gear 0 and direction 1.
    vc->automaticGear = !reverse;
    vc->currentGear = 0;
    vc->direction = reverse ? -1 : 1;
}

}  // namespace th
