// The harvester's grab and saw on the shipped harvester: real trigger contacts of its jaws.
#include <gtest/gtest.h>

#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Render.hpp"
#include "engine/ui/Selectable.hpp"
#include "logging/Felling.hpp"
#include "logging/HarvesterHand.hpp"
#include "logging/TimberTruckManipulator.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using namespace th::test;

namespace {

constexpr double kStep = 0.02;

struct Harvester {
    TestWorld w;
    GameObject* vehicle = InstantiatePrefab("game/vehicles/timber_harvester", nullptr);
    TimberTruckManipulator* crane = vehicle->GetComponent<TimberTruckManipulator>();
    HarvesterHandHandler* hand = vehicle->GetComponent<HarvesterHandHandler>();
    Transform* standing = nullptr;  // the tree
    GameObject* log = nullptr;

    Harvester() {
        vehicle->GetComponent<Rigidbody>()->isKinematic = true;  // no ground here
        w.Step(1, kStep);
        Jaws(0, 26);  // it starts with the grab shut: open it
    }
    // A standing tree with its log upright (along its Z), its trunk where the grab's middle is.
    void PlantTree(Vector3 offset = {}) {
        Vector3 at = crane->grabPoint->position() + offset - Vector3::up * 1.5f;
        standing = w.Create("Tree 1")->transform();
        standing->setPosition(at);
        GameObject* model = w.Create("Model");
        model->transform()->SetParent(standing, false);
        log = w.Create("Log(Clone)");
        log->setTag("Tree");
        log->transform()->setPosition(at);
        log->transform()->setRotation(Quaternion::Euler(-90, 0, 0));
        log->transform()->SetParent(standing, true);
        auto* cap = log->AddComponent<CapsuleCollider>();
        cap->radius = 0.22f;
        cap->height = 6;
        cap->direction = 2;
        cap->center = {0, 0, 3};
        w.Step(1, kStep);
    }
    // Local pitches: shut at 30 and -4 (its raised pose), open at 0 and 26.
    void Jaws(float top, float bottom) {
        crane->unit4_top->setLocalEulerAngles({top, 0, 0});
        crane->unit4_bottom->setLocalEulerAngles({bottom, 0, 0});
        w.Step(2, kStep);
    }
    HarvesterHand* jaw(int i) { return hand->hands[i].get(); }
};

}  // namespace

TEST(Grab, JawsNoticeTheTrunkByTheirOwnTriggerVolumes) {
    Harvester h;
    h.PlantTree();
    EXPECT_FALSE(h.jaw(0)->treeCaptured);
    EXPECT_FALSE(h.jaw(1)->treeCaptured);
    h.Jaws(30, -4);
    EXPECT_TRUE(h.jaw(0)->treeCaptured);
    EXPECT_TRUE(h.jaw(1)->treeCaptured);
}

TEST(Grab, AForestsLogsComeFromItsTemplateAndTheJawsNoticeThem) {
    Harvester h;
    // The shipped forests' make-up: the log template under an inactive holder, trees, a last child that is no tree.
    GameObject* templates = h.w.Create("Templates");
    GameObject* tmpl = h.w.Create("Log");
    tmpl->transform()->SetParent(templates->transform(), false);
    tmpl->setTag("Tree");
    auto* cap = tmpl->AddComponent<CapsuleCollider>();
    cap->radius = 0.22f;
    cap->height = 6;
    cap->direction = 2;
    cap->center = {0, 0, 3};
    templates->SetActive(false);
    GameObject* forest = h.w.Create("Forest");
    Vector3 at = h.crane->grabPoint->position() - Vector3::up * 1.5f;
    for (const char* name : {"Tree 1", "Tree 2", "Log Pile"}) {
        Transform* t = h.w.Create(name)->transform();
        t->SetParent(forest->transform(), false);
        t->setPosition(at);
        t->setLocalScale({1.2f, 1.2f, 1.2f});
        at += Vector3::right * 30;
    }
    auto* zones = forest->AddComponent<ForestLogZones>();
    zones->log = tmpl;
    h.w.Step(2, kStep);
    EXPECT_EQ(forest->transform()->GetChild(0)->childCount(), 1);
    EXPECT_EQ(forest->transform()->GetChild(1)->childCount(), 1);
    EXPECT_EQ(forest->transform()->GetChild(2)->childCount(), 0);  // the last child gets none
    GameObject* log = forest->transform()->GetChild(0)->GetChild(0)->gameObject();
    EXPECT_NE(log->name().find("Log"), std::string::npos);
    h.Jaws(30, -4);
    EXPECT_TRUE(h.jaw(0)->treeCaptured);
    EXPECT_TRUE(h.jaw(1)->treeCaptured);
    EXPECT_EQ(h.jaw(0)->tree.get(), log);
}

