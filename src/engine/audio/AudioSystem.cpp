/*
 * Connects a world's audio components to one backend. Sources and listeners register themselves;
 * each frame the backend's clock advances first, and after the late updates the listener and then
 * every registered source are pushed to it. A boot hook chooses between real sound and the silent
 * backend.
 */
#include "engine/audio/internal/AudioSystem.hpp"
#include "engine/scene/RefList.hpp"

#include <algorithm>

#include "engine/app/Launch.hpp"
#include "engine/base/Log.hpp"

namespace th {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    // From here on backend_ is not null, which the other methods rely on.
    if (!backend_) backend_ = MakeSilentBackend();
}

AudioSystem* AudioSystem::Of(World* w) { return w ? &w->GetOrCreateSystem<AudioSystem>() : nullptr; }

namespace {
}  // namespace

void AudioSystem::Register(AudioSource* s) { AddOnce(sources_, s); }
void AudioSystem::Unregister(AudioSource* s) { RemoveFrom(sources_, s); }
void AudioSystem::Register(AudioListener* l) { AddOnce(listeners_, l); }
void AudioSystem::Unregister(AudioListener* l) { RemoveFrom(listeners_, l); }

void AudioSystem::FrameStart() {
    World* w = World::current();
    // Unscaled time, so slowing or stopping game time does not hold back the backend.
    backend_->Advance(w ? w->time.unscaledDeltaTime : 0.0f);
}

void AudioSystem::AfterLateUpdate() {
    Vector3 pos, fwd = Vector3::forward, up = Vector3::up;
    // Searched from the back: the live listener registered last wins. With none, the origin and
    // default axes are used.
    for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
        if (AudioListener* l = it->get(); l && l->isLive()) {
            pos = l->transform()->position();
            fwd = l->transform()->forward();
            up = l->transform()->up();
            break;
        }
    backend_->SetListener(pos, fwd, up, AudioListener::volume, AudioListener::pause);
    // A copy, so a source that registers or unregisters meanwhile cannot invalidate the loop.
    auto copy = sources_;
    for (auto& r : copy)
        if (AudioSource* s = r.get()) s->Sync(*backend_);
}

void AudioSystem::CollectStats(FrameStats& s) { s.counters["audio voices"] = backend_->voiceCount(); }

namespace {
// A window gets real sound when a device opens; headless runs and
// screenshots keep time silently.
void bootAudio(World& w, const LaunchOptions& o) {
    // A system already in the world, perhaps created on demand by Of, keeps its backend.
    if (w.GetSystem<AudioSystem>()) return;
    std::unique_ptr<AudioBackend> b;
    if (!o.headless && o.screenshot.empty()) {
        std::string error;
        b = MakeOpenALBackend(error);
        if (!b) Debug::Log("Audio: " + error + "; the game plays silently");
    }
    w.AddSystem<AudioSystem>(b ? std::move(b) : MakeSilentBackend());
}
const BootHookRegistrar g_audioBoot(30, "audio", bootAudio);
}  // namespace

}  // namespace th
