#pragma once
#include <vector>

#include "engine/physics/WheelCollider.hpp"

class btRigidBody;

namespace th::phys {

class PhysicsWorld;
struct BodyRec;

// The wheels of one body for one step: a ray down each suspension, the
// spring and damper pushing the body up, then tyre friction solved as
// impulses on the body's predicted velocity (a few Gauss-Seidel passes), so
// a parked 10-tonne truck neither creeps nor shakes while a spinning wheel
// in mud still slips. The resulting forces are applied before the step.
class WheelSolver {
public:
    void Solve(PhysicsWorld& world, BodyRec& body, float dt);
    // Ground hit and pose only, for a body that is not simulated (kinematic, asleep).
    void Probe(PhysicsWorld& world, BodyRec& body);

private:
    struct Contact {
        WheelCollider* wheel = nullptr;
        bool grounded = false;
        Vector3 top, up;           // suspension top and axis
        Vector3 point, normal;     // ground contact
        Vector3 forward, side;     // tyre directions on the ground
        Vector3 arm;               // application point relative to the centre of mass
        float travel = 0;          // top to wheel centre
        float penetration = 0;     // ground above the suspension's top
        Collider* ground = nullptr;
        btRigidBody* groundBody = nullptr;
        Vector3 groundVelocity;
        float suspension = 0;      // spring and damper force, N
        float forwardSlip = 0, sidewaysSlip = 0;
        float spinStart = 0;       // spin after motor torque, before the brake and the ground
        float brakeCapacity = 0;   // largest spin change the brake can make this step
        float inertia = 1;
        float bump = 0, longitudinal = 0, lateral = 0;  // accumulated impulses
    };
    bool Cast(PhysicsWorld& world, BodyRec& body, WheelCollider& w, Contact& c);
    void ComputeSprungMasses(BodyRec& body);
    std::vector<Contact> contacts_;
};

}  // namespace th::phys
