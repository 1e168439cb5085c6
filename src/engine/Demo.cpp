// The small demo scene's behaviour, shipped until the game scenes exist.
#include "engine/Engine.hpp"

namespace th {

// Turns its object at a steady rate.
class DemoSpinner : public MonoBehaviour {
    TH_COMPONENT(DemoSpinner, MonoBehaviour)
    float degreesPerSecond = 45;
    Vector3 axis = Vector3::up;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("degreesPerSecond", degreesPerSecond);
        v.field("axis", axis);
    }
    void Update() override { transform()->Rotate(axis, degreesPerSecond * Time::deltaTime(), Space::World); }
};
TH_REGISTER(DemoSpinner)

}  // namespace th
