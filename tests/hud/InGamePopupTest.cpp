/*
 * Follows popups from a small hand-built pool through their whole life: taken out, shown with a
 * text, colour and lifetime, rising and fading, and returned for reuse. The scene must be built
 * before the first Pop, since the pool reads its groups in Init. Lifetimes run on scaled game
 * time, so both tests depend on the time scale that the scene sets to 1.
 */
#include <gtest/gtest.h>

#include "core/ObjectPool.hpp"
#include "engine/render/Camera.hpp"
#include "hud/InGamePopup.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// A camera to the east of the origin and a "Popup" pool of one popup (TTL 2, fade 1, 1 unit/s).
struct PopupScene {
    explicit PopupScene(TestWorld& w) {
        Time::setTimeScale(1);
        GameObject* cam = w.Create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setPosition({10, 0, 0});
        cam->AddComponent<Camera>();
        GameObject* root = w.Create("Pool");
        GameObject* group = w.Create("Popup");
        group->transform()->SetParent(root->transform());
        // The group holds a template and one popup, both inactive, so a single object is ready to
        // hand out.
        for (const char* n : {"Template", "Popup1"}) {
            GameObject* g = w.Create(n);
            g->transform()->SetParent(group->transform());
            auto* p = g->AddComponent<InGamePopup>();
            p->text = g->AddComponent<TextMesh>();
            p->speed = 1;
            g->SetActive(false);
        }
        pool = root->AddComponent<ObjectPool>();
        pool->Init();
    }
    InGamePopup* Pop() { return pool->Pop("Popup")->GetComponent<InGamePopup>(); }
    ObjectPool* pool;
};
}  // namespace

TEST(InGamePopup, RisesFacingTheCameraFadesOverItsLastSecondAndGoesBackToThePool) {
    TestWorld w;
    PopupScene s(w);
    InGamePopup* p = s.Pop();
    p->Show({0, 0, 0}, Color::red, "Damaged", 0);
    TextMesh* t = p->text.get();
    EXPECT_EQ(t->text, "Damaged");
    EXPECT_EQ(t->sortingOrder, 10);
    // The 0 passed to Show selects the popup's own lifetime of 2 s.
    EXPECT_EQ(p->special_ttl, 2);

    w.StepSeconds(0.9);
    EXPECT_EQ(t->color.a, 1);
    EXPECT_EQ(t->color.r, 1);
    EXPECT_NEAR(p->transform()->position().y, 0.9f, 0.05f);
    Vector3 e = p->transform()->eulerAngles();
    // The camera lies towards +x, which is a yaw of 90; half a turn more gives 270.
    EXPECT_NEAR(e.y, 270, 0.01f);  // looking at the camera, turned round so the text reads
    EXPECT_NEAR(e.x, 0, 0.01f);
    EXPECT_NEAR(e.z, 0, 0.01f);
    w.StepSeconds(0.6);
    // At 1.5 s, half of the one-second fade is left, so alpha is 0.5; at 2.05 s the popup is gone.
    EXPECT_NEAR(t->color.a, 0.5f, 0.05f);
    EXPECT_TRUE(p->gameObject()->activeSelf());
    w.StepSeconds(0.55);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_FALSE(s.pool->groups["Popup"][0].active);
    EXPECT_EQ(s.Pop(), p);  // free again
}

TEST(InGamePopup, StandsStillWhilePausedAndTakesItsOwnLifetime) {
    TestWorld w;
    PopupScene s(w);
    InGamePopup* p = s.Pop();
    p->Show({0, 5, 0}, Color::white, "-30 sec", 0.5f);
    w.StepSeconds(0.2);
    Vector3 at = p->transform()->position();
    Time::setTimeScale(0);
    w.StepSeconds(3);
    EXPECT_EQ(p->transform()->position(), at);
    EXPECT_TRUE(p->gameObject()->activeSelf());
    Time::setTimeScale(1);
    // Only unpaused time counts: 0.2 + 0.35 = 0.55 s, just past the lifetime of 0.5 s.
    w.StepSeconds(0.35);
    EXPECT_FALSE(p->gameObject()->activeSelf());
}
