/*
 * Pulls the player's vehicle along a cable to a fixed anchor, which is either touched on screen or
 * proposed by a search ahead of the vehicle. Update first binds to the current vehicle, then
 * handles touches, the search, the marker and the drawn cable, while FixedUpdate does the pulling.
 * `_canAttach` opens the choice of an anchor, Attach closes it and sets `_attached`, and the held
 * drag button sets `_updateDrag`; the pull needs the last two together. A change of vehicle resets
 * all three. Rope is separate and draws a line between two transforms.
 */
#include "towing/WinchLogic.hpp"

#include <cmath>

#include "core/AudioManager.hpp"
#include "core/GameManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/LineRenderer.hpp"
#include "engine/scene/Terrain.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/vehicle/VehicleController.hpp"

namespace th {

namespace {
constexpr float kCableWidth = 0.1f;
constexpr const char* kPullSound = "hydraulic";

// Drops the height, so reach and direction are judged on the ground plane and a slope does not
// count.
Vector3 flat(Vector3 v) { return {v.x, 0, v.z}; }

// Calls SetActive only on a change, since Update asks for the state every frame.
void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get(); o && o->activeSelf() != on) o->SetActive(on);
}
}  // namespace

// ---------------------------------------------------------------- set-up

void WinchLogic::Start() {
    _lineRenderer = GetComponent<LineRenderer>();
    if (Button* b = dragButton.get()) {
        EventTrigger* t = EventTrigger::Get(b->gameObject());
        _eventTrigger = t;
        Ref<WinchLogic> self(this);
        // The listeners only set a flag; the pull itself waits for the next physics step.
        downToken_ = t->onPointerDown.AddListener([self] {
            if (WinchLogic* w = self.get()) w->_updateDrag = true;
        });
        upToken_ = t->onPointerUp.AddListener([self] {
            if (WinchLogic* w = self.get()) w->_updateDrag = false;
        });
    }
    Bind();
}

void WinchLogic::OnDestroy() {
    if (EventTrigger* t = _eventTrigger.get()) {
        t->onPointerDown.RemoveListener(downToken_);
        t->onPointerUp.RemoveListener(upToken_);
    }
}

// The game manager puts the player into the level's vehicle when it is
// created; the winch follows whichever vehicle that is, now and later.
void WinchLogic::Bind() {
    GameManager* gm = GameManager::instance.get();
    Transform* vehicle = gm ? gm->playerTransform.get() : nullptr;
    // Without a vehicle isEnable stays false, so the binding is tried again every frame until one
    // appears.
    if (vehicle == boundVehicle_.get() && isEnable) return;
    boundVehicle_ = vehicle;
    _playerWinchPoint = nullptr;
    _playerBody = nullptr;
    _vehicleController = nullptr;
    // An anchor taken with the former vehicle must not drag the new one.
    _attached = _updateDrag = _canAttach = false;
    isEnable = false;
    if (!vehicle) return;
    // Only direct children are looked at, and the last of that name wins. Without one the cable,
    // the search and the pull all stay off.
    for (int i = 0; i < vehicle->childCount(); ++i)
        if (Transform* c = vehicle->GetChild(i); c->gameObject()->name() == "PlayerWinch") _playerWinchPoint = c;
    _playerBody = vehicle->gameObject()->GetComponent<Rigidbody>();
    _vehicleController = vehicle->gameObject()->GetComponent<VehicleController>();
    if (Rigidbody* b = _playerBody.get()) dragForce = b->mass * 12;
    Vector3 p = _playerWinchPoint ? _playerWinchPoint->position() : vehicle->position();
    _positions = {p, p};
    isEnable = true;
}

// ---------------------------------------------------------------- controls

void WinchLogic::CanAttach(bool attach) {
    // The first call opens the choice; a second one while an anchor is marked takes that anchor.
    // With nothing marked the choice just stays open.
    if (attach && _canAttach && hasCandidate_) {
        TakeMarkedAnchor();
        return;
    }
    _canAttach = attach;
}

void WinchLogic::StopDragging() {
    _canAttach = false;
    _attached = false;
    _updateDrag = false;
}

// The state is cleared before the button's handlers run, so the cable lets go even when no stop
// button is set.
void WinchLogic::InvokeStopButton() {
    StopDragging();
    if (Button* b = stopButton.get()) b->onClick.Invoke();
}

bool WinchLogic::TakeMarkedAnchor() {
    if (!_canAttach || !hasCandidate_) return false;
    Attach(candidate_);
    return true;
}

void WinchLogic::Attach(const RaycastHit& hit) {
    _hit = hit;
    Transform* anchored = hit.transform.get();
    Debug::Log("The Winch's been attached to " + (anchored ? anchored->gameObject()->name() : std::string()));
    // A point with no ground within kGroundCheck below it is lowered by kGroundCorrection; the
    // others stay where the ray hit.
    if (!Physics::Raycast(_hit.point, Vector3::down, kGroundCheck, groundMask)) {
        _hit.point = _hit.point - Vector3::up * kGroundCorrection;
        Debug::Log("Correction");
    }
    _canAttach = false;
    _attached = true;
    hasCandidate_ = searched_ = false;
}

