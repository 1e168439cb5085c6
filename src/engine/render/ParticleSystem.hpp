#pragma once
#include <vector>

#include "engine/math/Random.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/internal/RenderBackend.hpp"

namespace th {

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemShapeType { Cone, Sphere };

}  // namespace th
TH_ENUM_NAMES(th::ParticleSystemSimulationSpace, "Local", "World")
TH_ENUM_NAMES(th::ParticleSystemShapeType, "Cone", "Sphere")

namespace th {

struct ParticleMainModule {
    TH_RECORD(ParticleMainModule)
    float duration = 5;  // seconds of emission when not looping
    bool loop = true;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::white;
    float gravityModifier = 0;  // times 9.81 m/s^2, downwards in the world
    float drag = 0;             // per second: the share of its speed a particle loses (smoke slowing as it spreads)
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    bool playOnAwake = true;
    int maxParticles = 1000;

    template <class V>
    void Reflect(V& v) {
        v.field("duration", duration);
        v.field("loop", loop);
        v.field("startLifetime", startLifetime);
        v.field("startSpeed", startSpeed);
        v.field("startSize", startSize);
        v.field("startColor", startColor);
        v.field("gravityModifier", gravityModifier);
        v.field("drag", drag);
        v.field("simulationSpace", simulationSpace);
        v.field("playOnAwake", playOnAwake);
        v.field("maxParticles", maxParticles);
    }
};

struct ParticleEmissionModule {
    TH_RECORD(ParticleEmissionModule)
    bool enabled = true;
    float rateOverTime = 10;  // particles per second

    template <class V>
    void Reflect(V& v) {
        v.field("enabled", enabled);
        v.field("rateOverTime", rateOverTime);
    }
};

// Where particles start and which way they fly: a cone along the object's
// forward axis (its base a disc of `radius`), or a sphere.
struct ParticleShapeModule {
    TH_RECORD(ParticleShapeModule)
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float angle = 25;
    float radius = 1;

    template <class V>
    void Reflect(V& v) {
        v.field("shapeType", shapeType);
        v.field("angle", angle);
        v.field("radius", radius);
    }
};

// Colour and size multipliers from birth to death; `fadeIn`, a share of the
// lifetime, brings a new particle in from transparent instead of popping up.
struct ParticleLifetimeModule {
    TH_RECORD(ParticleLifetimeModule)
    bool enabled = false;
    Color startColor = Color::white;
    Color endColor = Color::white;
    float startSize = 1;
    float endSize = 1;
    float fadeIn = 0;

    template <class V>
    void Reflect(V& v) {
        v.field("enabled", enabled);
        v.field("startColor", startColor);
        v.field("endColor", endColor);
        v.field("startSize", startSize);
        v.field("endSize", endSize);
        v.field("fadeIn", fadeIn);
    }
};

struct Particle {
    Vector3 position;  // world or local, after the simulation space
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color;
};

// Particles simulated on the CPU each frame (in game time) and drawn as
// camera-facing quads. Stop() ends emission; the system stays playing until
// its last particle has died.
class ParticleSystem : public Renderer {
    TH_COMPONENT(ParticleSystem, Renderer)
    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleLifetimeModule overLifetime;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("main", main);
        v.field("emission", emission);
        v.field("shape", shape);
        v.field("overLifetime", overLifetime);
        v.method("Play", &ParticleSystem::Play);
        v.method("Stop", &ParticleSystem::Stop);
        v.method("Clear", &ParticleSystem::Clear);
    }
    ParticleSystem();

    void Play();
    void Stop();
    void Clear() { particles_.clear(); }
    void Emit(int count);
    // Advances the simulation by `dt` seconds (Update does it with the frame's time).
    void Simulate(float dt);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isStopped() const { return !playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }

    Kind kind() const override { return Kind::Particles; }
    Bounds bounds() const override;
    // Quads facing the camera (right and up are the camera's axes), far ones first.
    void BuildQuads(Vector3 eye, Vector3 right, Vector3 up, std::vector<detail::ImmediateVertex>& out) const;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;
    float emitDebt_ = 0;
    std::vector<Particle> particles_;
    Rng rng_;
};

}  // namespace th
