#include "driver/FollowRoute.hpp"

#include <algorithm>
#include <cmath>

#include "core/SceneLinks.hpp"
#include "driver/RoadMap.hpp"
#include "engine/base/Log.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/vehicle/VehicleController.hpp"

namespace th {

namespace {
constexpr float kSpacing = 2;      // m between the points the route is cut into
constexpr float kArrived = 3;      // m short of the end counts as there
constexpr float kReached = 2.5f;   // m from a waypoint counts as through it
constexpr float kBrake = 1.8f;     // m/s^2 planned when slowing for a bend
constexpr float kWalk = 2.5f;      // m/s: the slowest the plan asks for
constexpr float kBehind = 110;     // deg: a way farther round than this lies behind
constexpr float kBackOnto = 15;    // m: a waypoint this close behind is reached backwards
constexpr int kTurnLegs = 10;
constexpr float kTurnWidth = 4.5f;  // m off the way a turn's leg may go
constexpr float kBlockedSeconds = 4;  // pressing on without moving

float flatDistance(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.z}, {b.x, b.z}); }

// Angle on the ground from `from` to `to`, degrees, positive clockwise seen from above (to the right).
float signedFlatAngle(Vector3 from, Vector3 to) {
    float a = (std::atan2(to.x, to.z) - std::atan2(from.x, from.z)) * Mathf::Rad2Deg;
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}

int rounded(float v) { return static_cast<int>(std::round(v)); }
}  // namespace

FollowRoute::FollowRoute(const std::vector<Vector3>& path, const std::vector<Vector3>& waypoints, std::string goal,
                         RouteOptions options, const RoadMap* map)
    : goal_(std::move(goal)), options_(options), map_(map) {
    // Short, even pieces, so that bends and progress read the same everywhere.
    for (Vector3 b : path) {
        if (p_.empty()) {
            p_.push_back(b);
            s_.push_back(0);
            continue;
        }
        Vector3 a = p_.back();
        float d = flatDistance(a, b);
        if (d < 0.5f) continue;
        int pieces = std::max(1, static_cast<int>(std::ceil(d / kSpacing)));
        float start = s_.back();
        for (int k = 1; k <= pieces; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(pieces);
            p_.push_back(Vector3::LerpUnclamped(a, b, t));
            s_.push_back(start + d * t);
        }
    }
    // Each waypoint at the nearest point after the last one's.
    size_t from = 0;
    for (Vector3 w : waypoints) {
        size_t best = from;
        for (size_t i = from; i < p_.size(); ++i)
            if (flatDistance(p_[i], w) < flatDistance(p_[best], w)) best = i;
        via_.push_back(best);
        from = best;
    }
}

void FollowRoute::BuildSpeedLimits(const DrivenVehicle& v) {
    // How hard it may pull sideways in a bend: a light car more, a train of trailers less.
    float lateral = v.hasTrailers() ? 1.2f : v.mass() < 5000 ? 3.0f : 1.8f;
    size_t n = p_.size();
    limit_.assign(n, 1e6f);
    for (size_t i = 0; i < n; ++i) {
        size_t back = i, ahead = i;
        while (back > 0 && s_[i] - s_[back] < 6) --back;
        while (ahead + 1 < n && s_[ahead] - s_[i] < 6) ++ahead;
        if (back == i || ahead == i) continue;
        float turn = std::fabs(signedFlatAngle(p_[i] - p_[back], p_[ahead] - p_[i])) * Mathf::Deg2Rad;
        float curvature = turn / std::max(1.0f, s_[ahead] - s_[back]) * 2;
        if (curvature > 1e-4f) limit_[i] = std::sqrt(lateral / curvature);
        // Steep downhill: slow enough to hold it on the brakes.
        float fall = (p_[i].y - p_[ahead].y) / std::max(1.0f, s_[ahead] - s_[i]);
        if (fall > 0.12f) limit_[i] = std::min(limit_[i], 6.0f);
        else if (fall > 0.07f) limit_[i] = std::min(limit_[i], 9.0f);
    }
    limit_[n - 1] = 0;
    for (size_t i = n - 1; i-- > 0;) {
        float ds = s_[i + 1] - s_[i];
        limit_[i] = std::min(limit_[i], std::sqrt(limit_[i + 1] * limit_[i + 1] + 2 * kBrake * ds));
    }
    for (float& l : limit_) l = std::max(l, kWalk);
}

