/*
 * Drives the player's vehicle for tests by feeding simulated axes and buttons to the input system.
 * A job begun on TestDriver is stepped once per frame; it reads the vehicle through DrivenVehicle
 * and records its wishes in DriverControls, and Flush then sends only what differs from what was
 * last sent. Both the wishes and the record of what was sent live in DriverControls, so Release
 * must run whenever a job starts, ends or is paused, or a pressed control would stay down.
 * AwaitDriver lets a console command wait on the outcome.
 */
#include "driver/TestDriver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/GameManager.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "engine/loop/Time.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/vehicle/TowedTrailer.hpp"
#include "engine/vehicle/VehicleController.hpp"

namespace th {

namespace {
constexpr double kReportEvery = 15;  // s of game time between progress lines

// A vector that points almost straight up or down has no usable flat direction, so it yields +z
// instead of a division by nearly zero. Callers can rely on unit length: (3, 4, 0) gives (1, 0,
// 0).
Vector3 flat(Vector3 v) {
    v.y = 0;
    float m = v.magnitude();
    return m > 1e-4f ? v / m : Vector3(0, 0, 1);
}
}  // namespace

// ---------------------------------------------------------------- the vehicle

DrivenVehicle DrivenVehicle::Player() {
    // Each early return below hands back this object with root_ and controller_ both unset, so
    // valid() is false for a partly found vehicle too.
    DrivenVehicle v;
    GameObject* g = nullptr;
    if (GameManager* gm = GameManager::instance.get(); gm && gm->playerTransform)
        g = gm->playerTransform->gameObject();
    if (!g) g = GameObject::FindWithTag("Player");
    if (!g) return v;
    VehicleController* c = g->GetComponentInChildren<VehicleController>();
    if (!c) return v;
    v.root_ = c->transform();
    v.controller_ = c;
    // The fixed axles turn the vehicle about their middle; the steered ones sit a wheelbase ahead.
    float steeredZ = 0, fixedZ = 0;
    int steered = 0, fixed = 0;
    for (VehicleWheel* w : c->wheels()) {
        float z = c->transform()->InverseTransformPoint(w->transform()->position()).z;
        // The absolute value counts wheels that steer the opposite way as steered too.
        if (std::fabs(w->steerFactor) > 0.01f) {
            steeredZ += z;
            ++steered;
        } else {
            fixedZ += z;
            ++fixed;
        }
    }
    // With no steered or no fixed wheels there is no such pair of axles, and the default pivot and
    // wheelbase stay. Steered wheels averaging z = 4 and fixed ones at -1 and -2 give a pivot of
    // -1.5 and a wheelbase of 5.5. The floor of 1 keeps the wheelbase positive even when the
    // steered wheels sit behind the fixed ones.
    if (steered && fixed) {
        v.pivotZ_ = fixedZ / static_cast<float>(fixed);
        v.wheelbase_ = std::max(1.0f, steeredZ / static_cast<float>(steered) - v.pivotZ_);
    }
    v.trailers_ = static_cast<int>(g->GetComponentsInChildren<TowedTrailer>().size());
    // Top gear's pull at the wheels against the weight of the whole train.
    float mass = 0, radius = 0;
    int powered = 0;
    for (Rigidbody* b : g->GetComponentsInChildren<Rigidbody>()) mass += b->mass;
    for (VehicleWheel* w : c->wheels())
        if (w->powered) {
            radius += w->collider()->radius;
            ++powered;
        }
    // Guards both divisions below; if it fails, the default mass and climb ability stay.
    if (mass > 0 && powered) {
        v.mass_ = mass;
        // Low gear doubles the engine torque, so the doubling is taken out to get the same figure
        // whichever range is engaged now.
        float torque = c->engineTorque / (v.lowGear() ? 2.0f : 1.0f);
        int top = std::max(0, c->gearbox.gearCount() - 1);
        float pull = torque * std::fabs(c->gearbox.Ratio(top, false)) * c->engine.efficiency /
                     (radius / static_cast<float>(powered));
        // Pull over weight is the grade that can be held before losses. A pull of 30000 N on 10000
        // kg gives about 0.31, and a rolling resistance of 0.02 leaves 0.29. A vehicle too weak
        // even for the flat gets 0, not a negative grade.
        v.climbAbility_ = std::max(0.0f, pull / (mass * 9.81f) - c->rollingResistance);
    }
    return v;
}

bool DrivenVehicle::valid() const { return root_ && controller_; }
Transform* DrivenVehicle::root() const { return root_.get(); }
VehicleController* DrivenVehicle::controller() const { return controller_.get(); }
std::string DrivenVehicle::name() const { return root_ ? root_->gameObject()->name() : std::string("nothing"); }
Vector3 DrivenVehicle::position() const { return root_ ? root_->position() : Vector3(); }
Vector3 DrivenVehicle::heading() const { return root_ ? flat(root_->forward()) : Vector3(0, 0, 1); }
float DrivenVehicle::forwardSpeed() const { return controller_ ? controller_->forwardSpeed() : 0.0f; }
Vector3 DrivenVehicle::pivot() const {
    return root_ ? root_->TransformPoint(Vector3(0, 0, pivotZ_)) : Vector3();
}
float DrivenVehicle::steerLockAt(float speedKmh) const {
    return controller_ ? controller_->steering.AngleAt(speedKmh) : 30.0f;
}
float DrivenVehicle::maxSpeed() const { return controller_ ? controller_->maxspeed : 50.0f; }
float DrivenVehicle::driveSlip() const {
    std::vector<float> slips;
    if (VehicleController* c = controller_.get())
        for (VehicleWheel* w : c->wheels()) {
            WheelHit hit;
            if (w->powered && w->collider()->GetGroundHit(hit)) slips.push_back(hit.forwardSlip);
        }
    if (slips.empty()) return 0;
    // The middle one: a lone wheel lifted in a bend spins without saying much about the rest.
    std::sort(slips.begin(), slips.end());
    size_t n = slips.size();
    return n % 2 ? slips[n / 2] : (slips[n / 2 - 1] + slips[n / 2]) / 2;
}

IWinch* DrivenVehicle::winch() const {
    GameManager* gm = GameManager::instance.get();
    Transform* r = root();
    if (!gm || !r || !r->Find("PlayerWinch")) return nullptr;
    return FindLink<IWinch>(gm->winch);
}

// Read from the game manager, like the low gear and diff lock below, so it describes the level's
// current player state and not this object's own vehicle.
bool DrivenVehicle::inMud() const {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->inDirt;
}

bool DrivenVehicle::lowGear() const {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->lowGear;
}
bool DrivenVehicle::diffLock() const {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->diffLock;
}

// ---------------------------------------------------------------- the controls

void DriverControls::Throttle(float v) { throttle_ = Mathf::Clamp(v, -1.0f, 1.0f); }
void DriverControls::Steer(float v) { steer_ = Mathf::Clamp(v, -1.0f, 1.0f); }
void DriverControls::Tap(const std::string& button) { taps_.push_back(button); }
// Only records the wish, so repeated calls with the same state change nothing; the press or
// release goes out in the next Flush.
void DriverControls::Hold(const std::string& button, bool down) {
    auto it = std::find(holding_.begin(), holding_.end(), button);
    if (down && it == holding_.end()) holding_.push_back(button);
    if (!down && it != holding_.end()) holding_.erase(it);
}

void DriverControls::Axis(const std::string& name, float v) {
    v = Mathf::Clamp(v, -1.0f, 1.0f);
    for (auto& [sent, wanted] : axes_)
        if (sent.axis == name) {
            wanted = v;
            return;
        }
    axes_.push_back({Sent{}, v});
    axes_.back().first.axis = name;
    // Counts as already sent at 0, so an axis first asked for 0 sends nothing until it is wanted
    // elsewhere.
    axes_.back().first.value = 0;
}

void DriverControls::Send(Sent& s, const std::string& axis, float value) {
    // Whole hundredths keep a recording small; nobody feels the step.
    value = std::round(value * 100) / 100;
    // Exact comparison works because both sides are rounded: 0.496 followed by 0.504 is 0.50
    // twice, and the second is not sent.
    if (s.axis == axis && s.value == value) return;
    // When the vehicle's input source changes, say from tilt to the steering axis, the old axis is
    // zeroed first or it would keep its last value.
    if (!s.axis.empty() && s.axis != axis) Input::SimulateAxis(s.axis, 0);
    Input::SimulateAxis(axis, value);
    s.axis = axis;
    s.value = value;
}

void DriverControls::Flush(const DrivenVehicle& vehicle) {
    // Last frame's taps are let go before the new ones are pressed, which gives each tap one frame
    // down. held_ then remembers what the next call has to release.
    for (const std::string& b : held_) Input::SimulateButton(b, false);
    held_.clear();
    for (const std::string& b : taps_) Input::SimulateButton(b, true);
    held_ = std::move(taps_);
    taps_.clear();
    // Comparing the wanted set with the sent one turns a lasting hold into a single press and a
    // single release.
    for (const std::string& b : holdSent_)
        if (std::find(holding_.begin(), holding_.end(), b) == holding_.end()) Input::SimulateButton(b, false);
    for (const std::string& b : holding_)
        if (std::find(holdSent_.begin(), holdSent_.end(), b) == holdSent_.end()) Input::SimulateButton(b, true);
    holdSent_ = holding_;
    for (auto& [sent, wanted] : axes_) {
        std::string name = sent.axis;
        Send(sent, name, wanted);
    }
    VehicleController* c = vehicle.controller();
    // Buttons and the named axes above need no vehicle; only the throttle and steering take their
    // axis names from its controller.
    if (!c) return;
    Send(throttleSent_, c->input.throttleAxis, throttle_);
    if (c->useAccelerometerForSteering) {
        // The tilt the steering reads back as this much lock.
        float tilt = steer_ == 0 ? 0.0f
                                 : std::copysign(std::fabs(steer_) / std::max(0.1f, c->input.tiltSensitivity) +
                                                     c->input.tiltDeadZone,
                                                 steer_);
        Send(steerSent_, "Tilt", tilt);
    } else {
        // The on-screen wheel follows the steering keys' axis.
        Send(steerSent_, c->input.steerAxis, steer_);
    }
}

// Sends at once instead of waiting for Flush, which may not run again. It also forgets every wish,
// so after a pause the job has to ask again for its holds and axes. Calling it twice sends nothing
// the second time.
void DriverControls::Release() {
    throttle_ = steer_ = 0;
    for (Sent* s : {&throttleSent_, &steerSent_})
        if (!s->axis.empty() && s->value != 0) {
            Input::SimulateAxis(s->axis, 0);
            s->value = 0;
        }
    for (const std::string& b : held_) Input::SimulateButton(b, false);
    held_.clear();
    taps_.clear();
    for (const std::string& b : holdSent_) Input::SimulateButton(b, false);
    holding_.clear();
    holdSent_.clear();
    for (auto& [sent, wanted] : axes_)
        if (sent.value != 0) Input::SimulateAxis(sent.axis, 0);
    axes_.clear();
}

// ---------------------------------------------------------------- the driver

TestDriver* TestDriver::Of(World* w) { return w ? &w->GetOrCreateSystem<TestDriver>() : nullptr; }

// Replaces a running job without reporting on it. The standing time is left alone, as it belongs
// to the player's vehicle and not to the job.
void TestDriver::Begin(std::unique_ptr<DriverJob> job, DrivenVehicle vehicle) {
    controls_.Release();
    job_ = std::move(job);
    vehicle_ = std::move(vehicle);
    state_ = State::Driving;
    message_.clear();
    drivenSeconds_ = 0;
    nextReport_ = kReportEvery;
    stopped_ = false;
}

// A finished job's Done or Failed state and its message survive this; only a running one falls
// back to Idle.
void TestDriver::Stop() {
    controls_.Release();
    job_.reset();
    if (state_ == State::Driving) state_ = State::Idle;
}

std::string TestDriver::Progress() const {
    if (!job_) return message_;
    return job_->Progress(vehicle_);
}

// The message is taken by value because FrameStart passes the job's own string, which is destroyed
// by the reset below.
void TestDriver::Finish(State s, std::string message) {
    controls_.Release();
    job_.reset();
    state_ = s;
    message_ = std::move(message);
    if (s == State::Failed) Debug::LogWarning(message_);
    else Debug::Log(message_);
}

void TestDriver::TrackStanding() {
    DrivenVehicle v = DrivenVehicle::Player();
    if (!v.valid() || Time::timeScale() <= 0) return;
    Vector3 p = v.position();
    // Distance is measured from the spot where counting began, not from the last frame, so a slow
    // creep still counts as moving: in steps of 0.4 m the third one, at 1.2 m, resets the time.
    if ((p - standingAt_).magnitude() > 1) {
        standingAt_ = p;
        standingSeconds_ = 0;
    } else {
        standingSeconds_ += Time::deltaTime();
    }
}

void TestDriver::FrameStart() {
    // Runs before the state check so that standing time also builds up while no job is active.
    TrackStanding();
    if (state_ != State::Driving || !job_) return;
    const DrivenVehicle& vehicle = vehicle_;
    if (!vehicle.valid()) return Finish(State::Failed, "drive: the vehicle is gone (the level ended)");
    if (Time::timeScale() <= 0) {
        // Hands off while the game stands still, as a player's would be on the menu.
        if (!stopped_) controls_.Release();
        stopped_ = true;
        return;
    }
    stopped_ = false;
    float dt = Time::deltaTime();
    drivenSeconds_ += dt;
    DriverJob::Status st = job_->Step(vehicle, controls_, dt);
    // Controls are flushed only while the job runs; what it asked for in its last step is dropped
    // by the release in Finish.
    if (st == DriverJob::Status::Running) {
        controls_.Flush(vehicle);
        if (drivenSeconds_ >= nextReport_) {
            // Stepping from the previous mark keeps reports at 15, 30, 45 seconds without drifting
            // by the frame length.
            nextReport_ += kReportEvery;
            std::printf("drive: %s\n", job_->Progress(vehicle).c_str());
            std::fflush(stdout);
        }
        return;
    }
    Finish(st == DriverJob::Status::Done ? State::Done : State::Failed, job_->message());
}

bool AwaitDriver(ConsoleResult& out, const char* what) {
    TestDriver* d = TestDriver::Of(World::current());
    if (!d) {
        out = ConsoleResult::Fail(std::string(what) + ": no world");
        return true;
    }
    switch (d->state()) {
        case TestDriver::State::Driving:
            // False keeps the command waiting. If the game has stopped, the wait ends but the job
            // stays in place and drives on once time runs again.
            if (Time::timeScale() > 0) return false;
            out.output = std::string(what) + ": the game stopped: " + d->Progress();
            return true;
        case TestDriver::State::Failed:
            out = ConsoleResult::Fail(d->message());
            // Set after the assignment above, which replaces the whole result.
            out.expectFailed = true;
            return true;
        case TestDriver::State::Done:
        case TestDriver::State::Idle: return true;
    }
    return true;
}

}  // namespace th
