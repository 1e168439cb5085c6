#pragma once
// The preset logs of free ride: a vehicle's load that is put back in place
// and shown when a task starts, put back and hidden when it is completed.
#include <vector>

#include "engine/Engine.hpp"

namespace th {

// One vehicle's preset logs and the poses they were built in.
struct PresetLogs {
    std::vector<Ref<Transform>>* logs = nullptr;
    std::vector<Vector3>* positions = nullptr;
    std::vector<Quaternion>* rotations = nullptr;
    std::vector<Ref<Transform>>* parents = nullptr;

    void Cache() const;
    // Each log back under the parent it was built under (one knocked off the
    // bed rides elsewhere) at its own pose, at rest.
    void Restore() const;
    void SetActive(bool on) const;
};

// The logging truck's preset load.
class LoggingTruckSpawnLogs : public MonoBehaviour {
    TH_COMPONENT(LoggingTruckSpawnLogs, MonoBehaviour)
    Ref<Transform> trailer;
    std::vector<Ref<Transform>> loggingTruckLogs;
    Vector3 initialTrailerPosition;
    Quaternion initialTrailerRotation = Quaternion::identity;
    std::vector<Vector3> initilaLogsPos;
    std::vector<Quaternion> initialLogsRot;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("trailer", trailer);
        v.field("loggingTruckLogs", loggingTruckLogs);
        v.method("FreeRideTaskController_TurnOnLogs", &LoggingTruckSpawnLogs::FreeRideTaskController_TurnOnLogs);
        v.method("FreeRideTaskController_TurnOffLogs", &LoggingTruckSpawnLogs::FreeRideTaskController_TurnOffLogs);
    }

    void Start() override;
    void OnDestroy() override;
    void SetInitialTransforms();
    void FreeRideTaskController_TurnOnLogs();
    void FreeRideTaskController_TurnOffLogs();

private:
    PresetLogs Set() { return {&loggingTruckLogs, &initilaLogsPos, &initialLogsRot, &parents_}; }
    std::vector<Ref<Transform>> parents_;
    EventToken started_ = 0, completed_ = 0;
};

// The wheeled tractor's two trailer loads; they answer tasks only when the
// tractor is the vehicle being driven.
class KirovetsSpawnLogs : public MonoBehaviour {
    TH_COMPONENT(KirovetsSpawnLogs, MonoBehaviour)
    Ref<Transform> trailer, trailer2;
    std::vector<Ref<Transform>> loggingTruckLogs, loggingTruckLogs2;
    Vector3 initialTrailerPosition, initialTrailerPosition2;
    Quaternion initialTrailerRotation = Quaternion::identity, initialTrailerRotation2 = Quaternion::identity;
    std::vector<Vector3> initilaLogsPos, initilaLogsPos2;
    std::vector<Quaternion> initialLogsRot, initialLogsRot2;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("trailer", trailer);
        v.field("trailer2", trailer2);
        v.field("loggingTruckLogs", loggingTruckLogs);
        v.field("loggingTruckLogs2", loggingTruckLogs2);
        v.method("FreeRideTaskController_TurnOnLogs", &KirovetsSpawnLogs::FreeRideTaskController_TurnOnLogs);
        v.method("FreeRideTaskController_TurnOffLogs", &KirovetsSpawnLogs::FreeRideTaskController_TurnOffLogs);
    }

    void Start() override;
    void OnDestroy() override;
    void SetInitialTransforms();
    void FreeRideTaskController_TurnOnLogs();
    void FreeRideTaskController_TurnOffLogs();

private:
    PresetLogs Set1() { return {&loggingTruckLogs, &initilaLogsPos, &initialLogsRot, &parents_}; }
    PresetLogs Set2() { return {&loggingTruckLogs2, &initilaLogsPos2, &initialLogsRot2, &parents2_}; }
    std::vector<Ref<Transform>> parents_, parents2_;
    EventToken started_ = 0, completed_ = 0;
};

}  // namespace th