size_t FollowRoute::Limit() const { return nextVia_ < via_.size() ? via_[nextVia_] : p_.size() - 1; }

size_t FollowRoute::Closest(Vector3 p) const {
    auto nearestIn = [&](size_t from, size_t to) {
        size_t best = from;
        for (size_t i = from; i < to; ++i)
            if (flatDistance(p_[i], p) < flatDistance(p_[best], p)) best = i;
        return best;
    };
    // Near the last place, and not past a waypoint still ahead, so that a
    // route that doubles back or crosses itself is followed in order.
    size_t end = std::min({p_.size(), at_ + 60, Limit() + 1});
    size_t best = nearestIn(at_ > 10 ? at_ - 10 : 0, end);
    if (flatDistance(p_[best], p) > 30) best = nearestIn(0, end);
    return best;
}

size_t FollowRoute::Ahead(size_t from, float metres) const {
    size_t i = from;
    while (i + 1 < p_.size() && s_[i] - s_[from] < metres) ++i;
    return i;
}

float FollowRoute::GradeAhead(size_t from, float metres) const {
    size_t to = Ahead(from, metres);
    float run = s_[to] - s_[from];
    return run > 1 ? (p_[to].y - p_[from].y) / run : 0.0f;
}

float FollowRoute::SteepestAhead(size_t from, float metres) const {
    float steepest = 0;
    for (size_t i = from, end = Ahead(from, metres); i < end; ++i) steepest = std::max(steepest, GradeAhead(i, 10));
    return steepest;
}

// A point a look-ahead distance on, never past the next waypoint.
Vector3 FollowRoute::AimPoint(const DrivenVehicle& v) const {
    float look = std::max(5.0f, 1.6f * v.wheelbase()) + 0.9f * std::fabs(v.forwardSpeed());
    return p_[std::min(Ahead(at_, std::min(look, 35.0f)), Limit())];
}

float FollowRoute::HeadingError(const DrivenVehicle& v) const {
    return signedFlatAngle(v.heading(), AimPoint(v) - v.pivot());
}

// Pure pursuit: the arc through the pivot that meets the aim point, as a
// share of the wheels' lock at this speed.
float FollowRoute::PursuitSteer(const DrivenVehicle& v) const {
    Vector3 aim = AimPoint(v);
    float d = std::max(2.0f, flatDistance(aim, v.pivot()));
    float alpha = signedFlatAngle(v.heading(), aim - v.pivot()) * Mathf::Deg2Rad;
    float wheel = std::atan(2 * v.wheelbase() * std::sin(alpha) / d) * Mathf::Rad2Deg;
    float kmh = std::max(0.0f, v.forwardSpeed()) * 3.6f;
    return Mathf::Clamp(wheel / std::max(1.0f, v.steerLockAt(kmh)), -1.0f, 1.0f);
}

void FollowRoute::PassWaypoints(const DrivenVehicle& v) {
    while (nextVia_ < via_.size()) {
        Vector3 w = p_[via_[nextVia_]];
        bool close = std::min(flatDistance(v.position(), w), flatDistance(v.pivot(), w)) < kReached;
        // Abreast of it and not quite over it: as near as it gets without coming back.
        bool past = at_ >= via_[nextVia_] && Vector3::Dot(v.heading(), w - v.position()) < 0 &&
                    flatDistance(v.position(), w) < 4;
        if (!close && !past) return;
        ++nextVia_;
    }
}

