/*
 * Moves the tow truck's crane on each physics step: a held lever pitches the boom, slides the hand
 * or stretches the rope, and then both hooks are placed again. Start has to run first, because it
 * records the boom's resting pitch and the rope's height that later steps measure against. Hand
 * and rope moves raise a shared flag, which decides whether the hydraulic clip plays. The upgrade
 * component sets the two speed factors that these moves multiply in.
 */
#include "towing/TowCrane.hpp"

#include "core/AudioManager.hpp"
#include "core/GameManager.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Render.hpp"
#include "engine/vehicle/Vehicle.hpp"
#include "logging/ManipulatorScrollbar.hpp"
#include "towing/CarEvacuation.hpp"
#include "towing/TowController.hpp"

namespace th {

TH_REGISTER(Manipulator)
TH_REGISTER(TowTruckModification)

namespace {
bool Held(const Ref<ManipulatorScrollbar>& l) { return l && l->pressed; }
// Gives null for a missing or childless rope, and HangHooks then skips that side.
Transform* HookPoint(const Ref<GameObject>& rope) {
    GameObject* g = rope.get();
    return g && g->transform()->childCount() > 0 ? g->transform()->GetChild(0) : nullptr;
}
}  // namespace

void Manipulator::Start() {
    towController = GetComponent<TowController>();
    if (GameObject* l = leftRope.get()) {
        leftRopeMeshRenderer = l->GetComponent<MeshRenderer>();
        leftRopeJoint = l->GetComponent<ConfigurableJoint>();
    }
    if (GameObject* r = rightRope.get()) rightRopeJoint = r->GetComponent<ConfigurableJoint>();
    // Needs the renderer fetched above. Without one RopeHeight gives 0 here and later, so
    // StretchRope never shifts the joint anchors.
    meshSize = RopeHeight();
    if (Transform* c = craneUnit.get()) craneDefaultVal = c->localEulerAngles().x;
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->playerTransform) vehicleController = gm->playerTransform->gameObject()->GetComponent<VehicleController>();
}

float Manipulator::RopeHeight() const {
    const MeshRenderer* m = leftRopeMeshRenderer.get();
    return m ? m->bounds().size().y : 0.0f;
}

void Manipulator::FixedUpdate() {
    playSound = false;
    bool any = false;
    if (Held(craneScrollbar)) {
        // The bounds follow the recorded pitch: a boom that starts at 40 degrees gets 25 to 40.
        RotateTransform(craneDefaultVal - 15, craneDefaultVal, craneUnit.get(), craneScrollbar.get(), false);
        any = true;
    }
    if (Held(handScrollbar)) {
        MoveAlongAxis(0, 1.3f, handUnit.get(), handScrollbar.get());
        any = true;
    }
    if (Held(ropeScrollbar)) {
        StretchRope(ropeScrollbar->value);
        playSound = true;
        any = true;
    }
    HangHooks();
    const VehicleController* vc = vehicleController.get();
    // With no lever held and towOn set, the step ends here and leaves the audio manager alone.
    if (!any && vc && vc->towOn) return;
    GameManager* gm = GameManager::instance.get();
    if (playSound && gm && gm->towGUI && gm->towGUI->activeInHierarchy()) {
        if (AudioManager* a = AudioManager::instance.get()) a->PlaySound("hydraulic");
    } else if (AudioManager* a = AudioManager::instance ? AudioManager::instance.get() : FindObjectOfType<AudioManager>()) {
        a->StopSoundClip();
    }
}

// With no car coupled the hooks hang at the rope's ends; with one, on its hook point.
void Manipulator::HangHooks() {
    const TowController* tow = towController.get();
    const CarEvacuation* car = tow ? tow->car.get() : nullptr;
    // A coupled car without a hookPos counts as no car, so the hooks stay at the rope ends.
    Transform* onCar = car ? car->hookPos.get() : nullptr;
    std::pair<Transform*, Transform*> hooks[] = {{leftCrook.get(), HookPoint(leftRope)}, {rightCrook.get(), HookPoint(rightRope)}};
    for (auto [crook, end] : hooks) {
        if (!crook || !end) continue;
        crook->setPosition(onCar ? onCar->position() : end->position());
        // The chain from the rope's end down to the hook.
        if (auto* chain = crook->gameObject()->GetComponent<LineRenderer>())
            chain->positions = {end->position(), crook->position()};
    }
}

void Manipulator::MoveAlongAxis(float min, float max, Transform* unit, const ManipulatorScrollbar* lever) {
    if (!unit || !lever) return;
    float value = lever->value;
    // min and max scale the step and do not limit the position. With sensitivity 1,
    // handSensitivity 0.3 and a step of 0.02 s the factor is 0.006, so 0 and 1.3 give 0.0078.
    float step = value == 0.5f ? 0.0f : Mathf::Lerp(min, max, sensitivity * Time::deltaTime() * handSensitivity);
    Vector3 p = unit->localPosition();
    // The travel limits are tested before the move, so the hand can pass one by a single step;
    // only the way back is then open.
    if (p.z > 1.0f && value < 0.5f) return;
    if (p.z < -0.46f && value > 0.5f) return;
    if (value < 0.5f) p.z += step;
    else if (value > 0.5f) p.z -= step;
    unit->setLocalPosition(p);
    playSound = true;
}

void Manipulator::StretchRope(float input) {
    Transform* rope = ropeUnit.get();
    if (!rope || input == 0.5f) return;
    Vector3 s = rope->localScale();
    if (input < 0.5f && s.y > 16) return;
    if (input > 0.5f && s.y < 1) return;
    s.y += (input < 0.5f ? 1 : -1) * sensitivity * Time::deltaTime();
    rope->setLocalScale(s);
    // Read after the new scale is set, so the difference from meshSize is this step's growth.
    float h = RopeHeight();
    for (ConfigurableJoint* j : {leftRopeJoint.get(), rightRopeJoint.get()}) {
        if (!j) continue;
        Vector3 a = j->connectedAnchor;
        // The anchor takes an eighth of the change: a rope grown from 2.0 to 2.4 lowers it by
        // 0.05.
        a.y += (meshSize - h) * 0.125f;
        j->connectedAnchor = a;
    }
    meshSize = h;
}

// ---- upgrades ----

const PlayerCar* TowTruckModification::Record() const {
    if (GameManager* gm = GameManager::instance.get(); gm && gm->currentPlayerCarInfo) return gm->currentPlayerCarInfo.get();
    return Modifications::Record();
}

void TowTruckModification::DoModification() {
    AddTorques();
    if (auto* crane = GetComponent<Manipulator>()) {
        // At steerModification 2 this gives 2, twice the rope speed of level 0.
        crane->sensitivity = 1 + 0.5f * steerModification;
        crane->handSensitivity = 0.3f + steerModification / 70;
    }
}

}  // namespace th
