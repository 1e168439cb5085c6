/*
 * Drives backend voices on behalf of a scene object. Play and PlayOneShot start voices and keep
 * their ids, Sync refreshes them from the current fields and forgets the ended ones, and Stop ends
 * them all. The backend is looked up through the object's scene at each call, so without a scene
 * these calls do nothing audible.
 */
#include "engine/audio/AudioSource.hpp"

#include <algorithm>

#include "engine/audio/internal/AudioSystem.hpp"
#include "engine/base/Log.hpp"
#include "engine/scene/Scene.hpp"

namespace th {

TH_REGISTER(AudioSource)
TH_REGISTER(AudioListener)

AudioBackend* AudioSource::backend() const {
    Scene* s = gameObject() ? gameObject()->scene() : nullptr;
    AudioSystem* a = s ? AudioSystem::Of(World::Of(s)) : nullptr;
    return a ? &a->backend() : nullptr;
}

VoiceParams AudioSource::Params(float scale, bool looping) const {
    VoiceParams p;
    // The scale applies after the clamp, so it can lift the result above 1: volume 0.8 with scale
    // 2 gives 1.6.
    p.volume = mute ? 0.0f : Mathf::Clamp01(volume) * scale;
    p.pitch = pitch;
    p.loop = looping;
    // The blend acts as a switch here: below 0.5 the voice is flat, from 0.5 on it is fully
    // positional.
    p.spatial = spatialBlend >= 0.5f;
    p.position = transform()->position();
    p.minDistance = minDistance;
    p.maxDistance = maxDistance;
    return p;
}

void AudioSource::Play() {
    AudioBackend* b = backend();
    if (!b) return;
    if (!isLive()) {
        Debug::LogWarning("Can not play a disabled audio source ('" + transform()->path() + "')");
        return;
    }
    if (voice_) b->Stop(voice_);
    // Id 0 stands for no voice, which is also what a missing clip leaves behind.
    voice_ = clip ? b->Play(clip, Params(1, loop), 0) : 0;
    paused_ = false;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale) {
    AudioBackend* b = backend();
    if (!b || !shot || !isLive()) return;
    if (uint32_t v = b->Play(shot, Params(volumeScale, false), 0)) shots_.push_back({v, volumeScale});
}

void AudioSource::Stop() {
    AudioBackend* b = backend();
    if (b) {
        if (voice_) b->Stop(voice_);
        for (auto& s : shots_) b->Stop(s.voice);
    }
    // The ids are forgotten even without a backend, so none outlives the world it came from.
    voice_ = 0;
    shots_.clear();
    paused_ = false;
}

void AudioSource::Pause() {
    AudioBackend* b = backend();
    if (!b || paused_) return;
    paused_ = true;
    if (voice_) b->SetPaused(voice_, true);
    for (auto& s : shots_) b->SetPaused(s.voice, true);
}

void AudioSource::UnPause() {
    AudioBackend* b = backend();
    if (!b || !paused_) return;
    paused_ = false;
    if (voice_) b->SetPaused(voice_, false);
    for (auto& s : shots_) b->SetPaused(s.voice, false);
}

bool AudioSource::isPlaying() const {
    AudioBackend* b = backend();
    // A paused source reports false although its voices still exist in the backend.
    if (!b || paused_) return false;
    if (voice_ && b->Alive(voice_)) return true;
    for (auto& s : shots_)
        if (b->Alive(s.voice)) return true;
    return false;
}

float AudioSource::time() const {
    AudioBackend* b = backend();
    return b && voice_ ? b->Time(voice_) : 0.0f;
}

void AudioSource::setTime(float t) {
    if (AudioBackend* b = backend(); b && voice_) b->SetTime(voice_, t);
}

void AudioSource::Sync(AudioBackend& b) {
    // Ended voices go first, so Update sees just living ids. Each one-shot keeps the scale it was
    // started with, while the other values follow the fields.
    if (voice_ && !b.Alive(voice_)) voice_ = 0;
    std::erase_if(shots_, [&](const Shot& s) { return !b.Alive(s.voice); });
    if (voice_) b.Update(voice_, Params(1, loop));
    for (auto& s : shots_) b.Update(s.voice, Params(s.scale, false));
}

void AudioSource::OnEnable() {
    if (AudioSystem* a = AudioSystem::Of(World::Of(gameObject()->scene()))) a->Register(this);
    // Happens at each enable, so switching the source off and on starts the clip anew.
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    // Voices must end here: once unregistered, the source gets no more Sync calls from the system.
    Stop();
    if (AudioSystem* a = AudioSystem::Of(World::Of(gameObject()->scene()))) a->Unregister(this);
}

// Harmless after OnDisable, which has already cleared the ids.
void AudioSource::OnDestroy() { Stop(); }

void AudioListener::OnEnable() {
    if (AudioSystem* a = AudioSystem::Of(World::Of(gameObject()->scene()))) a->Register(this);
}
void AudioListener::OnDisable() {
    if (AudioSystem* a = AudioSystem::Of(World::Of(gameObject()->scene()))) a->Unregister(this);
}

}  // namespace th
