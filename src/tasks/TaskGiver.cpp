/*
 * Runs one free-ride task offer from a trigger volume. Start draws the task, then either records
 * where its objects stand or switches the giver off when the regime or the player's car does not
 * fit. A player's entry raises TaskCanBeStarted and hides the marker. ResetTask puts the objects
 * back and starts the wait in BlockOff, which lifts the block, draws again and shows the marker;
 * unblockAt_ carries that wait over a switch-off.
 */
#include "tasks/TaskGiver.hpp"

#include <algorithm>

#include "core/PlayerData.hpp"
#include "engine/physics/Physics.hpp"

namespace th {

void TaskGiver::Start() {
    // The draw comes first, because both the car check and the recorded poses below depend on
    // which task was chosen.
    GetRandomMissionIfNeeded();
    BlockMission = false;
    PlayerData* pd = PlayerData::instance.get();
    PlayerCarRef car = pd ? pd->GetCurrentCar() : nullptr;
    if (PlayerData::GameRegime() == GameRegime::Free && car && car->type == task.carType)
        RecordObjectPoses();
    else
        gameObject()->SetActive(false);
    SetMarker(true);
}

void TaskGiver::GetRandomMissionIfNeeded() {
    if (!chooseRandomly || randomMissionContainer.empty()) return;
    task = randomMissionContainer[Random::Range(0, static_cast<int>(randomMissionContainer.size()))];
}

void TaskGiver::RecordObjectPoses() {
    initialObjectPositions.clear();
    initialObjectQuaternions.clear();
    for (auto& o : task.setObjectsActiveForTask.objects) {
        // A missing object keeps its slot, so that the rest still pair by index.
        Transform* t = o ? o->transform() : nullptr;
        initialObjectPositions.push_back(t ? t->position() : Vector3::zero);
        initialObjectQuaternions.push_back(t ? t->rotation() : Quaternion::identity);
    }
}

void TaskGiver::RestoreObjectPoses() {
    const auto& objects = task.setObjectsActiveForTask.objects;
    // The shortest of the three lists sets the range, so an object without a recorded pose stays
    // where it is.
    size_t n = std::min({objects.size(), initialObjectPositions.size(), initialObjectQuaternions.size()});
    for (size_t i = 0; i < n; ++i) {
        GameObject* g = objects[i].get();
        if (!g) continue;
        g->transform()->SetPositionAndRotation(initialObjectPositions[i], initialObjectQuaternions[i]);
        // A log put back must not fly on with the speed it had.
        if (Rigidbody* body = g->GetComponent<Rigidbody>(); body && !body->isKinematic) {
            body->setVelocity(Vector3::zero);
            body->setAngularVelocity(Vector3::zero);
        }
    }
}

void TaskGiver::ResetTask() {
    // Set even when the giver is inactive and no routine is started: OnEnable then picks the wait
    // up. A reset at 100 s gives 400; switched on again at 250 it waits 150 s more, at 450 it
    // waits 0.
    unblockAt_ = Time::timeAsDouble() + BlockSeconds;
    if (gameObject()->activeInHierarchy()) StartBlockOff(BlockSeconds);
    RestoreObjectPoses();
}

void TaskGiver::StartBlockOff(float seconds) {
    StopCoroutine(blockOff_);
    blockOff_ = StartCoroutine(BlockOff(seconds));
}

Coroutine TaskGiver::BlockOff(float seconds) {
    co_await WaitForSeconds(seconds);
    unblockAt_ = -1;
    BlockMission = false;
    GetRandomMissionIfNeeded();
    SetMarker(true);
}

// Switching the giver off stops its routines: a block-off cut short resumes
// with what is left of it, counted in game time.
void TaskGiver::OnEnable() {
    if (unblockAt_ >= 0)
        StartBlockOff(static_cast<float>(std::max(0.0, unblockAt_ - Time::timeAsDouble())));
}

void TaskGiver::OnDisable() { player_.Clear(); }

void TaskGiver::OnTriggerEnter(Collider& other) {
    // Enter is called before the block is tested, so the player's contact is tracked even while
    // the giver is blocked.
    if (!player_.Enter(other) || BlockMission) return;
    TaskCanBeStarted.Invoke(this);
    SetMarker(false);
}

void TaskGiver::OnTriggerExit(Collider& other) { player_.Exit(other); }

void TaskGiver::SetMarker(bool on) {
    if (GameObject* m = activeMarker.get()) m->SetActive(on);
}

TH_REGISTER(TaskGiver)

}  // namespace th