TEST(Grab, TheSawWorksOnlyWithEveryJawRoundALogAndCutsAtOnceWithinHalfASecondOfItsPress) {
    Harvester h;
    h.hand->buttonSaw = h.w.Create("Saw")->AddComponent<Button>();
    GameObject* felled = h.w.Create("Felled Logs");
    h.hand->treesContainer = felled->transform();
    h.PlantTree();
    h.w.Step(1, kStep);
    h.Jaws(30, 26);  // one jaw round it
    EXPECT_TRUE(h.jaw(0)->treeCaptured);
    EXPECT_FALSE(h.jaw(1)->treeCaptured);
    EXPECT_FALSE(h.hand->buttonSaw->interactable);

    // Pressed while the last jaw is still open: nothing yet; closed 0.3 s later: cut at once.
    h.hand->ButtonSawClicked();
    EXPECT_EQ(h.log->GetComponent<Rigidbody>(), nullptr);
    h.w.Step(15, kStep);
    h.Jaws(30, -4);
    Rigidbody* body = h.log->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(h.log->name(), "Cargo");
    EXPECT_EQ(h.log->transform()->parent(), h.jaw(0)->transform());
    EXPECT_FALSE(body->useGravity);
    EXPECT_FALSE(h.standing->Find("Model")->gameObject()->activeSelf());  // the standing tree is gone

    // Opened: it drops into the container; grabbed again it is held, still "Cargo" (so never counted twice).
    h.Jaws(0, 26);
    EXPECT_EQ(h.log->transform()->parent(), felled->transform());
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(body->angularDrag, 1);
    EXPECT_FALSE(h.hand->buttonSaw->interactable);
}

TEST(Grab, ASawPressOlderThanHalfASecondCutsNothing) {
    Harvester h;
    h.hand->buttonSaw = h.w.Create("Saw")->AddComponent<Button>();
    h.PlantTree();
    h.Jaws(30, 26);
    h.hand->ButtonSawClicked();
    h.w.Step(40, kStep);  // 0.8 s
    h.Jaws(30, -4);
    EXPECT_EQ(h.log->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(h.hand->buttonSaw->interactable);  // every jaw round a standing log: the saw is usable
    h.hand->ButtonSawClicked();
    EXPECT_NE(h.log->GetComponent<Rigidbody>(), nullptr);
}

TEST(Felling, APropIsKnockedAwayFromTheBreakerOnceAndATreeMarkShowsOnlyToTheHarvester) {
    TestWorld w;
    GameObject* prop = w.Create("Crate");
    prop->transform()->setPosition({0, 0.5f, 0});
    prop->AddComponent<BoxCollider>();
    auto* breakable = prop->AddComponent<BreakableObject>();
    breakable->destrucitonForce = 500;
    GameObject* mark = w.Create("Mark");
    mark->AddComponent<BoxCollider>()->isTrigger = true;
    mark->AddComponent<HighlightTree>();
    // The breaker far from the map's origin, coming from the west.
    GameObject* breaker = w.Create("Breaker");
    breaker->setTag("Breaker");
    auto* body = breaker->AddComponent<Rigidbody>();
    body->isKinematic = true;
    breaker->AddComponent<BoxCollider>()->isTrigger = true;
    breaker->transform()->setPosition({-3, 0.5f, 0});
    w.Step(2, kStep);
    EXPECT_FALSE(mark->activeSelf());  // no harvester in the level
    for (float x : {-1.2f, -0.8f, -2.5f, -0.9f}) {
        breaker->transform()->setPosition({x, 0.5f, 0});
        w.Step(2, kStep);
    }
    Rigidbody* knocked = prop->GetComponent<Rigidbody>();
    ASSERT_NE(knocked, nullptr);
    EXPECT_EQ(prop->GetComponents<Rigidbody>().size(), 1u);
    EXPECT_GT(knocked->velocity().x, 0.5f);  // away from the breaker
    EXPECT_NEAR(knocked->velocity().x, 500 / 100.0f * 0.958f, 0.6f);  // one impulse only
}