void FollowRoute::ManageGears(const DrivenVehicle& v, DriverControls& c, float targetSpeed, float cap) {
    if (time_ - lastTap_ < 1.5) return;  // the last press is still going through
    float speed = v.forwardSpeed();
    bool low = v.lowGear();
    if (options_.lowGear) {
        if (!low) {
            c.Tap("LowGear");
            lastTap_ = time_;
        }
        return;
    }
    // A climb steeper than top gear holds: low gear before it, while the
    // gearbox can still change on the level. Flat out on a climb and losing
    // speed all the same: low gear before the vehicle stalls.
    bool steepAhead = SteepestAhead(at_, 40) > v.climbAbility() * 0.9f;
    bool struggling = GradeAhead(at_, 30) > 0.06f && c.throttle() > 0.85f &&
                      speed < 0.7f * std::max(targetSpeed, 0.6f * cap) && accel_ < 0.05f;
    if (!low && (steepAhead || struggling)) {
        if (slowSince_ < 0) slowSince_ = time_;
        if (steepAhead || time_ - slowSince_ > 0.7) {
            c.Tap("LowGear");
            lastTap_ = lowSince_ = time_;
            slowSince_ = -1;
        }
    } else {
        slowSince_ = -1;
    }
    // Back to high gear once the climbs are over and low gear holds it back.
    if (low && time_ - lowSince_ > 10 && SteepestAhead(at_, 80) < v.climbAbility() * 0.6f &&
        speed > 0.8f * v.maxSpeed() / 3.6f) {
        if (fastSince_ < 0) fastSince_ = time_;
        if (time_ - fastSince_ > 3) {
            c.Tap("LowGear");
            lastTap_ = time_;
            fastSince_ = -1;
        }
    } else {
        fastSince_ = -1;
    }
}

float FollowRoute::TractionLimit(const DrivenVehicle& v, float dt) {
    float slip = v.driveSlip();
    // Past the friction curve's peak a tyre grips less the faster it spins:
    // ease off until the wheels bite again, then feed the throttle back in.
    if (slip > 0.8f) traction_ = std::max(0.25f, traction_ - 3.0f * dt);
    else if (slip > 0.5f) traction_ = std::max(0.25f, traction_ - 1.0f * dt);
    else if (slip < 0.3f) traction_ = std::min(1.0f, traction_ + 0.6f * dt);
    return traction_;
}

void FollowRoute::Forward(const DrivenVehicle& v, DriverControls& c, float dt) {
    float speed = v.forwardSpeed();
    float cap = v.maxSpeed() / 3.6f * 0.92f;
    if (options_.speedKmh > 0) cap = std::min(cap, options_.speedKmh / 3.6f);
    float target = std::min(cap, limit_[std::min(p_.size() - 1, at_ + 2)]);
    target_ = target;
    float error = target - speed;
    // A climb takes throttle just to hold speed: lifting off on it loses what
    // the gearbox then cannot win back.
    float grade = GradeAhead(at_, 15);
    float hold = Mathf::Clamp(grade * 3, 0.0f, 0.8f);
    integral_ = Mathf::Clamp(integral_ + 0.15f * error * dt, -0.3f, 0.6f);
    float throttle = 0.1f + hold + 0.3f * error + integral_;
    if (error < -1 && grade < 0.05f) throttle = std::min(throttle, Mathf::Clamp(0.35f * error, -1.0f, 0.0f));
    throttle = Mathf::Clamp(throttle, error < -1 ? -1.0f : 0.0f, 1.0f);
    if (speed < 0.5f) throttle = std::max(throttle, 0.0f);  // braking at a standstill would back it up
    c.Throttle(std::min(throttle, TractionLimit(v, dt)));
    c.Steer(PursuitSteer(v));
    ManageGears(v, c, target, cap);
}

