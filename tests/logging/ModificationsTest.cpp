// Upgrades bought in the garage take effect when a vehicle starts.
#include <gtest/gtest.h>

#include "core/CarView.hpp"
#include "core/PlayerData.hpp"
#include "engine/vehicle/VehicleController.hpp"
#include "logging/Modifications.hpp"
#include "logging/TimberTruckManipulator.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using namespace th::test;

// Torques grow from the vehicle's own values: engine level 2 gives 1000 x 1.10 = 1100 and brake
// level 4 gives 5000 x 1.20 = 6000.
TEST(Modifications, EachLevelAddsFivePercentOfTheTorquesAndTheHarvestersSteeringLevelSpeedsItsCrane) {
    TestWorld w;
    PlayerData* pd = w.Add<PlayerData>("PlayerData");
    w.Step();
    struct Case {
        CarType type;
        int engine, brake, steer;
        float torque, brakes, assist, sensitivity;
    };
    // On the UAZ the steering level replaces the assist, so level 0 gives 0 although the field
    // starts at 0.25, and level 3 gives 0.3. The harvester keeps its 0.25 and gets a crane
    // sensitivity of 1.1 instead. The sensitivity in the UAZ rows is not checked, as there is no
    // crane.
    for (Case c : {Case{CarType::UAZ, 0, 0, 0, 1000, 5000, 0, 1}, Case{CarType::UAZ, 2, 1, 3, 1100, 5250, 0.3f, 1},
                   Case{CarType::TimberHarvester, 2, 4, 5, 1100, 6000, 0.25f, 1.1f}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto record = std::make_shared<PlayerCar>(c.type, 0, true, 50, 100);
        record->engineUpgrade = c.engine;
        record->brakeUpgrade = c.brake;
        record->steerUpgrade = c.steer;
        pd->playerCars = {record};
        GameObject* v = w.Create("Vehicle");
        // Kept inactive while it is assembled, so the upgrades are applied only after the base
        // torques, the type and the crane are set.
        v->SetActive(false);
        auto* vc = v->AddComponent<VehicleController>();
        vc->engineTorque = 1000;
        vc->brakeTorque = 5000;
        vc->steerHelperStrength = 0.25f;
        v->AddComponent<CarView>()->type = c.type;
        TimberTruckManipulator* crane = nullptr;
        if (c.type == CarType::TimberHarvester) {
            crane = v->AddComponent<TimberTruckManipulator>();
            v->AddComponent<TimberTruckModification>();
        } else {
            v->AddComponent<Modifications>();
        }
        v->SetActive(true);
        w.Step();
        EXPECT_FLOAT_EQ(vc->engineTorque, c.torque);
        EXPECT_FLOAT_EQ(vc->brakeTorque, c.brakes);
        EXPECT_FLOAT_EQ(vc->steerHelperStrength, c.assist);
        if (crane) {
            EXPECT_FLOAT_EQ(crane->sensitivity, c.sensitivity);
        }
        // The cases share one world, so the vehicle is removed at once, before the next record and
        // vehicle are made.
        DestroyImmediate(v);
    }
}
