#pragma once
#include <string>
#include <vector>

#include "driver/TestDriver.hpp"

namespace th {

class RoadMap;

struct RouteOptions {
    float speedKmh = 0;       // the fastest it drives; 0: what the road and the vehicle allow
    bool lowGear = false;     // in low gear all the way (else only where a climb needs it)
    bool diffLock = false;    // the differential lock in
    float withinSeconds = 0;  // gives up when not there by then; 0: no limit
    bool trace = false;       // a line a second on what it sees and does
};

// Drives along a path of points, through every one of its waypoints (the
// places it was given: checkpoints are not to be cut): pure-pursuit steering
// about the fixed axles; a speed that keeps the sideways pull in the bends and
// the downhill grades low and slows in time for them; throttle held on climbs
// and eased while the wheels spin; low gear before climbs that top gear cannot
// hold; backing onto a waypoint just behind, a turn on the spot when the way
// lies farther round; and, when it makes no headway, winching out to the
// nearest anchor ahead when mud or snow holds a vehicle with a winch, else
// backing off. It
// gives up, naming the place, after a few tries without headway.
class FollowRoute : public DriverJob {
public:
    // `path` runs from the vehicle; `waypoints` lie on it, in order.
    FollowRoute(const std::vector<Vector3>& path, const std::vector<Vector3>& waypoints, std::string goal,
                RouteOptions options, const RoadMap* map);
    Status Step(const DrivenVehicle& v, DriverControls& c, float dt) override;
    std::string Progress(const DrivenVehicle& v) const override;
    float length() const { return s_.empty() ? 0.0f : s_.back(); }

    static constexpr float kStuckSeconds = 15;  // without 2 m of headway
    static constexpr int kBackOffs = 3;         // tries before giving up
    static constexpr int kWinches = 3;          // winchings in one stretch of 30 m
    static constexpr float kWinchSeconds = 70;  // the longest pull: the whole cable at 0.8 m/s

private:
    enum class Mode { Forward, Turning, Reversing, BackingOff, Winching, Stopping };
    void BuildSpeedLimits(const DrivenVehicle& v);
    size_t Closest(Vector3 p) const;
    size_t Ahead(size_t from, float metres) const;
    size_t Limit() const;  // the farthest point it may aim at or count as reached: the next waypoint
    float GradeAhead(size_t from, float metres) const;
    float SteepestAhead(size_t from, float metres) const;  // of the 10 m stretches
    Vector3 AimPoint(const DrivenVehicle& v) const;
    float HeadingError(const DrivenVehicle& v) const;  // deg to the aim point, + to the right
    float PursuitSteer(const DrivenVehicle& v) const;
    void PassWaypoints(const DrivenVehicle& v);
    void Forward(const DrivenVehicle& v, DriverControls& c, float dt);
    void Turn(const DrivenVehicle& v, DriverControls& c);
    void Reverse(const DrivenVehicle& v, DriverControls& c);
    // Arms the winch, takes the anchor it marks ahead, pulls until it lets go.
    void Winch(const DrivenVehicle& v, DriverControls& c);
    void EndWinching(const DrivenVehicle& v, DriverControls& c, bool pulled);
    void ManageGears(const DrivenVehicle& v, DriverControls& c, float targetSpeed, float cap);
    // Eases off the throttle while the driven wheels spin: a spinning tyre grips less.
    float TractionLimit(const DrivenVehicle& v, float dt);
    void Enter(Mode m, const DrivenVehicle& v);
    void Trace(const DrivenVehicle& v, const DriverControls& c) const;
    Status GiveUp(const DrivenVehicle& v, const std::string& why);

    std::vector<Vector3> p_;
    std::vector<float> s_;      // distance along the path to each point
    std::vector<float> limit_;  // m/s allowed at each point by the bends and grades ahead
    std::vector<size_t> via_;   // path points of the waypoints
    std::string goal_;
    RouteOptions options_;
    const RoadMap* map_;
    bool prepared_ = false;

    Mode mode_ = Mode::Forward;
    size_t at_ = 0;       // the path point nearest the vehicle
    size_t nextVia_ = 0;  // the first waypoint not yet passed
    double time_ = 0;     // game time driven
    float integral_ = 0;  // of the speed error, for climbs
    float target_ = 0;    // m/s asked for last
    float traction_ = 1;  // the share of the throttle the wheels take without spinning
    float accel_ = 0, lastSpeed_ = 0;  // m/s^2 over about a second
    float topSpeed_ = 0;

    float bestS_ = 0;         // the farthest it got
    double lastHeadway_ = 0;  // when it last got 2 m farther
    double pressingSince_ = 0;  // throttle on, standing still since
    int backOffs_ = 0;
    float backOffFrom_ = 0;   // where the tries began
    int winches_ = 0;
    float winchFrom_ = 0;     // where the winchings began
    int winchStep_ = 0;       // arming, taking the anchor, pulling
    double winchAt_ = 0;      // when the step began
    float backSteer_ = 0;
    double modeSince_ = 0;
    Vector3 modeStart_;
    int turnLegs_ = 0;
    bool turnBack_ = false;   // the turn's leg goes backwards

    double lastTap_ = -10;
    double slowSince_ = -1, fastSince_ = -1, lowSince_ = 0;
    mutable double nextTrace_ = 0;
};

}  // namespace th
