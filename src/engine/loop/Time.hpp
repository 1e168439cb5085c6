#pragma once
#include <cstdint>

namespace th {

struct TimeState {
    double time = 0;            // scaled game time of this frame
    double unscaledTime = 0;
    double fixedTime = 0;       // game time of the current or last fixed step
    double realtime = 0;        // real seconds since start (advances in headless runs by the frame dt)
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double realDeltaTime = 0;   // this frame's real length as the loop gave it, unrounded
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.3333f;
    float timeScale = 1;
    float smoothDeltaTime = 0;
    int frameCount = 0;
    int64_t fixedStepCount = 0;
    bool inFixedTimeStep = false;
    double accumulator = 0;
};

// Engine time, read the way game code expects: inside FixedUpdate,
// deltaTime is the fixed step and time the fixed time.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float v);
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static float realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float v);
    static float maximumDeltaTime();
    static float smoothDeltaTime();
    static int frameCount();
    static bool inFixedTimeStep();
    static double timeAsDouble();
    static double realtimeAsDouble();
};

}  // namespace th
