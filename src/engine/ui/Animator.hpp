#pragma once
#include <string>
#include <vector>

#include "engine/loop/MonoBehaviour.hpp"
#include "engine/ui/Tween.hpp"

namespace th {

// One animated value of an object in the animator's hierarchy. `path` is
// the object below the animator ("" for its own). `property`:
//   "position"  [x, y] (the anchored position, or the local position without a rect)
//   "scale"     [x, y, z]
//   "rotation"  [z degrees]
//   "alpha"     [a] (the object's canvas group if it has one, else its graphic's colour)
//   "active"    [0 or 1]
// Each key is [time, values...]; values between keys follow `ease`.
struct AnimationTrack {
    TH_RECORD(AnimationTrack)
    std::string path;
    std::string property;
    std::vector<Vector4> keys;
    Ease ease = Ease::Linear;

    template <class V>
    void Reflect(V& v) {
        v.field("path", path);
        v.field("property", property);
        v.field("keys", keys);
        v.field("ease", ease);
    }
};

// A call at a time of a state: `function` names a reflected method ("Method"
// on any component of the animator's object, or "Component.Method").
struct AnimationEvent {
    TH_RECORD(AnimationEvent)
    float time = 0;
    std::string function;
    Value arg;

    template <class V>
    void Reflect(V& v) {
        v.field("time", time);
        v.field("function", function);
        v.field("arg", arg);
    }
};

struct AnimatorState {
    TH_RECORD(AnimatorState)
    std::string name;
    float length = 0;  // the last key's time when 0
    bool loop = false;
    float speed = 1;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;

    template <class V>
    void Reflect(V& v) {
        v.field("name", name);
        v.field("length", length);
        v.field("loop", loop);
        v.field("speed", speed);
        v.field("tracks", tracks);
        v.field("events", events);
    }
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

// Plays named states of keyframed tracks. Play("Name") starts a state from
// its beginning and poses it at once; a state that does not loop holds its
// last pose. Normal mode runs on game time (frozen while paused), UnscaledTime
// on real time (end screens).
class Animator : public MonoBehaviour {
    TH_COMPONENT(Animator, MonoBehaviour)
    std::vector<AnimatorState> states;
    std::string defaultState;  // played when enabled, if set
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    float speed = 1;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("states", states);
        v.field("defaultState", defaultState);
        v.field("updateMode", updateMode);
        v.field("speed", speed);
        v.method("Play", &Animator::Play);
    }

    void Play(const std::string& stateName);
    void Stop();
    bool IsPlaying() const;  // a state is running and has not reached its end
    bool IsInState(const std::string& stateName) const;
    const std::string& currentStateName() const;
    float stateTime() const { return time_; }

    void OnEnable() override;
    void Update() override;

private:
    const AnimatorState* current() const;
    float LengthOf(const AnimatorState& s) const;
    void Sample(const AnimatorState& s, float t);
    void FireEvents(const AnimatorState& s, float from, float to);
    int state_ = -1;
    float time_ = 0;
};

}  // namespace th

TH_ENUM_NAMES(th::AnimatorUpdateMode, "Normal", "UnscaledTime")
