/*
 * Loses the level through the current GameManager when something tagged Player enters, testing the
 * collider's rigidbody object first, or its own object without one.
 */
#include "core/GameOver.hpp"

#include "core/GameManager.hpp"
#include "engine/physics/Physics.hpp"

namespace th {

void GameOver::OnTriggerEnter(Collider& other) {
    Rigidbody* body = other.attachedRigidbody();
    GameObject* g = body ? body->gameObject() : other.gameObject();
    if (!g->CompareTag("Player")) return;
    if (GameManager* gm = GameManager::instance.get()) gm->GameOver();
}

TH_REGISTER(GameOver)

}  // namespace th
