/*
 * Builds Bullet's six-axis spring constraints from ConfigurableJoint components. Join comes first
 * and records the joint's pose relative to the far body, or to the world, in frameInB.
 * MakeConstraint combines that with the current settings, and can do so repeatedly without moving
 * the rest pose. JointConfigOf flattens the settings into numbers, so that two snapshots show
 * whether anything changed.
 */
#include "engine/physics/internal/Joints.hpp"

#include <cmath>

#include "engine/physics/internal/BulletMath.hpp"
#include "engine/physics/internal/PhysicsWorld.hpp"
#include "engine/scene/GameObject.hpp"

namespace th::phys {

// The result has 48 floats in a fixed order. A setting that configure or JointFrame starts to read
// has to be added here too, or a change to it will not show. Join may rewrite connectedAnchor, so
// snapshots from before and after it can differ.
std::vector<float> JointConfigOf(const ConfigurableJoint& j) {
    std::vector<float> v;
    v.reserve(64);
    auto add3 = [&](Vector3 x) { v.insert(v.end(), {x.x, x.y, x.z}); };
    auto addLimit = [&](const SoftJointLimit& l) { v.insert(v.end(), {l.limit, l.bounciness, l.contactDistance}); };
    auto addDrive = [&](const JointDrive& d) { v.insert(v.end(), {d.positionSpring, d.positionDamper, d.maximumForce}); };
    add3(j.anchor);
    add3(j.axis);
    add3(j.secondaryAxis);
    add3(j.connectedAnchor);
    v.push_back(j.autoConfigureConnectedAnchor ? 1.0f : 0.0f);
    for (ConfigurableJointMotion m : {j.xMotion, j.yMotion, j.zMotion, j.angularXMotion, j.angularYMotion, j.angularZMotion})
        v.push_back(static_cast<float>(m));
    for (const SoftJointLimit* l : {&j.linearLimit, &j.lowAngularXLimit, &j.highAngularXLimit, &j.angularYLimit, &j.angularZLimit})
        addLimit(*l);
    for (const JointDrive* d : {&j.xDrive, &j.yDrive, &j.zDrive}) addDrive(*d);
    add3(j.targetPosition);
    v.push_back(j.enableCollision ? 1.0f : 0.0f);
    v.push_back(j.breakForce);
    return v;
}

namespace {
// The joint's frame (anchor and axes) in its object's unscaled frame.
btTransform JointFrame(const ConfigurableJoint& j) {
    const Transform& t = *j.transform();
    Vector3 x = j.axis.normalized();
    // A unit vector has squared length 1, so a value below 0.5 means the axis gave no direction.
    if (x.sqrMagnitude() < 0.5f) x = Vector3::right;
    // Removes the part of the secondary axis that lies along x: with x = (1, 0, 0), (1, 1, 0)
    // becomes (0, 1, 0).
    Vector3 y = j.secondaryAxis - x * Vector3::Dot(j.secondaryAxis, x);
    // A secondary axis parallel to x leaves nothing, so up is used instead, or forward when x
    // itself is nearly vertical.
    if (y.sqrMagnitude() < 1e-8f) y = std::fabs(x.y) < 0.9f ? Vector3::up - x * x.y : Vector3::forward - x * x.z;
    y = y.normalized();
    Vector3 z = Vector3::Cross(x, y);
    // The constructor takes rows, so the three axes end up as columns.
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    // The anchor is a point of the scaled object; the frame lives in its unscaled one.
    btVector3 anchor = RigidPose(t).inverse() * ToBt(t.TransformPoint(j.anchor));
    return btTransform(basis, anchor);
}

void setAxis(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float lo, float hi, float bounce) {
    // Close most of a limit's gap each step: a tow hitch should not stretch.
    c.setParam(BT_CONSTRAINT_STOP_ERP, 0.8, axis);
    // Axes 0 to 2 are linear and 3 to 5 angular. Bullet reads a lower limit above the upper one as
    // free, hence 1 and -1; limits entered the wrong way round are sorted below so they do not
    // free the axis.
    switch (m) {
        case ConfigurableJointMotion::Locked: c.setLimit(axis, 0, 0); break;
        case ConfigurableJointMotion::Free: c.setLimit(axis, 1, -1); break;
        case ConfigurableJointMotion::Limited:
            c.setLimit(axis, std::min(lo, hi), std::max(lo, hi));
            c.setBounce(axis, bounce);
            break;
    }
}

void setDrive(btGeneric6DofSpring2Constraint& c, int axis, const JointDrive& d, float target) {
    // A damper alone also turns the drive on: with zero stiffness it slows the motion without
    // pulling towards the target.
    bool on = d.maximumForce > 0 && (d.positionSpring > 0 || d.positionDamper > 0);
    c.enableSpring(axis, on);
    if (!on) return;
    c.setStiffness(axis, d.positionSpring);
    c.setDamping(axis, d.positionDamper);
    c.setEquilibriumPoint(axis, target);
}

void configure(const ConfigurableJoint& j, btGeneric6DofSpring2Constraint& c, float dt) {
    // The sign is dropped, so a limit of -2 gives the same range of -2 to 2 as a limit of 2.
    float lin = std::fabs(j.linearLimit.limit);
    float b = j.linearLimit.bounciness;
    setAxis(c, 0, j.xMotion, -lin, lin, b);
    setAxis(c, 1, j.yMotion, -lin, lin, b);
    setAxis(c, 2, j.zMotion, -lin, lin, b);
    // Bullet takes radians. Limits of -20 and 45 degrees on X become -45 to 20 degrees, about
    // -0.785 to 0.349.
    float d2r = Mathf::Deg2Rad;
    // Bullet reads a positive turn of our body as a negative angle: mirror the X range.
    setAxis(c, 3, j.angularXMotion, -j.highAngularXLimit.limit * d2r, -j.lowAngularXLimit.limit * d2r,
            std::max(j.lowAngularXLimit.bounciness, j.highAngularXLimit.bounciness));
    float ay = std::fabs(j.angularYLimit.limit) * d2r, az = std::fabs(j.angularZLimit.limit) * d2r;
    setAxis(c, 4, j.angularYMotion, -ay, ay, j.angularYLimit.bounciness);
    setAxis(c, 5, j.angularZMotion, -az, az, j.angularZLimit.bounciness);
    setDrive(c, 0, j.xDrive, j.targetPosition.x);
    setDrive(c, 1, j.yDrive, j.targetPosition.y);
    setDrive(c, 2, j.zDrive, j.targetPosition.z);
    // Bullet compares an impulse per step, so the force is multiplied by the step length: 1000 at
    // 0.02 s gives 20. A constraint made for one dt does not suit another.
    if (std::isfinite(j.breakForce)) c.setBreakingImpulseThreshold(j.breakForce * dt);
}
}  // namespace

void Join(JointRec& j, Rigidbody* far) {
    ConfigurableJoint& J = *j.joint;
    btTransform worldA = RigidPose(*J.transform()) * JointFrame(J);
    // The connected anchor is placed where this side's anchor is now, so the joint starts without
    // a gap. Otherwise the given anchor stands.
    if (J.autoConfigureConnectedAnchor) {
        Vector3 w = FromBt(worldA.getOrigin());
        J.connectedAnchor = far ? far->transform()->InverseTransformPoint(w) : w;
    }
    btTransform farPose = far ? RigidPose(*far->transform()) : btTransform::getIdentity();
    Vector3 anchorB = far ? far->transform()->TransformPoint(J.connectedAnchor) : J.connectedAnchor;
    // Taking the basis from this side makes the current pose the zero of all three angles.
    j.frameInB = farPose.inverse() * btTransform(worldA.getBasis(), ToBt(anchorB));
    j.joined = true;
}

std::unique_ptr<btGeneric6DofSpring2Constraint> MakeConstraint(const JointRec& j, const BodyRec& own, const BodyRec* far,
                                                               float dt) {
    // Bullet measures its second body against its first: ours goes second, so
    // turning or moving it the positive way reads positive against the limits.
    btTransform ownFrame = own.principal.inverse() * JointFrame(*j.joint);
    btTransform farFrame = far ? far->principal.inverse() * j.frameInB : j.frameInB;
    btRigidBody& farBody = far ? *far->body : btTypedConstraint::getFixedBody();
    // The constraint keeps references to both bodies, so they must outlive it.
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(farBody, *own.body, farFrame, ownFrame);
    configure(*j.joint, *c, dt);
    return c;
}

}  // namespace th::phys
