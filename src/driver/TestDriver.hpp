#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/World.hpp"
#include "engine/math/Math.hpp"
#include "engine/scene/Object.hpp"

namespace th {

class IWinch;
class Transform;
class VehicleController;
struct ConsoleResult;

// What the test driver knows of the vehicle it drives: it reads, it never writes.
class DrivenVehicle {
public:
    // The player's vehicle of the running level (the game manager's), else the object tagged "Player".
    static DrivenVehicle Player();
    bool valid() const;
    Transform* root() const;
    VehicleController* controller() const;
    std::string name() const;

    Vector3 position() const;
    Vector3 heading() const;     // where the nose points, flat, unit length
    float forwardSpeed() const;  // m/s along the heading, negative backwards
    // The point the steering turns the vehicle about: the middle of its fixed axles.
    Vector3 pivot() const;
    float wheelbase() const { return wheelbase_; }
    // The wheels' steering lock at a speed, degrees.
    float steerLockAt(float speedKmh) const;
    float maxSpeed() const;  // km/h, as the gearbox is now (low gear halves it)
    bool lowGear() const;
    bool diffLock() const;
    bool hasTrailers() const { return trailers_ > 0; }
    // The steepest grade (rise over run) it holds speed on in its top gear, out of low gear.
    float climbAbility() const { return climbAbility_; }
    float mass() const { return mass_; }  // kg, trailers included
    // The typical forward slip of the driven wheels on the ground (0 rolling, 1 spinning twice as fast).
    float driveSlip() const;
    // The level's winch, when this vehicle has a winch point to pull from.
    IWinch* winch() const;
    bool inMud() const;  // in a mud or snow patch, as the grip reads it

private:
    Ref<Transform> root_;
    Ref<VehicleController> controller_;
    float wheelbase_ = 3;
    float pivotZ_ = 0;  // local z of the pivot
    int trailers_ = 0;
    float climbAbility_ = 0.1f;
    float mass_ = 10000;
};

// The driver's hands and feet: only the named axes and buttons a player's keys
// and gamepad feed (through the scripted input device), so that whatever the
// driver does a player can do, and a recording of it replays without it.
class DriverControls {
public:
    void Throttle(float v);  // the throttle axis: + gas, - brake (and reverse from a standstill)
    void Steer(float v);     // -1 full left .. 1 full right, through the vehicle's steering source
    void Tap(const std::string& button);  // pressed this frame, let go the next
    void Hold(const std::string& button, bool down);  // pressed until let go
    // Any other named axis a player's keys or stick feed (a crane's levers and sticks), held until set again.
    void Axis(const std::string& name, float v);
    // Sends what changed since the last frame, for `vehicle`'s input source.
    void Flush(const DrivenVehicle& vehicle);
    // Lets go of everything at once.
    void Release();
    float throttle() const { return throttle_; }
    float steer() const { return steer_; }

private:
    struct Sent {
        std::string axis;
        float value = 0;
    };
    void Send(Sent& s, const std::string& axis, float value);
    float throttle_ = 0, steer_ = 0;
    Sent throttleSent_, steerSent_;
    std::vector<std::pair<Sent, float>> axes_;  // what was sent, what is wanted
    std::vector<std::string> taps_, held_;
    std::vector<std::string> holding_, holdSent_;
};

// A piece of the driver's work, run once a frame while the game runs:
// following a route (winching out of what holds it on the way) now; coupling
// a car or loading logs later.
class DriverJob {
public:
    enum class Status { Running, Done, Failed };
    virtual ~DriverJob() = default;
    virtual Status Step(const DrivenVehicle& vehicle, DriverControls& controls, float dt) = 0;
    // A line on how far it got, for progress reports and messages.
    virtual std::string Progress(const DrivenVehicle& vehicle) const = 0;
    // Why it finished, or where and why it gave up.
    const std::string& message() const { return message_; }

protected:
    std::string message_;
};

// For a console command that lasts while the driver works: true once the job
// is done, has given up (out fails) or the game stopped (a win, a loss, a text to read).
bool AwaitDriver(ConsoleResult& out, const char* what);

// Runs one job at a time on the player's vehicle, at the start of each frame,
// before the input of the frame is read. While the game is stopped (a pause,
// a text to read, the end of a level) it lets go of the controls and waits.
class TestDriver : public EngineSystem {
public:
    enum class State { Idle, Driving, Done, Failed };
    static TestDriver* Of(World* w);  // made on first use

    // Starts `job` on `vehicle`; it ends when that vehicle is gone, so it never drives the next level's.
    void Begin(std::unique_ptr<DriverJob> job, DrivenVehicle vehicle);
    void Stop();
    State state() const { return state_; }
    const std::string& message() const { return message_; }
    std::string Progress() const;
    double drivenSeconds() const { return drivenSeconds_; }  // game time of the job so far
    // Game time the player's vehicle has stayed within a metre of one spot,
    // counted from the first frame after this system was made.
    double standingSeconds() const { return standingSeconds_; }

    void FrameStart() override;
    int Order() const override { return -60; }  // after scripts, before the input of the frame is applied

private:
    void Finish(State s, std::string message);
    std::unique_ptr<DriverJob> job_;
    DrivenVehicle vehicle_;
    DriverControls controls_;
    State state_ = State::Idle;
    std::string message_;
    double drivenSeconds_ = 0;
    double nextReport_ = 0;
    bool stopped_ = false;
    Vector3 standingAt_;
    double standingSeconds_ = 0;
    void TrackStanding();
};

}  // namespace th
