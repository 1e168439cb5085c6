/*
 * Emits, moves and draws camera-facing particles. Update feeds the frame time to Simulate, which
 * emits new particles by rate, moves and ages them all, and removes the expired; BuildQuads then
 * turns the living ones into triangles. Positions and velocities are stored in world or local
 * space as main.simulationSpace says, so each method that touches them must make the same choice.
 * Stopping has two stages: emission ends first, and playing ends when the last particle is gone.
 */
#include "engine/render/ParticleSystem.hpp"

#include <algorithm>
#include <cmath>

#include "engine/loop/Time.hpp"
#include "engine/scene/GameObject.hpp"

namespace th {

namespace {
// Each constructed system advances this by a fixed step, so systems get different random streams.
uint32_t g_seed = 0x9E3779B9u;
constexpr float kGravity = 9.81f;
}  // namespace

// A private stream: emitting never moves the game's own random sequence.
ParticleSystem::ParticleSystem() : rng_(g_seed += 0x6D2B79F5u) { shadowCastingMode = ShadowCastingMode::Off; }

void ParticleSystem::Awake() {
    if (main.playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    // Until isAwake holds, the start is left to Awake. A system that is still playing carries on
    // where it was.
    if (main.playOnAwake && isAwake() && !playing_) Play();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Play() {
    // The clock restarts after a stop, even if old particles are still alive; calling Play while
    // emitting changes nothing.
    if (!playing_ || !emitting_) time_ = 0;
    playing_ = true;
    emitting_ = true;
}

void ParticleSystem::Stop() { emitting_ = false; }

// Works whether or not the system is playing. Once maxParticles is reached, the rest of the
// request is dropped.
void ParticleSystem::Emit(int count) {
    Matrix4x4 m = transform()->localToWorldMatrix();
    Quaternion rot = transform()->rotation();
    bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
    for (int i = 0; i < count && particleCount() < std::max(0, main.maxParticles); ++i) {
        Vector3 pos, dir;
        if (shape.shapeType == ParticleSystemShapeType::Sphere) {
            Vector3 d;
            // Points are drawn from a cube until one falls inside the unit sphere, which spreads
            // them evenly. Points almost at the centre are refused because they give no usable
            // direction.
            do {
                d = Vector3(rng_.Range(-1.0f, 1.0f), rng_.Range(-1.0f, 1.0f), rng_.Range(-1.0f, 1.0f));
            } while (d.sqrMagnitude() > 1.0f || d.sqrMagnitude() < 1e-6f);
            dir = d.normalized();
            pos = d * shape.radius;
        } else {
            // A point of the base disc; the farther out, the more it leans out towards the cone's side.
            Vector2 d;
            do {
                d = Vector2(rng_.Range(-1.0f, 1.0f), rng_.Range(-1.0f, 1.0f));
            } while (d.sqrMagnitude() > 1.0f);
            // With an angle of 30, a point halfway out leans 15 degrees and one on the rim the
            // full 30. The cone opens along local +z.
            float tilt = Mathf::Clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad * d.magnitude();
            Vector2 out = d.normalized();
            dir = Vector3(out.x * std::sin(tilt), out.y * std::sin(tilt), std::cos(tilt));
            pos = Vector3(d.x * shape.radius, d.y * shape.radius, 0);
        }
        Particle p;
        p.position = world ? m.MultiplyPoint3x4(pos) : pos;
        p.velocity = (world ? rot * dir : dir) * main.startSpeed;
        // The minimum keeps the division age / lifetime in BuildQuads valid.
        p.lifetime = std::max(0.01f, main.startLifetime);
        p.size = main.startSize;
        p.color = main.startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    if (playing_ && emitting_) {
        time_ += dt;
        // The step that reaches the duration still emits its share below.
        if (!main.loop && time_ >= main.duration) emitting_ = false;
        if (emission.enabled && emission.rateOverTime > 0) {
            // Carries fractions of a particle between steps: at a rate of 10 and steps of 0.016
            // each adds 0.16, so the seventh reaches 1.12, emits one and keeps 0.12.
            emitDebt_ += emission.rateOverTime * dt;
            int n = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(n);
            Emit(n);
        }
    }
    Vector3 gravity = Vector3::down * (kGravity * main.gravityModifier);
    // Local velocities need gravity in the object's own axes, or particles would fall sideways
    // from a tilted object.
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local && gameObject())
        gravity = transform()->InverseTransformDirection(gravity);
    // Exponential decay makes two half steps slow a particle as much as one whole step.
    float keep = main.drag > 0 ? std::exp(-main.drag * dt) : 1.0f;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity = p.velocity * keep + gravity * dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (!emitting_ && particles_.empty()) playing_ = false;
}

Bounds ParticleSystem::bounds() const {
    bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
    Matrix4x4 m = transform()->renderMatrix();
    Vector3 origin = m.MultiplyPoint3x4(Vector3::zero);
    // Starts from the object's own position, so a system without particles still has a place.
    Bounds b(origin, Vector3::zero);
    float grow = main.startSize;
    for (auto& p : particles_) {
        b.Encapsulate(world ? p.position : m.MultiplyPoint3x4(p.position));
        grow = std::max(grow, p.size);
    }
    // The size factor runs between its start and end values, so the larger of them covers the
    // whole life.
    b.Expand(grow * (overLifetime.enabled ? std::max(overLifetime.startSize, overLifetime.endSize) : 1.0f));
    return b;
}

void ParticleSystem::BuildQuads(Vector3 eye, Vector3 right, Vector3 up, std::vector<detail::ImmediateVertex>& out) const {
    bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
    Matrix4x4 m = transform()->renderMatrix();
    struct Item {
        Vector3 pos;
        float dist;
        const Particle* p;
    };
    std::vector<Item> items;
    items.reserve(particles_.size());
    for (auto& p : particles_) {
        Vector3 w = world ? p.position : m.MultiplyPoint3x4(p.position);
        items.push_back({w, (w - eye).sqrMagnitude(), &p});
    }
    // Farthest first, so nearer particles blend over those behind them. Squared distances sort the
    // same without a root.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.dist > b.dist; });
    out.reserve(out.size() + items.size() * 6);
    for (auto& it : items) {
        float t = it.p->age / it.p->lifetime;
        float size = it.p->size;
        Color c = it.p->color;
        if (overLifetime.enabled) {
            size *= Mathf::Lerp(overLifetime.startSize, overLifetime.endSize, t);
            c = c * Color::Lerp(overLifetime.startColor, overLifetime.endColor, t);
            // fadeIn is a fraction of the lifetime: at 0.2, a particle a tenth through its life
            // has half its alpha.
            if (overLifetime.fadeIn > 0) c.a *= Mathf::Clamp01(t / overLifetime.fadeIn);
        }
        Vector3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        detail::ImmediateVertex a{it.pos - r - u, {0, 0}, c}, b{it.pos - r + u, {0, 1}, c};
        detail::ImmediateVertex d{it.pos + r + u, {1, 1}, c}, e{it.pos + r - u, {1, 0}, c};
        out.insert(out.end(), {a, b, d, a, d, e});
    }
}

TH_REGISTER(ParticleSystem)

}  // namespace th
