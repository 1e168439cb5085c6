#pragma once
#include <limits>

#include "engine/physics/Rigidbody.hpp"

namespace th {

namespace phys {
struct JointRec;
class PhysicsWorld;
}  // namespace phys

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class JointProjectionMode { None, PositionAndRotation };

struct SoftJointLimit {
    TH_RECORD(SoftJointLimit)
    float limit = 0;  // metres for the linear limit, degrees for angular ones
    float bounciness = 0;
    float contactDistance = 0;

    template <class V>
    void Reflect(V& v) {
        v.field("limit", limit);
        v.field("bounciness", bounciness);
        v.field("contactDistance", contactDistance);
    }
};

// A spring towards targetPosition along one axis; a maximumForce of 0 turns it
// off (any other value leaves the force uncapped).
struct JointDrive {
    TH_RECORD(JointDrive)
    float positionSpring = 0;
    float positionDamper = 0;
    float maximumForce = std::numeric_limits<float>::max();

    template <class V>
    void Reflect(V& v) {
        v.field("positionSpring", positionSpring);
        v.field("positionDamper", positionDamper);
        v.field("maximumForce", maximumForce);
    }
};

// Joins this object's body to connectedBody (or to the world when none) with
// each of the three linear and three angular axes locked, limited or free.
// The joint's axes are `axis` (X) and `secondaryAxis` (Y) in this object's
// space; angles are measured from the pose the bodies had when joined.
// Changes to any field are applied before the next step.
class ConfigurableJoint : public Component {
    TH_COMPONENT(ConfigurableJoint, Component)
    Ref<Rigidbody> connectedBody;
    Vector3 anchor;
    Vector3 axis{1, 0, 0};
    bool autoConfigureConnectedAnchor = true;
    Vector3 connectedAnchor;  // in connectedBody's space, or world space without one
    Vector3 secondaryAxis{0, 1, 0};
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;
    SoftJointLimit lowAngularXLimit;
    SoftJointLimit highAngularXLimit;
    SoftJointLimit angularYLimit;
    SoftJointLimit angularZLimit;
    JointDrive xDrive;
    JointDrive yDrive;
    JointDrive zDrive;
    Vector3 targetPosition;
    // Kept for scene data; Bullet's joints hold without projection or pre-processing.
    JointProjectionMode projectionMode = JointProjectionMode::None;
    float projectionDistance = 0.1f;
    float projectionAngle = 180;
    bool enablePreprocessing = true;
    bool enableCollision = false;  // let the two joined bodies collide
    float breakForce = std::numeric_limits<float>::infinity();  // the joint is destroyed above it

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("connectedBody", connectedBody);
        v.field("anchor", anchor);
        v.field("axis", axis);
        v.field("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
        v.field("connectedAnchor", connectedAnchor);
        v.field("secondaryAxis", secondaryAxis);
        v.field("xMotion", xMotion);
        v.field("yMotion", yMotion);
        v.field("zMotion", zMotion);
        v.field("angularXMotion", angularXMotion);
        v.field("angularYMotion", angularYMotion);
        v.field("angularZMotion", angularZMotion);
        v.field("linearLimit", linearLimit);
        v.field("lowAngularXLimit", lowAngularXLimit);
        v.field("highAngularXLimit", highAngularXLimit);
        v.field("angularYLimit", angularYLimit);
        v.field("angularZLimit", angularZLimit);
        v.field("xDrive", xDrive);
        v.field("yDrive", yDrive);
        v.field("zDrive", zDrive);
        v.field("targetPosition", targetPosition);
        v.field("projectionMode", projectionMode);
        v.field("projectionDistance", projectionDistance);
        v.field("projectionAngle", projectionAngle);
        v.field("enablePreprocessing", enablePreprocessing);
        v.field("enableCollision", enableCollision);
        v.field("breakForce", breakForce);
    }

    // A joint needs a body of its own; one is added when missing.
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    phys::JointRec* physicsRecord() const { return rec_; }

private:
    friend class phys::PhysicsWorld;
    phys::JointRec* rec_ = nullptr;
};

}  // namespace th

TH_ENUM_NAMES(th::ConfigurableJointMotion, "Locked", "Limited", "Free")
TH_ENUM_NAMES(th::JointProjectionMode, "None", "PositionAndRotation")