// A turn on the spot: full lock forward, full lock the other way backwards,
// until the nose points along the way. It steers by the way well ahead, not
// by the few metres nearest, which the turn itself moves about.
void FollowRoute::Turn(const DrivenVehicle& v, DriverControls& c) {
    Vector3 far = p_[std::min(Ahead(at_, 20), Limit())];
    float error = signedFlatAngle(v.heading(), far - v.pivot());
    float speed = v.forwardSpeed();
    float moved = flatDistance(v.position(), modeStart_);
    bool blocked = time_ - modeSince_ > 2 && std::fabs(speed) < 0.2f;
    if (!turnBack_ && std::fabs(error) < 30) {
        mode_ = Mode::Forward;
        return;
    }
    // Each leg as long as the road is wide: off it there are trees and ditches.
    float leg = std::max(6.0f, 1.5f * v.wheelbase());
    bool offRoad = flatDistance(v.position(), p_[at_]) > kTurnWidth && flatDistance(v.position(), modeStart_) > 1;
    bool legOver = turnBack_ ? (std::fabs(error) < 45 || moved > leg || blocked || offRoad)
                             : (moved > leg || blocked || offRoad);
    if (legOver) {
        if (++turnLegs_ > kTurnLegs) {
            mode_ = Mode::Forward;  // the headway check takes it from here
            return;
        }
        turnBack_ = !turnBack_;
        Enter(Mode::Turning, v);
    }
    float side = error >= 0 ? 1.0f : -1.0f;
    c.Steer(turnBack_ ? -side : side);
    c.Throttle(turnBack_ ? -0.5f : (speed < -0.3f ? 0.6f : 0.45f));  // the pedal brakes, then drives the other way
}

// Backing onto a waypoint just behind: the wheels turn the way the tail should go.
void FollowRoute::Reverse(const DrivenVehicle& v, DriverControls& c) {
    Vector3 w = p_[Limit()];
    Vector3 local = v.root()->InverseTransformPoint(w);
    if (local.z > 0 || flatDistance(v.position(), w) > kBackOnto * 1.5f || time_ - modeSince_ > 20) {
        mode_ = Mode::Forward;
        return;
    }
    float angle = std::atan2(local.x, -local.z) * Mathf::Rad2Deg;
    c.Steer(Mathf::Clamp(angle / 20, -1.0f, 1.0f));
    c.Throttle(v.forwardSpeed() < -2.5f ? 0.0f : -0.45f);
}

void FollowRoute::Enter(Mode m, const DrivenVehicle& v) {
    mode_ = m;
    modeSince_ = time_;
    modeStart_ = v.position();
}

FollowRoute::Status FollowRoute::GiveUp(const DrivenVehicle& v, const std::string& why) {
    Vector3 p = v.position();
    std::string where = map_ ? map_->Describe(p) : std::string();
    message_ = Str("drive: gave up at (", rounded(p.x), ", ", rounded(p.z), ")", where.empty() ? "" : ", " + where,
                   ", ", static_cast<int>(s_[at_]), " of ", static_cast<int>(length()), " m on the way to ", goal_,
                   " after ", rounded(static_cast<float>(time_)), " s: ", why);
    if (VehicleController* ctl = v.controller()) {
        if (!ctl->engineRunning) message_ += " (the engine is off)";
        else if (!ctl->canControl) message_ += " (the vehicle takes no input)";
    }
    return Status::Failed;
}

