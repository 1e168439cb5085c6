#pragma once
#include "engine/math/Math.hpp"
#include "engine/scene/Reflect.hpp"

namespace th {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query reports trigger colliders; UseGlobal follows Physics::queriesHitTriggers.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

// Continuous modes sweep fast small bodies so they do not tunnel through thin walls.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

// Bit flags; scene files write them as a number (126 freezes everything).
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) & static_cast<int>(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

// How two materials' values mix; when they differ the later entry wins.
enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

// Surface of a collider: friction and bounce. Bullet has one friction
// coefficient per contact: dynamicFriction is the one used.
struct PhysicMaterial {
    TH_RECORD(PhysicMaterial)
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    template <class V>
    void Reflect(V& v) {
        v.field("dynamicFriction", dynamicFriction);
        v.field("staticFriction", staticFriction);
        v.field("bounciness", bounciness);
        v.field("frictionCombine", frictionCombine);
        v.field("bounceCombine", bounceCombine);
    }
};

}  // namespace th

TH_ENUM_NAMES(th::ForceMode, "Force", "Acceleration", "Impulse", "VelocityChange")
TH_ENUM_NAMES(th::QueryTriggerInteraction, "UseGlobal", "Ignore", "Collide")
TH_ENUM_NAMES(th::RigidbodyInterpolation, "None", "Interpolate", "Extrapolate")
TH_ENUM_NAMES(th::CollisionDetectionMode, "Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative")
TH_ENUM_NAMES(th::PhysicMaterialCombine, "Average", "Minimum", "Multiply", "Maximum")
