/*
 * Walks the truck through a chain of phases. Each Step call runs the current phase, which sets
 * steering and pedals, taps a button or moves phase_ on for the next call. Step finds the car and
 * the HUD button first, because the geometry helpers dereference car_. Those helpers measure the
 * fork against the car's nose and axis from the current poses, and the phases decide by these
 * distances. Straighten can fall back to Approach and Attaching to Backing, while Approach hands
 * the driving to a FollowRoute until it ends.
 */
#include "driver/TowOnto.hpp"

#include <cmath>

#include "driver/RoadMap.hpp"
#include "engine/Engine.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/ui/UI.hpp"
#include "engine/vehicle/VehicleController.hpp"

namespace th {

namespace {
// Gives a unit vector on the ground plane: (3, 5, 4) becomes (0.6, 0, 0.8). A vector that is
// almost vertical has no usable direction left, so +Z stands in and nothing is divided by zero.
Vector3 Flat(Vector3 v) {
    v.y = 0;
    float m = v.magnitude();
    return m > 1e-4f ? v / m : Vector3(0, 0, 1);
}
// The pedal that stops a rolling vehicle: the brake is the upper one in reverse.
float side(Vector3 rel, Vector3 d) { return (rel - d * Vector3::Dot(rel, d)).magnitude(); }
// Pushes against the motion, 0.8 when rolling back and -0.8 when rolling forward. Within 0.15 m/s
// it lets go, or the pedal would drive the truck off the other way.
float Hold(float speed) { return speed < -0.15f ? 0.8f : (speed > 0.15f ? -0.8f : 0.0f); }
}  // namespace

TowOnto::TowOnto(std::string car, RouteOptions options, const RoadMap* map)
    : name_(std::move(car)), options_(options), map_(map) {}

// Looks up only what is still missing, so a later Step can succeed with the rest. The label is not
// part of the result, which is why label_ is tested wherever it is read.
bool TowOnto::FindCar() {
    if (!car_) car_ = GameObject::Find(name_);
    GameObject* hud = attach_ ? nullptr : GameObject::Find("HUD");
    if (Transform* a = hud ? hud->transform()->Find("Driving/Tow/Attach") : nullptr) {
        attach_ = a->gameObject()->GetComponent<Button>();
        label_ = a->gameObject()->GetComponentInChildren<Text>(true);
    }
    return car_ && attach_;
}

Vector3 TowOnto::Ahead() const { return Flat(car_->transform()->forward()); }

// Takes the middle of the box's front face in local space, so the car's rotation and scale count,
// then sets it to the height of the car's origin. Without a box the origin itself serves.
Vector3 TowOnto::Nose() const {
    const auto* box = car_->GetComponent<BoxCollider>();
    Vector3 local = box ? box->center + Vector3(0, 0, box->size.z / 2) : Vector3::zero;
    Vector3 p = car_->transform()->TransformPoint(local);
    p.y = car_->transform()->position().y;
    return p;
}

// Without a CarHand transform the fork is taken to be 5 m behind the truck's position.
Vector3 TowOnto::Fork(const DrivenVehicle& v) const {
    Transform* hand = v.root()->Find("CarHand");
    return hand ? hand->position() : v.position() - v.heading() * 5;
}

// Facing away from the car along its axis (within about 20 degrees), the fork
// near the axis and no farther than past the line-up spot: backing takes up the rest.
bool TowOnto::LinedUp(const DrivenVehicle& v) const {
    // The offset is split into a part along the car's axis, positive in front of the nose, and the
    // rest sideways. A fork 20 m ahead and 2 m aside passes both distance limits.
    Vector3 d = Ahead(), rel = Fork(v) - Nose();
    rel.y = 0;
    float along = Vector3::Dot(rel, d);
    float side = (rel - d * along).magnitude();
    return Vector3::Dot(v.heading(), d) > 0.92f && side < 2.5f && along > -0.5f && along < kLineUp + 22;
}

DriverJob::Status TowOnto::Fail(const DrivenVehicle& v, const std::string& why) {
    Vector3 p = v.position();
    message_ = Str("tow: gave up on ", name_, " at (", static_cast<int>(p.x), ", ", static_cast<int>(p.z), ") after ",
                   static_cast<int>(time_), " s: ", why);
    return Status::Failed;
}

DriverJob::Status TowOnto::Step(const DrivenVehicle& v, DriverControls& c, float dt) {
    time_ += dt;
    if (!FindCar()) return Fail(v, "no car of that name, or no tow controls on the screen");
    float speed = v.forwardSpeed();
    // Restarts the phase clock, which the time limits of Backing and Attaching count from.
    auto enter = [&](Phase p) {
        phase_ = p;
        phaseSince_ = time_;
    };
    switch (phase_) {
        case Phase::Approach: {
            if (!route_) {
                if (LinedUp(v)) {
                    enter(Phase::TowMode);
                    return Status::Running;
                }
                // Near the axis but not along it: on forward, steering onto it.
                Vector3 rel0 = Fork(v) - Nose();
                if (approaches_ > 0 && Vector3::Dot(v.heading(), Ahead()) > 0.2f && Vector3::Dot(rel0, Ahead()) > -2) {
                    enter(Phase::Straighten);
                    straightenFrom_ = v.position();
                    return Status::Running;
                }
                // At most two trips by road: the counter reads 1 and 2 for them, and 3 ends the
                // job. A Straighten that ran out of room raises the same counter.
                if (++approaches_ > 2) {
                    Vector3 rel = Fork(v) - Nose();
                    return Fail(v, Str("could not line up in front of the car (heading ",
                                       Vector3::Angle(v.heading(), Ahead()), " deg off its axis, the fork ",
                                       side(rel, Ahead()), " m aside)"));
                }
                // By the roads to a spot in front of the nose, then straight on along the car's
                // axis; coming from the front, on past the line-up spot, where the driver turns.
                bool fromFront = Vector3::Dot(v.position() - Nose(), Ahead()) > 0;
                // Both points lie on the car's axis, so the last leg leaves the truck facing away
                // from the car. Far is 22 m from the nose, or 32 m when coming from the front.
                Vector3 near = Nose() + Ahead() * 12, far = Nose() + Ahead() * (fromFront ? kLineUp + 10 : kLineUp);
                std::vector<Vector3> path = map_ ? map_->Path(v.position(), near) : std::vector<Vector3>{v.position(), near};
                path.push_back(far);
                route_ = std::make_unique<FollowRoute>(path, std::vector<Vector3>{near, far}, name_, options_, map_);
            }
            Status s = route_->Step(v, c, dt);
            if (s == Status::Failed) {
                message_ = route_->message();
                return s;
            }
            // Arriving proves nothing about the angle: with route_ empty, the next Step tests the
            // line-up again.
            if (s == Status::Done) route_.reset();
            return Status::Running;
        }
        case Phase::Straighten: {
            if (LinedUp(v) && Vector3::Dot(v.heading(), Ahead()) > 0.98f) {
                enter(Phase::TowMode);
                return Status::Running;
            }
            if (Vector3::Distance(v.position(), straightenFrom_) > 40) {
                enter(Phase::Approach);  // another way round
                ++approaches_;
                return Status::Running;
            }
            Vector3 d = Ahead(), rel = v.position() - Nose();
            // The aim point keeps 12 m ahead of the truck's own place along the axis: at 8 m from
            // the nose it lies at 20 m. Steering reaches full lock at 20 degrees off, so 10
            // degrees gives half.
            Vector3 aim = Nose() + d * (Vector3::Dot(rel, d) + 12);
            Vector3 local = v.root()->InverseTransformPoint(aim);
            c.Steer(Mathf::Clamp(std::atan2(local.x, local.z) * Mathf::Rad2Deg / 20, -1.0f, 1.0f));
            c.Throttle(speed < 2.5f ? 0.4f : 0.0f);
            return Status::Running;
        }
        case Phase::TowMode: {
            c.Steer(0);
            c.Throttle(std::fabs(speed) > 0.2f ? (speed > 0 ? -0.6f : 0.6f) : 0.0f);
            // The attach button showing on the HUD is the sign that tow mode is on. Until then
            // Crane is tapped at most once a second, the first time at once because lastTap_
            // starts at -10.
            if (attach_->gameObject()->activeInHierarchy()) {
                enter(Phase::Backing);
            } else if (time_ - lastTap_ > 1) {
                c.Tap("Crane");
                lastTap_ = time_;
            }
            return Status::Running;
        }
        case Phase::Backing: {
            Vector3 d = Ahead(), rel = Fork(v) - Nose();
            rel.y = 0;
            float along = Vector3::Dot(rel, d);
            if (attach_->interactable && label_ && label_->text == "ATTACH") {
                enter(Phase::Stopping);
                return Status::Running;
            }
            if (along < -1.5f) return Fail(v, "backed past the car's nose without the fork taking it");
            if (time_ - phaseSince_ > 60) return Fail(v, "a minute backing without reaching the car");
            // Pure pursuit backwards: the tail aims at a point on the car's axis a few metres on.
            Vector3 aim = Nose() + d * std::max(0.0f, along - 5);
            Vector3 local = v.root()->InverseTransformPoint(aim);
            // The target is behind the truck, so z is negated: a point straight behind gives an
            // angle of 0.
            float angle = std::atan2(local.x, -local.z) * Mathf::Rad2Deg;
            c.Steer(Mathf::Clamp(angle / 15, -1.0f, 1.0f));
            // Backwards is the lower pedal in either gear: gas in reverse, the brake going forward.
            float want = along > 6 ? -2.0f : -0.8f;  // m/s
            // Corrects around a steady -0.35 in proportion to the speed error. With -2 wanted, -1
            // m/s gives -1.15, clamped to -1, while -2.8 m/s gives 0.29, which slows the truck.
            c.Throttle(Mathf::Clamp(-0.35f - 0.8f * (speed - want), -1.0f, 0.8f));
            // Full reverse and still not backing up the slope: low gear, as a driver would.
            if (c.throttle() > -0.95f || speed < -0.1f || v.lowGear()) strainSince_ = time_;
            if (time_ - strainSince_ > 2 && time_ - lastTap_ > 3) {
                c.Tap("LowGear");
                lastTap_ = time_;
            }
            if (options_.trace && time_ - lastTrace_ >= 1) {
                lastTrace_ = time_;
                Debug::Log(Str("tow trace: t ", time_, " fork ", along, " m along, ", side(rel, d), " m aside, speed ", speed,
                               " throttle ", c.throttle(), " steer ", c.steer(), " direction ",
                               v.controller() ? v.controller()->direction : 0));
            }
            return Status::Running;
        }
        case Phase::Stopping:
            c.Steer(0);
            c.Throttle(Hold(speed));
            if (std::fabs(speed) < 0.15f) {
                c.Tap("Attach");
                lastTap_ = time_;
                enter(Phase::Attaching);
            }
            return Status::Running;
        case Phase::Attaching:
            c.Throttle(Hold(speed));
            if (label_ && label_->text == "DETACH") {
                enter(Phase::Done);
                return Status::Running;
            }
            if (!attach_->interactable) {
                enter(Phase::Backing);  // rolled off the nose: back on again
            } else if (time_ - lastTap_ > 1.2) {
                c.Tap("Attach");  // the fork's cool-down had not passed
                lastTap_ = time_;
            }
            // Falling back to Backing has just reset phaseSince_, so this limit counts only an
            // unbroken stay in Attaching.
            if (time_ - phaseSince_ > 10) return Fail(v, "the attach button did not take the car");
            return Status::Running;
        case Phase::Done:
            message_ = Str("tow: ", name_, " coupled after ", static_cast<int>(time_), " s");
            return Status::Done;
    }
    return Status::Running;
}

std::string TowOnto::Progress(const DrivenVehicle& v) const {
    // Indexed by the value of phase_, so the order must match the Phase enum.
    static const char* names[] = {"driving to the car", "straightening up", "switching tow mode on", "backing onto the car", "stopping",
                                  "attaching", "coupled"};
    if (phase_ == Phase::Approach && route_) return Str(names[0], ": ", route_->Progress(v));
    return Str(names[static_cast<int>(phase_)], " (", name_, ")");
}

}  // namespace th
