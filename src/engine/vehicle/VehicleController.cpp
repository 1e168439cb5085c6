#include "engine/vehicle/VehicleController.hpp"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Time.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/vehicle/BodyDeformation.hpp"
#include "engine/vehicle/VehicleEffects.hpp"
#include "engine/vehicle/VehicleHooks.hpp"
#include "engine/vehicle/VehicleWheel.hpp"

namespace th {

TH_REGISTER(VehicleController)

namespace {
constexpr float kKmh = 3.6f;
constexpr float kRpmToRad = 2 * Mathf::PI / 60;
constexpr float kStopped = 0.6f;      // m/s: slower than this counts as standing
constexpr float kStandstill = 0.15f;  // m/s: the automatic box changes direction below this
constexpr float kPedalDead = 0.05f;   // pedal travel below this counts as released
constexpr float kAirDensity = 1.225f; // kg/m^3
constexpr float kHelperRate = 3;      // 1/s: how fast the steering helper takes out a slide at full strength
constexpr float kShiftSettle = 1;     // s after a change before the automatic box changes again
}  // namespace

void VehicleController::Awake() {
    body_ = GetComponent<Rigidbody>();
    sound_ = GetComponent<EngineSound>();
    lights_ = GetComponent<VehicleLights>();
    deformation_ = GetComponent<BodyDeformation>();
    if (!body_) Debug::LogError(Str("VehicleController on \"", gameObject()->name(), "\" needs a Rigidbody on its object"));
}

void VehicleController::Start() {
    CollectWheels();
    if (runEngineAtStart) engineRunning = true;
    engineRpm = engineRunning ? engine.idleRpm : 0;
    if (!exhaustParticles.empty() && exhaustParticles[0]) exhaustRate_ = exhaustParticles[0]->emission.rateOverTime;
}

void VehicleController::CollectWheels() {
    wheels_.clear();
    front_.clear();
    if (!body_) return;
    for (VehicleWheel* w : GetComponentsInChildren<VehicleWheel>(true))
        if (w->collider() && w->body() == body_) wheels_.push_back(w);
    Vector3 com = body_->centerOfMass();
    for (VehicleWheel* w : wheels_)
        front_.push_back(transform()->InverseTransformPoint(w->transform()->TransformPoint(w->collider()->center)).z > com.z);
    bars_ = AntiRollBar::Pair(wheels_, *transform());
    float radius = 0;
    int powered = 0;
    for (VehicleWheel* w : wheels_)
        if (w->powered) {
            radius += w->collider()->radius;
            ++powered;
        }
    wheelRadius_ = powered ? radius / static_cast<float>(powered) : 0.5f;
}

void VehicleController::OnEnable() { k = 0; }

void VehicleController::OnDisable() {
    StopAllCoroutines();
    starting_ = false;
    Park();
    if (sound_) sound_->Silence();
}

// A vehicle left alone holds itself on its brakes.
void VehicleController::Park() {
    gasInput = brakeInput = 0;
    throttle_ = throttleTarget_ = 0;
    for (VehicleWheel* w : wheels_) {
        w->collider()->motorTorque = 0;
        w->collider()->brakeTorque = brakes.handbrakeTorque;
    }
}

// ---------------------------------------------------------------- engine and gears

void VehicleController::KillOrStartEngine() {
    if (starting_) return;
    if (engineRunning) {
        engineRunning = false;
        if (sound_) sound_->PlayStop();
        return;
    }
    StartCoroutine(StartUp());
}

Coroutine VehicleController::StartUp() {
    starting_ = true;
    if (sound_) sound_->PlayStart();
    co_await WaitForSeconds(engine.startTime);
    starting_ = false;
    engineRunning = true;
    engineRpm = std::max(engineRpm, engine.idleRpm * 1.3f);  // it catches with a little flare
}

void VehicleController::ChangeGear(int gear) {
    targetDirection_ = gear < 0 ? -1 : 1;
    targetGear_ = gear < 0 ? 0 : std::min(gear, std::max(0, gearbox.gearCount() - 1));
    changingGear = true;
    shiftTimer_ = gearbox.shiftTime;
    if (sound_) sound_->PlayShift();
}

// The box judges by the revs the road speed gives, so that wheels spinning
// on a slope or in mud do not make it change up and lose the pull, and it
// lets a change settle before the next, so that it does not hunt.
void VehicleController::ShiftAutomatically() {
    if (!automaticGear || changingGear || direction < 0 || !engineRunning || settle_ > 0) return;
    float roadRpm = std::fabs(forwardSpeed()) / std::max(0.05f, wheelRadius_) / kRpmToRad *
                    std::fabs(gearbox.Ratio(currentGear, false));
    if (std::min(engineRpm, roadRpm) > gearbox.upshiftRpm && currentGear < gearbox.gearCount() - 1 && gasInput > 0.1f)
        ChangeGear(currentGear + 1);
    else if (roadRpm < gearbox.downshiftRpm && currentGear > 0)
        ChangeGear(currentGear - 1);
}

float VehicleController::rpmShare() const {
    float range = std::max(1.0f, engine.maxRpm - engine.idleRpm);
    return Mathf::Clamp01((engineRpm - engine.idleRpm) / range);
}

float VehicleController::forwardSpeed() const {
    return body_ ? Vector3::Dot(body_->velocity(), transform()->forward()) : 0.0f;
}

// ---------------------------------------------------------------- frame work

void VehicleController::Update() {
    frameTime_ += Time::deltaTime();
    if (++k < 2) return;
    k = 0;
    FrameWork(frameTime_);
    frameTime_ = 0;
}

void VehicleController::FrameWork(float dt) {
    if (lights_) lights_->Apply(brakeInput > kPedalDead || handbrakeInput, reversing() && engineRunning);
    if (canControl) {
        if (VehicleHooks::resetCheck) VehicleHooks::resetCheck(*this, Time::deltaTime());
        else DefaultResetCheck(dt);
    }
    ReadDriver();
    ShiftAutomatically();
    UpdateWheelModels(dt);
    if (sound_) sound_->UpdateSound(engineRunning ? rpmShare() : 0, gasInput, engineRunning);
}

void VehicleController::ReadDriver() {
    if (!canControl) {
        throttleTarget_ = steerTarget_ = 0;
        handbrakeInput = false;
        return;
    }
    throttleTarget_ = Input::GetAxis(input.throttleAxis);
    if (useSteeringWheel) steerTarget_ = Input::GetAxis(input.steeringWheelAxis);
    else if (useAccelerometerForSteering) steerTarget_ = input.TiltSteer(Input::acceleration().x);
    else steerTarget_ = Input::GetAxis(input.steerAxis);
    handbrakeInput = Input::GetButton(input.handbrakeButton);
}

void VehicleController::UpdateWheelModels(float dt) {
    for (VehicleWheel* w : wheels_) w->Spin(dt);
    if (diffLock) MatchWheelAngles();
    for (VehicleWheel* w : wheels_) w->PlaceModel();
}

// With the lock in, the wheels are drawn turning together: the first four
// take the larger front angle, further wheels match in pairs, and on a
// vehicle with further wheels all then take the largest.
void VehicleController::MatchWheelAngles() {
    size_t n = wheels_.size();
    if (n < 2) return;
    float front = std::max(wheels_[0]->rotationAngle, wheels_[1]->rotationAngle);
    for (size_t i = 0; i < std::min<size_t>(4, n); ++i) wheels_[i]->rotationAngle = front;
    for (size_t i = 4; i + 1 < n; i += 2) {
        float pair = std::max(wheels_[i]->rotationAngle, wheels_[i + 1]->rotationAngle);
        wheels_[i]->rotationAngle = wheels_[i + 1]->rotationAngle = pair;
    }
    if (n > 4) {
        float all = 0;
        for (VehicleWheel* w : wheels_) all = std::max(all, w->rotationAngle);
        for (VehicleWheel* w : wheels_) w->rotationAngle = all;
    }
}

void VehicleController::DefaultResetCheck(float dt) {
    if (!body_ || speed >= 5 || body_->isKinematic) {
        resetTimer = 0;
        return;
    }
    if (Vector3::Dot(transform()->up(), Vector3::up) >= 0.3f) {
        resetTimer = 0;
        return;
    }
    resetTimer += dt;
    if (resetTimer > resetTime) {
        Reset();
        resetTimer = 0;
    }
}

void VehicleController::Reset() {
    Transform& t = *transform();
    // The heading is where the nose points, also for a vehicle on its roof.
    Vector3 f = t.forward();
    float yaw = f.x * f.x + f.z * f.z > 0.01f ? Mathf::Atan2(f.x, f.z) * Mathf::Rad2Deg : t.eulerAngles().y;
    t.SetPositionAndRotation(t.position() + Vector3::up * resetLift, Quaternion::Euler(0, yaw, 0));
    if (body_) {
        body_->setVelocity(Vector3::zero);
        body_->setAngularVelocity(Vector3::zero);
    }
}

// ---------------------------------------------------------------- physics step

void VehicleController::FixedUpdate() {
    if (!body_ || wheels_.empty()) return;
    float dt = Time::deltaTime();
    speed = body_->velocity().magnitude() * kKmh;
    settle_ = std::max(0.0f, settle_ - dt);
    if (changingGear) {
        shiftTimer_ -= dt;
        if (shiftTimer_ <= 0) {
            changingGear = false;
            currentGear = targetGear_;
            direction = targetDirection_;
            settle_ = kShiftSettle;
        }
    }
    MapPedals(dt);
    Steer(dt);
    Drive(dt);
    // Air brakes sigh as the vehicle comes to rest on them.
    bool resting = speed < 1;
    if (resting && !resting_ && brakeInput > 0.3f && sound_) sound_->PlayAirBrake();
    resting_ = resting;
    if (antiRollStiffness > 0)
        for (const AntiRollBar& bar : bars_) bar.Apply(*body_, antiRollStiffness);
    Resist();
    SteerHelper(dt);
    HandleExhaust();
    if (VehicleHooks::afterExhaust) VehicleHooks::afterExhaust(*this);
}

// The throttle axis is a pair of pedals. With the automatic box, holding the
// brake at a standstill selects reverse, where the pedals swap; gas at a
// standstill selects forward again.
void VehicleController::MapPedals(float dt) {
    // Feet press gently and let go quickly.
    bool pressing = std::fabs(throttleTarget_) > std::fabs(throttle_) && throttleTarget_ * throttle_ >= 0;
    throttle_ = Mathf::MoveTowards(throttle_, throttleTarget_, input.pedalRate * (pressing ? 1 : 3) * dt);
    steerInput = steerTarget_;
    float v = forwardSpeed();
    if (automaticGear && !changingGear) {
        if (direction > 0 && throttle_ < -0.1f && v < kStandstill) {
            direction = -1;
            currentGear = 0;
        } else if (direction < 0 && throttle_ > 0.1f && v > -kStandstill) {
            direction = 1;
            currentGear = 0;
        }
    }
    bool swapped = automaticGear && direction < 0;
    float forwardPedal = std::max(0.0f, throttle_), backPedal = std::max(0.0f, -throttle_);
    gasInput = swapped ? backPedal : forwardPedal;
    brakeInput = swapped ? forwardPedal : backPedal;
}

void VehicleController::Steer(float dt) {
    float target = steerInput * steering.AngleAt(speed);
    steerAngle_ = Mathf::MoveTowards(steerAngle_, target, steering.steerRate * dt);
    for (VehicleWheel* w : wheels_) w->collider()->steerAngle = steerAngle_ * w->steerFactor;
}

void VehicleController::Drive(float dt) {
    int powered = 0, poweredFront = 0;
    float wheelRpm = 0;
    for (size_t i = 0; i < wheels_.size(); ++i)
        if (wheels_[i]->powered) {
            ++powered;
            poweredFront += front_[i];
            wheelRpm += wheels_[i]->collider()->rpm();
        }
    if (powered) wheelRpm /= static_cast<float>(powered);
    float ratio = changingGear ? 0.0f : gearbox.Ratio(currentGear, direction < 0);
    float coupledRpm = std::fabs(wheelRpm * ratio);
    float driveTorque = RunEngine(wheelRpm, ratio, dt);
    bool engineBraking = engineRunning && ratio != 0 && gasInput < kPedalDead && coupledRpm > engine.idleRpm;
    float engineBrake = engineBraking ? engine.FrictionAt(coupledRpm) * std::fabs(ratio) / std::max(1, powered) : 0.0f;

    int n = static_cast<int>(wheels_.size()), nFront = 0;
    for (bool f : front_) nFront += f;
    int poweredRear = powered - poweredFront;
    float frontDrive = poweredFront == 0 ? 0.0f : poweredRear == 0 ? 1.0f : differential.frontShare;
    float frontBrake = nFront == 0 ? 0.0f : nFront == n ? 1.0f : brakes.frontShare;
    float totalBrake = brakeInput * brakeTorque * static_cast<float>(n);
    bool holding = gasInput < kPedalDead && std::fabs(forwardSpeed()) < kStopped;

    float meanSpin = wheelRpm * kRpmToRad;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        VehicleWheel& w = *wheels_[i];
        WheelCollider& c = *w.collider();
        float motor = 0;
        if (w.powered) {
            motor = front_[i] ? driveTorque * frontDrive / static_cast<float>(poweredFront)
                              : driveTorque * (1 - frontDrive) / static_cast<float>(poweredRear);
            // A locked differential hands torque from the faster wheels to the slower.
            if (differential.locked && ratio != 0) {
                float inertia = 0.5f * c.mass * c.radius * c.radius;
                motor += 0.5f * inertia * (meanSpin - c.rpm() * kRpmToRad) / dt;
            }
        }
        float brake = front_[i] ? totalBrake * frontBrake / static_cast<float>(std::max(1, nFront))
                                : totalBrake * (1 - frontBrake) / static_cast<float>(std::max(1, n - nFront));
        if (w.powered) brake += engineBrake;
        if ((w.handbrake && handbrakeInput) || holding) brake = std::max(brake, brakes.handbrakeTorque);
        c.motorTorque = motor;
        c.brakeTorque = brake;
    }
}

