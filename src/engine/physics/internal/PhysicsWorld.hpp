#pragma once
// Bullet's side of the physics: one record per live body, collider and joint,
// and the step that ties them to the scene. Only the physics' own sources
// include this header.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/Physics.hpp"
#include "engine/physics/internal/BodySettings.hpp"
#include "engine/physics/internal/BulletMath.hpp"
#include "engine/physics/internal/CapsuleTerrain.hpp"
#include "engine/physics/internal/Contacts.hpp"
#include "engine/physics/internal/Shapes.hpp"
#include "engine/physics/internal/WheelSolver.hpp"

namespace th::phys {

struct BodyRec;

struct ColliderRec {
    Collider* collider = nullptr;
    BodyRec* body = nullptr;  // the body it is part of; null for a static collider
    ColliderShape described;       // what the shape was built from
    Vector3 scale{1, 1, 1};
    bool trigger = false;
    bool forBody = false;  // built to move with a body (meshes become hulls)
    bool built = false;
    bool dirty = true;  // its body or its shape must be worked out again
    ShapeData data;
    btTransform offset = btTransform::getIdentity();  // the shape in the collider's own (unscaled) frame
    // Statics and triggers are objects of their own; solids in a body are
    // children of its compound.
    std::unique_ptr<btCollisionObject> object;
    std::vector<std::unique_ptr<btCollisionObject>> cellObjects;  // one per cell of the shape, beside `object`
    btTransform local = btTransform::getIdentity();  // the shape in the body's object frame
    int childIndex = -1;
    size_t slot = 0;  // place in the world's list

    bool wheel() const { return described.kind == ColliderShape::Kind::Wheel; }
    bool solidInBody() const { return body && !trigger && !wheel(); }
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRec*> solids;  // in compound child order
    std::vector<ColliderRec*> triggers;
    std::vector<WheelCollider*> wheels;
    btTransform principal = btTransform::getIdentity();  // centre-of-mass frame in the object's frame
    btVector3 unitInertia{1, 1, 1};  // principal inertia of the body at mass 1
    btScalar minExtent = 0.5;
    BodySettings applied;
    bool settingsApplied = false;
    bool inWorld = false;
    bool dirty = true;
    // MovePosition / MoveRotation for the next step, in object poses.
    bool movePosition = false, moveRotation = false;
    Vector3 movePositionTarget;
    Quaternion moveRotationTarget;
    bool followKinematicMove = false;
    // Object poses after the last two steps, for drawing in between.
    btTransform previousPose, currentPose;
    bool hasPoses = false;
    Matrix4x4 correction;
    bool corrected = false;
    btVector3 velocityBeforeStep{0, 0, 0};
    size_t slot = 0;  // place in the world's list

    bool dynamic() const { return !applied.isKinematic; }
    btTransform objectPose() const { return body->getWorldTransform() * principal.inverse(); }
};

struct JointRec {
    ConfigurableJoint* joint = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;                    // null: joined to the world
    Rigidbody* connectedSeen = nullptr;      // connectedBody when last joined
    btTransform frameInB = btTransform::getIdentity();  // joint frame in b's object frame, or the world
    std::vector<float> config;               // the fields it was built from
    bool dirty = true;
    bool joined = false;  // frameInB is worked out
    bool broken = false;  // past its break force; the component goes at the end of the frame
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddJoint(ConfigurableJoint& j);
    void RemoveJoint(ConfigurableJoint& j);

    // Builds what was added or changed since the last call; cheap when nothing was.
    void Flush();
    // Hands a body's fields to Bullet when they changed.
    void ApplySettings(BodyRec& b);
    void Step(float dt);
    // Draws interpolated bodies `alpha` of a step after their last physics pose.
    void UpdateRenderCorrections(float alpha, float dt);

    btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }
    // The collider a Bullet object (and, for a body, its child) stands for.
    Collider* ColliderOf(const btCollisionObject* o, int child) const;
    static BodyRec* BodyOfObject(const btCollisionObject* o);
    size_t bodyCount() const { return bodies_.size(); }
    size_t colliderCount() const { return colliders_.size(); }
    int awakeBodyCount() const;
    size_t contactPairCount() const { return contacts_.pairCount(); }
    float fixedDt() const { return lastDt_; }

private:
    void Resolve(ColliderRec& r);
    BodyRec* FindBody(const Collider& c) const;
    void Detach(ColliderRec& r);
    void Attach(ColliderRec& r, BodyRec* b);
    void RebuildBody(BodyRec& b);
    void BuildOwnObject(ColliderRec& r);
    void RemoveOwnObject(ColliderRec& r);
    void RemoveFromWorld(BodyRec& b);
    void AddToWorld(BodyRec& b);
    void RemoveConstraintsOf(BodyRec& b);
    void RebuildJoint(JointRec& j);
    void DropJoint(JointRec& j);
    void CheckForChanges();
    void SyncTransforms();
    void SyncBody(BodyRec& b);
    void WriteBack();
    void BreakJoints();

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<CapsuleTerrainContacts> capsuleTerrain_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

    std::vector<std::unique_ptr<BodyRec>> bodies_;
    std::vector<std::unique_ptr<ColliderRec>> colliders_;
    std::vector<std::unique_ptr<JointRec>> joints_;
    // Shapes a compound may still hold until the bodies are rebuilt.
    std::vector<ShapeData> retiredShapes_;
    std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds_;
    std::vector<Transform*> seen_;  // moved collider transforms of this step's sync
    bool structureDirty_ = false;
    uint64_t layerMatrixSeen_ = 0;
    float lastDt_ = 0.02f;
    ContactTracker contacts_;
    WheelSolver wheels_;
};

}  // namespace th::phys
