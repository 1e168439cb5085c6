/*
 * Keeps a Bullet world in step with the scene's rigidbodies, colliders and joints through one
 * record for each. Most changes only mark records dirty; Flush then resolves colliders, rebuilds
 * bodies and finally joints, since each stage relies on the one before. Step compares settings,
 * flushes, copies moved transforms in, flushes again, simulates, and writes poses back before
 * contact events go out. Replaced shapes wait in retired lists until a flush ends, because Bullet
 * objects may still point at them.
 */
#include "engine/physics/internal/PhysicsWorld.hpp"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.hpp"
#include "engine/loop/World.hpp"
#include "engine/physics/internal/Filters.hpp"
#include "engine/physics/internal/Joints.hpp"

namespace th::phys {

namespace {
// Differences shorter than 1e-5 count as equal, so rounding in a recomputed scale does not force a
// new shape.
bool sameScale(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }

template <class T>
void eraseValue(std::vector<T>& v, const T& x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// Removes a record in constant time: the last one takes its place.
template <class Rec>
void removeSlot(std::vector<std::unique_ptr<Rec>>& list, Rec* r) {
    // A record's slot must equal its index. Removing slot 1 of 4 moves the record from slot 3 into
    // slot 1 and renumbers it. The record r is destroyed on the way, so callers must not touch it
    // afterwards.
    size_t i = r->slot;
    if (i + 1 != list.size()) {
        list[i] = std::move(list.back());
        list[i]->slot = i;
    }
    list.pop_back();
}

// A root has depth 0 and its child 1; WriteBack sorts by this.
int depthOf(const Transform* t) {
    int d = 0;
    for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
    return d;
}
}  // namespace

PhysicsWorld::PhysicsWorld() {
    InstallBulletCallbacks();
    // The dynamics world keeps raw pointers to the parts built before it, so they have to outlive
    // it.
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    capsuleTerrain_ = std::make_unique<CapsuleTerrainContacts>(*dispatcher_);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    filter_ = MakePairFilter();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    dynamics_->setGravity(btVector3(0, 0, 0));  // each body carries its own
    // Bullet now refreshes bounding boxes of active objects only. Code that moves a sleeping or
    // static object has to call updateSingleAabb, or the broadphase keeps its old place.
    dynamics_->setForceUpdateAllAabbs(false);
    dynamics_->getSolverInfo().m_numIterations = 10;
    layerMatrixSeen_ = LayerMatrixVersion();
}

PhysicsWorld::~PhysicsWorld() {
    // Constraints go first because they refer to bodies. Clearing each component's rec_ makes a
    // later Remove call return at once, and dynamics_ is reset by hand while the parts it points
    // to still exist.
    for (auto& j : joints_) DropJoint(*j);
    for (auto& b : bodies_) {
        RemoveFromWorld(*b);
        b->rb->rec_ = nullptr;
    }
    for (auto& c : colliders_) {
        RemoveOwnObject(*c);
        c->collider->rec_ = nullptr;
    }
    for (auto& j : joints_) j->joint->rec_ = nullptr;
    joints_.clear();
    bodies_.clear();
    colliders_.clear();
    dynamics_.reset();
}

// ---------------------------------------------------------------- records

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.rec_) return;
    auto rec = std::make_unique<BodyRec>();
    rec->rb = &rb;
    rec->compound = std::make_unique<btCompoundShape>();
    // Bullet treats zero mass as static, hence the small floor. The inertia here is a placeholder
    // until RebuildBody works out the real one.
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-7f), nullptr, rec->compound.get(),
                                                  btVector3(1, 1, 1));
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setWorldTransform(RigidPose(*rb.transform()));
    // RemoveBody stores the velocities in the same two fields, so a body that is removed and added
    // again carries on at its old speed.
    rec->body->setLinearVelocity(ToBt(rb.pendingVelocity_));
    rec->body->setAngularVelocity(ToBt(rb.pendingAngularVelocity_));
    rb.rec_ = rec.get();
    // Colliders below it may belong to it now.
    for (Collider* c : rb.GetComponentsInChildren<Collider>(true))
        if (c->rec_) c->rec_->dirty = true;
    rec->slot = bodies_.size();
    bodies_.push_back(std::move(rec));
    structureDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    rb.pendingVelocity_ = FromBt(b->body->getLinearVelocity());
    rb.pendingAngularVelocity_ = FromBt(b->body->getAngularVelocity());
    // Constraints leave before the body they refer to. The colliders are then cut loose and marked
    // dirty, so the next Flush finds them another body or makes them static.
    RemoveConstraintsOf(*b);
    RemoveFromWorld(*b);
    // Clears only the collider's side of the link. Erasing from the body's lists here would
    // disturb the loops below, and those lists vanish with the record anyway.
    auto orphan = [&](ColliderRec* r) {
        RemoveOwnObject(*r);
        r->body = nullptr;
        r->dirty = true;
    };
    for (ColliderRec* r : b->solids) orphan(r);
    for (ColliderRec* r : b->triggers) orphan(r);
    for (WheelCollider* w : b->wheels)
        if (w->rec_) orphan(w->rec_);
    // The transform was handed the address of a field in this record, so it is cleared while the
    // record still exists.
    if (b->corrected) rb.transform()->SetRenderCorrection(nullptr);
    retiredCompounds_.push_back(std::move(b->compound));
    rb.rec_ = nullptr;
    removeSlot(bodies_, b);
    structureDirty_ = true;
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.rec_) return;
    auto rec = std::make_unique<ColliderRec>();
    rec->collider = &c;
    c.rec_ = rec.get();
    rec->slot = colliders_.size();
    colliders_.push_back(std::move(rec));
    structureDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    // Comes first, while the record is still whole. Handlers may run in here, so r is not used
    // again until c.rec_ has been checked.
    contacts_.ColliderGone(c);
    if (!c.rec_) return;  // an exit handler already took it away
    Detach(*r);
    // The body's compound may still hold this shape as a child. Detach has marked that body dirty,
    // so the next Flush builds a new compound before it frees the retired shape.
    retiredShapes_.push_back(std::move(r->data));
    c.rec_ = nullptr;
    removeSlot(colliders_, r);
    structureDirty_ = true;
}

