/*
 * Keeps vehicles, trailers and their loads steady in the physics simulation. A coroutine compares
 * a body's velocity across physics steps and cuts back sudden jumps, then lets the derived damper
 * add its own limits through AfterCorrection. The vehicle's damper decides after a delay whether
 * to run that loop or to strip the vehicle down to scenery. Two further components follow the tow
 * coupling: one switches a collider, the other gives logs bodies while the car is coupled.
 * Counters kept by the loop are offered to the console.
 */
#include "logging/Stabilisers.hpp"

#include <algorithm>
#include <cmath>

#include "core/GameManager.hpp"
#include "core/SceneLinks.hpp"
#include "engine/loop/Console.hpp"
#include "engine/physics/ConfigurableJoint.hpp"
#include "engine/vehicle/TowedTrailer.hpp"
#include "engine/vehicle/VehicleController.hpp"

namespace th {

namespace {
constexpr int kRotationBits = static_cast<int>(RigidbodyConstraints::FreezeRotation);

// Touches the rotation bits alone, so position freezes on the same body survive.
void setRotationFrozen(Rigidbody& b, bool frozen) {
    int c = static_cast<int>(b.constraints);
    b.constraints = static_cast<RigidbodyConstraints>(frozen ? c | kRotationBits : c & ~kRotationBits);
}

// Removes the object's own components of these types (by name: several are
// other machines' parts), at once; each once, though it be of two of them.
void removeTypes(GameObject* g, std::initializer_list<std::string_view> names) {
    // Collected first and destroyed afterwards, because destroying a component while walking the
    // object's list would change that list under the loop.
    std::vector<Component*> doomed;
    for (auto& c : g->components())
        if (std::any_of(names.begin(), names.end(), [&](std::string_view n) { return c->typeDesc().IsA(n); }))
            doomed.push_back(c.get());
    for (Component* c : doomed) DestroyImmediate(c);
}

template <class T>
std::vector<T*> inHierarchy(GameObject* g) {
    return g->GetComponentsInChildren<T>(true);
}
}  // namespace

// ---------------------------------------------------------------- the damper loop

void JumpDamper::OnEnable() { StartLoop(); }

void JumpDamper::OnDisable() {
    // A stopped coroutine never reaches its own last line, so running_ has to be cleared here.
    StopAllCoroutines();
    running_ = false;
}

void JumpDamper::StartLoop() {
    if (!SelfRigidbody) SelfRigidbody = GetComponent<Rigidbody>();  // unset: the object's own body
    // Gives the first comparison the body's present speed as its reference; otherwise a vehicle
    // enabled while moving could be taken for one that jumped.
    if (Rigidbody* b = SelfRigidbody.get(); b && startFromBody) oldVelocity = b->velocity();
    // Set before the loop starts, because the loop clears it again if it finds no body.
    running_ = true;
    StartCoroutine(Loop());
}

// Resumes right after each physics step: a sample step, then a correction step.
Coroutine JumpDamper::Loop() {
    // One round spans two physics steps. The velocity sampled in the first half is judged in the
    // second against oldVelocity, the reference left by the previous round.
    for (;;) {
        Rigidbody* body = SelfRigidbody.get();
        if (!body) break;  // stripped or destroyed
        currentVelocity = body->velocity();
        correctsNext_ = true;
        co_await WaitForFixedUpdate{};
        correctsNext_ = false;

        // Fetched anew, since the body can be destroyed during the wait.
        body = SelfRigidbody.get();
        if (!body) break;
        topSpeed = std::max(topSpeed, currentVelocity.magnitude());
        // A jump that arrives after the sample is only counted here; the correction below judges
        // the sample, not the present velocity.
        if (Vector3::Distance(body->velocity(), currentVelocity) > RangeLimitChange) ++missedJumps;
        float d = Vector3::Distance(oldVelocity, currentVelocity);
        if (d > RangeLimitChange) {
            // With RangeLimitChange 5, downChange 0.5 and an old speed of 10 along one line, a
            // sample of 17 differs by 7 and the body is set to 5; a sample of 22 differs by 12,
            // past twice the limit, and it is set to 2.5.
            float scale = d < 2 * RangeLimitChange ? downChange : downChange * downChange;
            body->setVelocity(oldVelocity * scale);
            ++corrections;
        }
        // Read after the correction, so the next round compares with the reduced velocity and not
        // with the jump.
        oldVelocity = body->velocity();
        AfterCorrection(*body);
        co_await WaitForFixedUpdate{};
    }
    running_ = false;
}

// Whether the towing vehicle stands is read from its speed, whichever way it
// faces: a tractor driving due east or west has no world Z velocity at all.
void JumpDamper::HoldTrailer(Rigidbody& self, const Rigidbody* towing, bool isTrailer) {
    // Rounding to hundredths makes a speed of 0.004 count as standing and 0.006 as moving.
    bool stands = isTrailer && towing && std::round(towing->velocity().magnitude() * 100) == 0;
    if (stands) self.setAngularVelocity(Vector3::zero);
    // Written on every call, so rotation is released as soon as the towing vehicle moves; a body
    // that is no trailer has its rotation freeze lifted too.
    setRotationFrozen(self, stands);
}

// ---------------------------------------------------------------- the vehicle's damper

void VehicleJumpDamper::OnEnable() {
    carEv = nullptr;
    for (auto& c : gameObject()->components())
        if (dynamic_cast<ITowedCar*>(c.get())) carEv = c.get();
    if (!SelfRigidbody) SelfRigidbody = GetComponent<Rigidbody>();
    if (Rigidbody* b = SelfRigidbody.get()) currentVel = b->velocity();
    // Unlike the base class, no loop starts here: until the delay has passed, the vehicle is
    // neither damped nor stripped.
    Invoke("StartDamper", kStartDelay);
}

void VehicleJumpDamper::OnDisable() {
    // Without this, a vehicle disabled during the delay would still be damped or stripped when it
    // ran out.
    CancelInvoke("StartDamper");
    JumpDamper::OnDisable();
}

ITowedCar* VehicleJumpDamper::towedCar() const { return dynamic_cast<ITowedCar*>(carEv.get()); }

void VehicleJumpDamper::StartDamper() {
    GameManager* gm = GameManager::instance.get();
    bool player = gm && gm->playerTransform.get() == transform();
    // The player's vehicle and anything with a TowedTrailer keep their physics; all others are
    // stripped, which cannot be undone.
    if (player || GetComponent<TowedTrailer>()) {
        StartLoop();
        return;
    }
    Strip();
}

void VehicleJumpDamper::AfterCorrection(Rigidbody& self) {
    Vector3 w = self.angularVelocity();
    // Limits only the turn about the vertical axis; pitch and roll rates pass unchanged.
    if (w.y > angularChange || w.y < -angularChange) {
        w.y = Mathf::Clamp(w.y, -angularChange, angularChange);
        self.setAngularVelocity(w);
    }
    if (ITowedCar* car = towedCar(); car && car->IsBlocked()) {
        if (isBot) {
            for (int axis = 0; axis < 3; ++axis) {
                Vector3 v = self.velocity();
                // Sizes are compared without sign, so a mere reversal at equal speed is not held
                // back.
                if (std::fabs(std::fabs(currentVel[axis]) - std::fabs(v[axis])) > 0.01f) {
                    // Keeps almost all of the earlier speed: from 0.5, a push to 2 yields 0.5 +
                    // 1.5 * 0.005 = 0.5075. The result never exceeds 1 either way.
                    v[axis] = Mathf::Clamp(Mathf::Lerp(currentVel[axis], v[axis], 0.005f), -1.0f, 1.0f);
                    self.setVelocity(v);
                }
            }
        }
        // The held velocity becomes the reference for the next round, so a blocked bot gains speed
        // only in tiny steps.
        currentVel = self.velocity();
    }
    HoldTrailer(self, carRigidbody.get(), isTrailer);
}

// A parked vehicle of the scene becomes scenery: no controller, no machine
// parts, no joints, no bodies.
void VehicleJumpDamper::Strip() {
    GameObject* g = gameObject();
    // Frozen first, so the body cannot move while its parts are taken away.
    if (Rigidbody* b = SelfRigidbody.get()) b->constraints = RigidbodyConstraints::FreezeAll;
    if (auto* vc = GetComponent<VehicleController>()) vc->setEnabled(false);
    removeTypes(g, {"TrailerJumpDamper", "TimberTruckModification", "LoggingTruckModification",
                    "TimberTruckManipulator", "LoggingTruckManipulator"});
    if (Component* rope = FindComponentOfType(g, "Rope")) DestroyImmediate(rope);
    for (Component* c : inHierarchy<Component>(g))
        if (c->typeDesc().IsA("TowedTrailer") || c->typeDesc().IsA("Deformer"))
            if (auto* b = dynamic_cast<Behaviour*>(c)) b->setEnabled(false);
    // The joints go before the bodies they connect. This takes the first one found; any others
    // follow below, after the controller.
    if (auto joints = inHierarchy<ConfigurableJoint>(g); !joints.empty()) DestroyImmediate(joints.front());
    removeTypes(g, {"TowTruckModification", "Modifications", "VehicleController"});
    if (auto joints = inHierarchy<ConfigurableJoint>(g); !joints.empty()) {
        for (ConfigurableJoint* j : joints) DestroyImmediate(j);
        if (Rigidbody* own = GetComponent<Rigidbody>()) DestroyImmediate(own);
    }
    if (auto bodies = inHierarchy<Rigidbody>(g); !bodies.empty()) {
        for (Rigidbody* b : bodies) DestroyImmediate(b);
        // The body is gone, so the reference is cleared with it.
        SelfRigidbody = nullptr;
    }
    stripped = true;
}

// ---------------------------------------------------------------- the towed logging truck's collider

void TowedTruckColliderFlicker::Start() {
    truckCollider = GetComponent<Collider>();
    GameManager* gm = GameManager::instance.get();
    Transform* player = gm ? gm->playerTransform.get() : nullptr;
    ITowCoupling* coupling = nullptr;
    if (player)
        for (auto& c : player->gameObject()->components())
            if ((coupling = dynamic_cast<ITowCoupling*>(c.get()))) {
                // Kept so that OnDestroy can unsubscribe from the same coupling.
                tow = c.get();
                break;
            }
    if (!coupling) return;
    // The callbacks hold a reference that they check on each call, instead of a bare this, as the
    // coupling may outlive this component.
    Ref<TowedTruckColliderFlicker> self(this);
    coupled_ = coupling->CarCoupledEvent().Add([self](const std::string&) {
        if (auto* f = self.get()) f->StartCoroutine(f->Flicker());
    });
    decoupled_ = coupling->CarDecoupledEvent().Add([self] {
        if (auto* f = self.get())
            if (Collider* c = f->truckCollider.get()) c->setEnabled(true);
    });
}

void TowedTruckColliderFlicker::OnDestroy() {
    // The cast yields null when no coupling was found or it is already gone, and then there is
    // nothing to unsubscribe.
    if (auto* coupling = dynamic_cast<ITowCoupling*>(tow.get())) {
        coupling->CarCoupledEvent().Remove(coupled_);
        coupling->CarDecoupledEvent().Remove(decoupled_);
    }
}

Coroutine TowedTruckColliderFlicker::Flicker() {
    // After coupling, the collider goes off at 0.5 s, on at 1 s and off at 1.5 s, and stays off
    // until the decoupling event enables it.
    for (bool on : {false, true, false}) {
        co_await WaitForSeconds(0.5f);
        if (Collider* c = truckCollider.get()) c->setEnabled(on);
    }
}

// ---------------------------------------------------------------- the towed car's logs

void TowedLoadBodies::Start() {
    logsWithRigidbody = false;
    ce = nullptr;
    for (auto& c : gameObject()->components())
        if (dynamic_cast<ITowedCar*>(c.get())) ce = c.get();
    timerForRBEnabling = 0;
}

void TowedLoadBodies::FixedUpdate() {
    auto* car = dynamic_cast<ITowedCar*>(ce.get());
    if (!car) return;
    if (car->IsCoupled()) {
        timerForRBEnabling += Time::deltaTime();
        // The car must stay coupled for longer than kAfter without a break, since uncoupling
        // resets the timer. The flag lets the logs be fitted once per coupling.
        if (timerForRBEnabling > kAfter && !logsWithRigidbody) {
            logsWithRigidbody = true;
            for (auto& log : logGameobjects) {
                GameObject* g = log.get();
                // A log that already has a body keeps its own settings.
                if (!g || g->GetComponent<Rigidbody>()) continue;
                auto* b = g->AddComponent<Rigidbody>();
                b->mass = 300;
                b->drag = 1.76f;
                b->angularDrag = 0.05f;
                b->useGravity = true;
                b->isKinematic = false;
                b->interpolation = RigidbodyInterpolation::Interpolate;
                b->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
            }
        }
    } else {
        timerForRBEnabling = 0;
        DropBodies();
    }
}

void TowedLoadBodies::DropBodies() {
    // Called on every physics step while uncoupled; the flag makes all but the first call return
    // at once.
    if (!logsWithRigidbody) return;
    for (auto& log : logGameobjects)
        if (GameObject* g = log.get())
            if (auto* b = g->GetComponent<Rigidbody>()) DestroyImmediate(b);
    logsWithRigidbody = false;
}

namespace {
// What the guards of the scene have seen, for soak scripts.
const bool registered = [] {
    // Returns the sum and the largest value over all dampers, inactive ones included: top speeds
    // of 12 and 20 give 32 and 20. Counters use the sum, the top speed uses the largest, and a
    // scene without dampers gives 0.
    auto total = [](auto field) {
        double sum = 0, most = 0;
        for (JumpDamper* d : FindObjectsOfType<JumpDamper>(true)) {
            sum += static_cast<double>(field(*d));
            most = std::max(most, static_cast<double>(field(*d)));
        }
        return std::pair{sum, most};
    };
    Console::RegisterValue("guardCorrections", [total] { return Value(total([](JumpDamper& d) { return d.corrections; }).first); });
    Console::RegisterValue("guardMissedJumps", [total] { return Value(total([](JumpDamper& d) { return d.missedJumps; }).first); });
    Console::RegisterValue("guardTopSpeed", [total] { return Value(total([](JumpDamper& d) { return d.topSpeed; }).second); });
    return true;
}();
}  // namespace

TH_REGISTER(JumpDamper)
TH_REGISTER(TrailerJumpDamper)
TH_REGISTER(VehicleJumpDamper)
TH_REGISTER(TowedTruckColliderFlicker)
TH_REGISTER(TowedLoadBodies)

}  // namespace th
