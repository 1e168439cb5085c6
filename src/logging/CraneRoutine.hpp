#pragma once
#include <functional>
#include <string>
#include <vector>

#include "driver/TestDriver.hpp"
#include "engine/Engine.hpp"

namespace th {

// How a crane is worked from outside, for the test driver: which input
// turns which joint, the point that must reach a target, and the grab.
// The routine only reads these transforms; it moves them through the inputs.
struct CraneRig {
    struct Joint {
        Ref<Transform> joint;
        Vector3 localAxis;  // what the joint turns about, in its own frame: up for a slew, right for a pitch
        std::string axis;   // the named input that turns it
        float push = 1;     // the input it is worked with (beyond a stick's dead zone)
    };
    std::vector<Joint> joints;
    Ref<Transform> tip;          // the point brought to the target (the middle of the grab)
    std::string grabAxis;        // the lever that opens and closes the grab
    float grabClose = 1;         // its value that closes it
    std::vector<Ref<Transform>> grabJoints;   // the jaws, watched to see them stop
    std::function<bool()> holding;            // whether the grab holds something
};

// A crane component that can be worked by the routine says how.
class CraneRigSource {
public:
    virtual ~CraneRigSource() = default;
    virtual CraneRig Rig() = 0;
};

// The crane routine: brings the rig's tip to a point by holding each joint's
// input the way that brings the tip nearer (learning which way each input
// turns its joint as it goes), or closes or opens the grab. It ends when the
// tip is within `tolerance`, the grab holds or has stopped, or, failed, when
// nothing has come nearer for a while.
class CraneRoutine : public DriverJob {
public:
    enum class Task { Reach, Grab, Open };
    CraneRoutine(CraneRig rig, Task task, Vector3 target = {}, float tolerance = 0.08f);

    Status Step(const DrivenVehicle& vehicle, DriverControls& controls, float dt) override;
    std::string Progress(const DrivenVehicle& vehicle) const override;

    float distance() const;

private:
    Status Reach(DriverControls& controls, float dt);
    Status WorkGrab(DriverControls& controls, float dt, bool close);
    void LetGo(DriverControls& controls);
    void Work(size_t joint, float share, DriverControls& controls, float dt);
    static std::vector<float> DampedSolve(const std::vector<Vector3>& columns, Vector3 error);

    CraneRig rig_;
    Task task_;
    Vector3 target_;
    float tolerance_;
    struct JointState {
        float sense = 1;  // which way +input turns the joint about its axis
        float sent = 0;   // the direction asked of it in the last step (before the sense)
        int wrong = 0;    // steps in a row it turned against the wish
        float stuck = 0, blocked = 0, duty = 0;
        Quaternion last;  // its local rotation at the last step
    };
    std::vector<JointState> states_;
    std::vector<Quaternion> jawPoses_;
    float best_ = 1e9f, sinceBest_ = 0, elapsed_ = 0, still_ = 0;
    bool stopped_ = false;
    bool detour_ = false;  // the slew goes the long way round: the short one is past its stop
    float patience_ = 6;  // seconds without coming nearer
    float limit_ = 60;    // seconds in all
};

}  // namespace th
