// The small presentation helpers: billboards, the wandering camera, objects per level, reset points.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/render/Camera.hpp"
#include "support/TestWorld.hpp"
#include "world/Presentation.hpp"

using namespace th;
using namespace th::test;

TEST(BillboardSprite, FollowsTheCameraOnceASecond) {
    TestWorld w;
    GameObject* cam = w.Create("Main Camera");
    cam->setTag("MainCamera");
    cam->AddComponent<Camera>();
    auto* sprite = w.Add<BillboardSprite>("Sign");
    w.Step(1, 0.1);
    EXPECT_GT(Vector3::Dot(sprite->transform()->forward(), cam->transform()->forward()), 0.999f) << "aligned at once";

    cam->transform()->setRotation(Quaternion::Euler(0, 90, 0));
    float lag = 0;
    // The 3 s cap ends the loop for a sprite that never turns, leaving the upper bound on lag to
    // fail.
    while (Vector3::Dot(sprite->transform()->forward(), Vector3::right) < 0.999f && lag < 3) {
        w.Step(1, 0.1);
        lag += 0.1f;
    }
    EXPECT_GT(lag, 0.0f);
    // One second in ticks of 0.1 s, with 0.05 to spare for rounding in the summed floats.
    EXPECT_LE(lag, 1.05f);

    BillboardSprite::alignNotLook = false;  // looking at the camera instead
    sprite->transform()->setPosition({0, 0, 10});
    cam->transform()->setPosition({0, 0, 0});
    // Called directly, so there is no interval to wait for. From z 10 towards a camera at the
    // origin is straight back.
    sprite->Align();
    // The flag is static and shared by every sprite, so it goes back before anything else runs.
    BillboardSprite::alignNotLook = true;
    EXPECT_GT(Vector3::Dot(sprite->transform()->forward(), Vector3::back), 0.999f);
}

TEST(CameraShake, TwoStartedTogetherWanderDifferentlyRoundWhereTheyStarted) {
    TestWorld w;
    auto* a = w.Add<CameraShake>("A");
    auto* b = w.Add<CameraShake>("B");
    a->transform()->setPosition({5, 5, 5});
    b->transform()->setPosition({5, 5, 5});
    float apart = 0, reach = 0;
    // 300 steps of 1/30 s make 10 s of wandering. Peaks are kept because the two may pass close to
    // each other at any one moment.
    for (int i = 0; i < 300; ++i) {
        w.Step(1, 1.0 / 30);
        Vector3 pa = a->transform()->position(), pb = b->transform()->position();
        apart = std::max(apart, (pa - pb).magnitude());
        reach = std::max(reach, (pa - Vector3(5, 5, 5)).magnitude());
        ASSERT_FLOAT_EQ(pa.z, 5) << "only across the view";
    }
    EXPECT_GT(apart, 0.5f);
    EXPECT_GT(reach, 0.3f);
    EXPECT_LT(reach, 3.5f * 1.5f) << "within the two radii";
}

TEST(SetObjActiveOnLevel, ShowsAndHidesItsLevelsObjectsAndLeavesOtherLevelsAlone) {
    // The level is static and would carry over into later tests. Nothing in the loop returns
    // early, so the restore at the end is reached.
    int saved = PlayerData::missionLevel;
    for (int level : {1, 5}) {
        SCOPED_TRACE(level);
        TestWorld w;
        PlayerData::missionLevel = level;
        GameObject* shown = w.Create("Shown");
        shown->SetActive(false);
        GameObject* hidden = w.Create("Hidden");
        GameObject* g = w.Create("Levels");
        // Kept inactive until both lists are filled, so the component first runs with them
        // complete.
        g->SetActive(false);
        auto* s = g->AddComponent<SetObjActiveOnLevel>();
        // The lists are indexed by level: slot 0 holds a null reference that must be tolerated,
        // slot 1 belongs to level 1, and level 5 lies past both ends and changes nothing.
        s->setActiveObj = {Ref<GameObject>(), shown};
        s->setInactiveObj.resize(2);
        s->setInactiveObj[1].objects = {hidden};
        g->SetActive(true);
        w.Step(1);
        EXPECT_EQ(shown->activeSelf(), level == 1);
        EXPECT_EQ(hidden->activeSelf(), level != 1);
    }
    PlayerData::missionLevel = saved;
}

TEST(RefreshResetPosition, TheLastChildOfTheSecondGroupBecomesResetPointTwo) {
    TestWorld w;
    GameObject* gmObject = w.Create("GameManager");
    gmObject->SetActive(false);
    auto* gm = gmObject->AddComponent<GameManager>();
    GameObject* root = w.Create("Points");
    root->SetActive(false);
    for (const char* name : {"First", "Second"}) w.Create(name)->transform()->SetParent(root->transform(), false);
    Transform* second = root->transform()->GetChild(1);
    for (const char* name : {"a", "b", "c"}) w.Create(name)->transform()->SetParent(second, false);
    root->AddComponent<RefreshResetPosition>()->manager = gm;
    root->SetActive(true);
    w.Step(1);
    // An assert, since the next line indexes element 1.
    ASSERT_EQ(gm->resPoints.size(), 2u);
    EXPECT_EQ(gm->resPoints[1].get(), second->GetChild(2));

    GameObject* car = w.Create("Car");
    car->SetActive(false);
    car->transform()->SetPositionAndRotation({4, 5, 6}, Quaternion::Euler(0, 40, 0));
    car->AddComponent<AlignCar>();
    car->SetActive(true);
    // No step comes between activation and these checks, so AlignCar has to act as its object
    // becomes active.
    EXPECT_EQ(car->transform()->position(), Vector3::zero);
    EXPECT_LT(Quaternion::Angle(car->transform()->rotation(), Quaternion::identity), 0.01f);
}
