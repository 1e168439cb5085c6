#pragma once
#include "engine/Engine.hpp"

namespace th {

// Carries the direction arrow where the driver sees it in every view: above
// the roof of the player's vehicle, or, while the camera rides on the vehicle
// (the cab, the wheel, the roof mounts), in front of the camera, high in the
// view. The mission controller turns it towards the goal; this moves it,
// sizes it to the vehicle and turns its model (a flat arrow) to face the
// camera, pointing the goal's way as the camera sees it.
class GoalArrow : public MonoBehaviour {
    TH_COMPONENT(GoalArrow, MonoBehaviour)
    Ref<Transform> model;
    float lift = 1.2f;         // m above the roof, at scale 1
    float ahead = 7;           // m in front of a camera on the vehicle
    float rise = 1.7f;         // m above that camera's line of sight
    float lengthForScale1 = 5.5f;  // a vehicle this long carries the arrow at its own size
    float smallestScale = 0.8f;
    float largestScale = 2.2f;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("model", model);
        v.field("lift", lift);
        v.field("ahead", ahead);
        v.field("rise", rise);
        v.field("lengthForScale1", lengthForScale1);
        v.field("smallestScale", smallestScale);
        v.field("largestScale", largestScale);
    }

    void LateUpdate() override;

private:
    void Measure(Transform& vehicle);
    void Face(Vector3 eye);
    Ref<Transform> measured_;
    Vector3 roof_;  // the top of the vehicle's body, in its own space
    float scale_ = 1;
};

}  // namespace th
