#pragma once
#include <memory>

#include "engine/loop/World.hpp"

namespace th {

namespace phys {
class PhysicsWorld;
}

// The physics of one World, made the first time a body, collider or joint
// becomes live. Each fixed step: transforms written since the last step move
// their bodies, the simulation advances once, awake bodies write their poses
// back, and the contacts of the step are sent to the components.
class PhysicsSystem : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void FixedStep(float dt) override;
    void AfterLateUpdate() override;
    void CollectStats(FrameStats& stats) override;

    phys::PhysicsWorld& world() { return *world_; }
    // The system of the world that owns this component's object, made if needed.
    static PhysicsSystem& Of(const Component& c);
    // The current world's system, or null when nothing physical exists yet.
    static PhysicsSystem* Current();

private:
    std::unique_ptr<phys::PhysicsWorld> world_;
};

}  // namespace th
