// The cart's counter and the rules that lose a load, with real log bodies
// passing through real trigger volumes and landing on real ground.
#include <gtest/gtest.h>

#include "logging/LogCargo.hpp"
#include "support/game/LogKit.hpp"

using namespace th;
using namespace th::test;

namespace {
// The volumes in these tests are centred on kInCart and measure 3 x 2 x 6, so x runs from -41.5 to
// -38.5 and z from -3 to 3. kBeside at x = -36 and kAway at z = -10 are both well clear of that
// box, so a slide between two of these points crosses its boundary.
constexpr Vector3 kInCart{-40, 1, 0}, kBeside{-36, 1, 0}, kAway{-40, 1, -10};
}

TEST(LogCart, CountsEachLogOnceAndLetsOnlyForestLogsGo) {
    struct Case {
        const char* tag;
        int afterLeaving;
    };
    // The second field is the task's count once the log has left again: a "Tree" log is taken off,
    // a "Cargo" log stays counted.
    for (Case c : {Case{"Tree", 0}, Case{"Cargo", 1}}) {
        SCOPED_TRACE(c.tag);
        TestWorld w;
        LogKit k(w);
        auto* cart = k.Volume<LogsLoadTrigger>("Cart", kInCart, {3, 2, 6});
        k.Start();
        TaskController* tc = k.kit.tasks;
        Rigidbody* log = k.NewLog(c.tag, kAway);
        Rigidbody* stranger = k.NewLog("Untagged", kAway + Vector3(0, 0, -6));
        w.Step();

        k.Slide(log, kInCart);
        // The untagged body stops 0.6 to the side, at x = -40.6, still within the volume. The
        // count staying at 1 shows that being inside is not enough without a log's tag.
        k.Slide(stranger, kInCart - Vector3(0.6f, 0, 0));
        EXPECT_EQ(tc->CurrentLogInCar(), 1);
        EXPECT_EQ(cart->count(), 1);

        k.Slide(log, kBeside);  // bounced out over the side
        EXPECT_EQ(tc->CurrentLogInCar(), c.afterLeaving);
        // Coming back takes a "Tree" log from 0 to 1 again, while a "Cargo" log, still counted,
        // must not reach 2.
        k.Slide(log, kInCart);  // and back
        EXPECT_EQ(tc->CurrentLogInCar(), 1);
        EXPECT_EQ(cart->count(), 1);
    }
}

TEST(LogCart, TheLoadGoesWithTheCart) {
    TestWorld w;
    LogKit k(w);
    auto* cart = k.Volume<LogsLoadTrigger>("Cart", kInCart, {3, 2, 6});
    k.Start();
    Rigidbody* log = k.NewLog("Tree", kAway);
    // The Ref is taken while the log exists because it reads as false once the object is
    // destroyed; the raw body pointer could not be tested for that.
    Ref<GameObject> loaded(log->gameObject());
    w.Step();
    k.Slide(log, kInCart);
    ASSERT_EQ(cart->count(), 1);
    cart->gameObject()->SetActive(false);
    w.Step();
    EXPECT_FALSE(loaded);
}

TEST(LostLog, AnyLogOnTheTerrainLosesAtOnceWithTheMessageAndOtherGroundDoesNot) {
    for (const char* ground : {"Terrain", "Road"}) {
        SCOPED_TRACE(ground);
        TestWorld w;
        LogKit k(w);
        k.Ground(ground);
        k.Start();
        Rigidbody* log = k.NewLog("Cargo", {-40, 2, 0}, true);
        log->gameObject()->AddComponent<Log>();
        w.StepSeconds(1.0, 0.02);
        bool terrain = std::string(ground) == "Terrain";
        EXPECT_EQ(k.Lost(), terrain);
        EXPECT_EQ(k.lostLog->activeSelf(), terrain);
        // Losing also stops game time, so a time scale of 0 is expected on terrain and only there.
        EXPECT_EQ(Time::timeScale() == 0, terrain);
    }
}

TEST(LostLog, ACargoLogOutOfTheLoadLosesADeliveryTwoSecondsLaterEvenIfItComesBack) {
    struct Case {
        ItemType task;
        const char* tag;
        bool lost;
    };
    // Both conditions are needed for a loss: the delivery task and the "Cargo" tag. The second and
    // third cases each drop one of them.
    for (Case c : {Case{ItemType::LogDelivery, "Cargo", true}, Case{ItemType::LogInCart, "Cargo", false},
                   Case{ItemType::LogDelivery, "Tree", false}}) {
        SCOPED_TRACE(std::string(EnumNames<ItemType>::names[static_cast<int>(c.task)]) + " " + c.tag);
        TestWorld w;
        LogKit k(w, c.task);
        k.Volume<CargoCollider>("Load", kInCart, {3, 2, 6});
        k.Start();
        Rigidbody* log = k.NewLog(c.tag, kInCart);
        w.Step();
        k.Slide(log, kBeside);  // off the side, out of the volume after 0.35 s
        k.Slide(log, kInCart);  // and straight back
        EXPECT_FALSE(k.Lost());
        w.StepSeconds(0.5, 0.02);
        // The two seconds count from the moment the log leaves, so the rest of the first slide and
        // the whole second one already use up part of them. This check has to fall before the mark
        // and the last one after it, so a change to the slide's duration can break either.
        EXPECT_FALSE(k.Lost());
        w.StepSeconds(0.5, 0.02);
        EXPECT_EQ(k.Lost(), c.lost);
    }
}

TEST(LostLog, ALoadSwitchedOffIsNotALoadLost) {
    TestWorld w;
    LogKit k(w, ItemType::LogDelivery);
    k.Volume<CargoCollider>("Load", kInCart, {3, 2, 6});
    k.Start();
    Rigidbody* log = k.NewLog("Cargo", kInCart);
    w.Step(2, 0.02);
    log->gameObject()->SetActive(false);
    // Three seconds outlast the two-second delay, so a loss wrongly begun by the switch-off would
    // have shown by now.
    w.StepSeconds(3, 0.02);
    EXPECT_FALSE(k.Lost());
}

TEST(TruckLogs, ACargoLogRidesUnderTheBedWhileOnItAndUnderTheVehiclesOnceOff) {
    TestWorld w;
    LogKit k(w);
    GameManager* gm = k.Start();
    Transform* vehicles = w.Create("Vehicles")->transform();
    // The vehicle gets a parent here because that parent is where the cargo log must end up after
    // leaving the bed.
    gm->playerTransform->SetParent(vehicles, true);
    auto* bed = k.Volume<LogTrigger>("Bed", kInCart, {3, 2, 6});
    Rigidbody* cargo = k.NewLog("Cargo", kAway);
    Rigidbody* forest = k.NewLog("Tree", kAway + Vector3(0, 0, -6));
    w.Step();
    k.Slide(cargo, kInCart);
    k.Slide(forest, kInCart - Vector3(0.6f, 0, 0));
    EXPECT_EQ(cargo->transform()->parent(), bed->transform());
    // The forest log lies in the bed's volume too, yet stays without a parent: only the "Cargo"
    // log is taken along.
    EXPECT_EQ(forest->transform()->parent(), nullptr);
    k.Slide(cargo, kBeside);
    EXPECT_EQ(cargo->transform()->parent(), vehicles);
}