void PhysicsWorld::AddJoint(ConfigurableJoint& j) {
    if (j.rec_) return;
    auto rec = std::make_unique<JointRec>();
    rec->joint = &j;
    j.rec_ = rec.get();
    joints_.push_back(std::move(rec));
    structureDirty_ = true;
}

void PhysicsWorld::RemoveJoint(ConfigurableJoint& j) {
    JointRec* r = j.rec_;
    if (!r) return;
    DropJoint(*r);
    j.rec_ = nullptr;
    joints_.erase(std::find_if(joints_.begin(), joints_.end(), [&](auto& p) { return p.get() == r; }));
}

// ---------------------------------------------------------------- structure

BodyRec* PhysicsWorld::FindBody(const Collider& c) const {
    // The result is null both without a rigidbody and when the rigidbody has no record; the
    // collider is then treated as static.
    Rigidbody* rb = c.attachedRigidbody();
    return rb ? rb->rec_ : nullptr;
}

void PhysicsWorld::Flush() {
    if (!structureDirty_) return;
    // Cleared before the work starts, so a flag raised during it, as Attach does, leads to another
    // pass next time instead of being lost.
    structureDirty_ = false;
    for (auto& r : colliders_)
        if (r->dirty) Resolve(*r);
    for (auto& b : bodies_) {
        if (!b->dirty) continue;
        RebuildBody(*b);
        // Its joints' frames are kept relative to its centre of mass, which may have moved.
        for (auto& j : joints_)
            if (j->joint->GetComponent<Rigidbody>() == b->rb || j->joint->connectedBody.get() == b->rb) j->dirty = true;
    }
    for (auto& j : joints_)
        if (j->dirty) RebuildJoint(*j);
    // By now the dirty bodies have new compounds and replaced collision objects are gone, so the
    // old shapes can be freed.
    retiredShapes_.clear();
    retiredCompounds_.clear();
}

