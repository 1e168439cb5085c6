#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// A vehicle shown on the menu's stand: the visible part of a vehicle prefab
// (its meshes, with the wheels where they sit under the vehicle's weight),
// built when the object wakes, standing with its tyres on this object's
// origin. Bodies, controllers, sounds and lights of the prefab are left out.
class ShowroomModel : public MonoBehaviour {
    TH_COMPONENT(ShowroomModel, MonoBehaviour)
    std::string prefab;  // e.g. "vehicles/logging_tractor"
    std::string title;   // the name shown under the stand
    // Run time.
    Ref<GameObject> model;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("prefab", prefab);
        v.field("title", title);
    }

    void Awake() override { Build(); }
    // Builds the model once; works on a switched-off object too.
    void Build();
};

// Turns the stand: slowly on its own, or by a finger or the mouse dragged
// across the 3D view. Real time, so it turns in a paused game too. It builds
// the models of the vehicles on it when it wakes, shown or not, so browsing
// never waits for one.
class Turntable : public MonoBehaviour {
    TH_COMPONENT(Turntable, MonoBehaviour)
    float degreesPerSecond = 10;
    float degreesPerDrag = 180;  // for a drag across the whole screen width
    float resumeAfter = 1.5f;    // seconds after a drag before it turns on its own again

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("degreesPerSecond", degreesPerSecond);
        v.field("degreesPerDrag", degreesPerDrag);
        v.field("resumeAfter", resumeAfter);
    }

    void Awake() override;
    void Update() override;

private:
    int finger_ = 0;
    bool dragging_ = false;
    float idle_ = 1e9f;  // seconds since the last drag: turning on its own from the start
};

// Names the vehicle on the stand: the title of the first model switched on.
class ShowroomCaption : public MonoBehaviour {
    TH_COMPONENT(ShowroomCaption, MonoBehaviour)
    Ref<Text> text;
    std::vector<Ref<ShowroomModel>> models;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("text", text);
        v.field("models", models);
    }

    void LateUpdate() override;
};

}  // namespace th