// ---------------------------------------------------------------- every frame

void WinchLogic::Update() {
    Bind();
    ShowWinchSet();
    // While time stands still touches choose no anchor.
    if (_canAttach && Time::timeScale() > 0) {
        if (Camera* cam = Camera::main()) {
            for (int i = 0; i < Input::touchCount(); ++i) {
                Touch t = Input::GetTouch(i);
                _ray = cam->ScreenPointToRay({t.position.x, t.position.y, 0});
                RaycastHit hit;
                // A touch on the interface is passed over, so pressing a button does not also
                // anchor the cable behind it.
                if (Physics::Raycast(_ray, hit, kRange, inputMask) && !EventSystem::IsPointerOverUI(t.fingerId)) {
                    Attach(hit);
                    break;  // one anchor; the other touches of this frame have nothing left to do
                }
            }
        }
    }
    // Runs after the touches: an anchor taken this frame has closed the choice, so the search
    // clears its candidate and the marker goes out at once.
    FindCandidate();
    if (GameObject* m = anchorMarker.get()) {
        setActive(anchorMarker, _canAttach && hasCandidate_);
        if (_canAttach && hasCandidate_) m->transform()->setPosition(candidate_.point);
    }
    DrawCable();
}

void WinchLogic::ShowWinchSet() {
    if (!winchGUI) return;
    GameManager* gm = GameManager::instance.get();
    // Driving, not working a crane: the car controls are up.
    bool driving = !gm || !gm->commonCarGUI || gm->commonCarGUI->activeInHierarchy();
    setActive(winchGUI, _playerWinchPoint && driving);
}

void WinchLogic::DrawCable() {
    if (!isEnable || !_playerWinchPoint) return;
    Vector3 from = _playerWinchPoint->position();
    // Unattached, both ends lie on the winch and the cable has no length, so the renderer need not
    // be switched off.
    _positions = {from, _attached ? _hit.point : from};
    if (LineRenderer* lr = _lineRenderer.get()) {
        lr->positions.assign(_positions.begin(), _positions.end());
        lr->startWidth = lr->endWidth = kCableWidth;
    }
}

