#pragma once
#include "engine/Engine.hpp"

namespace th {

class VehicleController;
struct PlayerCar;

// On every drivable vehicle: turns the upgrade levels bought in the garage
// into more engine and brake torque (5 % of the configured torque a level)
// and a steering assist, once, at the vehicle's start. The levels are the
// vehicle table's record of this vehicle's kind, or the current record for a
// kind the table does not hold.
class Modifications : public MonoBehaviour {
    TH_COMPONENT(Modifications, MonoBehaviour)
    Ref<VehicleController> vehicleController;
    float engineModification = 0;
    float brakeModification = 0;
    float steerModification = 0;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("vehicleController", vehicleController);
        v.field("engineModification", engineModification);
        v.field("brakeModification", brakeModification);
        v.field("steerModification", steerModification);
    }

    void Start() override;
    virtual void DoModification();

protected:
    void AddTorques();
    virtual const PlayerCar* Record() const;
};

// The harvester: its steering level speeds its crane instead of its steering.
class TimberTruckModification : public Modifications {
    TH_COMPONENT(TimberTruckModification, Modifications)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
    void DoModification() override;
};

// Markers of the HUD's two states on a crane vehicle: working the crane, or driving.
class ModeMarker : public MonoBehaviour {
    TH_COMPONENT(ModeMarker, MonoBehaviour)
    Ref<GameObject> playerCarGO;
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("playerCarGO", playerCarGO);
    }
};

class CraneMode : public ModeMarker {
    TH_COMPONENT(CraneMode, ModeMarker)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
};

class DriveMode : public ModeMarker {
    TH_COMPONENT(DriveMode, ModeMarker)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
    }
};

}  // namespace th