FollowRoute::Status FollowRoute::Step(const DrivenVehicle& v, DriverControls& c, float dt) {
    if (p_.size() < 2) {
        message_ = "drive: already at " + goal_;
        return Status::Done;
    }
    if (!prepared_) {
        prepared_ = true;
        BuildSpeedLimits(v);
        if (options_.diffLock && !v.diffLock()) c.Tap("DiffLock");
    }
    time_ += dt;
    at_ = Closest(v.position());
    PassWaypoints(v);
    float speed = v.forwardSpeed();
    if (dt > 0) accel_ = Mathf::Lerp(accel_, (speed - lastSpeed_) / dt, dt);
    lastSpeed_ = speed;
    topSpeed_ = std::max(topSpeed_, std::fabs(speed));
    if (s_[at_] > bestS_ + 2 || (nextVia_ > 0 && s_[via_[nextVia_ - 1]] > bestS_)) {
        bestS_ = std::max(s_[at_], nextVia_ > 0 ? s_[via_[nextVia_ - 1]] : 0.0f);
        lastHeadway_ = time_;
        if (bestS_ > backOffFrom_ + 30) backOffs_ = 0;
        if (bestS_ > winchFrom_ + 30) winches_ = 0;
    }
    if (options_.withinSeconds > 0 && time_ > options_.withinSeconds)
        return GiveUp(v, Str("not there within ", options_.withinSeconds, " s"));

    bool there = nextVia_ >= via_.size() &&
                 (length() - s_[at_] < kArrived || flatDistance(v.position(), p_.back()) < kArrived);
    if (there) mode_ = Mode::Stopping;

    switch (mode_) {
        case Mode::Stopping:
            c.Steer(0);
            if (std::fabs(speed) < 0.3f) {
                c.Throttle(0);
                message_ = Str("drive: arrived at ", goal_, " after ", FormatFloat(static_cast<float>(time_)), " s, ",
                               static_cast<int>(length()), " m, top speed ", rounded(topSpeed_ * 3.6f), " km/h");
                return Status::Done;
            }
            c.Throttle(speed > 0 ? -0.7f : 0.7f);
            return Status::Running;
        case Mode::Winching: Winch(v, c); break;
        case Mode::Turning: Turn(v, c); break;
        case Mode::Reversing: Reverse(v, c); break;
        case Mode::BackingOff:
            c.Steer(backSteer_);
            c.Throttle(-0.6f);  // brakes, then backs
            if (time_ - modeSince_ > 3) {
                mode_ = Mode::Forward;
                lastHeadway_ = time_;
            }
            break;
        case Mode::Forward:
            if (std::fabs(HeadingError(v)) > kBehind && std::fabs(speed) < 3) {
                Vector3 w = p_[Limit()];
                bool nearBehind = flatDistance(v.position(), w) < kBackOnto &&
                                  v.root()->InverseTransformPoint(w).z < 0 &&
                                  std::fabs(signedFlatAngle(-v.heading(), w - v.position())) < 35;
                Enter(nearBehind ? Mode::Reversing : Mode::Turning, v);
                turnLegs_ = 0;
                turnBack_ = false;
                if (nearBehind) Reverse(v, c);
                else Turn(v, c);
                break;
            }
            Forward(v, c, dt);
            break;
    }
    if (options_.trace) Trace(v, c);

    // Pressing on with the wheels turning and the vehicle not: something is in the way.
    bool pressing = mode_ == Mode::Forward && c.throttle() > 0.6f && std::fabs(speed) < 0.3f;
    if (!pressing) pressingSince_ = time_;
    if (mode_ != Mode::Winching && (time_ - lastHeadway_ > kStuckSeconds || time_ - pressingSince_ > kBlockedSeconds)) {
        pressingSince_ = time_;
        // Held by mud or snow, the winch gets it out; against something solid it backs off.
        if (winches_ < kWinches && v.inMud() && v.winch()) {
            if (winches_ == 0) winchFrom_ = bestS_;
            ++winches_;
            winchStep_ = 0;
            Enter(Mode::Winching, v);
            lastHeadway_ = time_;
            return Status::Running;
        }
        if (backOffs_ >= kBackOffs)
            return GiveUp(v, Str("no headway, backed off and tried again ", kBackOffs, " times"));
        if (backOffs_ == 0) backOffFrom_ = bestS_;
        ++backOffs_;
        backSteer_ = -c.steer();
        Enter(Mode::BackingOff, v);
        lastHeadway_ = time_;
    }
    return Status::Running;
}

