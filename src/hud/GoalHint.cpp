/*
 * Tells the player in words, distance and a turning arrow where to go next. Update turns the arrow
 * on every frame but rebuilds the texts only four times a second at most. Current chooses the
 * sentence from the game regime, the running task and the nearest givers, while the arrow and the
 * distance both rely on CurrentGoal.
 */
#include "hud/GoalHint.hpp"

#include <cstdio>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/TextMesh.hpp"
#include "hud/Goal.hpp"
#include "tasks/FreeRideTaskController.hpp"
#include "tasks/TaskController.hpp"

namespace th {

// Prefers the text on the giver's own "Label" sign; without one, or with an empty one, the car
// type indexes the table of names.
std::string GoalHint::Wants(const TaskGiver& giver) {
    if (Transform* sign = giver.transform()->FindDeep("Label"))
        if (auto* t = sign->gameObject()->GetComponent<TextMesh>(); t && !t->text.empty()) return t->text;
    return EnumNames<CarType>::names[static_cast<int>(giver.task.carType)];
}

std::string GoalHint::Metres(float m) {
    char buf[32];
    // Rounded to steps of 5 m, so 212 gives "210 m". The switch at 995 keeps "1000 m" from
    // appearing: 998 reads "1.0 km".
    if (m < 995) std::snprintf(buf, sizeof buf, "%d m", static_cast<int>(std::lround(m / 5) * 5));
    else std::snprintf(buf, sizeof buf, "%.1f km", m / 1000);
    return buf;
}

std::string GoalHint::Current() const {
    GameManager* gm = GameManager::instance.get();
    if (PlayerData::GameRegime() == GameRegime::Free) {
        FreeRideTaskController* fr = FreeRideTaskController::OfGame();
        // A running task comes before any giver, so no new job is announced during one.
        if (const Task* t = fr ? fr->RunningTask() : nullptr)
            return t->special_name.empty() ? "Follow the arrow to the goal" : t->special_name;
        if (!fr || !gm || !gm->playerTransform) return idleText;
        // The nearest giver with a job for this vehicle, and the nearest hidden one (another vehicle's).
        Vector3 at = gm->playerTransform->position();
        float mineAt = 0, otherAt = 0;
        const TaskGiver* mine = NearestGiver(*fr, at, true, &mineAt);
        const TaskGiver* other = NearestGiver(*fr, at, false, &otherAt);
        // Another vehicle's job is mentioned only when the player is close to its giver and no job
        // for this vehicle is nearer. The pointers are tested as well because a missing giver
        // leaves its distance at 0.
        if (other && otherAt < standingAt && (!mine || otherAt < mineAt))
            return "The job here needs the " + Wants(*other) + ": pick it in the garage";
        if (mine && mineAt < nearGiver) return "A job for your " + Wants(*mine) + ": drive into the ring";
        if (mine) return "Follow the arrow to a job for your " + Wants(*mine);
        return idleText;
    }
    TaskController* tc = TaskController::OfGame();
    std::string title = tc ? tc->currentTask.special_name : std::string();
    std::string mission = "Mission " + std::to_string(PlayerData::missionLevel);
    return title.empty() ? mission : mission + " - " + title;
}

void GoalHint::TurnArrow() {
    RectTransform* arrow = icon.get();
    if (!arrow) return;
    Vector3 goal;
    GameManager* gm = GameManager::instance.get();
    Camera* cam = Camera::main();
    // CurrentGoal comes last and must return true for shown to hold, so goal is set wherever it is
    // used below.
    bool shown = gm && gm->playerTransform && cam && CurrentGoal(goal);
    if (arrow->gameObject()->activeSelf() != shown) arrow->gameObject()->SetActive(shown);
    if (!shown) return;
    // Up on the screen is where the camera looks; the arrow turns clockwise for a goal to the right.
    float relative = Mathf::DeltaAngle(ViewHeading(*cam->transform()), Bearing(gm->playerTransform->position(), goal));
    // Negated because a positive z rotation turns anticlockwise: a view at 350 and a goal at 20
    // give 30, so the arrow eases to -30. LerpAngle goes the short way round, and Clamp01 stops a
    // long frame from overshooting.
    angle_ = Mathf::LerpAngle(angle_, -relative, Mathf::Clamp01(turnRate * Time::unscaledDeltaTime()));
    arrow->transform()->setLocalEulerAngles({0, 0, angle_});
}

void GoalHint::Update() {
    TurnArrow();
    // A few times a second is plenty for the text.
    nextCheck_ -= Time::unscaledDeltaTime();
    if (nextCheck_ > 0) return;
    nextCheck_ = 0.25f;
    if (Text* l = label.get()) {
        std::string s = Current();
        if (l->text != s) l->text = s;
    }
    if (Text* d = distance.get()) {
        Vector3 goal;
        GameManager* gm = GameManager::instance.get();
        // Stays empty without a goal, which clears the old distance from the label.
        std::string s;
        if (gm && gm->playerTransform && CurrentGoal(goal))
            s = Metres(Vector3::Distance(gm->playerTransform->position(), goal));
        if (d->text != s) d->text = s;
    }
}

TH_REGISTER(GoalHint)

}  // namespace th
