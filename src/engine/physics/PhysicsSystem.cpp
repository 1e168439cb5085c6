/*
 * Ties a physics world to the engine's loop: a fixed step advances the simulation, and after late
 * update the time left in the accumulator becomes a blend factor for drawing bodies between steps.
 * Of the two static lookups, one creates the system on demand and throws when no world is found,
 * while the other returns null.
 */
#include "engine/physics/internal/PhysicsSystem.hpp"

#include "engine/physics/internal/PhysicsWorld.hpp"

namespace th {

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<phys::PhysicsWorld>()) {}
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::FixedStep(float dt) { world_->Step(dt); }

void PhysicsSystem::AfterLateUpdate() {
    World* w = World::current();
    if (!w) return;
    float dt = w->time.fixedDeltaTime;
    // With a 0.02 s step and 0.005 s accumulated, alpha is 0.25.
    float alpha = dt > 0 ? Mathf::Clamp01(static_cast<float>(w->time.accumulator / dt)) : 0.0f;
    world_->UpdateRenderCorrections(alpha, dt);
}

void PhysicsSystem::CollectStats(FrameStats& stats) {
    stats.counters["bodies"] = static_cast<double>(world_->bodyCount());
    stats.counters["awakeBodies"] = world_->awakeBodyCount();
    stats.counters["colliders"] = static_cast<double>(world_->colliderCount());
    stats.counters["contactPairs"] = static_cast<double>(world_->contactPairCount());
}

PhysicsSystem& PhysicsSystem::Of(const Component& c) {
    World* w = c.gameObject() ? World::Of(c.gameObject()->scene()) : nullptr;
    if (!w) w = World::current();
    if (!w) throw std::logic_error("physics used outside of a running world");
    return w->GetOrCreateSystem<PhysicsSystem>();
}

PhysicsSystem* PhysicsSystem::Current() {
    World* w = World::current();
    return w ? w->GetSystem<PhysicsSystem>() : nullptr;
}

}  // namespace th