void FollowRoute::Winch(const DrivenVehicle& v, DriverControls& c) {
    IWinch* w = v.winch();
    if (!w) return EndWinching(v, c, false);
    c.Throttle(0);
    c.Steer(0);
    constexpr double kSettle = 0.3;  // s for a press to go through
    switch (winchStep_) {
        case 0:  // arm it: the anchor ahead is marked
            c.Tap("Winch");
            winchStep_ = 1;
            winchAt_ = time_;
            break;
        case 1:
            if (time_ - winchAt_ < kSettle) break;
            if (!w->AnchorInSight()) return EndWinching(v, c, false);
            c.Tap("Winch");  // the second press takes the marked anchor
            winchStep_ = 2;
            winchAt_ = time_;
            break;
        case 2:
            if (time_ - winchAt_ < kSettle) break;
            if (!w->Attached()) return EndWinching(v, c, false);
            Debug::Log("drive: winching out");
            winchStep_ = 3;
            winchAt_ = time_;
            break;
        default:  // pull, driving gently along, until the winch lets go near its anchor
            if (!w->Attached() || time_ - winchAt_ > kWinchSeconds) return EndWinching(v, c, true);
            c.Hold("WinchPull", true);
            c.Throttle(0.4f);
            c.Steer(PursuitSteer(v));
            break;
    }
}

void FollowRoute::EndWinching(const DrivenVehicle& v, DriverControls& c, bool pulled) {
    c.Hold("WinchPull", false);
    if (IWinch* w = v.winch(); w && (w->Attached() || w->Armed())) c.Tap("WinchStop");
    Enter(Mode::Forward, v);
    pressingSince_ = time_;
    lastHeadway_ = time_;
    if (!pulled) {
        // Nothing to winch to here: back off at once, as without a winch.
        winches_ = kWinches;
        lastHeadway_ = time_ - kStuckSeconds - 1;
    }
}

void FollowRoute::Trace(const DrivenVehicle& v, const DriverControls& c) const {
    if (time_ < nextTrace_) return;
    nextTrace_ = time_ + 1;
    Vector3 p = v.position();
    VehicleController* ctl = v.controller();
    Debug::Log(Str("drive trace: t ", FormatFloat(static_cast<float>(time_)), " at ", static_cast<int>(s_[at_]),
                   " m (", FormatFloat(p.x), ", ", FormatFloat(p.y), ", ", FormatFloat(p.z), ") mode ",
                   static_cast<int>(mode_), " waypoint ", nextVia_, "/", via_.size(), " speed ",
                   FormatFloat(v.forwardSpeed() * 3.6f), " target ", FormatFloat(target_ * 3.6f), " throttle ",
                   FormatFloat(c.throttle()), " steer ", FormatFloat(c.steer()), " heading error ",
                   FormatFloat(HeadingError(v)), " off ", FormatFloat(flatDistance(p, p_[at_])), " grade ",
                   FormatFloat(GradeAhead(at_, 25)), " slip ", FormatFloat(v.driveSlip()), " traction ",
                   FormatFloat(traction_), v.lowGear() ? " low" : "",
                   ctl ? Str(" gear ", ctl->currentGear, " rpm ", static_cast<int>(ctl->engineRpm)) : ""));
}

std::string FollowRoute::Progress(const DrivenVehicle& v) const {
    std::string where = map_ ? map_->Describe(v.position()) : std::string();
    float done = s_.empty() ? 0.0f : s_[at_];
    int share = length() > 0 ? static_cast<int>(100 * done / length()) : 100;
    return Str(static_cast<int>(done), " of ", static_cast<int>(length()), " m to ", goal_, " (", share, "%), ",
               rounded(std::fabs(v.forwardSpeed()) * 3.6f), " km/h, ", rounded(static_cast<float>(time_)), " s",
               where.empty() ? "" : ", " + where);
}

}  // namespace th
