/*
 * Grabs, saws and drops logs. Each jaw records the log in its trigger and raises an event, on
 * which the handler looks at all jaws again: if one is empty, the held body is released, otherwise
 * the log of the first jaw is taken. A standing log has no body, so it can be held only after a
 * saw click, which leaves a flag that the same check reads while creating the body. The tree
 * marker is separate and reacts to the grab by object name.
 */
#include "logging/HarvesterHand.hpp"

#include "core/AudioManager.hpp"
#include "core/CarView.hpp"
#include "core/GameManager.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Render.hpp"
#include "engine/ui/Selectable.hpp"
#include "tasks/TaskController.hpp"

namespace th {

// ---------------------------------------------------------------- a jaw

void HarvesterHand::OnTriggerEnter(Collider& other) {
    if (!other.gameObject()->CompareTag("Tree")) return;
    // Both fields are set before the event, since its listeners read them to decide what the grab
    // holds.
    treeCaptured = true;
    tree = other.gameObject();
    HandStateChanged.Invoke();
}

void HarvesterHand::OnTriggerExit(Collider& other) {
    if (!other.gameObject()->CompareTag("Tree")) return;
    tree = nullptr;
    treeCaptured = false;
    HandStateChanged.Invoke();
}

// ---------------------------------------------------------------- the grab

void HarvesterHandHandler::Start() {
    for (auto& h : hands) {
        if (!h) continue;
        // The callback holds a bare this, so the token is kept with its jaw for OnDestroy to
        // remove it.
        EventToken t = h->HandStateChanged.Add([this] { ChangeTreeState(); });
        subscriptions_.push_back({h, t});
    }
    if (Button* b = buttonSaw.get()) b->onClick.AddListener([this] { ButtonSawClicked(); });
}

void HarvesterHandHandler::OnDestroy() {
    for (auto& [h, t] : subscriptions_)
        if (h) h->HandStateChanged.Remove(t);
    subscriptions_.clear();
}

void HarvesterHandHandler::Update() {
    // The saw's key works while the crane's controls are up, as the button does.
    Button* b = buttonSaw.get();
    if (b && b->gameObject()->activeInHierarchy() && !sawButtonName.empty() && Input::GetButtonDown(sawButtonName))
        ButtonSawClicked();
}

bool HarvesterHandHandler::AllHold() const {
    // Without this an empty list would pass the loop and count as a full grip.
    if (hands.empty()) return false;
    for (auto& h : hands)
        if (!h || !h->treeCaptured) return false;
    return true;
}

void HarvesterHandHandler::SetSawUsable(bool usable) {
    if (Button* b = buttonSaw.get()) b->interactable = usable;
}

void HarvesterHandHandler::ChangeTreeState() {
    if (hands.empty() || !hands[0]) {
        Debug::LogError("No harvester hands was determined");
        return;
    }
    if (!AllHold()) {
        // Undoes the hold: gravity returns, the high angular drag drops from 7 to 1, and the log
        // goes back to the trees' container where it is. Clearing the reference makes later calls
        // leave it alone.
        if (Rigidbody* body = treeRigidbody.get()) {
            body->isKinematic = false;
            body->useGravity = true;
            body->angularDrag = 1;
            body->transform()->SetParent(treesContainer.get(), true);
            treeRigidbody = nullptr;
        }
        SetSawUsable(false);
        return;
    }

    HarvesterHand* reference = hands[0].get();
    treeRigidbody = GetTreeRigidbody();
    // Comes before the body check, because a standing log has no body yet and its saw button must
    // still become usable.
    if (GameObject* t = reference->tree.get(); t && t->name().find("Log") != std::string::npos) SetSawUsable(true);

    Rigidbody* body = treeRigidbody.get();
    if (!body) return;
    GameObject* log = body->gameObject();
    if (log->name().find("Log") != std::string::npos) {
        // Must run before the log is moved to the jaw, while its parent is still the standing
        // tree.
        if (buttonSawClicked) {
            // The standing tree goes; the log is what the grab keeps.
            if (Transform* standing = log->transform()->parent())
                for (int i = 0; i < standing->childCount(); ++i) {
                    GameObject* part = standing->GetChild(i)->gameObject();
                    if (!part->CompareTag("Tree")) part->SetActive(false);
                }
            buttonSawClicked = false;
        }
        log->transform()->SetParent(reference->transform(), true);
        // The new name no longer holds "Log", so gripping this log again takes the other branch
        // and does not count it as chopped a second time.
        log->setName("Cargo");
        if (GameManager* gm = GameManager::instance.get())
            if (GameObject* tc = gm->taskController.get())
                if (auto* missions = tc->GetComponent<TaskController>()) missions->IncrementItem(ItemType::TreeChopped, 1);
    } else {
        log->transform()->SetParent(reference->transform(), true);
    }
}

// Finds the body of the log in the first jaw and sets it up for carrying. It returns null for a
// log without a body unless the saw was clicked, which leaves an uncut tree standing.
Rigidbody* HarvesterHandHandler::GetTreeRigidbody() {
    GameObject* t = hands.empty() || !hands[0] ? nullptr : hands[0]->tree.get();
    if (!t) return nullptr;
    Rigidbody* body = t->GetComponent<Rigidbody>();
    if (!body && buttonSawClicked) {
        if (AudioManager* a = AudioManager::instance.get()) a->PlaySawClip();
        // The log's mesh, hidden while its tree stands.
        for (MeshRenderer* r : t->GetComponentsInChildren<MeshRenderer>(true)) r->setEnabled(true);
        body = t->AddComponent<Rigidbody>();
    }
    if (!body) return nullptr;
    body->isKinematic = false;
    // The log hangs on the jaw without weight, and strong angular drag damps its swing.
    // ChangeTreeState restores gravity on release.
    body->useGravity = false;
    body->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    body->interpolation = RigidbodyInterpolation::Extrapolate;
    body->angularDrag = 7;
    body->mass = 50;
    t->SetActive(true);
    return body;
}

void HarvesterHandHandler::ButtonSawClicked() {
    // The flag outlives this call by half a second, so a jaw that closes just after the click
    // still cuts. Cancelling first restarts that time: with clicks at 0 and 0.3 s the flag lasts
    // until 0.8 s, not 0.5 s.
    buttonSawClicked = true;
    ChangeTreeState();
    CancelInvoke("ButtonClickInactive");
    Invoke("ButtonClickInactive", 0.5f);
}

void HarvesterHandHandler::SoundFall() {
    if (AudioManager* a = AudioManager::instance.get()) a->PlayLogFallClip();
}

// ---------------------------------------------------------------- tree marker

void HighlightTree::OnEnable() { mesh = GetComponent<MeshRenderer>(); }

void HighlightTree::Start() {
    GameManager* gm = GameManager::instance.get();
    CarView* car = gm ? gm->playerCar.get() : nullptr;
    // With no game manager or no player car the marker is hidden too.
    if (!car || car->type != CarType::TimberHarvester) gameObject()->SetActive(false);
}

void HighlightTree::OnTriggerEnter(Collider& other) {
    // The search is case-sensitive: "hand_left" matches, "Hand" does not.
    if (other.gameObject()->name().find("hand") == std::string::npos) return;
    if (MeshRenderer* m = mesh.get()) m->setEnabled(false);
}

TH_REGISTER(HarvesterHand)
TH_REGISTER(HarvesterHandHandler)
TH_REGISTER(HighlightTree)

}  // namespace th
