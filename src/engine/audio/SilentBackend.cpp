/*
 * Keeps playback time for voices without making any sound. Play stores a voice under a new id, and
 * the other calls look it up by that id. Advance moves every unpaused voice on by the frame's time
 * and erases those that reach their end, so Alive is simply a test for presence in the map. An
 * unknown or finished id is ignored, or reads as time 0.
 */
#include <cmath>
#include <map>

#include "engine/audio/internal/AudioBackend.hpp"

namespace th {

namespace {

class SilentBackend : public AudioBackend {
public:
    const char* name() const override { return "silent"; }

    uint32_t Play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float startTime) override {
        if (!clip || clip->length() <= 0) return 0;
        Voice v;
        v.length = clip->length();
        v.position = Mathf::Clamp(startTime, 0.0f, v.length);
        v.pitch = p.pitch;
        v.loop = p.loop;
        // Incrementing before use keeps 0 free as the "nothing started" result.
        uint32_t id = ++next_;
        voices_[id] = v;
        return id;
    }
    void Update(uint32_t id, const VoiceParams& p) override {
        if (auto* v = find(id)) {
            v->pitch = p.pitch;
            v->loop = p.loop;
        }
    }
    void Stop(uint32_t id) override { voices_.erase(id); }
    void SetPaused(uint32_t id, bool paused) override {
        if (auto* v = find(id)) v->paused = paused;
    }
    bool Alive(uint32_t id) const override { return voices_.count(id) > 0; }
    float Time(uint32_t id) const override {
        auto it = voices_.find(id);
        return it == voices_.end() ? 0.0f : it->second.position;
    }
    void SetTime(uint32_t id, float t) override {
        if (auto* v = find(id)) v->position = Mathf::Clamp(t, 0.0f, v->length);
    }
    void SetListener(Vector3, Vector3, Vector3, float, bool paused) override { paused_ = paused; }
    void Advance(float dt) override {
        if (paused_) return;
        for (auto it = voices_.begin(); it != voices_.end();) {
            Voice& v = it->second;
            // A pitch of 0 or below holds the position still; it never runs backwards.
            if (!v.paused) v.position += dt * Mathf::Max(0.0f, v.pitch);
            if (v.position >= v.length && !v.loop) {
                it = voices_.erase(it);
                continue;
            }
            // The remainder carries the overshoot into the next round: with length 2, a position
            // of 2.3 becomes 0.3. The length is above 0 because Play refuses empty clips.
            if (v.position >= v.length) v.position = std::fmod(v.position, v.length);
            ++it;
        }
    }
    int voiceCount() const override { return static_cast<int>(voices_.size()); }

private:
    struct Voice {
        float length = 0, position = 0, pitch = 1;
        bool loop = false, paused = false;
    };
    Voice* find(uint32_t id) {
        auto it = voices_.find(id);
        return it == voices_.end() ? nullptr : &it->second;
    }
    std::map<uint32_t, Voice> voices_;
    uint32_t next_ = 0;
    bool paused_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace th
