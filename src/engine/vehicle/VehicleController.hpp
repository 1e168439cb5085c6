#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/loop/MonoBehaviour.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/vehicle/Drivetrain.hpp"
#include "engine/vehicle/VehicleWheel.hpp"

namespace th {

class EngineSound;
class VehicleLights;
class BodyDeformation;
struct Collision;

// Drives a vehicle's wheels from the driver's input through its engine,
// gearbox, differential, brakes and steering (value parts tuned in the
// prefab). On the object of the vehicle's Rigidbody; its wheels are the
// VehicleWheels carried by that body. Its frame work (input, gears, lights,
// wheel meshes, sound, the righting check) runs on every second frame,
// counted in `k`; its physics-step work runs every step.
class VehicleController : public MonoBehaviour {
    TH_COMPONENT(VehicleController, MonoBehaviour)
    Engine engine;
    Gearbox gearbox;
    Differential differential;
    Brakes brakes;
    Steering steering;
    DriverInput input;
    float engineTorque = 1800;        // N m at the top of the torque curve
    float brakeTorque = 9000;         // N m on an average wheel at full pedal
    float maxspeed = 80;              // km/h; the throttle closes towards it
    float steerHelperStrength = 0;    // 0..1: how firmly the velocity is turned to where the body points
    float antiRollStiffness = 0;      // N per m of travel difference across an axle
    float airDragArea = 6;            // m^2, drag coefficient times frontal area
    float rollingResistance = 0.012f; // share of the weight
    float resetTime = 3;              // s on its side, slow, before the vehicle is righted
    float resetLift = 1.5f;           // m it is lifted when righted
    bool runEngineAtStart = true;
    float dustRate = 40;              // mud particles per second from a fully spinning wheel
    std::vector<Ref<ParticleSystem>> exhaustParticles;  // 0: the exhaust; 1..: mud emitters at the wheels
    std::shared_ptr<AudioClip> crashSound;
    // Switched by the cab controls and the game.
    bool automaticGear = true;
    bool useSteeringWheel = false;             // steer from the on-screen wheel's axis
    bool useAccelerometerForSteering = false;  // steer by tilting the device
    bool canControl = true;                    // takes the player's input
    bool diffLock = false;                     // the visible wheels turn together
    bool towOn = false;
    bool towCoupled = false;
    // Run time.
    bool engineRunning = false;
    float speed = 0;        // km/h, either way
    float gasInput = 0;     // 0..1
    float brakeInput = 0;   // 0..1
    float steerInput = 0;   // -1..1
    bool handbrakeInput = false;
    float engineRpm = 0;
    int currentGear = 0;    // 0 is first
    int direction = 1;      // 1 forward, -1 reverse
    bool changingGear = false;
    int k = 0;              // frames since the frame work last ran
    float resetTimer = 0;

    // Hits slower than this (relative speed, m/s) are ignored.
    static constexpr float minCollisionForce = 5;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("engine", engine);
        v.field("gearbox", gearbox);
        v.field("differential", differential);
        v.field("brakes", brakes);
        v.field("steering", steering);
        v.field("input", input);
        v.field("engineTorque", engineTorque);
        v.field("brakeTorque", brakeTorque);
        v.field("maxspeed", maxspeed);
        v.field("steerHelperStrength", steerHelperStrength);
        v.field("antiRollStiffness", antiRollStiffness);
        v.field("airDragArea", airDragArea);
        v.field("rollingResistance", rollingResistance);
        v.field("resetTime", resetTime);
        v.field("resetLift", resetLift);
        v.field("runEngineAtStart", runEngineAtStart);
        v.field("dustRate", dustRate);
        v.field("exhaustParticles", exhaustParticles);
        v.field("crashSound", crashSound);
        v.field("automaticGear", automaticGear);
        v.field("useSteeringWheel", useSteeringWheel);
        v.field("useAccelerometerForSteering", useAccelerometerForSteering);
        v.field("canControl", canControl);
        v.field("diffLock", diffLock);
        v.field("towOn", towOn);
        v.field("towCoupled", towCoupled);
        v.field("engineRunning", engineRunning);
        v.field("speed", speed);
        v.field("gasInput", gasInput);
        v.field("brakeInput", brakeInput);
        v.field("steerInput", steerInput);
        v.field("handbrakeInput", handbrakeInput);
        v.field("engineRpm", engineRpm);
        v.field("currentGear", currentGear);
        v.field("direction", direction);
        v.field("changingGear", changingGear);
        v.field("k", k);
        v.field("resetTimer", resetTimer);
        v.method("KillOrStartEngine", &VehicleController::KillOrStartEngine);
        v.method("ChangeGear", &VehicleController::ChangeGear);
        v.method("Reset", &VehicleController::Reset);
    }

    // Starts the engine when it is off (a short start-up with its sound),
    // stops it when it runs; ignored while a start-up is under way.
    void KillOrStartEngine();
    bool engineStarting() const { return starting_; }
    // Changes to a forward gear (0 first; clamped to the box) or, below 0, to
    // reverse, taking the gearbox's shift time without drive.
    void ChangeGear(int gear);
    bool reversing() const { return direction < 0; }
    // Puts the vehicle back on its wheels where it is, lifted a little, at rest.
    void Reset();
    // The package's response to a hard hit: the crash sound and a dent.
    void CrashEffects(const Collision& c);
    // The package's righting check, for `dt` of frame time.
    void DefaultResetCheck(float dt);

    Rigidbody* body() const { return body_; }
    // The wheels its body carries, in hierarchy order (found when it starts).
    const std::vector<VehicleWheel*>& wheels() const { return wheels_; }
    // Along the vehicle's heading, m/s (negative backwards).
    float forwardSpeed() const;
    // Engine speed as a share of the range from idle to the governor.
    float rpmShare() const;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& c) override;

private:
    void CollectWheels();
    void FrameWork(float dt);
    void ReadDriver();
    void ShiftAutomatically();
    void UpdateWheelModels(float dt);
    void MatchWheelAngles();
    void MapPedals(float dt);
    void Steer(float dt);
    void Drive(float dt);
    float RunEngine(float wheelRpm, float ratio, float dt);
    void Resist();
    void SteerHelper(float dt);
    void HandleExhaust();
    void Park();
    Coroutine StartUp();

    Rigidbody* body_ = nullptr;
    std::vector<VehicleWheel*> wheels_;
    std::vector<bool> front_;  // per wheel: ahead of the centre of mass
    std::vector<AntiRollBar> bars_;
    EngineSound* sound_ = nullptr;
    VehicleLights* lights_ = nullptr;
    BodyDeformation* deformation_ = nullptr;
    float throttleTarget_ = 0;  // -1..1 from the driver
    float steerTarget_ = 0;
    float throttle_ = 0;        // the pedal, moving towards the target
    float steerAngle_ = 0;      // deg at a steerFactor of 1
    float frameTime_ = 0;       // since the frame work last ran
    float shiftTimer_ = 0;
    float settle_ = 0;          // s before the automatic box may change again
    float wheelRadius_ = 0.5f;  // of the driven wheels, m
    int targetGear_ = 0;
    int targetDirection_ = 1;
    float exhaustRate_ = 0;     // the exhaust's idle rate, from the prefab
    bool starting_ = false;
    bool resting_ = true;       // last step it stood still
};

}  // namespace th
