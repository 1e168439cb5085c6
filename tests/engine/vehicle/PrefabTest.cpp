// The nine vehicle prefabs: what a game finds on each, and that each stands
// on its wheels and drives.
#include "support/VehicleFixtures.hpp"

using namespace th;
using namespace th::test;

namespace {
struct Prefab {
    const char* file;
    const char* root;  // the root object's name, which the game's camera rules read
};
const Prefab kPrefabs[] = {
    {"timber_harvester", "PlayerTimberHarvester"},
    {"logging_truck", "PlayerLoggingTruck"},
    {"tow_truck", "PlayerTowTruck"},
    {"kirovets", "Kirovets"},
    {"uaz", "PlayerUAZ"},
    {"kraz", "PlayerKRAZ"},
    {"fuel_truck", "PlayerFuelTruck"},
    {"logging_tractor", "PlayerLoggingTrucktor"},
    {"maz_logging_truck", "PlayerMAZLoggingTruck"},
};
}  // namespace

TEST(Prefabs, EachVehicleHasWhatTheGameLooksFor) {
    for (const Prefab& p : kPrefabs) {
        // Names the prefab in each failure, which the loop would otherwise hide.
        SCOPED_TRACE(p.file);
        Drive d;
        // No ground is laid, as this test looks at how the vehicle is put together and not at how
        // it stands.
        d.Spawn(p.file);
        // A failed ASSERT ends the test, so the prefabs further down the table are then not looked
        // at.
        ASSERT_NE(d.car, nullptr);
        // One step lets the components start, so that the lists they fill in are ready to be read.
        Steps(d.w, 1);
        GameObject& v = *d.vehicle;
        EXPECT_EQ(v.name(), p.root);
        EXPECT_TRUE(v.CompareTag("Player"));
        EXPECT_NE(v.transform()->Find("PlayerWinch"), nullptr);

        Transform* dirt = v.transform()->Find("DirtParticles");
        ASSERT_NE(dirt, nullptr);
        // The last child is the one that must be switched off, so its place in the order matters
        // to whoever edits the prefab.
        ASSERT_GE(dirt->childCount(), 3);
        for (Transform* c : dirt->children()) EXPECT_NE(c->gameObject()->GetComponent<ParticleSystem>(), nullptr);
        EXPECT_FALSE(dirt->GetChild(dirt->childCount() - 1)->gameObject()->activeSelf()) << "the last one stays off";

        // Order matters here too: entry 0 has to be the exhaust, and from entry 1 on come emitters
        // that hang directly under DirtParticles.
        ASSERT_GE(d.car->exhaustParticles.size(), 3u);
        EXPECT_EQ(d.car->exhaustParticles[0]->gameObject()->name(), "Exhaust");
        for (size_t i = 1; i < d.car->exhaustParticles.size(); ++i)
            EXPECT_EQ(d.car->exhaustParticles[i]->transform()->parent(), dirt) << "mud emitters sit at the wheels";

        // Passing true also finds lights on inactive objects, so headlights that start switched
        // off are counted.
        auto lights = v.transform()->Find("HeadLights")->gameObject()->GetComponentsInChildren<Light>(true);
        EXPECT_GE(lights.size(), 2u);
        for (Light* l : lights) EXPECT_EQ(l->type, LightType::Spot);

        ASSERT_GE(d.car->wheels().size(), 4u) << "wheels carried by the vehicle's own body";
        EXPECT_NE(d.car->crashSound, nullptr);
        float mass = d.car->body()->mass;
        EXPECT_GE(mass, 1500);
        EXPECT_LE(mass, 20000);
        // The kirovets pulls two trailers as part of its prefab; the others must have none.
        EXPECT_EQ(v.GetComponentsInChildren<TowedTrailer>().size(), std::string(p.file) == "kirovets" ? 2u : 0u);
    }
}

TEST(Prefabs, EachVehicleStandsOnItsWheelsAndDrivesOff) {
    for (const Prefab& p : kPrefabs) {
        SCOPED_TRACE(p.file);
        Drive d;
        d.Ground();
        d.Spawn(p.file);
        d.Settle(2);
        // The prefab's origin lies at ground level, so a vehicle whose springs hold it at its
        // drawn height rests at y = 0.
        EXPECT_NEAR(d.position().y, 0, 0.08f) << "it rests where its wheels were drawn";
        EXPECT_GT(d.upright(), 0.998f);
        EXPECT_LT(d.car->speed, 0.2f) << "parked, it holds";
        for (VehicleWheel* w : d.car->wheels()) {
            EXPECT_TRUE(w->collider()->isGrounded()) << w->gameObject()->name();
            // Called p2 because p is the prefab of the loop.
            Vector3 p2;
            Quaternion q;
            w->collider()->GetWorldPose(p2, q);
            EXPECT_NEAR(w->model->position().y, p2.y, 0.02f) << "its mesh on the wheel";
        }
        d.Throttle(1);
        Seconds(d.w, 4);
        // forwardSpeed() is in metres per second, so 3.6 turns it into km/h: 12 km/h is 3.3 m/s.
        EXPECT_GT(d.car->forwardSpeed() * 3.6f, 12) << d.car->speed;
        EXPECT_GT(d.upright(), 0.99f);
        EXPECT_LT(std::fabs(d.position().x), 1) << "straight ahead";
    }
}
