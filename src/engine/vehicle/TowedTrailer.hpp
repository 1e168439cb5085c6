#pragma once
#include <vector>

#include "engine/vehicle/VehicleController.hpp"

namespace th {

class Rigidbody;

// A trailer on a hitch joint behind a vehicle: a Rigidbody of its own with
// its VehicleWheels, coupled by a ConfigurableJoint to the body in front.
// Its wheels roll with the leading vehicle's gas and brake with its brakes,
// so a train of trailers neither drags nor pushes its tractor downhill.
class TowedTrailer : public MonoBehaviour {
    TH_COMPONENT(TowedTrailer, MonoBehaviour)
    Ref<VehicleController> leader;      // found along the hitch joints when not set
    Ref<Transform> centerOfMassMarker;  // a child at the trailer's centre of mass
    float torquePerWheel = 150;         // N m at full gas, rolling the trailer's own weight
    float brakeTorque = 6000;           // N m per wheel at full brake
    float parkTorque = 12000;           // N m per wheel while the leader stands still
    float antiRollStiffness = 40000;    // N per m of travel difference across an axle
    // Run time.
    std::vector<float> wheelAngles;     // deg, the visible spin of each wheel
    bool following = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("leader", leader);
        v.field("centerOfMassMarker", centerOfMassMarker);
        v.field("torquePerWheel", torquePerWheel);
        v.field("brakeTorque", brakeTorque);
        v.field("parkTorque", parkTorque);
        v.field("antiRollStiffness", antiRollStiffness);
        v.field("wheelAngles", wheelAngles);
        v.field("following", following);
    }

    // The controller of the first vehicle in front along the hitch joints.
    VehicleController* HitchedLeader() const;
    const std::vector<VehicleWheel*>& wheels() const { return wheels_; }
    Rigidbody* body() const { return body_; }

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    bool Follows();
    Rigidbody* body_ = nullptr;
    std::vector<VehicleWheel*> wheels_;
    std::vector<AntiRollBar> bars_;
};

}  // namespace th
