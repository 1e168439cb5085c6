/*
 * Trees are prepared for cutting and then broken by trigger contact. At start each tree gets its
 * own copies of the log and rope zone. A breaker volume that meets a log gathers the tree's parts
 * under it, gives it one body so that all fall together, and after a delay strips body and
 * collider from it. Props tagged for nothing special wait for a "Breaker" collider and are knocked
 * away by a single impulse.
 */
#include "logging/Felling.hpp"

#include "core/GameManager.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/ui/Selectable.hpp"

namespace th {

void ForestLogZones::Start() {
    Transform* forest = transform();
    int trees = forest->childCount() - 1;  // the last child is not a tree
    auto give = [&](GameObject* original) {
        if (!original) return;
        for (int i = 0; i < trees; ++i) {
            Transform* tree = forest->GetChild(i);
            // The copies go under the trees, not under the forest, so the child indexes stay valid
            // for the second call of give.
            GameObject* copy = Instantiate(original, tree->position(), Quaternion::Euler(-90, 0, 0));
            copy->transform()->SetParent(tree, true);
            copy->SetActive(true);
        }
    };
    give(log.get());
    give(treeRopeZone.get());
}

void ObjectBreaker::OnTriggerEnter(Collider& other) {
    GameObject* tree = other.gameObject();
    // A log that already has a body is falling or has been cut, so it is not felled twice.
    if (!tree->CompareTag("Tree") || tree->GetComponent<Rigidbody>()) return;
    other.setEnabled(true);
    // The whole tree falls as one.
    if (Transform* standing = tree->transform()->parent()) {
        // Collected first, because SetParent takes children out of the list being walked.
        std::vector<Transform*> rest;
        for (int i = 0; i < standing->childCount(); ++i)
            if (standing->GetChild(i) != tree->transform()) rest.push_back(standing->GetChild(i));
        for (Transform* part : rest) part->SetParent(tree->transform(), true);
    }
    tree->AddComponent<Rigidbody>()->mass = 2000;
    if (Button* b = winchButtonClose.get()) b->onClick.Invoke();
    if (GameManager* gm = GameManager::instance.get())
        if (AudioSource* s = gm->treeBreak.get()) s->Play();
    StartCoroutine(Settle(tree));
}

Coroutine ObjectBreaker::Settle(Ref<GameObject> tree) {
    co_await WaitForSeconds(settleTime);
    // The tree may have been destroyed during the wait.
    if (!tree) co_return;
    if (auto* body = tree->GetComponent<Rigidbody>()) DestroyImmediate(body);
    if (auto* col = tree->GetComponent<Collider>()) DestroyImmediate(col);
}

void BreakableObject::OnTriggerEnter(Collider& other) {
    if (blocked || !other.gameObject()->CompareTag("Breaker")) return;
    // Set at once, so a second contact adds neither another body nor another push.
    blocked = true;
    auto* body = gameObject()->AddComponent<Rigidbody>();
    body->mass = 100;
    body->angularDrag = 5;
    body->isKinematic = false;
    body->useGravity = true;
    // Away from the breaker, and a little up so it tumbles rather than slides.
    Vector3 away = transform()->position() - other.transform()->position();
    away.y = 0;
    // With the breaker straight above or below there is no horizontal direction to normalize, so
    // its forward is used.
    if (away.sqrMagnitude() < 1e-6f) away = other.transform()->forward();
    away = away.normalized() + Vector3::up * 0.3f;
    // Normalizing again keeps the impulse at the set strength: 600 on a mass of 100 gives 6 m/s,
    // about 5.7 along the ground and 1.7 up.
    body->AddForce(away.normalized() * destrucitonForce, ForceMode::Impulse);
}

TH_REGISTER(ForestLogZones)
TH_REGISTER(ObjectBreaker)
TH_REGISTER(BreakableObject)

}  // namespace th
