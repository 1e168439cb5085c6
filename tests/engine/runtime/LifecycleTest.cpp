/*
 * Checks when components receive their hooks, how references behave when objects die, what a
 * copied object points at, and how transforms combine through parents. Recorder appends each hook
 * to one shared list, and take() empties that list, so every comparison covers just the calls
 * since the previous one. The list outlives a single test, so tests that use it clear it before
 * they begin. Linker supplies references for the copying tests, and Thrower supplies a hook that
 * fails in every frame.
 */
#include <gtest/gtest.h>

#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// Shared by all recorders, so the order between different components can be seen as well.
std::vector<std::string> g_calls;

// Writes every hook it receives into g_calls as "name:Hook".
class Recorder : public MonoBehaviour {
    TH_COMPONENT(Recorder, MonoBehaviour)
    std::string label = "r";
    void note(const char* h) { g_calls.push_back(label + ":" + h); }
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void FixedUpdate() override { note("FixedUpdate"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
};

// Holds references to a transform, an object and a list of its own type, plus a plain number.
// Reflect names them all, and the copying test checks each after Instantiate.
class Linker : public MonoBehaviour {
    TH_COMPONENT(Linker, MonoBehaviour)
    Ref<Transform> inside;
    Ref<GameObject> outside;
    std::vector<Ref<Linker>> peers;
    int count = 3;
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("inside", inside);
        v.field("outside", outside);
        v.field("peers", peers);
        v.field("count", count);
    }
};

// The reference is never set, so every Update throws when it is used.
class Thrower : public MonoBehaviour {
    TH_COMPONENT(Thrower, MonoBehaviour)
    Ref<Transform> missing;
    void Update() override { missing->setPosition(Vector3::one); }
};
TH_DESCRIBE(Thrower)

std::vector<std::string> take() {
    // Returns the calls and clears the list in one go, so a hook that runs twice cannot hide in a
    // later comparison.
    auto c = g_calls;
    g_calls.clear();
    return c;
}
using V = std::vector<std::string>;
}  // namespace