void PhysicsWorld::Resolve(ColliderRec& r) {
    Collider& c = *r.collider;
    r.dirty = false;
    ColliderShape described;
    c.DescribeShape(described);
    Vector3 scale = c.transform()->lossyScale();
    // A wheel never counts as a trigger, even with isTrigger set. CheckForChanges uses the same
    // rule; if the two differed, a wheel could be marked dirty on each step.
    bool trigger = c.isTrigger && described.kind != ColliderShape::Kind::Wheel;
    BodyRec* body = FindBody(c);
    bool forBody = body && !trigger;
    // The shape is rebuilt only if something it was built from has changed. A solid collider
    // passed from one body to another at the same scale keeps its shape and is just reattached;
    // one that loses its body flips forBody and is built anew.
    bool reshape = !r.built || !(described == r.described) || !sameScale(scale, r.scale) || trigger != r.trigger || forBody != r.forBody;
    if (body == r.body && !reshape) return;
    Detach(r);
    if (reshape) {
        r.described = described;
        r.scale = scale;
        r.trigger = trigger;
        r.forBody = forBody;
        r.built = true;
        retiredShapes_.push_back(std::move(r.data));
        if (!r.wheel()) r.data = BuildShape(described, scale, forBody, &c, r.offset);
    }
    Attach(r, body);
}

void PhysicsWorld::Detach(ColliderRec& r) {
    // Undoes Attach whichever way the collider was attached, since erasing a value that is not in
    // a list does nothing. The body turns dirty because its compound still contains the shape.
    RemoveOwnObject(r);
    if (BodyRec* b = r.body) {
        eraseValue(b->solids, &r);
        eraseValue(b->triggers, &r);
        if (auto* w = dynamic_cast<WheelCollider*>(r.collider)) eraseValue(b->wheels, w);
        b->dirty = true;
        structureDirty_ = true;
    }
    r.body = nullptr;
}

void PhysicsWorld::Attach(ColliderRec& r, BodyRec* b) {
    r.body = b;
    if (r.wheel()) {
        if (b) b->wheels.push_back(static_cast<WheelCollider*>(r.collider));
        return;
    }
    if (!r.data.shape) return;  // nothing to build (logged)
    if (b) {
        (r.trigger ? b->triggers : b->solids).push_back(&r);
        b->dirty = true;
        structureDirty_ = true;
    }
    // Solids of a body live inside its compound. Triggers, and colliders without a body, need a
    // collision object of their own.
    if (!r.solidInBody()) BuildOwnObject(r);
}

void PhysicsWorld::BuildOwnObject(ColliderRec& r) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(r.data.shape.get());
    o->setUserPointer(r.collider);
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (r.body) {
        // Carried by a body: always awake, so it meets static colliders too.
        o->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        o->setActivationState(DISABLE_DEACTIVATION);
    } else {
        o->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        o->setActivationState(ISLAND_SLEEPING);
    }
    // The offset places the shape relative to the collider's transform, and a cell's pose is
    // applied after it. SyncTransforms repeats the same chain when the collider moves.
    btTransform pose = RigidPose(*r.collider->transform()) * r.offset;
    o->setWorldTransform(pose);
    // Objects join with the same group and mask, so these do not tell layers apart; the pair
    // filter set in the constructor decides which pairs form.
    dynamics_->addCollisionObject(o.get(), 1, -1);
    for (const ShapeData::Cell& cell : r.data.cells) {
        auto c = std::make_unique<btCollisionObject>();
        c->setCollisionShape(cell.shape.get());
        // Cells share the main object's user pointer, flags and activation state, so a hit on a
        // cell leads back to the same collider.
        c->setUserPointer(r.collider);
        c->setCollisionFlags(o->getCollisionFlags());
        c->setActivationState(o->getActivationState());
        c->setWorldTransform(pose * cell.pose);
        dynamics_->addCollisionObject(c.get(), 1, -1);
        r.cellObjects.push_back(std::move(c));
    }
    r.object = std::move(o);
}

void PhysicsWorld::RemoveOwnObject(ColliderRec& r) {
    if (!r.object) return;
    // Bullet holds raw pointers, so objects leave the world before they are destroyed. The main
    // object goes last because it is what marks the set as present.
    for (auto& c : r.cellObjects) dynamics_->removeCollisionObject(c.get());
    r.cellObjects.clear();
    dynamics_->removeCollisionObject(r.object.get());
    r.object.reset();
}