// The engine turns with the wheels through the gears, slips its clutch below
// launch speed and runs free while a gear changes. Returns the torque it
// sends to the driven wheels, all told.
float VehicleController::RunEngine(float wheelRpm, float ratio, float dt) {
    if (!engineRunning) {
        engineRpm = Mathf::MoveTowards(engineRpm, 0, dt * 2000);
        return 0;
    }
    if (ratio != 0) {
        engineRpm = std::max(std::fabs(wheelRpm * ratio), engine.idleRpm + gasInput * (engine.launchRpm - engine.idleRpm));
    } else {
        // The box lifts the throttle and lets the revs fall to the next gear's.
        float next = std::fabs(wheelRpm * gearbox.Ratio(targetGear_, targetDirection_ < 0));
        engineRpm = Mathf::MoveTowards(engineRpm, std::max(engine.idleRpm, next), dt * 6000 / std::max(0.1f, engine.inertia));
    }
    engineRpm = std::min(engineRpm, engine.maxRpm * 1.05f);
    float limiter = Mathf::Clamp01((maxspeed - speed) / 3);
    return engineTorque * engine.TorqueShare(engineRpm) * gasInput * limiter * engine.efficiency * ratio;
}

void VehicleController::Resist() {
    Vector3 v = body_->velocity();
    float s = v.magnitude();
    if (s < 0.05f) return;
    body_->AddForce(v * (-0.5f * kAirDensity * airDragArea * s));
    bool grounded = std::any_of(wheels_.begin(), wheels_.end(), [](VehicleWheel* w) { return w->collider()->isGrounded(); });
    if (grounded) body_->AddForce(v / s * (-rollingResistance * body_->mass * 9.81f * Mathf::Clamp01(s)));
}