TEST(Lifecycle, HooksInOrderFromCreationToDestruction) {
    TestWorld w;
    // Drops calls left by earlier tests in the same process.
    g_calls.clear();
    GameObject* g = w.Create("A");
    auto* r = g->AddComponent<Recorder>();
    EXPECT_EQ(take(), (V{"r:Awake", "r:OnEnable"}));

    // Start comes before the first FixedUpdate and Update, once.
    w.Step(1, 0.02);
    // A frame of 0.02 seconds holds exactly one fixed step, so FixedUpdate shows up once in each
    // of these frames.
    EXPECT_EQ(take(), (V{"r:Start", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));
    w.Step(1, 0.02);
    EXPECT_EQ(take(), (V{"r:FixedUpdate", "r:Update", "r:LateUpdate"}));

    r->setEnabled(false);
    EXPECT_EQ(take(), (V{"r:OnDisable"}));
    w.Step(1, 0.02);
    EXPECT_TRUE(take().empty());
    r->setEnabled(true);
    EXPECT_EQ(take(), (V{"r:OnEnable"}));

    g->SetActive(false);
    EXPECT_EQ(take(), (V{"r:OnDisable"}));
    g->SetActive(true);
    EXPECT_EQ(take(), (V{"r:OnEnable"}));  // no second Awake or Start

    Destroy(g);
    EXPECT_TRUE(take().empty());  // at the end of the frame
    w.Step(1, 0.02);
    // Destroy only marks the object. It still runs its whole last frame, and OnDisable and
    // OnDestroy follow after LateUpdate.
    EXPECT_EQ(take(), (V{"r:FixedUpdate", "r:Update", "r:LateUpdate", "r:OnDisable", "r:OnDestroy"}));
}

TEST(Lifecycle, InactiveObjectsWaitAndChildrenFollowParents) {
    TestWorld w;
    g_calls.clear();
    GameObject* parent = w.Create("P");
    GameObject* child = w.Create("C");
    child->transform()->SetParent(parent->transform());
    parent->SetActive(false);
    auto* r = child->AddComponent<Recorder>();
    // The label can still be changed after AddComponent because nothing has woken yet. Under an
    // active parent, Awake would already have been noted as "r:Awake".
    r->label = "c";
    EXPECT_TRUE(take().empty());  // nothing wakes under an inactive parent
    parent->SetActive(true);
    EXPECT_EQ(take(), (V{"c:Awake", "c:OnEnable"}));
    parent->SetActive(false);
    EXPECT_EQ(take(), (V{"c:OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own flag is untouched by its parent; only the combined state in the hierarchy
    // turns false.
    EXPECT_TRUE(child->activeSelf());
    child->SetActive(false);
    parent->SetActive(true);
    EXPECT_TRUE(take().empty());  // the child stays off by its own flag
    child->SetActive(true);
    EXPECT_EQ(take(), (V{"c:OnEnable"}));
    // Destroying the parent takes the child with it.
    Ref<GameObject> cref(child);
    DestroyImmediate(parent);
    // The child was enabled, so it gets OnDisable before OnDestroy, and at once, without waiting
    // for the end of a frame.
    EXPECT_EQ(take(), (V{"c:OnDisable", "c:OnDestroy"}));
    EXPECT_TRUE(cref == nullptr);
}

TEST(Lifecycle, RefsGoNullWhenObjectsDie) {
    TestWorld w;
    GameObject* a = w.Create("A");
    GameObject* b = w.Create("B");
    Ref<GameObject> ra(a), rb(b);
    Ref<Transform> rt(b->transform());
    DestroyImmediate(a);
    EXPECT_TRUE(ra == nullptr);
    EXPECT_FALSE(ra);
    Destroy(b);
    EXPECT_TRUE(rb != nullptr);  // still there until the frame ends
    w.Step();
    EXPECT_TRUE(rb == nullptr);
    EXPECT_TRUE(rt == nullptr);
    // Using a dead reference throws an error that can be caught, instead of reaching into freed
    // memory.
    EXPECT_THROW(rb->name(), NullReferenceError);
    // A new object in the freed slot is not mistaken for the old one.
    GameObject* c = w.Create("C");
    EXPECT_TRUE(rb == nullptr);
    EXPECT_EQ(Ref<GameObject>(c)->name(), "C");
}

TEST(Lifecycle, ExceptionsInHooksAreLoggedAndOthersRunOn) {
    TestWorld w;
    g_calls.clear();
    // The failing component is added first, so the test shows that its exception does not keep the
    // other one from being updated.
    w.Add<Thrower>("Bad");
    w.Add<Recorder>("Good");
    w.Step(3);
    // Three entries for three frames: a component that throws is neither switched off nor reported
    // only once.
    EXPECT_EQ(TestWorld::LogCount("Thrower.Update: NullReferenceException"), 3);
    EXPECT_TRUE(TestWorld::LogContains("object 'Bad'"));
    int updates = 0;
    // The comparison yields 1 or 0, so the sum counts the matching entries.
    for (auto& c : g_calls) updates += c == "r:Update";
    EXPECT_EQ(updates, 3);
}

TEST(Instantiate, RemapsReferencesInsideTheCopyAndKeepsOutsideOnes) {
    TestWorld w;
    GameObject* outside = w.Create("Outside");
    GameObject* root = w.Create("Truck");
    GameObject* wheel = w.Create("Wheel");
    wheel->transform()->SetParent(root->transform());
    wheel->transform()->setLocalPosition({1, 0, 2});
    auto* l = root->AddComponent<Linker>();
    auto* l2 = wheel->AddComponent<Linker>();
    l->inside = wheel->transform();
    l->outside = outside;
    // The list points at the component itself and at one on a child. Both lie inside the copied
    // tree, so both must be redirected.
    l->peers = {l, l2};
    l->count = 7;
    root->transform()->setPosition({10, 0, 0});

    GameObject* copy = Instantiate(root);
    EXPECT_EQ(copy->name(), "Truck(Clone)");
    auto* cl = copy->GetComponent<Linker>();
    ASSERT_NE(cl, nullptr);
    Transform* cwheel = copy->transform()->Find("Wheel");
    ASSERT_NE(cwheel, nullptr);
    // Rules out that the copy's child is simply the original wheel, which the reference checks
    // below rely on.
    EXPECT_NE(cwheel, wheel->transform());
    EXPECT_TRUE(cl->inside == cwheel);
    // This target is not part of the copied tree, so the copy keeps pointing at the very same
    // object.
    EXPECT_TRUE(cl->outside == outside);
    EXPECT_TRUE(cl->peers[0] == cl);
    EXPECT_TRUE(cl->peers[1] == cwheel->gameObject()->GetComponent<Linker>());
    EXPECT_EQ(cl->count, 7);
    // The copy keeps the root's position (10, 0, 0), and the wheel's local (1, 0, 2) adds up to
    // (11, 0, 2).
    EXPECT_EQ(cwheel->position(), Vector3(11, 0, 2));
    EXPECT_TRUE(cl->isAwake());

    // Under a parent, the copy keeps its local pose there.
    GameObject* holder = w.Create("Holder");
    holder->transform()->setPosition({0, 5, 0});
    // Given a component, Instantiate copies the object it sits on and returns the matching
    // component of the copy. The local (10, 0, 0) under a holder at (0, 5, 0) ends up at (10, 5,
    // 0).
    Linker* c2 = Instantiate(l, holder->transform());
    EXPECT_EQ(c2->transform()->parent(), holder->transform());
    EXPECT_EQ(c2->transform()->position(), Vector3(10, 5, 0));
}

TEST(Transform, HierarchyMathAndChangeBits) {
    TestWorld w;
    Transform* a = w.Create("A")->transform();
    Transform* b = w.Create("B")->transform();
    a->setPosition({1, 0, 0});
    // A quarter turn about y carries the forward axis z onto x. The child's local (0, 0, 2) thus
    // becomes (2, 0, 0), and adding the parent's (1, 0, 0) gives (3, 0, 0).
    a->setRotation(Quaternion::Euler(0, 90, 0));
    b->SetParent(a, false);
    b->setLocalPosition({0, 0, 2});
    EXPECT_EQ(b->position(), Vector3(3, 0, 0));
    EXPECT_EQ(a->InverseTransformPoint({3, 0, 0}), Vector3(0, 0, 2));
    EXPECT_EQ(b->forward(), Vector3::right);
    // Re-parenting with world position kept.
    b->SetParent(nullptr, true);
    EXPECT_EQ(b->position(), Vector3(3, 0, 0));
    EXPECT_NEAR(b->eulerAngles().y, 90, 1e-3);
    b->SetParent(a, true);
    // Keeping the world position means working out the local one anew, which must lead back to the
    // (0, 0, 2) it started from.
    EXPECT_EQ(b->localPosition(), Vector3(0, 0, 2));
    EXPECT_EQ(a->Find("B"), b);
    EXPECT_EQ(GameObject::Find("/A/B"), b->gameObject());
    EXPECT_EQ(b->path(), "A/B");
    // Moving a parent marks its children as moved.
    b->ClearChangeBits(Transform::ChangedAll);
    a->setPosition({0, 0, 0});
    EXPECT_TRUE(b->hasChanged());
    EXPECT_TRUE(b->changeBits() & Transform::ChangedPhysics);
    b->LookAt(Vector3(0, 0, 10));
    EXPECT_LT(Vector3::Angle(b->forward(), Vector3(0, 0, 10) - b->position()), 0.1f);
    // The child already hangs under this parent, so the call would close a loop in the hierarchy
    // and is refused.
    EXPECT_THROW(a->SetParent(b), std::logic_error);
}
TH_REGISTER(Recorder)
TH_REGISTER(Linker)

// A copy made from a template kept under a switched-off parent, as a forest
// hands out a log per tree: everything under the copy is on, and a part
// switched off in the template comes to life once switched on.
TEST(Instantiate, ACopyOfAStoredTemplateIsOnThroughoutAndItsOffPartsComeOnLater) {
    TestWorld w;
    GameObject* templates = w.Create("Templates");
    templates->SetActive(false);
    GameObject* log = w.Create("Log");
    log->transform()->SetParent(templates->transform());
    GameObject* trunk = w.Create("Trunk");
    trunk->transform()->SetParent(log->transform());
    // The object sits under a switched-off parent, so the recorder is disabled before it could
    // have woken.
    trunk->AddComponent<Recorder>()->setEnabled(false);
    take();

    // No parent is given, so the copy does not land under the switched-off template holder and is
    // active in the hierarchy.
    GameObject* copy = Instantiate(log, Vector3(3, 0, 0), Quaternion::identity);
    GameObject* part = copy->transform()->Find("Trunk")->gameObject();
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_TRUE(part->activeInHierarchy());
    auto* r = part->GetComponent<Recorder>();
    EXPECT_FALSE(r->isLive());
    // Awake depends on the object being active, not on the component being enabled, so it runs for
    // the disabled recorder while OnEnable waits for setEnabled.
    EXPECT_EQ(take(), V({"r:Awake"}));
    r->setEnabled(true);
    EXPECT_TRUE(r->isLive());
    EXPECT_EQ(take(), V({"r:OnEnable"}));
}