void PhysicsWorld::RemoveFromWorld(BodyRec& b) {
    if (!b.inWorld) return;
    dynamics_->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::AddToWorld(BodyRec& b) {
    if (b.inWorld) return;
    dynamics_->addRigidBody(b.body.get(), 1, -1);
    b.body->activate(true);
    b.inWorld = true;
}

void PhysicsWorld::RebuildBody(BodyRec& b) {
    b.dirty = false;
    // The body stays out of the world while its shape and mass frame change; AddToWorld puts it
    // back and wakes it.
    RemoveFromWorld(b);
    Rigidbody& rb = *b.rb;
    btTransform objectPose = RigidPose(*rb.transform());
    btTransform toObject = objectPose.inverse();
    // Here local is the shape's pose in the space of the body's object, not yet relative to the
    // centre of mass.
    for (ColliderRec* s : b.solids) s->local = toObject * RigidPose(*s->collider->transform()) * s->offset;

    // The centre of mass and principal axes, sharing the mass by volume.
    b.principal.setIdentity();
    // Without solids this value stays: inertia per unit mass, equal to that of a cube with sides
    // of 1.
    b.unitInertia = btVector3(1, 1, 1) / 6;
    if (b.solids.size() == 1) {
        // One shape: its own frame is already a principal one.
        b.principal = b.solids[0]->local;
        b.solids[0]->data.shape->calculateLocalInertia(1, b.unitInertia);
    } else if (!b.solids.empty()) {
        btCompoundShape probe(false, static_cast<int>(b.solids.size()));
        std::vector<btScalar> masses;
        btScalar total = 0;
        for (ColliderRec* s : b.solids) total += s->data.volume;
        for (ColliderRec* s : b.solids) {
            probe.addChildShape(s->local, s->data.shape.get());
            // Volumes of 3 and 1 give shares of 0.75 and 0.25. If the total is zero the shares are
            // equal, so they still add up to 1.
            masses.push_back(total > 0 ? s->data.volume / total : btScalar(1) / b.solids.size());
        }
        probe.calculatePrincipalAxisTransform(masses.data(), b.principal, b.unitInertia);
    }
    // A custom centre replaces only the origin; the axes and the inertia stay as computed from the
    // shapes.
    if (!rb.automaticCenterOfMass_) b.principal.setOrigin(ToBt(rb.customCenterOfMass_));

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    // Bullet takes a body's origin as its centre of mass, so the children are expressed relative
    // to the principal frame instead of the object.
    btTransform fromPrincipal = b.principal.inverse();
    for (size_t i = 0; i < b.solids.size(); ++i) {
        compound->addChildShape(fromPrincipal * b.solids[i]->local, b.solids[i]->data.shape.get());
        // Child order must match the order of solids, because ColliderOf uses Bullet's child index
        // to look up this list.
        b.solids[i]->childIndex = static_cast<int>(i);
    }
    b.minExtent = 0.5;
    if (!b.solids.empty()) {
        btVector3 mn, mx;
        compound->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 half = (mx - mn) * 0.5;
        // The smallest half size, at least 0.01: a box of 2 by 0.1 by 1 gives about 0.05.
        b.minExtent = std::max<btScalar>(half[half.minAxis()], 0.01);
    }
    // A body of one collider centred on its object (a log) uses the shape
    // itself: Bullet's compound layer would cost for nothing.
    bool direct = b.solids.size() == 1 && b.solids[0]->collider->transform() == rb.transform() &&
                  SamePose(fromPrincipal * b.solids[0]->local, btTransform::getIdentity());
    b.body->setCollisionShape(direct ? b.solids[0]->data.shape.get() : static_cast<btCollisionShape*>(compound.get()));
    retiredCompounds_.push_back(std::move(b.compound));
    b.compound = std::move(compound);
    b.body->setWorldTransform(objectPose * b.principal);
    // Bullet derives a kinematic body's velocity from the gap between this pose and the world
    // transform. Setting both keeps a rebuild from looking like motion.
    b.body->setInterpolationWorldTransform(objectPose * b.principal);
    // BodyOfObject finds the body through this collider, so a body without solids cannot be looked
    // up from its Bullet object.
    b.body->setUserPointer(b.solids.empty() ? nullptr : b.solids.front()->collider);
    // Forces a full apply, since the inertia and extent may have changed even when the settings
    // have not. It also leaves no earlier settings to compare, so the centre of mass cannot mark
    // the body dirty again.
    b.settingsApplied = false;
    ApplySettings(b);
    AddToWorld(b);
    dynamics_->updateSingleAabb(b.body.get());
}

void PhysicsWorld::ApplySettings(BodyRec& b) {
    BodySettings s = SettingsOf(*b.rb, lastDt_);
    if (b.settingsApplied && s == b.applied) return;
    const BodySettings* before = b.settingsApplied ? &b.applied : nullptr;
    if (before && (s.automaticCenterOfMass != before->automaticCenterOfMass || s.centerOfMass != before->centerOfMass)) {
        // A new centre of mass moves the compound's children: rebuild.
        b.dirty = true;
        structureDirty_ = true;
    }
    // Bullet files bodies by kind when they join the world, and pairs are filtered as they form.
    bool reinsert = before && b.inWorld &&
                    (s.isKinematic != before->isKinematic || s.detectCollisions != before->detectCollisions);
    if (reinsert) dynamics_->removeRigidBody(b.body.get());
    // Runs between removal and return, so that Bullet files the body by its new kind.
    ApplyToBody(*b.body, s, before, b.unitInertia, b.minExtent);
    if (reinsert) dynamics_->addRigidBody(b.body.get(), 1, -1);
    b.applied = s;
    b.settingsApplied = true;
}

// ---------------------------------------------------------------- joints

void PhysicsWorld::DropJoint(JointRec& j) {
    if (!j.constraint) return;
    dynamics_->removeConstraint(j.constraint.get());
    j.constraint.reset();
}

void PhysicsWorld::RemoveConstraintsOf(BodyRec& b) {
    for (auto& j : joints_) {
        if (j->a != &b && j->b != &b) continue;
        DropJoint(*j);
        // If the joint's own body goes instead, joined stays set, so the body can come back
        // without joining afresh at whatever pose it then has.
        if (j->b == &b) j->joined = false;  // the far body is gone: rejoin to the world
        j->a = j->b = nullptr;
        j->dirty = true;
        structureDirty_ = true;
    }
}

void PhysicsWorld::RebuildJoint(JointRec& j) {
    ConfigurableJoint& J = *j.joint;
    std::vector<float> config = JointConfigOf(J);
    Rigidbody* own = J.GetComponent<Rigidbody>();
    BodyRec* a = own ? own->rec_ : nullptr;
    Rigidbody* far = J.connectedBody.get();
    BodyRec* b = far ? far->rec_ : nullptr;
    // Only the leading placement values call for a new join. Changing any later value rebuilds the
    // constraint but keeps the frames fixed when the bodies were joined.
    bool placementChanged = j.config.size() != config.size() ||
                            !std::equal(config.begin(), config.begin() + kPlacementValues, j.config.begin());
    DropJoint(j);
    j.dirty = false;
    // A broken joint stays without a constraint, even if something marks its record dirty before
    // the joint is destroyed.
    if (j.broken) return;
    j.a = a;
    j.b = b;
    if (!a || a == b) {
        if (a && a == b) Debug::LogError("ConfigurableJoint on '" + J.transform()->path() + "' is connected to its own body");
        j.config = config;
        return;
    }
    if (!j.joined || far != j.connectedSeen || placementChanged) {
        Join(j, b ? far : nullptr);
        j.connectedSeen = far;
        // Read again so that the value Join wrote is not taken for a change on the next step.
        config = JointConfigOf(J);  // an automatic connected anchor was written
    }
    j.constraint = MakeConstraint(j, *a, b, lastDt_);
    // Bullet's second argument switches collisions between the linked bodies off, hence the
    // negation. Both bodies are woken because sleeping ones would ignore the new constraint.
    dynamics_->addConstraint(j.constraint.get(), !J.enableCollision);
    a->body->activate(true);
    if (b) b->body->activate(true);
    j.config = config;
}

void PhysicsWorld::BreakJoints() {
    for (auto& j : joints_) {
        // Bullet disables a constraint once its breaking impulse is exceeded, so a disabled one
        // here means the joint broke in this step.
        if (!j->constraint || j->constraint->isEnabled()) continue;
        Debug::Log("Joint on '" + j->joint->transform()->path() + "' broke");
        DropJoint(*j);
        j->broken = true;
        th::Destroy(j->joint);
    }
}

// ---------------------------------------------------------------- step

void PhysicsWorld::CheckForChanges() {
    if (layerMatrixSeen_ != LayerMatrixVersion()) {
        // Pairs are filtered when they form: put everything back so they form again.
        layerMatrixSeen_ = LayerMatrixVersion();
        for (auto& b : bodies_)
            if (b->inWorld) {
                RemoveFromWorld(*b);
                AddToWorld(*b);
            }
        for (auto& c : colliders_)
            if (c->object) {
                dynamics_->removeCollisionObject(c->object.get());
                dynamics_->addCollisionObject(c->object.get(), 1, -1);
                for (auto& cell : c->cellObjects) {
                    dynamics_->removeCollisionObject(cell.get());
                    dynamics_->addCollisionObject(cell.get(), 1, -1);
                }
            }
    }
    for (auto& r : colliders_) {
        // Shapes are described again on each step and compared, so a changed field is noticed
        // without the collider having to report it.
        ColliderShape described;
        r->collider->DescribeShape(described);
        if (!(described == r->described) || (r->collider->isTrigger && !r->wheel()) != r->trigger) {
            r->dirty = true;
            structureDirty_ = true;
        }
    }
    for (auto& j : joints_)
        if (j->config != JointConfigOf(*j->joint) || (j->joint->connectedBody.get() != j->connectedSeen)) {
            j->dirty = true;
            structureDirty_ = true;
        }
    // Has to run before Step's first Flush, because a changed centre of mass marks the body for a
    // rebuild.
    for (auto& b : bodies_) ApplySettings(*b);
}

void PhysicsWorld::SyncBody(BodyRec& b) {
    Transform& t = *b.rb->transform();
    btRigidBody& body = *b.body;
    bool moved = (t.changeBits() & Transform::ChangedPhysics) != 0;
    if (!moved && !b.movePosition && !b.moveRotation) return;
    btTransform pose = RigidPose(t);
    // Each target replaces only its own part: with a position target alone, the rotation still
    // comes from the transform.
    if (b.movePosition) pose.setOrigin(ToBt(b.movePositionTarget));
    if (b.moveRotation) pose.setRotation(ToBt(b.moveRotationTarget));
    bool scripted = b.movePosition || b.moveRotation;
    // Targets last for one step and are used up even if the body is already there.
    b.movePosition = b.moveRotation = false;
    btTransform desired = pose * b.principal;
    // A transform written with an unchanged pose does not wake a sleeping body.
    if (SamePose(desired, body.getWorldTransform())) return;
    body.setWorldTransform(desired);
    // A dynamic body is teleported, so both poses are set. A kinematic one keeps its old
    // interpolation pose, and from the gap Bullet gives it the velocity with which it pushes
    // others.
    if (b.dynamic()) body.setInterpolationWorldTransform(desired);
    else b.followKinematicMove = scripted;  // swept there during the step; the transform follows after
    body.activate(true);
    dynamics_->updateSingleAabb(&body);
}

void PhysicsWorld::SyncTransforms() {
    for (auto& b : bodies_) SyncBody(*b);
    for (auto& rp : colliders_) {
        ColliderRec& r = *rp;
        if (r.wheel()) continue;
        Transform& t = *r.collider->transform();
        // Such a trigger is placed anew on each step, whether or not its transform reports a
        // change, because the simulation moves its body.
        bool carried = r.body && r.object;  // a trigger riding on a body
        bool moved = (t.changeBits() & Transform::ChangedPhysics) != 0;
        if (moved) seen_.push_back(&t);  // cleared after the loop: a transform may hold several colliders
        if (!moved && !carried) continue;
        if (moved && (FindBody(*r.collider) != r.body || !sameScale(t.lossyScale(), r.scale))) {
            r.dirty = true;  // re-parented or rescaled
            structureDirty_ = true;
            continue;
        }
        if (r.object) {
            btTransform pose = RigidPose(t) * r.offset;
            r.object->setWorldTransform(pose);
            // A carried trigger never sleeps, so Bullet refreshes its box by itself; a static
            // collider's box has to be refreshed here.
            if (!r.body) dynamics_->updateSingleAabb(r.object.get());
            for (size_t i = 0; i < r.cellObjects.size(); ++i) {
                r.cellObjects[i]->setWorldTransform(pose * r.data.cells[i].pose);
                dynamics_->updateSingleAabb(r.cellObjects[i].get());
            }
        } else if (r.solidInBody()) {
            BodyRec& b = *r.body;
            // Moving the whole body shifts both poses alike and leaves local unchanged, so the
            // work below happens only when a collider moves relative to its body.
            btTransform local = RigidPose(*b.rb->transform()).inverse() * RigidPose(t) * r.offset;
            if (SamePose(local, r.local)) continue;
            if (!b.body->getCollisionShape()->isCompound()) {
                b.dirty = true;  // its own shape was the body's: build a compound
                structureDirty_ = true;
                continue;
            }
            r.local = local;
            // The compound's children are stored relative to the principal frame, as in
            // RebuildBody. The mass frame itself is not recomputed here.
            b.compound->updateChildTransform(r.childIndex, b.principal.inverse() * local, true);
            b.body->activate(true);
        }
    }
    // Cleared only after the collider loop, which reads the same bits on transforms shared with a
    // body.
    for (auto& b : bodies_) b->rb->transform()->ClearChangeBits(Transform::ChangedPhysics);
    for (Transform* t : seen_) t->ClearChangeBits(Transform::ChangedPhysics);
    seen_.clear();
}

void PhysicsWorld::WriteBack() {
    std::vector<std::pair<int, BodyRec*>> moving;
    for (auto& b : bodies_) {
        btRigidBody& body = *b->body;
        bool kinematicMove = !b->dynamic() && b->followKinematicMove;
        // Sleeping bodies have not moved and are skipped. A kinematic body is written back only
        // after a scripted move, since otherwise its pose came from the transform.
        if (!b->inWorld || !(kinematicMove || (b->dynamic() && body.isActive()))) continue;
        moving.emplace_back(depthOf(b->rb->transform()), b.get());
    }
    // Parents first, so a child body keeps its own simulated pose.
    std::stable_sort(moving.begin(), moving.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [depth, b] : moving) {
        btRigidBody& body = *b->body;
        b->followKinematicMove = false;
        btVector3 w = body.getAngularVelocity();
        float maxW = std::max(0.0f, b->rb->maxAngularVelocity);
        // Scales the vector and keeps its axis: with a limit of 7, a speed of 14 is halved. A zero
        // vector never gets here, so the division is sound.
        if (w.length2() > maxW * maxW) body.setAngularVelocity(w * (maxW / w.length()));
        btTransform pose = b->objectPose();
        b->currentPose = pose;
        b->rb->transform()->SetWorldPoseQuietly(FromBt(pose.getOrigin()), FromBt(pose.getRotation()),
                                                Transform::ChangedPhysics);
    }
}

void PhysicsWorld::Step(float dt) {
    lastDt_ = dt;
    CheckForChanges();
    Flush();
    SyncTransforms();
    // SyncTransforms may have found colliders that were re-parented, rescaled or moved within
    // their body; they must be rebuilt before the simulation runs.
    Flush();
    for (auto& b : bodies_) {
        if (b->wheels.empty() || !b->inWorld) continue;
        bool driven = false;
        for (WheelCollider* w : b->wheels) driven |= w->isLive() && w->motorTorque != 0;
        // A sleeping vehicle would ignore its motor, so torque on a live wheel wakes it. Wheels of
        // bodies that are not awake and dynamic are only probed.
        if (driven && b->dynamic()) b->body->activate(true);
        if (b->dynamic() && b->body->isActive()) wheels_.Solve(*this, *b, dt);
        else wheels_.Probe(*this, *b);
    }
    for (auto& b : bodies_) {
        b->velocityBeforeStep = b->dynamic() ? b->body->getLinearVelocity() : btVector3(0, 0, 0);
        b->previousPose = b->currentPose = b->objectPose();  // WriteBack moves currentPose on
        b->hasPoses = true;
    }
    // With the fixed step equal to dt and one substep at most, Bullet advances exactly one step
    // and does not interpolate.
    dynamics_->stepSimulation(dt, 1, dt);
    BreakJoints();
    WriteBack();
    contacts_.Collect(*this, *dispatcher_);
    // Event handlers run last, when the poses are written and the contacts have been collected.
    contacts_.Dispatch();
}

void PhysicsWorld::UpdateRenderCorrections(float alpha, float dt) {
    for (auto& bp : bodies_) {
        BodyRec& b = *bp;
        Transform& t = *b.rb->transform();
        // A transform changed since the last sync is drawn where it was put, without being blended
        // with simulated poses.
        bool wanted = b.rb->interpolation != RigidbodyInterpolation::None && b.dynamic() && b.hasPoses &&
                      !(t.changeBits() & Transform::ChangedPhysics);
        if (!wanted) {
            if (b.corrected) t.SetRenderCorrection(nullptr);
            b.corrected = false;
            continue;
        }
        btTransform drawn;
        if (b.rb->interpolation == RigidbodyInterpolation::Interpolate) {
            // Interpolation draws between the last two steps, slightly behind the simulation: from
            // x = 10 to x = 14 with alpha 0.25 gives 11.
            drawn.setOrigin(b.previousPose.getOrigin().lerp(b.currentPose.getOrigin(), alpha));
            drawn.setRotation(b.previousPose.getRotation().slerp(b.currentPose.getRotation(), alpha));
        } else {
            btTransform predicted;
            // Extrapolation runs ahead of the last step by alpha * dt at the current velocities.
            // It predicts the centre of mass, so the principal frame is taken off again
            // afterwards.
            btTransformUtil::integrateTransform(b.body->getWorldTransform(), b.body->getLinearVelocity(),
                                                b.body->getAngularVelocity(), alpha * dt, predicted);
            drawn = predicted * b.principal.inverse();
        }
        Matrix4x4 from = Matrix4x4::TRS(FromBt(b.currentPose.getOrigin()), FromBt(b.currentPose.getRotation()), Vector3::one);
        Matrix4x4 to = Matrix4x4::TRS(FromBt(drawn.getOrigin()), FromBt(drawn.getRotation()), Vector3::one);
        // A world-space change from the simulated pose to the drawn one. With no rotation, a body
        // at x = 14 drawn at 11 gets a shift of -3.
        b.correction = to * from.inverse();
        t.SetRenderCorrection(&b.correction);
        b.corrected = true;
    }
}

// ---------------------------------------------------------------- lookups

BodyRec* PhysicsWorld::BodyOfObject(const btCollisionObject* o) {
    if (!o || o->getInternalType() != btCollisionObject::CO_RIGID_BODY) return nullptr;
    auto* c = static_cast<Collider*>(o->getUserPointer());
    return c && c->physicsRecord() ? c->physicsRecord()->body : nullptr;
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int child) const {
    if (BodyRec* b = BodyOfObject(o)) {
        if (b->solids.empty()) return nullptr;
        // A body that uses its collider's shape directly has no child index, so -1 falls back to
        // the first solid, which is then the only one.
        size_t i = child >= 0 && static_cast<size_t>(child) < b->solids.size() ? static_cast<size_t>(child) : 0;
        return b->solids[i]->collider;
    }
    return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}

int PhysicsWorld::awakeBodyCount() const {
    int n = 0;
    for (auto& b : bodies_) n += b->inWorld && b->body->isActive() ? 1 : 0;
    return n;
}

}  // namespace th::phys
