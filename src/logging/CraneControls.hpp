#pragma once
#include <vector>

#include "engine/Engine.hpp"

namespace th {

// Switches a crane vehicle's HUD between driving and working the crane. In
// crane mode the vehicle stands (its driving inputs are free for the crane),
// the driving controls make way for the crane's, and the camera takes the
// vehicle's fourth view, whose mount rides on the crane (the camera button
// comes back to it).
class CraneControls : public MonoBehaviour {
    TH_COMPONENT(CraneControls, MonoBehaviour)
    std::vector<Ref<GameObject>> driveSet;  // shown while driving
    std::vector<Ref<GameObject>> craneSet;  // shown while working the crane
    Ref<GameObject> craneMode, driveMode;   // the two states' marker objects (CraneMode, DriveMode)
    std::string toggleButton = "Crane";             // the key or pad button that switches
    bool inCraneMode = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("driveSet", driveSet);
        v.field("craneSet", craneSet);
        v.field("craneMode", craneMode);
        v.field("driveMode", driveMode);
        v.field("toggleButton", toggleButton);
        v.field("inCraneMode", inCraneMode);
        v.method("EnterCraneMode", &CraneControls::EnterCraneMode);
        v.method("EnterDriveMode", &CraneControls::EnterDriveMode);
        v.method("Toggle", &CraneControls::Toggle);
    }

    void Update() override;
    void EnterCraneMode();
    void EnterDriveMode();
    void Toggle() { inCraneMode ? EnterDriveMode() : EnterCraneMode(); }

private:
    void Show(bool crane);
};

}  // namespace th
