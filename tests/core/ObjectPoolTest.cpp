#include <gtest/gtest.h>

#include "core/ObjectPool.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// A pool with groups "Popup" (template and two objects) and "Bot" (template only).
ObjectPool* makePool(TestWorld& w) {
    GameObject* root = w.Create("Pool");
    auto group = [&](const char* key, int objects) {
        GameObject* g = w.Create(key);
        g->transform()->SetParent(root->transform());
        for (int i = 0; i <= objects; ++i) {
            GameObject* o = w.Create(i == 0 ? std::string(key) + "Template" : key + std::to_string(i));
            o->transform()->SetParent(g->transform());
            o->SetActive(false);
        }
    };
    group("Popup", 2);
    group("Bot", 0);
    auto* pool = root->AddComponent<ObjectPool>();
    pool->Init();
    return pool;
}
}  // namespace

TEST(ObjectPool, PopsInChildOrderReusesReturnedObjectsAndGrowsByOne) {
    TestWorld w;
    ObjectPool* pool = makePool(w);
    EXPECT_TRUE(ObjectPool::Instance == pool);
    GameObject* a = pool->Pop("Popup");
    GameObject* b = pool->Pop("Popup");
    GameObject* c = pool->Pop("Popup");
    EXPECT_EQ(a->name(), "Popup1");
    EXPECT_EQ(b->name(), "Popup2");
    EXPECT_EQ(c->name(), "PopupTemplate(Clone)");  // a copy of the template joins the group
    EXPECT_EQ(c->transform()->parent()->gameObject()->name(), "Popup");
    EXPECT_TRUE(a->activeSelf() && b->activeSelf() && c->activeSelf());
    EXPECT_EQ(pool->groups["Popup"].size(), 3u);

    pool->Return(a, "Popup");
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(pool->groups["Popup"][0].active);
    EXPECT_EQ(pool->Pop("Popup"), a);  // the first free node wins
    pool->Return(b);                   // found without its key
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(pool->groups["Popup"].size(), 3u);

    // A group with only its template copies on the first pop; the template stays hidden.
    GameObject* bot = pool->Pop("Bot");
    EXPECT_EQ(bot->name(), "BotTemplate(Clone)");
    EXPECT_FALSE(pool->templates["Bot"]->activeSelf());
    EXPECT_EQ(pool->groups["Bot"].size(), 1u);
}