// The nearest tree, rock or post in front within the cable's reach, with a
// clear line to it: the terrain's trunks and every other collider on the
// anchor layers.
void WinchLogic::FindCandidate() {
    Transform* vehicle = boundVehicle_.get();
    // An empty anchorMask turns off the search only; touches use inputMask and still work.
    if (!_canAttach || !_playerWinchPoint || !vehicle || anchorMask.value == 0) {
        hasCandidate_ = searched_ = false;
        return;
    }
    Vector3 from = _playerWinchPoint->position();
    Vector3 nose = flat(vehicle->forward()).normalized();
    // Anchors stand still: a vehicle that has not moved keeps the one it found.
    if (searched_ && (from - searchedFrom_).magnitude() < 0.2f && Vector3::Dot(nose, searchedNose_) > 0.9998f) return;
    // Noted even when nothing is found, so a standing vehicle does not repeat an empty search. The
    // next one waits for a move of 0.2 or a turn of about 1.1 degrees, the angle whose cosine is
    // 0.9998.
    searched_ = true;
    searchedFrom_ = from;
    searchedNose_ = nose;
    hasCandidate_ = false;
    float cosAhead = std::cos(aheadAngle * Mathf::Deg2Rad);
    float best = Mathf::Infinity;
    Vector3 bestAim;
    auto consider = [&](Vector3 aim) {
        Vector3 d = flat(aim - from);
        float dist = d.magnitude();
        // Beyond the let-go distance, so that pulling starts at all.
        if (dist < kTooClose + 0.5f || dist > kRange - 1) return;
        float cosine = Vector3::Dot(d / dist, nose);
        if (cosine < cosAhead) return;
        // The nearest, favouring one straight ahead: a pull to the side drags the vehicle off its way.
        float score = dist * (1 + 4 * (1 - cosine));
        // The lowest score wins: an anchor 10 away at cosine 0.9 scores 10 * 1.4 = 14 and loses to
        // one 13 away straight ahead, which scores 13.
        if (score >= best) return;
        best = score;
        bestAim = aim;
    };
    for (TreeColliders* trees : FindObjectsOfType<TreeColliders>()) {
        if (!anchorMask.Contains(trees->gameObject()->layer())) continue;
        const TerrainData* data = trees->data();
        if (!data) continue;
        Vector3 origin = trees->transform()->position();
        for (const TreeInstance& tree : data->treeInstances()) {
            // Tree positions are fractions of the terrain's size: x 0.25 on a terrain 1000 wide
            // lies 250 from its origin.
            Vector3 at = origin + Vector3{tree.position.x * data->size.x, tree.position.y * data->size.y,
                                          tree.position.z * data->size.z};
            // A cheap box test that drops far trees before the trunk lookup.
            if (std::fabs(at.x - from.x) > kRange || std::fabs(at.z - from.z) > kRange) continue;
            const TreeTrunk* trunk = trees->TrunkOf(tree.prototypeIndex);
            if (!trunk) continue;
            float base = at.y + trunk->base * tree.heightScale;
            float top = base + trunk->height * tree.heightScale;
            // Aims level with the winch where the trunk allows, at least 0.3 inside its ends: with
            // base 5, top 9 and the winch at 4 the aim is at 5.3.
            consider({at.x, Mathf::Clamp(from.y, base + 0.3f, top - 0.3f), at.z});
        }
    }
    Rigidbody* own = _playerBody.get();
    for (Collider* c : Physics::OverlapSphere(from, kRange, anchorMask, QueryTriggerInteraction::Ignore)) {
        // Trees were weighed one by one above, and the terrain's surface is no anchor.
        if (c->isTrigger || dynamic_cast<TreeColliders*>(c) || dynamic_cast<TerrainCollider*>(c)) continue;
        if (own && c->attachedRigidbody() == own) continue;
        Vector3 p = c->ClosestPoint(from);
        consider({p.x, Mathf::Clamp(from.y, c->bounds().min().y + 0.3f, c->bounds().max().y - 0.1f), p.z});
    }
    if (best == Mathf::Infinity) return;
    // The cable runs straight: whatever is first on the way is the anchor, unless it is the ground.
    Vector3 dir = (bestAim - from).normalized();
    RaycastHit hit;
    // The ground joins the mask so that a rise in between is hit first; its layer then fails the
    // test below, unless anchorMask holds it too.
    int solid = anchorMask.value | groundMask.value;
    // The ray runs one unit past the aim, so a surface slightly behind it is still met.
    if (Physics::Raycast(from, dir, hit, (bestAim - from).magnitude() + 1, solid, QueryTriggerInteraction::Ignore)) {
        Collider* c = hit.collider.get();
        if (!c || !anchorMask.Contains(c->gameObject()->layer())) return;
        if (own && c->attachedRigidbody() == own) return;
        candidate_ = hit;
    } else {
        // With nothing hit, the aim itself becomes the anchor. It carries no transform, which
        // Attach allows for when it logs the name.
        candidate_ = RaycastHit{};
        candidate_.point = bestAim;
        candidate_.distance = (bestAim - from).magnitude();
    }
    // The returns above leave this false, so a blocked best anchor means none; the second best is
    // not tried.
    hasCandidate_ = true;
}

// ---------------------------------------------------------------- every physics step

void WinchLogic::FixedUpdate() {
    Transform* point = _playerWinchPoint.get();
    Rigidbody* body = _playerBody.get();
    if (!point) return;
    if (_updateDrag && _attached) {
        Vector3 d = _hit.point - point->position();
        float dist = d.magnitude();
        // Tested before the division by dist below. The early return leaves sounding_ set, and the
        // next step, with the drag flag cleared, stops the clip.
        if (dist > kRange || dist < kTooClose) {
            InvokeStopButton();
            return;
        }
        // Sets the velocity outright, so the vehicle nears the anchor at kPullSpeed whatever its
        // mass or distance, and its former motion is overwritten on every step.
        if (body) body->setVelocity(d / dist * kPullSpeed);
        if (AudioManager* a = AudioManager::instance.get()) {
            a->PlaySound(kPullSound);
            sounding_ = true;
        }
    } else if (sounding_) {
        // Only the pull's own sound: a crane's or a station's clip plays on.
        if (AudioManager* a = AudioManager::instance.get()) a->StopSoundClip();
        sounding_ = false;
    }
    // Covers the time between pulls: a vehicle driven out of the cable's reach lets go without the
    // drag button.
    if (_attached && (_hit.point - point->position()).magnitude() > kRange) InvokeStopButton();
}

// ---------------------------------------------------------------- Rope

void Rope::Start() {
    lr = GetComponent<LineRenderer>();
    Hand();
    if (LineRenderer* l = lr.get()) l->startWidth = l->endWidth = width;
}

void Rope::Update() {
    Hand();
    // Hides the line while its ends are more than kShownUpTo apart, judged on the positions Hand
    // has just refreshed.
    if (LineRenderer* l = lr.get()) l->setEnabled((positions[0] - positions[1]).magnitude() <= kShownUpTo);
}

void Rope::Hand() {
    // A missing start falls back to this object's own position and a missing end to the start,
    // which gives a line of no length.
    Vector3 a = startPosition ? startPosition->position() : transform()->position();
    Vector3 b = endPosition ? endPosition->position() : a;
    positions = {a, b};
    if (LineRenderer* l = lr.get()) l->positions.assign(positions.begin(), positions.end());
}

TH_REGISTER(WinchLogic)
TH_REGISTER(Rope)

}  // namespace th
