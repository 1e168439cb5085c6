/*
 * Works out where the player should go and the angles that lead there. CurrentGoal picks the
 * position by game regime, using NearestGiver between free-ride tasks. ViewHeading and Bearing
 * measure in the same degrees, so callers can subtract one from the other, and CompassPoint puts a
 * bearing into words.
 */
#include "hud/Goal.hpp"

#include <array>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "tasks/FreeRideTaskController.hpp"
#include "tasks/TaskController.hpp"

namespace th {

const TaskGiver* NearestGiver(const FreeRideTaskController& fr, Vector3 from, bool shown, float* distance) {
    const TaskGiver* best = nullptr;
    float bestDistance = 0;
    for (const Ref<TaskGiver>& g : fr.taskGivers) {
        const TaskGiver* giver = g.get();
        if (!giver || giver->BlockMission || giver->gameObject()->activeInHierarchy() != shown) continue;
        float d = Vector3::Distance(from, giver->transform()->position());
        // The test on best lets the first candidate in whatever its distance; on a tie the earlier
        // giver stays.
        if (!best || d < bestDistance) best = giver, bestDistance = d;
    }
    // 0 also stands for no giver found, so callers must test the returned pointer before they
    // trust the distance.
    if (distance) *distance = best ? bestDistance : 0;
    return best;
}

bool CurrentGoal(Vector3& position) {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->playerTransform) return false;
    if (PlayerData::GameRegime() == GameRegime::Free) {
        FreeRideTaskController* fr = FreeRideTaskController::OfGame();
        if (!fr) return false;
        if (const Task* t = fr->RunningTask()) {
            // A radius of 0 means the task has no goal zone, and position is left unwritten.
            if (t->radius == 0) return false;
            position = fr->transform()->position();
            return true;
        }
        const TaskGiver* giver = NearestGiver(*fr, gm->playerTransform->position(), true);
        if (giver) position = giver->transform()->position();
        return giver != nullptr;
    }
    TaskController* tc = TaskController::OfGame();
    if (!tc || tc->currentTask.radius == 0) return false;
    position = tc->transform()->position();
    return true;
}

float ViewHeading(const Transform& view) {
    Vector3 f = view.forward();
    if (std::fabs(f.x) < 1e-4f && std::fabs(f.z) < 1e-4f) f = view.up();  // looking straight down
    return Mathf::Repeat(std::atan2(f.x, f.z) * Mathf::Rad2Deg, 360);
}

float Bearing(Vector3 from, Vector3 to) {
    // With x before z, atan2 counts clockwise from +z: due east gives 90, due west -90, which
    // Repeat makes 270. Height plays no part.
    return Mathf::Repeat(std::atan2(to.x - from.x, to.z - from.z) * Mathf::Rad2Deg, 360);
}

std::string CompassPoint(float bearing) {
    static const std::array<const char*, 16> points = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                                       "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    // The shift by half a sector centres each name on its bearing: 350 becomes 1.25 and gives "N",
    // 348 becomes 359.25 and gives index 15, "NNW". The % 16 keeps the index inside the table
    // should rounding yield 360.
    int i = static_cast<int>(std::floor(Mathf::Repeat(bearing + 11.25f, 360) / 22.5f)) % 16;
    return points[static_cast<size_t>(i)];
}

}  // namespace th
