/*
 * Makes a trailer's wheels act with the vehicle that pulls it. Start settles the leader and
 * collects the wheels and anti-roll bars; after that the physics step passes the leader's pedals
 * to the wheel colliders, and the frame step turns and places the wheel models. Both steps first
 * ask Follows, which refreshes the public flag.
 */
#include "engine/vehicle/TowedTrailer.hpp"

#include <cmath>

#include "engine/loop/Time.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "engine/vehicle/VehicleHooks.hpp"
#include "engine/vehicle/VehicleWheel.hpp"

namespace th {

TH_REGISTER(TowedTrailer)

VehicleController* TowedTrailer::HitchedLeader() const {
    const GameObject* g = gameObject();
    // Climbs from joint to joint, so a trailer behind another trailer still finds the vehicle in
    // front. The hop limit ends the search if the joints form a loop.
    for (int hops = 0; g && hops < 16; ++hops) {
        auto* joint = g->GetComponent<ConfigurableJoint>();
        Rigidbody* front = joint ? joint->connectedBody.get() : nullptr;
        if (!front) return nullptr;
        if (auto* c = front->GetComponent<VehicleController>()) return c;
        g = front->gameObject();
    }
    return nullptr;
}

void TowedTrailer::Start() {
    body_ = GetComponent<Rigidbody>();
    // An installed hook replaces even a leader that was already set; the joint search runs just
    // when there is neither.
    if (VehicleHooks::trailerLeader) leader = VehicleHooks::trailerLeader(*this);
    else if (!leader) leader = HitchedLeader();
    for (VehicleWheel* w : GetComponentsInChildren<VehicleWheel>(true))
        if (w->collider() && w->body() == body_) wheels_.push_back(w);
    // Shares its index with wheels_, which must be filled by now; the bars are paired from the
    // same list.
    wheelAngles.assign(wheels_.size(), 0.0f);
    bars_ = AntiRollBar::Pair(wheels_, *transform());
    if (body_ && centerOfMassMarker)
        body_->setCenterOfMass(Vector3::Scale(centerOfMassMarker->localPosition(), transform()->localScale()));
}

bool TowedTrailer::Follows() {
    following = VehicleHooks::trailerFollows ? VehicleHooks::trailerFollows(*this) : static_cast<bool>(leader);
    // A hook may say yes without a leader, so the leader is tested too and callers can dereference
    // it.
    return following && leader;
}

void TowedTrailer::Update() {
    if (!Follows()) return;
    float dt = Time::deltaTime();
    for (size_t i = 0; i < wheels_.size(); ++i) {
        wheels_[i]->Spin(dt);
        wheelAngles[i] = wheels_[i]->rotationAngle;
        wheels_[i]->PlaceModel();
    }
}

// A trailer that does not follow rolls free; one that follows rolls with its
// leader's gas, brakes with its brakes and holds still while it stands.
void TowedTrailer::FixedUpdate() {
    float motor = 0, brake = 0;
    if (Follows()) {
        const VehicleController& l = *leader;
        // Gas of 0.05 or more releases the parking torque even at a standstill, so the trailer
        // does not hold the leader back as it pulls away.
        bool parked = !l.isActiveAndEnabled() || (l.gasInput < 0.05f && std::fabs(l.forwardSpeed()) < 0.6f);
        motor = l.gasInput * torquePerWheel * static_cast<float>(l.direction);
        brake = parked ? parkTorque : l.brakeInput * brakeTorque;
    }
    // Written on every step, zeros included, so a trailer that stops following drops its last
    // drive or parking torque.
    for (VehicleWheel* w : wheels_) {
        w->collider()->motorTorque = motor;
        w->collider()->brakeTorque = brake;
    }
    if (body_ && antiRollStiffness > 0)
        for (const AntiRollBar& bar : bars_) bar.Apply(*body_, antiRollStiffness);
}

}  // namespace th
