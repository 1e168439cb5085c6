#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/loop/MonoBehaviour.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Renderer.hpp"

namespace th {

class AudioSource;

// The engine heard from the vehicle: an idle loop and a loaded loop, both
// pitched with the rpm and cross-faded by rpm and throttle, and a source
// for one-shots (start, stop, gear change, air brake, crashes). Its
// sources are made on its object when it wakes.
class EngineSound : public MonoBehaviour {
    TH_COMPONENT(EngineSound, MonoBehaviour)
    std::shared_ptr<AudioClip> idleClip;
    std::shared_ptr<AudioClip> highClip;
    std::shared_ptr<AudioClip> startClip;
    std::shared_ptr<AudioClip> stopClip;
    std::shared_ptr<AudioClip> shiftClip;
    std::shared_ptr<AudioClip> airBrakeClip;  // when the vehicle comes to rest on its brakes
    float volume = 0.8f;
    float idlePitch = 1;    // at idle
    float maxPitch = 1.8f;  // at the governor
    float spatialBlend = 1;
    float minDistance = 6;  // m within which it is heard at full volume
    // Run time.
    float idleVolume = 0;
    float highVolume = 0;
    float pitch = 1;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("idleClip", idleClip);
        v.field("highClip", highClip);
        v.field("startClip", startClip);
        v.field("stopClip", stopClip);
        v.field("shiftClip", shiftClip);
        v.field("airBrakeClip", airBrakeClip);
        v.field("volume", volume);
        v.field("idlePitch", idlePitch);
        v.field("maxPitch", maxPitch);
        v.field("spatialBlend", spatialBlend);
        v.field("minDistance", minDistance);
        v.field("idleVolume", idleVolume);
        v.field("highVolume", highVolume);
        v.field("pitch", pitch);
    }

    // rpmShare 0 at idle to 1 at the governor; load the throttle, 0..1.
    void UpdateSound(float rpmShare, float load, bool running);
    void PlayStart() { PlayOneShot(startClip, 1); }
    void PlayStop() { PlayOneShot(stopClip, 1); }
    void PlayShift() { PlayOneShot(shiftClip, 0.6f); }
    void PlayAirBrake() { PlayOneShot(airBrakeClip, 0.7f); }
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale);
    // Stops the loops (a parked vehicle).
    void Silence();
    bool loopsPlaying() const;
    bool oneShotPlaying() const;

    void Awake() override;

private:
    AudioSource* MakeSource(const std::shared_ptr<AudioClip>& clip, bool loop);
    AudioSource* idle_ = nullptr;
    AudioSource* high_ = nullptr;
    AudioSource* shots_ = nullptr;
};

// Brake and reversing lamps: lamp meshes whose glow (the material's
// emission) brightens, and lights switched on with them. The headlights are
// plain Light components that the game's own switch drives.
class VehicleLights : public MonoBehaviour {
    TH_COMPONENT(VehicleLights, MonoBehaviour)
    std::vector<Ref<Renderer>> brakeLamps;
    std::vector<Ref<Renderer>> reverseLamps;
    std::vector<Ref<Light>> brakeLights;
    std::vector<Ref<Light>> reverseLights;
    Color tailGlow{0.25f, 0.02f, 0.0f, 1};   // the brake lamps while not braking
    Color brakeGlow{1.4f, 0.08f, 0.03f, 1};
    Color reverseGlow{1.2f, 1.2f, 1.1f, 1};
    // Run time.
    bool braking = false;
    bool reversing = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("brakeLamps", brakeLamps);
        v.field("reverseLamps", reverseLamps);
        v.field("brakeLights", brakeLights);
        v.field("reverseLights", reverseLights);
        v.field("tailGlow", tailGlow);
        v.field("brakeGlow", brakeGlow);
        v.field("reverseGlow", reverseGlow);
        v.field("braking", braking);
        v.field("reversing", reversing);
    }

    void Apply(bool brake, bool reverse);
    void Start() override;

private:
    void Show();
};

}  // namespace th
