#include "logging/LogCargo.hpp"

#include <algorithm>

#include "core/GameManager.hpp"
#include "core/SceneLinks.hpp"
#include "engine/audio/AudioSource.hpp"
#include "core/PlayerData.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/LineRenderer.hpp"
#include "tasks/FreeRideTaskController.hpp"
#include "tasks/TaskController.hpp"

namespace th {

TH_REGISTER(LogsLoadTrigger)
TH_REGISTER(Log)
TH_REGISTER(CargoCollider)
TH_REGISTER(LogTrigger)
TH_REGISTER(LogDestroy)
TH_REGISTER(LoggingTruckLog)

GameObject* LogOf(const Collider& c) {
    Rigidbody* body = c.attachedRigidbody();
    return body ? body->gameObject() : c.gameObject();
}

namespace {

bool IsLog(const Collider& c, bool cargoToo) {
    return HasBodyTag(c, "Tree") || (cargoToo && HasBodyTag(c, "Cargo"));
}

// A log or a volume switched off or destroyed ends its contacts too; only a
// log that really moved out has left.
bool LeftForReal(const Component& volume, const Collider& c) {
    GameObject* log = LogOf(c);
    return log && log->activeInHierarchy() && c.gameObject()->activeInHierarchy() && c.enabled() &&
           volume.gameObject()->activeInHierarchy();
}

// Only a log that is a body of its own rides; a lashed one is part of its vehicle.
GameObject* LooseLog(const Collider& c) {
    GameObject* log = LogOf(c);
    return log && log->CompareTag("Cargo") ? log : nullptr;
}

}  // namespace

const Task* PlayedTask() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return nullptr;
    if (PlayerData::GameRegime() == GameRegime::Free) {
        IFreeRideTasks* fr = gm->freeRide();
        return fr ? fr->RunningTask() : nullptr;
    }
    IMissions* m = gm->missions();
    return m ? &m->CurrentTask() : nullptr;
}

// ---- the cart ----

void LogsLoadTrigger::Start() {
    source = gameObject()->AddComponent<AudioSource>();
    logsInCart.clear();
}

bool LogsLoadTrigger::Holds(const GameObject* log) const {
    return std::any_of(logsInCart.begin(), logsInCart.end(), [&](const Ref<GameObject>& r) { return r.get() == log; });
}

void LogsLoadTrigger::OnTriggerEnter(Collider& other) {
    if (!IsLog(other, true)) return;
    GameObject* log = LogOf(other);
    if (!log || Holds(log)) return;
    if (AudioSource* s = source.get(); s && fallSound) s->PlayOneShot(fallSound, 0.1f);
    logsInCart.emplace_back(log);
    if (TaskController* tc = TaskController::OfGame()) tc->IncrementItem(ItemType::LogInCart, 1);
}

void LogsLoadTrigger::OnTriggerExit(Collider& other) {
    // A cart being switched off keeps its load, to take it along.
    if (!IsLog(other, false) || !gameObject()->activeInHierarchy()) return;
    GameObject* log = LogOf(other);
    auto it = std::find_if(logsInCart.begin(), logsInCart.end(), [&](const Ref<GameObject>& r) { return r.get() == log; });
    if (it == logsInCart.end()) return;
    logsInCart.erase(it);
    if (TaskController* tc = TaskController::OfGame()) tc->IncrementItem(ItemType::LogInCart, -1);
}

void LogsLoadTrigger::OnDisable() {
    for (auto& r : logsInCart)
        if (GameObject* log = r.get()) Destroy(log);
    logsInCart.clear();
}

// ---- losing a load ----

bool LevelLost() {
    GameManager* gm = GameManager::instance.get();
    GameObject* lose = gm ? gm->lose_screen.get() : nullptr;
    return lose && lose->activeInHierarchy();
}

void LoseLog() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || LevelLost()) return;  // two logs down in one step lose the level once
    gm->GameOver();
    if (GameObject* m = gm->lostLogMessage.get()) m->SetActive(true);
    // The winch's rope (a type of the towing module) is not left hanging over the lose screen.
    for (LineRenderer* lr : FindObjectsOfType<LineRenderer>()) {
        auto& parts = lr->gameObject()->components();
        if (std::any_of(parts.begin(), parts.end(), [](auto& c) { return c->typeDesc().IsA("Rope"); })) lr->setEnabled(false);
    }
}

void Log::OnCollisionEnter(const Collision& c) {
    if (const Collider* other = c.collider.get(); other && other->gameObject()->name() == "Terrain") LoseLog();
}

void CargoCollider::OnTriggerExit(Collider& other) {
    if (!LooseLog(other) || !LeftForReal(*this, other)) return;
    const Task* t = PlayedTask();
    if (t && t->actionRequired == ItemType::LogDelivery) Invoke("GameOver", Delay);
}

void CargoCollider::GameOver() {
    if (!PlayedTask()) return;  // the free-ride task ended meanwhile
    LoseLog();
}

// ---- the truck's logs ----

void LogTrigger::OnTriggerEnter(Collider& other) {
    if (GameObject* log = LooseLog(other)) log->transform()->SetParent(transform(), true);
}

void LogTrigger::OnTriggerExit(Collider& other) {
    GameObject* log = LooseLog(other);
    if (!log || !LeftForReal(*this, other)) return;
    GameManager* gm = GameManager::instance.get();
    Transform* player = gm ? gm->playerTransform.get() : nullptr;
    log->transform()->SetParent(player ? player->parent() : nullptr, true);
}

void LogDestroy::OnDisable() { Destroy(gameObject()); }

void LoggingTruckLog::Start() {
    if (Rigidbody* rb = rigid.get()) rb->sleepThreshold = SleepThreshold;
}

}  // namespace th
