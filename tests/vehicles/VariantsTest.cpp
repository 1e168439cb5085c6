// The game's vehicles: each variant (assets/prefabs/game/vehicles) is the
// vehicle package's prefab with the game's entry of the vehicle list and the
// headlights of the cab's light button.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "engine/render/Light.hpp"
#include "vehicles/HeadLights.hpp"
#include "support/TestWorld.hpp"
#include "core/CarView.hpp"

using namespace th;
using namespace th::test;

TEST(GameVehicles, EachVariantAddsTheListEntryOfItsKindAndTheHeadlights) {
    const std::pair<const char*, CarType> variants[] = {
        {"timber_harvester", CarType::TimberHarvester}, {"logging_truck", CarType::LoggingTruck},
        {"tow_truck", CarType::TowTruck},               {"kirovets", CarType::Kirovets},
        {"uaz", CarType::UAZ},                          {"kraz", CarType::KRAZ},
        {"fuel_truck", CarType::FuelTruck},             {"logging_tractor", CarType::LoggingTractor},
        {"maz_logging_truck", CarType::MAZLoggingTruck},
    };
    TestWorld w;
    for (auto [file, type] : variants) {
        SCOPED_TRACE(file);
        GameObject* plain = InstantiatePrefab(std::string("vehicles/") + file);
        GameObject* game = InstantiatePrefab(std::string("game/vehicles/") + file);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(plain->GetComponent<CarView>(), nullptr) << "the package's prefab knows nothing of the game";
        EXPECT_EQ(game->name(), plain->name());
        // The package's parts are all there; the logging truck's working crane, the harvester's
        // front breaker and the tow truck's fork and crane are the game's.
        for (int i = 0; i < plain->transform()->childCount(); ++i)
            EXPECT_NE(game->transform()->Find(plain->transform()->GetChild(i)->gameObject()->name()), nullptr);

        CarView* view = game->GetComponent<CarView>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->type, type);
        EXPECT_EQ(view->view.get(), game);

        auto* lights = game->transform()->Find("HeadLights")->gameObject()->GetComponent<HeadLights>();
        ASSERT_NE(lights, nullptr);
        ASSERT_EQ(lights->lights.size(), 2u);
        for (auto& l : lights->lights) {
            ASSERT_NE(l.get(), nullptr);
            EXPECT_EQ(l->transform()->parent()->gameObject(), lights->gameObject());
        }
        Destroy(plain);
        Destroy(game);
        w.Step();
    }
}
