// Installing the game's vehicle behaviours; grip, sinking, righting, damage
// and the trailer rule. The cameras and the mud effects have files of their own.
#include "vehicles/VehicleGameHooks.hpp"

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/vehicle/Vehicle.hpp"

namespace th {

void InstallVehicleGameHooks() {
    using H = VehicleHooks;
    H::afterWheelFriction = game_hooks::WheelGrip;
    H::wheelPose = game_hooks::WheelPose;
    H::afterExhaust = game_hooks::MudEffects;
    H::resetCheck = game_hooks::ResetCheck;
    H::collision = game_hooks::CollisionDamage;
    H::trailerLeader = game_hooks::TrailerLeader;
    H::trailerFollows = game_hooks::TrailerFollows;
    H::chaseCameraStart = game_hooks::ChaseCameraStart;
    H::cameraManagerStart = game_hooks::CameraManagerStart;
}

namespace {
float speedOf(const VehicleWheel& w) {
    if (VehicleController* c = w.vehicle()) return c->speed;
    Rigidbody* b = w.body();
    return b ? b->velocity().magnitude() * 3.6f : 0.0f;
}
}  // namespace

namespace game_hooks {

void WheelGrip(VehicleWheel& wheel, WheelFrictionCurve& forward, WheelFrictionCurve& sideways) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (gm->rain) forward.stiffness = sideways.stiffness = 0.5f;
    if (gm->inDirt) forward.stiffness = sideways.stiffness = speedOf(wheel) <= 15 ? 0.2f : 0.33f;
}

// In mud the wheel is drawn at the bottom of its travel, sunk to the hubs.
void WheelPose(VehicleWheel& wheel, const WheelHit* hit, Vector3& position, Quaternion&) {
    if (!hit || !hit->collider || hit->collider->gameObject()->layer() != LayerMask::NameToLayer("Dirt"))
        return;
    const WheelCollider& c = *wheel.collider();
    const Transform& t = *wheel.transform();
    position = t.TransformPoint(c.center) - t.up() * c.suspensionDistance;
}

// Runs every second frame with one frame's time, so a vehicle on its side
// waits about twice the 6 s the timer counts.
void ResetCheck(VehicleController& car, float dt) {
    Rigidbody* body = car.body();
    if (!body || car.speed >= 5 || body->isKinematic) return;
    auto tipped = [](float angle) { return angle > 60 && angle < 300; };
    auto right = [&] {
        Transform& t = *car.transform();
        Vector3 at = t.position();
        GameManager* gm = GameManager::instance.get();
        if (Transform* point = gm ? gm->ClosestResetPoint(at) : nullptr) at = point->position();
        t.SetPositionAndRotation(at, Quaternion::identity);
        body->setVelocity(Vector3::zero);
        body->setAngularVelocity(Vector3::zero);
        if (gm)
            if (IWinch* winch = FindLink<IWinch>(gm->winch)) winch->InvokeStopButton();
        car.resetTimer = 0;
    };
    if (tipped(car.transform()->eulerAngles().z)) {
        car.resetTimer += dt;
        if (car.resetTimer > 6) right();
    }
    if (tipped(car.transform()->eulerAngles().x)) {
        car.resetTimer += dt;
        if (car.resetTimer > 6) right();
    }
}

// Each step is a notification of its own: the bar and the breakdown check see
// the knocks, and then the full value again. Restoring the maximum is the
// game's rule: a knock shows, it never wears the vehicle out.
void CollisionDamage(VehicleController& car, const Collision& c) {
    if (Collider* other = c.collider.get(); other && HasBodyTag(*other, "Cargo")) return;
    PlayerData::SetDurability(PlayerData::Durability() - 5);
    if (c.relativeVelocity.magnitude() > 6) PlayerData::SetDurability(PlayerData::Durability() - 10);
    PlayerData::SetDurability(PlayerData::MaxDurability);
    car.CrashEffects(c);
}

// A trailer hitched to a vehicle follows it; anything else with a trailer's
// wheels (a car for the tow truck) follows the player.
VehicleController* TrailerLeader(TowedTrailer& trailer) {
    if (VehicleController* hitched = trailer.HitchedLeader()) return hitched;
    if (trailer.leader) return trailer.leader.get();
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->PlayerVehicleController() : nullptr;
}

// Behind the player's tow truck a trailer rolls on its own until a car is coupled.
bool TrailerFollows(TowedTrailer& trailer) {
    VehicleController* leader = trailer.leader.get();
    if (!leader) return false;
    GameManager* gm = GameManager::instance.get();
    if (!gm || leader != gm->PlayerVehicleController()) return true;
    bool towTruck = gm->playerTransform && gm->playerTransform->gameObject()->name().find("TowTruck") != std::string::npos;
    return !towTruck || leader->towCoupled;
}

}  // namespace game_hooks
}  // namespace th
