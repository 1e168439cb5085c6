#pragma once
#include <array>

#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"
#include "engine/physics/Physics.hpp"

namespace th {

class Button;
class EventTrigger;
class LineRenderer;
class Rigidbody;
class VehicleController;

// The player's winch: armed from the HUD, anchored where a tap or a click
// lands on the world (or, from the keyboard or a gamepad, at the nearest
// tree, rock or post ahead, marked before it is taken), then the vehicle is
// drawn along the cable at a slow, fixed speed while the pull control is held.
// It lets go when the vehicle gets too close or too far, on the stop button
// and when the vehicle is reset.
class WinchLogic : public MonoBehaviour, public IWinch {
    TH_COMPONENT(WinchLogic, MonoBehaviour)
    static constexpr float kRange = 50;     // m: the longest cable, and the farthest tap that anchors
    static constexpr float kTooClose = 3;   // m: pulling stops nearer than this
    static constexpr float kPullSpeed = 0.8f;  // m/s along the cable
    static constexpr float kGroundCheck = 3;   // m looked down below an anchor for the ground
    static constexpr float kGroundCorrection = 2.5f;

    // ---- scene fields ----
    float dragForce = 0;  // the vehicle's mass x 12; kept for tuning, the pull does not use it
    Ref<Button> dragButton;
    Ref<Button> stopButton;
    LayerMask inputMask;
    LayerMask groundMask;
    // What the keyboard or gamepad anchors to: trees, rocks and posts, not the bare ground.
    LayerMask anchorMask;
    Ref<GameObject> anchorMarker;  // shown on the anchor a key press would take
    Ref<GameObject> winchGUI;      // the HUD's winch set, shown on vehicles with a winch point
    float aheadAngle = 40;         // degrees either side of the nose a key-picked anchor may lie

    // ---- run-time state ----
    RaycastHit _hit;
    Ray _ray;
    Ref<Transform> _playerWinchPoint;
    Ref<LineRenderer> _lineRenderer;
    std::array<Vector3, 2> _positions{};
    bool _attached = false;
    bool _updateDrag = false;
    bool _canAttach = false;
    Ref<Rigidbody> _playerBody;
    Ref<EventTrigger> _eventTrigger;
    Ref<VehicleController> _vehicleController;
    bool isEnable = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("dragForce", dragForce);
        v.field("dragButton", dragButton);
        v.field("stopButton", stopButton);
        v.field("inputMask", inputMask);
        v.field("groundMask", groundMask);
        v.field("anchorMask", anchorMask);
        v.field("anchorMarker", anchorMarker);
        v.field("winchGUI", winchGUI);
        v.field("aheadAngle", aheadAngle);
        v.field("_hit", _hit);
        v.field("_playerWinchPoint", _playerWinchPoint);
        v.field("_attached", _attached);
        v.field("_updateDrag", _updateDrag);
        v.field("_canAttach", _canAttach);
        v.field("isEnable", isEnable);
        v.method("CanAttach", &WinchLogic::CanAttach);
        v.method("StopDragging", &WinchLogic::StopDragging);
        v.method("InvokeStopButton", &WinchLogic::InvokeStopButton);
        v.method("TakeMarkedAnchor", &WinchLogic::TakeMarkedAnchor);
    }

    // The HUD's winch button: arms the winch. Pressed again while armed, it
    // takes the marked anchor, so keys and a gamepad need no pointing.
    void CanAttach(bool attach);
    void StopDragging();
    void InvokeStopButton() override;
    bool Attached() const override { return _attached; }
    bool Armed() const override { return _canAttach; }
    bool AnchorInSight() const override { return hasCandidate_; }
    Vector3 AnchorPoint() const { return _hit.point; }
    // The anchor a key press would take now (valid while AnchorInSight()).
    Vector3 MarkedAnchor() const { return candidate_.point; }
    // Anchors to the marked anchor, if there is one; false when there is none.
    bool TakeMarkedAnchor();
    // Anchors to a hit as a tap would.
    void Attach(const RaycastHit& hit);

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    // Takes the game manager's current vehicle, when it changed.
    void Bind();
    void DrawCable();
    void FindCandidate();
    void ShowWinchSet();

    Ref<Transform> boundVehicle_;
    EventToken downToken_ = 0, upToken_ = 0;
    RaycastHit candidate_;
    bool hasCandidate_ = false;
    bool searched_ = false;  // candidate_ is what there is from here
    Vector3 searchedFrom_, searchedNose_;
    bool sounding_ = false;  // the pull's sound is the audio manager's
};

// A short cable between two points, hidden once they are more than 5 m apart.
class Rope : public MonoBehaviour {
    TH_COMPONENT(Rope, MonoBehaviour)
    static constexpr float kShownUpTo = 5;

    Ref<Transform> startPosition;
    Ref<Transform> endPosition;
    float width = 0.05f;
    Ref<LineRenderer> lr;
    std::array<Vector3, 2> positions{};

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("startPosition", startPosition);
        v.field("endPosition", endPosition);
        v.field("width", width);
    }

    void Start() override;
    void Update() override;

private:
    void Hand();
};

}  // namespace th
