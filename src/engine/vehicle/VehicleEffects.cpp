/*
 * Turns a vehicle's state, passed in by its owner, into engine sound and lamp glow. Waking builds
 * two looping sources and one for one-shots; each sound update then sets the loops' volume and
 * pitch, or stops them when the engine is off. The lamps keep the last brake and reverse state and
 * are rewritten only when it changes.
 */
#include "engine/vehicle/VehicleEffects.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Renderer.hpp"

namespace th {

TH_REGISTER(EngineSound)
TH_REGISTER(VehicleLights)

AudioSource* EngineSound::MakeSource(const std::shared_ptr<AudioClip>& clip, bool loop) {
    auto* s = gameObject()->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    s->playOnAwake = false;
    s->volume = 0;
    s->spatialBlend = spatialBlend;
    s->minDistance = minDistance;
    return s;
}

void EngineSound::Awake() {
    idle_ = MakeSource(idleClip, true);
    high_ = MakeSource(highClip, true);
    // MakeSource leaves the volume at 0. UpdateSound raises it for the loops but does not touch
    // this source, so it is set here once.
    shots_ = MakeSource(nullptr, false);
    shots_->volume = volume;
}

void EngineSound::UpdateSound(float rpmShare, float load, bool running) {
    if (!running) {
        Silence();
        return;
    }
    // The loaded sound comes in with revs and throttle; the idle one gives way to it.
    float blend = Mathf::Clamp01(Mathf::Clamp01((rpmShare - 0.15f) / 0.6f) * (0.35f + 0.65f * Mathf::Clamp01(load)));
    // At full revs and full throttle blend is 1, leaving idle at 0.2 of volume; with the throttle
    // closed it is 0.35, giving idle 0.72 and high 0.35.
    idleVolume = volume * (1 - 0.8f * blend);
    highVolume = volume * blend;
    pitch = Mathf::Lerp(idlePitch, maxPitch, rpmShare);
    for (auto [s, v] : {std::pair{idle_, idleVolume}, std::pair{high_, highVolume}}) {
        if (!s || !s->clip) continue;
        s->volume = v;
        s->pitch = pitch;
        if (!s->isPlaying()) s->Play();
    }
}

void EngineSound::Silence() {
    idleVolume = highVolume = 0;
    // One-shots are left alone, so a stop sound can play out after the loops end.
    for (AudioSource* s : {idle_, high_})
        if (s && s->isPlaying()) s->Stop();
}

bool EngineSound::loopsPlaying() const { return (idle_ && idle_->isPlaying()) || (high_ && high_->isPlaying()); }

bool EngineSound::oneShotPlaying() const { return shots_ && shots_->isPlaying(); }

void EngineSound::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (shots_ && clip) shots_->PlayOneShot(clip, volumeScale);
}

// Calls Show directly, since Apply returns early while the state is unchanged and would leave the
// tail glow unset.
void VehicleLights::Start() { Show(); }

void VehicleLights::Apply(bool brake, bool reverse) {
    if (brake == braking && reverse == reversing) return;
    braking = brake;
    reversing = reverse;
    Show();
}

void VehicleLights::Show() {
    auto glow = [](const std::vector<Ref<Renderer>>& lamps, Color c) {
        for (auto& r : lamps)
            if (r)
                if (Material* m = r->material()) m->SetColor("_EmissionColor", c);
    };
    glow(brakeLamps, braking ? brakeGlow : tailGlow);
    glow(reverseLamps, reversing ? reverseGlow : Color::black);
    for (auto& l : brakeLights)
        if (l) l->setEnabled(braking);
    for (auto& l : reverseLights)
        if (l) l->setEnabled(reversing);
}

}  // namespace th
