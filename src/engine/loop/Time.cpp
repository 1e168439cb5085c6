/*
 * Static accessors that read and write the TimeState of the current world, with deltaTime and time
 * switching to the fixed clock while a fixed step runs.
 */
#include "engine/loop/Time.hpp"

#include "engine/loop/World.hpp"

namespace th {

namespace {
TimeState& ts() {
    // Without a current world, reads and writes go to this shared fallback state.
    static TimeState none;
    World* w = World::current();
    return w ? w->time : none;
}
}  // namespace

float Time::deltaTime() { return ts().inFixedTimeStep ? ts().fixedDeltaTime : ts().deltaTime; }
float Time::unscaledDeltaTime() { return ts().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return ts().fixedDeltaTime; }
void Time::setFixedDeltaTime(float v) {
    // World::Frame subtracts this step until the accumulator runs out; a zero would loop forever,
    // so values up to 0.0001 are ignored.
    if (v > 0.0001f) ts().fixedDeltaTime = v;
}
float Time::time() { return static_cast<float>(ts().inFixedTimeStep ? ts().fixedTime : ts().time); }
double Time::timeAsDouble() { return ts().inFixedTimeStep ? ts().fixedTime : ts().time; }
float Time::unscaledTime() { return static_cast<float>(ts().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(ts().fixedTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(ts().realtime); }
double Time::realtimeAsDouble() { return ts().realtime; }
float Time::timeScale() { return ts().timeScale; }
void Time::setTimeScale(float v) { ts().timeScale = v < 0 ? 0 : v; }
float Time::maximumDeltaTime() { return ts().maximumDeltaTime; }
float Time::smoothDeltaTime() { return ts().smoothDeltaTime; }
int Time::frameCount() { return ts().frameCount; }
bool Time::inFixedTimeStep() { return ts().inFixedTimeStep; }

}  // namespace th
