/*
 * Sets up a drive: ground or a ramp, a vehicle prefab on it, and stepping until a speed is
 * reached. Spawn fills `vehicle` and `car`, which RunUntilSpeed needs.
 */
#include "support/VehicleFixtures.hpp"

#include <cmath>

namespace th::test {

GameObject* Drive::Ground(float friction, const std::string& layer) {
    GameObject* g = w.Create("Ground");
    g->setLayer(LayerMask::NameToLayer(layer));
    g->transform()->setLocalScale({200, 1, 200});
    auto* mesh = g->AddComponent<MeshCollider>();
    mesh->sharedMesh = Primitives::Plane(20);
    mesh->material.dynamicFriction = mesh->material.staticFriction = friction;
    return g;
}

GameObject* Drive::Ramp(float degrees, float length) {
    GameObject* g = w.Create("Ramp");
    float a = degrees * Mathf::Deg2Rad;
    // The middle of the upper face, moved half the thickness of 1 down along the slope's normal.
    // At 30 degrees and length 120 that is y = 30 - 0.433 and z = 51.96 + 0.25.
    Vector3 centre(0, std::sin(a) * length / 2 - std::cos(a) * 0.5f, std::cos(a) * length / 2 + std::sin(a) * 0.5f);
    g->transform()->SetPositionAndRotation(centre, Quaternion::Euler(-degrees, 0, 0));
    g->AddComponent<BoxCollider>()->size = {20, 1, length};
    return g;
}

VehicleController* Drive::Spawn(const std::string& prefab, Vector3 at, Quaternion rotation) {
    vehicle = InstantiatePrefab("vehicles/" + prefab);
    // Marks the test failed but lets it run on, so the caller can receive null.
    EXPECT_NE(vehicle, nullptr) << prefab;
    if (!vehicle) return nullptr;
    vehicle->transform()->SetPositionAndRotation(at, rotation);
    car = vehicle->GetComponent<VehicleController>();
    return car;
}

bool Drive::RunUntilSpeed(float kmh, double seconds, double* took) {
    for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
        Steps(w, 1);
        if (car->speed >= kmh) {
            // Counts the step just made: reaching the speed in the first gives 0.02. On a timeout
            // `took` is left untouched.
            if (took) *took = (i + 1) * kStep;
            return true;
        }
    }
    return false;
}

}  // namespace th::test