// The helper turns the velocity towards where the body points, as a
// driver's correction would: the vehicle goes where it points instead of
// sliding on. At full strength a slide dies away in about a third of a second.
void VehicleController::SteerHelper(float dt) {
    if (steerHelperStrength <= 0) return;
    int grounded = 0;
    for (VehicleWheel* w : wheels_) grounded += w->collider()->isGrounded();
    if (grounded * 2 < static_cast<int>(wheels_.size())) return;
    Vector3 v = body_->velocity(), flat(v.x, 0, v.z);
    if (flat.sqrMagnitude() < 1) return;
    Vector3 heading = Vector3::ProjectOnPlane(transform()->forward(), Vector3::up);
    if (heading.sqrMagnitude() < 0.25f) return;
    if (Vector3::Dot(flat, heading) < 0) heading = -heading;  // backing up
    float slide = Vector3::SignedAngle(flat, heading, Vector3::up);
    float share = Mathf::Clamp01(steerHelperStrength * kHelperRate * dt);
    Vector3 turned = Quaternion::AngleAxis(slide * share, Vector3::up) * flat;
    body_->setVelocity({turned.x, v.y, turned.z});
}

// The exhaust smokes with the throttle while the engine runs; the mud
// emitters throw dirt in proportion to the driven wheels' spin.
void VehicleController::HandleExhaust() {
    if (exhaustParticles.empty()) return;
    if (ParticleSystem* smoke = exhaustParticles[0].get()) {
        if (!engineRunning) {
            if (smoke->isEmitting()) smoke->Stop();
        } else {
            if (!smoke->isEmitting() && smoke->isActiveAndEnabled()) smoke->Play();
            smoke->emission.rateOverTime = exhaustRate_ * (1 + 4 * gasInput * (0.3f + rpmShare()));
        }
    }
    float slip = 0;
    int count = 0;
    for (VehicleWheel* w : wheels_) {
        WheelHit hit;
        if (w->powered && w->collider()->GetGroundHit(hit)) {
            slip += std::fabs(hit.forwardSlip);
            ++count;
        }
    }
    float rate = count ? dustRate * Mathf::Clamp01(slip / static_cast<float>(count)) : 0.0f;
    for (size_t i = 1; i < exhaustParticles.size(); ++i)
        if (ParticleSystem* mud = exhaustParticles[i].get(); mud && mud->isEmitting()) mud->emission.rateOverTime = rate;
}

// ---------------------------------------------------------------- collisions

void VehicleController::OnCollisionEnter(const Collision& c) {
    if (c.contactCount() == 0 || c.relativeVelocity.magnitude() < minCollisionForce) return;
    if (VehicleHooks::collision) VehicleHooks::collision(*this, c);
    else CrashEffects(c);
}

void VehicleController::CrashEffects(const Collision& c) {
    float hit = c.relativeVelocity.magnitude();
    if (sound_ && crashSound) sound_->PlayOneShot(crashSound, Mathf::Clamp01(hit / 15));
    if (deformation_) {
        const ContactPoint& p = c.contacts.front();
        deformation_->Deform(p.point, p.normal, hit);
    }
}

}  // namespace th
