/*
 * Turns ray-cast wheels into forces on the body that carries them. Solve casts each live wheel,
 * finds its spring load, then sweeps over bump stops and tyre grip, trying every impulse on a
 * local copy of the body's velocity. Only the final totals reach Bullet, as forces that its next
 * integration turns into motion, so Solve has to run before that. Spin, travel and hit data are
 * stored back in the wheels for the next step and for game code. Probe does the cast alone, giving
 * wheels a pose and contact without moving anything.
 */
#include "engine/physics/internal/WheelSolver.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/PhysicsWorld.hpp"
#include "engine/physics/internal/Queries.hpp"

namespace th::phys {

namespace {
// Wheels share one body, so an impulse at one changes the contact speed at the others; repeated
// sweeps let them settle together.
constexpr int kIterations = 8;
constexpr btScalar kBumpStiffness = 0.2;  // share of the bump-stop overlap pushed out per step
constexpr float kSlipReference = 1;      // m/s; slips are measured against at least this speed

// The brake (and the wheel's own damping) slows a spin towards zero by at most `capacity`.
btScalar clutch(btScalar spin, btScalar capacity) {
    // With capacity 2, a spin of 5 becomes 3 and a spin of 1 becomes 0: braking stops a wheel but
    // cannot reverse it.
    if (spin > capacity) return spin - capacity;
    if (spin < -capacity) return spin + capacity;
    return 0;
}

// The ray length, inertia and rim speed must all use this same floored radius, or travel and slip
// would disagree.
float radiusOf(const WheelCollider& w) { return std::max(0.01f, w.radius); }

// Share of a body's mass on each wheel: the smallest loads that hold the body
// level, given where its wheels stand around the centre of mass.
std::vector<float> shareMass(const std::vector<btVector3>& at, float mass) {
    size_t n = at.size();
    std::vector<float> out(n, n ? mass / static_cast<float>(n) : 0.0f);
    // The balance has three conditions (total, x and z), so fewer than three wheels just share
    // equally.
    if (n < 3) return out;
    btScalar sx = 0, sz = 0, sxx = 0, sxz = 0, szz = 0;
    for (const btVector3& p : at) {
        sx += p.x();
        sz += p.z();
        sxx += p.x() * p.x();
        sxz += p.x() * p.z();
        szz += p.z() * p.z();
    }
    // Wheels standing in one line make the matrix singular; this small term, scaled to its
    // entries, keeps it invertible.
    btScalar eps = 1e-6 * (static_cast<btScalar>(n) + sxx + szz);
    btMatrix3x3 a(static_cast<btScalar>(n) + eps, sx, sz, sx, sxx + eps, sxz, sz, sxz, szz + eps);
    if (btFabs(a.determinant()) < 1e-12) return out;
    // The smallest loads have the form l.x + l.y * x + l.z * z, and this solves for the three
    // factors. For 1200 kg on two wheels at z = 1 and two at z = -2, mirrored in x, the front ones
    // get 400 each and the rear ones 200.
    btVector3 l = a.inverse() * btVector3(mass, 0, 0);
    float total = 0;
    for (size_t i = 0; i < n; ++i) {
        // The ground cannot pull a wheel down, so negative loads become 0 and the rest are
        // rescaled below to add up to mass again.
        out[i] = std::max<float>(0, static_cast<float>(l.x() + l.y() * at[i].x() + l.z() * at[i].z()));
        total += out[i];
    }
    if (total <= 0) return std::vector<float>(n, mass / static_cast<float>(n));
    for (float& m : out) m *= mass / total;
    return out;
}
}  // namespace

void WheelSolver::ComputeSprungMasses(BodyRec& b) {
    // The pose leaves out scale, so the offsets from the centre of mass stay in world lengths.
    btTransform toObject = RigidPose(*b.rb->transform()).inverse();
    btVector3 com = b.principal.getOrigin();
    std::vector<btVector3> at;
    std::vector<WheelCollider*> live;
    for (WheelCollider* w : b.wheels) {
        if (!w->isLive()) continue;
        at.push_back(toObject * ToBt(w->transform()->TransformPoint(w->center)) - com);
        live.push_back(w);
    }
    std::vector<float> masses = shareMass(at, b.applied.isKinematic ? 0.0f : b.rb->mass);
    for (size_t i = 0; i < live.size(); ++i) live[i]->sprungMass_ = masses[i];
}

bool WheelSolver::Cast(PhysicsWorld& world, BodyRec& body, WheelCollider& w, Contact& c) {
    const Transform& t = *w.transform();
    c = Contact{};
    c.wheel = &w;
    c.up = t.up();
    c.top = t.TransformPoint(w.center);
    float travelMax = std::max(0.0f, w.suspensionDistance), r = radiusOf(w);
    // Set before the ray so that a miss leaves the wheel hanging at full extension.
    c.travel = travelMax;
    QueryFilter filter;
    filter.layerMask = Physics::AllLayers;
    filter.hitTriggers = false;
    // The ray starts at the vehicle itself and must not hit its own colliders.
    filter.ignoreBody = &body;
    filter.collisionLayer = w.gameObject()->layer();
    RaycastHit hit;
    if (!RayClosest(world, c.top, -c.up, travelMax + r, filter, hit)) return false;
    c.grounded = true;
    // With radius 0.5, a hit at 0.6 gives travel 0.1; a hit at 0.45 gives -0.05, stored as travel
    // 0 and penetration 0.05 for the bump stop.
    float travel = hit.distance - r;
    c.penetration = std::max(0.0f, -travel);
    c.travel = Mathf::Clamp(travel, 0.0f, travelMax);
    c.point = hit.point;
    c.normal = hit.normal;
    c.ground = hit.collider.get();
    if (Rigidbody* g = hit.rigidbody.get(); g && g->physicsRecord()) {
        c.groundVelocity = g->GetPointVelocity(hit.point);
        // A kinematic ground still carries the wheel along by its velocity, but takes no reaction
        // force.
        if (!g->isKinematic) c.groundBody = g->physicsRecord()->body.get();
    }
    Vector3 heading = Quaternion::AngleAxis(w.steerAngle, c.up) * t.forward();
    c.forward = Vector3::ProjectOnPlane(heading, c.normal).normalized();
    // A heading along the normal has no direction left on the ground plane, so the unprojected one
    // is used.
    if (c.forward.sqrMagnitude() < 0.5f) c.forward = heading;
    c.side = Vector3::Cross(c.normal, c.forward).normalized();
    c.arm = c.point + c.up * w.forceAppPointDistance - FromBt(body.body->getCenterOfMassPosition());
    return true;
}

void WheelSolver::Probe(PhysicsWorld& world, BodyRec& b) {
    ComputeSprungMasses(b);
    for (WheelCollider* w : b.wheels) {
        if (!w->isLive()) continue;
        Contact c;
        Cast(world, b, *w, c);
        w->travel_ = c.travel;
        w->grounded_ = c.grounded;
        w->hasPose_ = true;
        // No forces are worked out here, so force and slips read 0 until a step runs.
        w->hit_ = WheelHit{};
        if (!c.grounded) continue;
        w->hit_.collider = c.ground;
        w->hit_.point = c.point;
        w->hit_.normal = c.normal;
        w->hit_.forwardDir = c.forward;
        w->hit_.sidewaysDir = c.side;
    }
}

void WheelSolver::Solve(PhysicsWorld& world, BodyRec& b, float dt) {
    btRigidBody& body = *b.body;
    ComputeSprungMasses(b);
    contacts_.clear();
    for (WheelCollider* w : b.wheels) {
        if (!w->isLive()) continue;
        contacts_.emplace_back();
        // Airborne wheels stay in the list too, because their spin and pose still have to advance.
        Cast(world, b, *w, contacts_.back());
    }
    if (contacts_.empty()) return;

    // A small model of the body's velocity, moved by each impulse as it is found.
    const btVector3 com = body.getCenterOfMassPosition();
    btVector3 v = body.getLinearVelocity(), spin = body.getAngularVelocity();
    const btVector3 lf = body.getLinearFactor(), af = body.getAngularFactor();
    const btScalar invM = body.getInvMass();
    const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
    auto pointVelocity = [&](const btVector3& arm) { return v + spin.cross(arm); };
    // Respects frozen axes through the factors, as Bullet will when it applies the real forces.
    auto push = [&](const btVector3& impulse, const btVector3& arm) {
        v += impulse * lf * invM;
        spin += (invI * arm.cross(impulse)) * af;
    };
    // Speed gained at `arm` along the unit vector `d` per unit of impulse. Through the centre of a
    // free 1000 kg body it is 0.001; it is near 0 where the body cannot move, hence the 1e-12
    // checks before dividing.
    auto mobility = [&](const btVector3& arm, const btVector3& d) {
        btVector3 rd = arm.cross(d);
        return invM * (d * lf).dot(d) + rd.dot((invI * rd) * af);
    };
    Vector3 gravity = FromBt(body.getGravity());

    for (Contact& c : contacts_) {
        WheelCollider& w = *c.wheel;
        float r = radiusOf(w);
        // Solid disc: 20 kg at radius 0.5 gives 2.5. The floors matter because the inertia is
        // divided by below.
        c.inertia = std::max(1e-3f, 0.5f * std::max(w.mass, 0.01f) * r * r);
        c.spinStart = w.spin_ + w.motorTorque * dt / c.inertia;
        // The spin that brake and damping can remove in this step: 1000 N m for 0.02 s on inertia
        // 2.5 is 8 rad/s.
        c.brakeCapacity = (std::max(0.0f, w.brakeTorque) + std::max(0.0f, w.wheelDampingRate) * std::fabs(w.spin_)) * dt / c.inertia;
        if (!c.grounded) continue;
        Vector3 rel = FromBt(pointVelocity(ToBt(c.arm))) - c.groundVelocity;
        float along = Vector3::Dot(rel, c.forward), across = Vector3::Dot(rel, c.side);
        float reference = std::max(std::fabs(along), kSlipReference);
        // Slips come from the velocity before any impulse and stay fixed through the sweeps, so
        // only the load changes a tyre's grip limit.
        c.forwardSlip = (w.spin_ * r - along) / reference;
        c.sidewaysSlip = std::atan(across / reference);
        // The spring holds the wheel's share of the weight at the target position.
        float travelMax = std::max(0.0f, w.suspensionDistance);
        float rest = Mathf::Clamp01(w.suspensionSpring.targetPosition) * travelMax;
        float lift = std::max(0.0f, -Vector3::Dot(gravity, c.up));
        Vector3 topVelocity = FromBt(pointVelocity(ToBt(c.top) - com)) - c.groundVelocity;
        float extending = Vector3::Dot(topVelocity, c.up);
        // A step of dt can carry a spring up to m/dt^2 and a damper up to m/dt on the wheel's
        // share of the mass; stiffer ones on a light body are softened to that.
        float spring = w.suspensionSpring.spring, damper = w.suspensionSpring.damper;
        // With dt 0.02, a 10 kg share allows at most 25000 N/m and 500 N s/m. A share of 0 is
        // skipped, as it would erase the spring.
        if (w.sprungMass_ > 0) {
            spring = std::min(spring, w.sprungMass_ / (dt * dt));
            damper = std::min(damper, w.sprungMass_ / dt);
        }
        // At rest length the force is just the weight share. Compressed 0.05 m further, a 35000
        // N/m spring adds 1750 N.
        float force = w.sprungMass_ * lift + spring * (rest - c.travel) - damper * extending;
        c.suspension = std::max(0.0f, force);
    }

    // Where the body would be at the end of the step without the tyres.
    v += (body.getGravity() * lf + body.getTotalForce() * invM) * dt;
    spin += (invI * body.getTotalTorque()) * dt;
    // Spring pushes are final, so they go in once, before the sweeps, and the tyres react to a
    // velocity that includes them.
    for (Contact& c : contacts_)
        if (c.grounded) push(ToBt(c.up) * (c.suspension * dt), ToBt(c.arm));

    for (int it = 0; it < kIterations; ++it) {
        for (Contact& c : contacts_) {
            if (!c.grounded) continue;
            WheelCollider& w = *c.wheel;
            btVector3 arm = ToBt(c.arm), ground = ToBt(c.groundVelocity);
            if (c.penetration > 0) {
                // Bump stop: the wheel is pressed past the top of its travel.
                btVector3 up = ToBt(c.up);
                btScalar k = mobility(arm, up);
                if (k > 1e-12) {
                    btScalar closing = (pointVelocity(arm) - ground).dot(up);
                    // An overlap of 0.05 m at dt 0.02 asks for 0.5 m/s outwards. Clamping the
                    // running total, not the increment, lets later sweeps take back a push while
                    // the stop still cannot pull.
                    btScalar total = std::max<btScalar>(0, c.bump + (kBumpStiffness * c.penetration / dt - closing) / k);
                    push(up * (total - c.bump), arm);
                    c.bump = static_cast<float>(total);
                }
            }
            // `bump` is an impulse, so dividing by dt makes it a force; a wheel on its stop gains
            // grip.
            float load = c.suspension + c.bump / dt;

            // Along the tyre: the wheel rolls with the ground unless its grip gives way.
            btVector3 forward = ToBt(c.forward);
            btScalar kf = mobility(arm, forward);
            if (kf > 1e-12) {
                // Contact speed without this tyre's own impulse so far, so the total can be solved
                // afresh in each sweep.
                btScalar alone = (pointVelocity(arm) - ground).dot(forward) - kf * c.longitudinal;
                float r = radiusOf(w);
                // The spin the wheel would get from stopping the body entirely; if the brake can
                // absorb that, the wheel stays locked.
                btScalar spinIfLocked = c.spinStart + alone / kf * r / c.inertia;
                btScalar total;
                if (btFabs(spinIfLocked) <= c.brakeCapacity) {
                    total = -alone / kf;  // brake holds the wheel: the tyre stops the body
                } else {
                    btScalar sign = spinIfLocked > 0 ? 1 : -1;
                    // Picks the impulse after which rim speed equals ground speed. With spinStart
                    // 22, radius 0.5, alone 10, kf 0.001, inertia 2.5 and no brake, it is 1 /
                    // 0.101, about 9.9 N s.
                    total = (r * (c.spinStart - sign * c.brakeCapacity) - alone) / (kf + r * r / c.inertia);
                }
                btScalar limit = load * w.forwardFriction.Evaluate(c.forwardSlip) * dt;
                // Beyond the grip limit the speeds stay unequal and the wheel spins or slides.
                total = std::clamp<btScalar>(total, -limit, limit);
                push(forward * (total - c.longitudinal), arm);
                c.longitudinal = static_cast<float>(total);
            }

            // Across the tyre.
            btVector3 side = ToBt(c.side);
            btScalar ks = mobility(arm, side);
            if (ks > 1e-12) {
                btScalar sliding = (pointVelocity(arm) - ground).dot(side);
                btScalar limit = load * w.sidewaysFriction.Evaluate(c.sidewaysSlip) * dt;
                // Here `sliding` already includes the earlier lateral impulse, so the correction
                // is added to it.
                btScalar total = std::clamp<btScalar>(c.lateral - sliding / ks, -limit, limit);
                push(side * (total - c.lateral), arm);
                c.lateral = static_cast<float>(total);
            }
        }
    }

    for (Contact& c : contacts_) {
        WheelCollider& w = *c.wheel;
        float r = radiusOf(w);
        // The tyre's reaction comes first, then the brake; a wheel held locked above lands within
        // the capacity and ends at 0.
        w.spin_ = static_cast<float>(clutch(c.spinStart - (c.grounded ? c.longitudinal * r / c.inertia : 0), c.brakeCapacity));
        // Wrapping keeps the angle small, so a float does not lose precision over a long drive.
        w.spinAngle_ = std::fmod(w.spinAngle_ + w.spin_ * dt * Mathf::Rad2Deg, 360.0f);
        w.travel_ = c.travel;
        w.grounded_ = c.grounded;
        w.hasPose_ = true;
        if (!c.grounded) {
            w.hit_ = WheelHit{};
            continue;
        }
        float normal = c.suspension + c.bump / dt;
        // Impulses are divided by dt because Bullet multiplies forces by the step again.
        Vector3 force = c.up * normal + c.forward * (c.longitudinal / dt) + c.side * (c.lateral / dt);
        body.applyForce(ToBt(force), ToBt(c.arm));
        if (c.groundBody) {
            // The ground body gets the opposite force at the contact point itself, and is woken
            // since a sleeping body would not respond.
            c.groundBody->applyForce(ToBt(-force), ToBt(c.point) - c.groundBody->getCenterOfMassPosition());
            c.groundBody->activate();
        }
        w.hit_.collider = c.ground;
        w.hit_.point = c.point;
        w.hit_.normal = c.normal;
        w.hit_.forwardDir = c.forward;
        w.hit_.sidewaysDir = c.side;
        w.hit_.force = normal;
        w.hit_.forwardSlip = c.forwardSlip;
        w.hit_.sidewaysSlip = c.sidewaysSlip;
    }
}

}  // namespace th::phys
