#pragma once
#include <memory>
#include <string>

#include "driver/FollowRoute.hpp"

namespace th {

class Button;
class GameObject;
class RoadMap;
class Text;

// Couples a broken-down car to the tow truck as a player does: by the roads
// to a spot in front of the car, lined up with it, tow mode on, backing the
// fork onto the car's nose until the attach button can be pressed, then
// pressing it. Everything goes through the driving inputs and the HUD's
// buttons; it reads the car's pose, the truck's fork and what the HUD shows.
class TowOnto : public DriverJob {
public:
    TowOnto(std::string car, RouteOptions options, const RoadMap* map);
    Status Step(const DrivenVehicle& v, DriverControls& c, float dt) override;
    std::string Progress(const DrivenVehicle& v) const override;

    static constexpr float kLineUp = 22;  // m in front of the car's nose where the backing starts

private:
    enum class Phase { Approach, Straighten, TowMode, Backing, Stopping, Attaching, Done };
    bool FindCar();
    Vector3 Nose() const;       // the middle of the car's front, on the ground
    Vector3 Ahead() const;      // the way the car's nose points, flat
    Vector3 Fork(const DrivenVehicle& v) const;
    bool LinedUp(const DrivenVehicle& v) const;
    Status Fail(const DrivenVehicle& v, const std::string& why);

    std::string name_;
    RouteOptions options_;
    const RoadMap* map_;
    Ref<GameObject> car_;
    Ref<Button> attach_;
    Ref<Text> label_;
    std::unique_ptr<FollowRoute> route_;
    Phase phase_ = Phase::Approach;
    int approaches_ = 0;
    Vector3 straightenFrom_;
    double time_ = 0, phaseSince_ = 0, lastTap_ = -10, lastTrace_ = -10, strainSince_ = 0;
};

}  // namespace th
