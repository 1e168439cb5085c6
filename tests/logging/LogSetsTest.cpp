// The free-ride preset loads: shown in place when a task starts, put back
// and hidden when it is completed, and only on the vehicle they belong to.
#include <gtest/gtest.h>

#include "core/CarView.hpp"
#include "logging/LogSets.hpp"
#include "support/game/LogKit.hpp"

using namespace th;
using namespace th::test;

namespace {

struct LoadKit {
    LoadKit(TestWorld& w, GameRegime regime, int currentCar) : w(w), k(w) {
        PlayerData::SetGameRegime(regime);
        // All flags are cleared first so that exactly one car is current, and the state is saved
        // only after the choice is made.
        for (auto& car : k.kit.pd->playerCars) car->current = false;
        k.kit.pd->playerCars[currentCar]->current = true;
        k.kit.SaveState();
        freeRide = w.Add<FakeFreeRide>("FreeRide");
    }
    // A bed with three logs on `vehicle`, hidden as the scene builds them.
    Transform* Bed(GameObject* vehicle, std::vector<Ref<Transform>>& logs) {
        GameObject* bed = k.kit.Child(vehicle, "Logs");
        bed->transform()->setLocalPosition({0, 1.5f, -2});
        for (int i = 0; i < 3; ++i) {
            Rigidbody* log = k.NewLog("Cargo", Vector3::zero);
            log->transform()->SetParent(bed->transform(), false);
            // The three logs lie at x = -0.6, 0 and 0.6. ExpectInPlace repeats this formula, so
            // the two must change together.
            log->transform()->setLocalPosition({(i - 1) * 0.6f, 0.25f, 0});
            log->gameObject()->SetActive(false);
            logs.emplace_back(log->transform());
        }
        return bed->transform();
    }
    // Shown and Hidden are not opposites: with two of three logs active both return false, and for
    // an empty list both return true. Tests therefore ask for the one they mean instead of
    // negating the other.
    static bool Shown(const std::vector<Ref<Transform>>& logs) {
        for (auto& l : logs)
            if (!l->gameObject()->activeSelf()) return false;
        return true;
    }
    static bool Hidden(const std::vector<Ref<Transform>>& logs) {
        for (auto& l : logs)
            if (l->gameObject()->activeSelf()) return false;
        return true;
    }
    // Every log under its bed at its place.
    static void ExpectInPlace(const std::vector<Ref<Transform>>& logs, Transform* bed) {
        for (size_t i = 0; i < logs.size(); ++i) {
            EXPECT_EQ(logs[i]->parent(), bed);
            EXPECT_LT(Vector3::Distance(logs[i]->localPosition(), {(static_cast<float>(i) - 1) * 0.6f, 0.25f, 0}), 1e-3f);
        }
    }
    TestWorld& w;
    LogKit k;
    FakeFreeRide* freeRide = nullptr;
};

}  // namespace

TEST(PresetLoads, ATaskStartShowsTheLoadInPlaceEvenAfterALogWasKnockedOff) {
    TestWorld w;
    LoadKit f(w, GameRegime::Free, 0);
    GameObject* truck = f.k.kit.vehicles[CarType::LoggingTruck].car->gameObject();
    auto* set = truck->AddComponent<LoggingTruckSpawnLogs>();
    // Bed fills the component's own list through the reference and returns the parent the logs
    // belong under. Both are in place before Start.
    set->trailer = f.Bed(truck, set->loggingTruckLogs);
    f.k.Start();

    f.freeRide->started.Invoke();
    EXPECT_TRUE(LoadKit::Shown(set->loggingTruckLogs));
    // One log thrown off the bed, rolling away under the vehicles' parent.
    Transform* thrown = set->loggingTruckLogs[1].get();
    thrown->SetParent(nullptr, true);
    thrown->setPosition(thrown->position() + Vector3(6, -1, 3));
    // The speed matters as well as the place: a log put back with its old 3 m/s would slide off
    // the bed again. The last check of this test covers that.
    thrown->gameObject()->GetComponent<Rigidbody>()->setVelocity({3, 0, 0});
    w.Step(5, 0.02);

    f.freeRide->completed.Invoke();
    EXPECT_TRUE(LoadKit::Hidden(set->loggingTruckLogs));
    // The logs are inactive by now, so parent and local position must be restored on completion,
    // not at the next start.
    LoadKit::ExpectInPlace(set->loggingTruckLogs, set->trailer.get());

    f.freeRide->started.Invoke();
    w.Step(2, 0.02);
    EXPECT_TRUE(LoadKit::Shown(set->loggingTruckLogs));
    EXPECT_EQ(thrown->parent(), set->trailer.get());
    // The limit of 0.5 leaves room for two steps of free fall, about 0.39 m/s at 9.81 m/s², but
    // not for the 3 m/s the log was thrown with.
    EXPECT_LT(thrown->gameObject()->GetComponent<Rigidbody>()->velocity().magnitude(), 0.5f);
}

TEST(PresetLoads, TheTractorsLoadsAnswerOnlyWhenTheTractorIsDriven) {
    struct Case {
        int currentCar;  // index in the vehicle table
        GameRegime regime;
        bool answers;
    };
    // The first case has both the right vehicle and the right regime; each of the others changes
    // just one, so either alone is enough to keep the loads hidden.
    for (Case c : {Case{3, GameRegime::Free, true}, Case{0, GameRegime::Free, false},
                   Case{3, GameRegime::Missions, false}}) {
        // Joins both inputs in one number for the failure message: the car index counts in tens
        // and the regime is added to it.
        SCOPED_TRACE(c.currentCar * 10 + static_cast<int>(c.regime));
        TestWorld w;
        LoadKit f(w, c.regime, c.currentCar);
        GameObject* tractor = w.Create("Tractor");
        auto* sets = tractor->AddComponent<KirovetsSpawnLogs>();
        sets->trailer = f.Bed(f.k.kit.Child(tractor, "Trailer1"), sets->loggingTruckLogs);
        sets->trailer2 = f.Bed(f.k.kit.Child(tractor, "Trailer2"), sets->loggingTruckLogs2);
        f.k.Start();
        f.freeRide->started.Invoke();
        EXPECT_EQ(LoadKit::Shown(sets->loggingTruckLogs) && LoadKit::Shown(sets->loggingTruckLogs2), c.answers);
        // Checked besides Shown because a single trailer answering would make Shown false for the
        // pair; here both loads must be fully hidden.
        EXPECT_EQ(LoadKit::Hidden(sets->loggingTruckLogs) && LoadKit::Hidden(sets->loggingTruckLogs2), !c.answers);
        f.freeRide->completed.Invoke();
        // Runs for the silent cases too, where completing a task must not bring up a load that was
        // never shown.
        EXPECT_TRUE(LoadKit::Hidden(sets->loggingTruckLogs) && LoadKit::Hidden(sets->loggingTruckLogs2));
    }
}
