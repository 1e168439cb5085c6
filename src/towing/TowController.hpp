#pragma once
// The tow truck's fork: two tip sensors, the attach button, the tow joint
// and its rules per kind of car, the knock that costs time on the clock, and
// the HUD's tow-mode button and gear switch.
#include <string>

#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"
#include "engine/physics/Physics.hpp"

namespace th {

class Button;
class CarEvacuation;
class ConfigurableJoint;
class Scrollbar;
class Text;
class Timer;
class VehicleController;

// A fork tip's trigger volume: the last car that may be towed to enter it.
class Tow : public MonoBehaviour {
    TH_COMPONENT(Tow, MonoBehaviour)
    Ref<GameObject> carToEvacuate;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("carToEvacuate", carToEvacuate);
    }

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

// The HUD's tow-mode button: switches the tow mode of the vehicles that take
// the player's input, and shows the fork's controls while it is on.
//
// Every gamepad button has a job, so on the pad tow mode shares the attach
// button: `padBinding` pressed with tow mode off switches it on; with tow mode
// on it is the attach button's (ATTACH, or DETACH, which ends tow mode), and
// with no car on the fork to take it switches tow mode off. (Buttons click
// on the release, so the press that switches tow mode on is no attach.)
class TowModeButton : public MonoBehaviour {
    TH_COMPONENT(TowModeButton, MonoBehaviour)
    Ref<GameObject> onMark;  // lit while tow mode is on
    std::string padBinding = "TowMode";  // the pad's tow button (the keyboard's key is the button's own)
    std::string keyBinding = "Crane";    // the keyboard's tow-mode key, which the button itself answers

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("onMark", onMark);
        v.field("padBinding", padBinding);
        v.field("keyBinding", keyBinding);
        v.method("Toggle", &TowModeButton::Toggle);
        v.method("SetTowMode", &TowModeButton::SetTowMode);
    }

    void OnEnable() override;
    void Update() override;
    void Toggle();
    void SetTowMode(bool on);
    bool towModeOn() const;
};

// Where the tow joint meets the car, by the car's name: the first rule whose
// text the name holds (case-sensitive, in table order); none for the rest.
struct TowJointRule {
    const char* text;
    Vector3 connectedAnchor;
    bool setsAnchor;
    Vector3 anchor;
    bool limitsYaw;  // false: the car swings freely about the vertical
    float pitchLimit;
};
const TowJointRule* TowJointRuleFor(const std::string& carName);

class TowController : public MonoBehaviour, public ITowCoupling {
    TH_COMPONENT(TowController, MonoBehaviour)
    static constexpr const char* ATTACH = "ATTACH";
    static constexpr const char* DETACH = "DETACH";
    static inline const Vector3 KAMAZOFFSET{0, 1.5f, 7};

    // ---- scene fields ----
    Vector3 standartOffset;   // the connected anchor of cars that no rule names
    float uralX = 0, uralY = 4, uralZ = 9;
    Ref<Transform> carHand;   // the truck's point that takes the car
    Ref<Button> attachCar;
    Ref<Tow> towTipRight, towTipLeft;
    Ref<Collider> towCollider;
    Ref<GameObject> towObject;  // the HUD's tow-mode button
    Ref<Timer> timer;
    // ---- run-time ----
    Event<std::string> CarCoupled;
    Event<> CarDecoupled;     // raised at every release
    Ref<CarEvacuation> car;
    Ref<ConfigurableJoint> joint1;
    Ref<ConfigurableJoint> joint2;
    Ref<VehicleController> vehicleController;
    Ref<TowModeButton> towButton;
    float damageTimer = 5;
    float cullDownTimer = 3;
    Ref<Text> attachCarText;
    bool canAttach = false;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("standartOffset", standartOffset);
        v.field("uralX", uralX);
        v.field("uralY", uralY);
        v.field("uralZ", uralZ);
        v.field("carHand", carHand);
        v.field("attachCar", attachCar);
        v.field("towTipRight", towTipRight);
        v.field("towTipLeft", towTipLeft);
        v.field("towCollider", towCollider);
        v.field("towObject", towObject);
        v.field("timer", timer);
        v.field("car", car);
        v.field("joint1", joint1);
        v.field("vehicleController", vehicleController);
        v.field("towButton", towButton);
        v.field("damageTimer", damageTimer);
        v.field("cullDownTimer", cullDownTimer);
        v.field("attachCarText", attachCarText);
        v.field("canAttach", canAttach);
        v.method("ClickedAttach", &TowController::ClickedAttach);
        v.method("CantBeAttached", &TowController::CantBeAttached);
    }

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& c) override;
    // ITowCoupling, for the physics guards on towed cars
    Event<std::string>& CarCoupledEvent() override { return CarCoupled; }
    Event<>& CarDecoupledEvent() override { return CarDecoupled; }

    // The attach button. While a car is coupled it reads "DETACH" and lets
    // the car go, by switching tow mode off.
    void ClickedAttach();
    void CantBeAttached() { canAttach = false; }
    bool coupled() const;

    // Configures `joint` against `carBody` by the rules of its name.
    static void SetUpJoint(ConfigurableJoint& joint, Rigidbody& carBody, Vector3 standartOffset, Vector3 handAnchor);

private:
    bool Eligible() const;
    void SetButton(bool usable, const char* label);
    void Release();
    void Couple();
    Vector3 HandAnchor(Transform& jointObject) const;
};

// The gear switch of the tow truck's HUD: reverse or forward in one press.
class TowGear : public MonoBehaviour {
    TH_COMPONENT(TowGear, MonoBehaviour)
    Ref<Scrollbar> gearBoxScrollbar;  // 0 forward, 1 reverse
    Ref<Button> gearBoxButton;
    Ref<VehicleController> vehicleController;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("gearBoxScrollbar", gearBoxScrollbar);
        v.field("gearBoxButton", gearBoxButton);
        v.field("vehicleController", vehicleController);
        v.method("ChangeGear", &TowGear::ChangeGear);
    }

    void Start() override;
    void ChangeGear(float val);
};

}  // namespace th
