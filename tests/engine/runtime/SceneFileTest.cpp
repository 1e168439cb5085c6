/*
 * Loads scenes and prefabs from JSON into a test world and checks the objects that result, then
 * dumps, reloads, breaks and swaps them. A component's Reflect lists the fields the loader may
 * fill, and references written as paths become pointers to live objects. Each fixture test has a
 * temporary assets folder holding one prefab, "crate", which many of the tests build on. Loads by
 * name read from that folder, while LoadScene on the world takes parsed JSON directly.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Engine.hpp"
#include "support/TestWorld.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
enum class Mode { Calm, Wild };
}
// These names are the values a scene file may use for the enum; another word is refused with a
// message that lists them.
TH_ENUM_NAMES(Mode, "Calm", "Wild")

namespace {
// A plain record inside a component's list. Its reference has to be resolved just like one held
// directly by the component.
struct Entry {
    TH_RECORD(Entry)
    std::string label;
    Ref<Transform> where;
    std::vector<int> numbers;
    template <class V>
    void Reflect(V& v) {
        v.field("label", label);
        v.field("where", where);
        v.field("numbers", numbers);
    }
};

// Holds one field of each kind the loader must handle. The string passed to v.field is the key in
// the JSON, and a key not listed there is an error.
class Sample : public MonoBehaviour {
    TH_COMPONENT(Sample, MonoBehaviour)
    float speed = 1;
    int count = 0;
    bool flag = false;
    std::string text;
    Vector3 offset;
    Quaternion turn;
    Color tint = Color::white;
    Mode mode = Mode::Calm;
    Ref<GameObject> target;
    Ref<Sample> peer;
    std::vector<Entry> entries;
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("speed", speed);
        v.field("count", count);
        v.field("flag", flag);
        v.field("text", text);
        v.field("offset", offset);
        v.field("turn", turn);
        v.field("tint", tint);
        v.field("mode", mode);
        v.field("target", target);
        v.field("peer", peer);
        v.field("entries", entries);
    }
};
TH_REGISTER(Sample)

// An assets folder of its own for the test, restored afterwards.
class SceneFiles : public ::testing::Test {
protected:
    // Members are initialised in this order: the world must exist before tempPath is called, and
    // the old assets root is saved before SetUp replaces it.
    TestWorld w;
    std::string saved = Assets::Root();
    std::string root = w.tempPath("assets");
    void SetUp() override {
        std::filesystem::create_directories(root + "/scenes");
        std::filesystem::create_directories(root + "/prefabs");
        Assets::SetRoot(root);
        // "Lid" has no leading slash, and in every instance it must resolve to that instance's own
        // child.
        Write("prefabs/crate.json", R"({"name": "Crate", "tag": "Cargo",
            "components": [{"component": "Sample", "speed": 2, "target": "Lid"}],
            "children": [{"name": "Lid", "position": [0, 1, 0]}]})");
    }
    void TearDown() override { Assets::SetRoot(saved); }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root + "/" + rel) << text; }
};

// Truck refers to Cargo, which comes later in the list, so references can be resolved only after
// the objects exist. Paths appear both with a leading slash and without one. The second entry
// gives only a label and leaves its other fields at their defaults.
const char* kScene = R"({
  "name": "sample",
  "objects": [
    {"name": "Ground", "layer": 0, "position": [0, -1, 0]},
    {"name": "Truck", "id": "truck", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"component": "Sample", "speed": 12.5, "count": 3, "flag": true, "text": "go\\nnow",
                     "offset": [1, 0, 0], "turn": [0, 45, 0], "tint": "#ff8000", "mode": "Wild",
                     "target": "/Ground", "peer": "Cargo",
                     "entries": [{"label": "a", "where": "Truck/Cab", "numbers": [1, 2]}, {"label": "b"}]}],
     "children": [{"name": "Cab", "active": false, "position": [0, 1, 0]}]},
    {"prefab": "crate", "name": "Cargo", "position": [5, 0, 0],
     "set": {"": {"Sample.count": 9}, "Lid": {}}}
  ]
})";
}  // namespace

TEST_F(SceneFiles, LoadsObjectsFieldsReferencesAndPrefabs) {
    w.LoadScene(Value::Parse(kScene));
    GameObject* truck = GameObject::Find("Truck");
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->tag(), "Player");
    EXPECT_EQ(truck->transform()->position(), Vector3(1, 2, 3));
    auto* s = truck->GetComponent<Sample>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->speed, 12.5f);
    // The raw string holds an escaped backslash, so the loaded text has a backslash and an n, not
    // a line break.
    EXPECT_EQ(s->text, "go\\nnow");
    EXPECT_EQ(s->mode, Mode::Wild);
    // The green byte 80 in hexadecimal is 128, stored as a fraction of 255.
    EXPECT_NEAR(s->tint.g, 128 / 255.0f, 1e-6);
    EXPECT_TRUE(s->target == GameObject::Find("Ground"));
    GameObject* cargo = GameObject::Find("Cargo");
    ASSERT_NE(cargo, nullptr);
    EXPECT_TRUE(s->peer == cargo->GetComponent<Sample>());
    ASSERT_EQ(s->entries.size(), 2u);
    EXPECT_EQ(s->entries[0].numbers, (std::vector<int>{1, 2}));
    EXPECT_TRUE(s->entries[0].where == truck->transform()->Find("Cab"));
    EXPECT_FALSE(truck->transform()->Find("Cab")->gameObject()->activeSelf());
    // The prefab instance: its own fields, the override, and a reference inside it.
    auto* cs = cargo->GetComponent<Sample>();
    EXPECT_EQ(cargo->tag(), "Cargo");
    EXPECT_FLOAT_EQ(cs->speed, 2);
    // The empty key in "set" addresses the root of the instance. Only count is overridden there,
    // so speed keeps the prefab's 2.
    EXPECT_EQ(cs->count, 9);
    EXPECT_TRUE(cs->target == cargo->transform()->Find("Lid")->gameObject());
    EXPECT_TRUE(cs->isAwake());
}

// A prefab instance's child takes components of the scene's and whole objects of its own.
TEST_F(SceneFiles, AnInstanceChildTakesComponentsAndObjectsOfTheScenes) {
    w.LoadScene(Value::Parse(R"({"objects": [{"prefab": "crate", "name": "Cargo", "add": {
        "Lid": {"components": [{"component": "Sample", "count": 4}],
                "children": [{"name": "Strap", "position": [0, 0.5, 0],
                              "components": [{"component": "Sample", "target": "/Cargo/Lid"}]}]}}}]})"));
    Transform* lid = GameObject::Find("Cargo")->transform()->Find("Lid");
    ASSERT_NE(lid, nullptr);
    ASSERT_NE(lid->gameObject()->GetComponent<Sample>(), nullptr);
    EXPECT_EQ(lid->gameObject()->GetComponent<Sample>()->count, 4);
    Transform* strap = lid->Find("Strap");
    ASSERT_NE(strap, nullptr);
    // The position is in world space: Lid at height 1 plus Strap's own 0.5.
    EXPECT_EQ(strap->position(), Vector3(0, 1.5f, 0));
    EXPECT_TRUE(strap->gameObject()->GetComponent<Sample>()->target == lid->gameObject());
}

TEST_F(SceneFiles, SurviveAJsonRoundTrip) {
    w.LoadScene(Value::Parse(kScene));
    Value first = DumpScene(w->activeScene());
    w.LoadScene(first, "again");
    Value second = DumpScene(w->activeScene());
    // The reload went in under the name "again", so the first name is put back before the two
    // dumps are compared.
    second["name"] = first.find("name")->asString();
    EXPECT_EQ(first.Dump(1), second.Dump(1));
    auto* s = GameObject::Find("Truck")->GetComponent<Sample>();
    // The reference must point into the reloaded scene, not at an object of the scene it replaced.
    EXPECT_TRUE(s->entries[0].where == GameObject::Find("Truck")->transform()->Find("Cab"));
}

// Each case breaks one thing, and the message must name the file and the fault, in most cases with
// the object's path and the field too. The scene "keep" must survive every failed load, so a load
// cannot leave the world half replaced.
TEST_F(SceneFiles, BrokenFilesGiveOneClearMessageAndKeepTheOldScene) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"component": "Nope"}]}]})",
         "object 'A', field 'Nope': unknown component \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"component": "Sample", "sped": 1}]}]})",
         "object 'A', field 'Sample.sped': unknown field \"sped\" of Sample"},
        {R"({"objects": [{"name": "A", "components": [{"component": "Sample", "speed": "fast"}]}]})",
         "object 'A', field 'Sample.speed': expected a number, got \"fast\""},
        {R"({"objects": [{"name": "A", "components": [{"component": "Sample", "target": "/Gone"}]}]})",
         "object 'A', field 'Sample.target': reference \"/Gone\" names no object"},
        {R"({"objects": [{"name": "A", "components": [{"component": "Sample", "peer": "/B"}]}, {"name": "B"}]})",
         "object 'A', field 'Sample.peer': \"/B\" has no Sample"},
        {R"({"objects": [{"name": "A", "components": [{"component": "Sample", "mode": "Mad"}]}]})",
         "\"Mad\" is not a value of enum (Calm, Wild)"},
        {R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})", "object 'A', field 'positon': unknown key"},
        {R"({"objects": [{"prefab": "missing"}]})", "prefab \"missing\" not found"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"component": "Sample", "count": 1.5}]}]}]})",
         "object 'A/B', field 'Sample.count': expected a whole number"},
        {R"({"objects": [{"prefab": "crate", "add": {"Lid": {"objects": []}}}]})",
         "object 'Crate/Lid', field 'objects': expected \"components\" or \"children\""},
        {R"({"objects": [ {"name": "A"}, ]})", "not valid JSON"},
    };
    w.LoadScene(Value::Parse(R"({"objects": [{"name": "Keep"}]})"), "keep");
    for (auto& c : cases) {
        Write("scenes/broken.json", c.json);
        try {
            w->LoadSceneNow("broken");
            // Reached only if the load did not throw, which is itself a failure.
            ADD_FAILURE() << "loaded: " << c.json;
        } catch (const SceneError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("scenes/broken.json"), std::string::npos) << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
        }
        EXPECT_EQ(w->activeScene().name(), "keep");
        EXPECT_NE(GameObject::Find("Keep"), nullptr);
    }
    // Twenty thousand nested arrays are refused the same way, before they can run the stack out.
    Write("scenes/broken.json", "{\"objects\": " + std::string(20000, '[') + std::string(20000, ']') + "}");
    try {
        w->LoadSceneNow("broken");
        ADD_FAILURE() << "loaded the deep file";
    } catch (const SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("nest deeper than 256 levels at line 1"), std::string::npos) << e.what();
    }
    EXPECT_EQ(w->activeScene().name(), "keep");
}

TEST_F(SceneFiles, PrefabsInstantiateAtRunTimeAndScenesLoadAtTheEndOfTheFrame) {
    Write("scenes/two.json", R"({"objects": [{"name": "Second"}]})");
    GameObject* keeper = w.Create("Keeper");
    DontDestroyOnLoad(keeper);
    GameObject* crate = InstantiatePrefab("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->GetComponent<Sample>()->isAwake());
    EXPECT_TRUE(crate->GetComponent<Sample>()->target == crate->transform()->Find("Lid")->gameObject());
    SceneManager::LoadScene("two");
    // LoadScene only asks for the change; the current scene stays until the step below ends its
    // frame.
    EXPECT_EQ(GameObject::Find("Second"), nullptr);
    w.Step();
    EXPECT_EQ(SceneManager::activeSceneName(), "two");
    EXPECT_NE(GameObject::Find("Second"), nullptr);
    // The crate was created in the old scene, so it goes with it.
    EXPECT_EQ(GameObject::Find("Crate"), nullptr);
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);  // kept across loads

    // An async load goes in slices and reports progress.
    std::string many = R"({"objects": [)";
    for (int i = 0; i < 300; ++i) many += std::string(i ? "," : "") + R"({"prefab": "crate"})";
    Write("scenes/many.json", many + "]}");
    SceneManager::LoadSceneAsync("many");
    float progress = -1;
    int frames = 0;
    // The frame limit turns a load that never finishes into a failed check and not a hang.
    while (SceneManager::activeSceneName() != "many" && frames < 1000) {
        w.Step();
        ++frames;
        // Progress is read only while the load is pending. It starts at -1, so reaching 0 proves
        // that at least one frame passed with the load still under way.
        if (w->sceneLoadPending()) progress = std::max(progress, SceneManager::loadProgress());
    }
    EXPECT_EQ(SceneManager::activeSceneName(), "many");
    // Each crate brings its Lid, so 300 instances make 600 objects; Keeper is not counted in this
    // scene.
    EXPECT_EQ(w->activeScene().objectCount(), 600u);
    EXPECT_GE(progress, 0.0f);
}

namespace {
// Serves as both the button and the target. Registering Hit and Take lets a scene file name them
// as "Clicky.Hit" and "Clicky.Take".
class Clicky : public MonoBehaviour {
    TH_COMPONENT(Clicky, MonoBehaviour)
    ActionList onClick;
    ActionListOf<float> onValue;
    int hits = 0;
    float last = 0;
    void Hit(int n) { hits += n; }
    void Take(float v) { last = v; }
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("onClick", onClick);
        v.field("onValue", onValue);
        v.method("Hit", &Clicky::Hit);
        v.method("Take", &Clicky::Take);
    }
};
TH_REGISTER(Clicky)
}  // namespace

TEST_F(SceneFiles, ClickListsKeepSceneCallsApartFromRunTimeHandlers) {
    w.LoadScene(Value::Parse(R"({"objects": [
        {"name": "Target", "components": [{"component": "Clicky"}]},
        {"name": "Button", "components": [{"component": "Clicky",
            "onClick": [{"target": "/Target", "method": "Clicky.Hit", "arg": 2}],
            "onValue": [{"target": "/Target", "method": "Clicky.Take"}]}]}]})"));
    auto* target = GameObject::Find("Target")->GetComponent<Clicky>();
    auto* button = GameObject::Find("Button")->GetComponent<Clicky>();
    std::vector<int> order;
    // Records the target's count at the moment the handler runs, which shows whether the scene's
    // call came before it.
    button->onClick.AddListener([&] { order.push_back(target->hits); });
    button->onClick.Invoke();
    EXPECT_EQ(target->hits, 2);
    EXPECT_EQ(order, std::vector<int>{2});  // the scene's call ran first
    button->onClick.RemoveAllListeners();
    // Only the run-time handler was removed: the scene's call adds 2 again, while the recorded
    // order does not grow.
    button->onClick.Invoke();
    EXPECT_EQ(target->hits, 4);
    EXPECT_EQ(order.size(), 1u);
    // This call has no "arg" in the scene, so the method receives the invoked value.
    button->onValue.Invoke(0.75f);
    EXPECT_FLOAT_EQ(target->last, 0.75f);
    // A copy of the button calls the same target.
    Instantiate(button->gameObject())->GetComponent<Clicky>()->onClick.Invoke();
    EXPECT_EQ(target->hits, 6);
}
