#include <gtest/gtest.h>

#include "engine/loop/Console.hpp"
#include "support/UIKit.hpp"

using namespace th;
using th::test::PointerLog;
using th::test::TestWorld;
using th::test::UIKit;

namespace {
using Log = std::vector<std::string>;

Log take() {
    Log l = PointerLog::log();
    PointerLog::log().clear();
    return l;
}

// Stands in for a component that reacts to the clicks of a scene's button.
class ClickTarget : public MonoBehaviour {
    TH_COMPONENT(ClickTarget, MonoBehaviour)
    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.method("Note", &ClickTarget::Note);
    }
    void Note(const std::string& s) { PointerLog::log().push_back("scene:" + s); }
};
TH_REGISTER(ClickTarget)

// A crane lever as game code writes one: pressed between pointer down and
// up on the scroll bar's own object, the value sampled every frame while held.
class LeverProbe : public MonoBehaviour, public IPointerDownHandler, public IPointerUpHandler {
    TH_COMPONENT(LeverProbe, MonoBehaviour)
    bool pressed = false;
    float value = 0.5f;
    void OnPointerDown(PointerEventData&) override { pressed = true; }
    void OnPointerUp(PointerEventData&) override {
        pressed = false;
        GetComponent<Scrollbar>()->SetValue(0.5f);
    }
    void Update() override {
        if (pressed) value = GetComponent<Scrollbar>()->value();
    }
};
TH_DESCRIBE(LeverProbe)
}  // namespace

TEST(EventSystem, ClickRunsSceneCallsThenHandlersInOrderAndOnlyWhenInteractable) {
    TestWorld w;
    UIKit ui(w);
    Button* b = ui.MakeButton("Go", {400, 300});
    auto* target = w.Add<ClickTarget>("Target");
    b->onClick.calls.push_back({Ref<GameObject>(target->gameObject()), "ClickTarget.Note", Value("first")});
    b->onClick.AddListener([] { PointerLog::log().push_back("handler:1"); });
    b->onClick.AddListener([] { PointerLog::log().push_back("handler:2"); });
    w.Step();

    ui.Tap({400, 300});
    EXPECT_EQ(take(), (Log{"scene:first", "handler:1", "handler:2"}));

    // Released away from the button: no click.
    Input::SimulateTouch(0, {400, 300}, true);
    w.Step();
    Input::SimulateTouch(0, {900, 900}, true);
    w.Step();
    Input::SimulateTouch(0, {900, 900}, false);
    w.Step();
    EXPECT_TRUE(take().empty());

    // Not interactable, by its own flag or by a canvas group above: ignored, and drawn greyed.
    b->interactable = false;
    ui.Tap({400, 300});
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(b->state(), SelectableState::Disabled);
    w.Step(10);  // the 0.1 s fade
    EXPECT_EQ(b->GetComponent<Image>()->tint(), b->disabledColor);
    b->interactable = true;
    ui.canvas->AddComponent<CanvasGroup>()->interactable = false;
    ui.Tap({400, 300});
    EXPECT_TRUE(take().empty());
}

TEST(EventSystem, TopMostTargetTakesThePressAndEventsBubbleToTheFirstHandler) {
    TestWorld w;
    UIKit ui(w);
    GameObject* back = ui.Panel("Back", {500, 500}, {400, 400})->gameObject();
    back->AddComponent<PointerLog>();
    GameObject* front = ui.Panel("Front", {600, 500}, {200, 200})->gameObject();  // drawn later: on top
    front->AddComponent<PointerLog>();
    GameObject* label = ui.Panel("Label", {100, 100}, {50, 50}, front)->gameObject();  // no handler: bubbles up
    (void)label;

    ui.Tap({350, 500});
    EXPECT_EQ(take(), (Log{"Back:Down", "Back:Up", "Back:Click"}));
    ui.Tap({650, 500});
    EXPECT_EQ(take(), (Log{"Front:Down", "Front:Up", "Front:Click"}));
    ui.Tap({600, 500});  // on the label inside Front
    EXPECT_EQ(take(), (Log{"Front:Down", "Front:Up", "Front:Click"}));

    // A canvas with a higher sorting order lies over everything of the first.
    GameObject* top = w.Create("Top");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    ui.Panel("Cover", {650, 500}, {100, 100}, top)->gameObject()->AddComponent<PointerLog>();
    ui.Tap({650, 500});
    EXPECT_EQ(take(), (Log{"Cover:Down", "Cover:Up", "Cover:Click"}));
}

TEST(EventSystem, HiddenObjectsAndSeeThroughGroupsReceiveNothing) {
    TestWorld w;
    UIKit ui(w);
    ui.Panel("Under", {500, 500}, {400, 400})->gameObject()->AddComponent<PointerLog>();
    GameObject* over = ui.Panel("Over", {500, 500}, {200, 200})->gameObject();
    over->AddComponent<PointerLog>();
    auto* group = over->AddComponent<CanvasGroup>();
    auto* nested = over->AddComponent<Canvas>();

    struct Case {
        const char* what;
        bool active;
        float alpha;
        bool blocks;
        bool raycastTarget;
        const char* receiver;
        bool canvasOn = true;
    } cases[] = {
        {"shown", true, 1, true, true, "Over"},
        {"switched off", false, 1, true, true, "Under"},
        {"alpha 0, not blocking", true, 0, false, true, "Under"},
        {"alpha 0 but blocking", true, 0, true, true, "Over"},  // invisible but still in the way
        {"not a raycast target", true, 1, true, false, "Under"},
        {"its own canvas switched off", true, 1, true, true, "Under", false},
    };
    for (const Case& c : cases) {
        over->SetActive(c.active);
        nested->setEnabled(c.canvasOn);
        group->alpha = c.alpha;
        group->blocksRaycasts = c.blocks;
        over->GetComponent<Image>()->raycastTarget = c.raycastTarget;
        ui.Tap({500, 500});
        Log got = take();
        ASSERT_FALSE(got.empty()) << c.what;
        EXPECT_EQ(got.front(), std::string(c.receiver) + ":Down") << c.what;
    }
}

TEST(EventSystem, PointerOverUIAnswersPerPointer) {
    TestWorld w;
    UIKit ui(w);
    ui.MakeButton("Pedal", {200, 200});
    ui.Panel("Decor", {1000, 200}, {200, 200})->raycastTarget = false;
    Input::SimulateTouch(0, {200, 200}, true);   // on the pedal
    Input::SimulateTouch(1, {1500, 700}, true);  // on the world
    Input::SimulateTouch(2, {1000, 200}, true);  // on a picture that takes no pointer
    w.Step();
    EXPECT_TRUE(EventSystem::IsPointerOverUI(0));
    EXPECT_FALSE(EventSystem::IsPointerOverUI(1));
    EXPECT_FALSE(EventSystem::IsPointerOverUI(2));
    EXPECT_FALSE(EventSystem::IsPointerOverUI(7));  // no such finger

    Input::SimulateMouseMove({210, 190});
    w.Step();
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    Input::SimulateMouseMove({1500, 700});
    w.Step();
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
}

TEST(EventSystem, LeverHeldReportsPressedAndItsValueWhileDraggedThenSpringsBack) {
    TestWorld w;
    UIKit ui(w);
    Scrollbar* bar = ui.MakeLever("Boom", {300, 500});  // track y 300..700, handle 80 tall
    auto* probe = bar->gameObject()->AddComponent<LeverProbe>();
    w.Step();

    // Take the handle in its middle and push up 80 units: value 0.5 + 80 / 320.
    Input::SimulateTouch(0, {300, 500}, true);
    w.Step();
    EXPECT_TRUE(probe->pressed);
    EXPECT_FLOAT_EQ(probe->value, 0.5f);  // taken where it was: no jump
    Input::SimulateTouch(0, {300, 580}, true);
    w.Step();
    EXPECT_TRUE(probe->pressed);
    EXPECT_NEAR(probe->value, 0.75f, 1e-4);
    Input::SimulateTouch(0, {300, 2000}, true);  // far past the end of the track
    w.Step();
    EXPECT_FLOAT_EQ(probe->value, 1.0f);

    // The finger slides off the lever and lifts: the lever still hears it.
    Input::SimulateTouch(0, {900, 100}, false);
    w.Step();
    EXPECT_FALSE(probe->pressed);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_FLOAT_EQ(probe->value, 1.0f);  // the last sample while held stays

    // The handle's anchors follow the value: 0.5 of the free 0.8 of the track.
    RectTransform* h = bar->handleRect.get();
    EXPECT_NEAR(h->anchorMin.y, 0.4f, 1e-5);
    EXPECT_NEAR(h->anchorMax.y, 0.6f, 1e-5);

    // The same lever from its key axis: pressed while the key is held.
    bar->keyAxis = "Lever1";
    Input::SimulateKey(KeyCode::R, true);
    w.Step(20);
    EXPECT_TRUE(probe->pressed);
    EXPECT_GT(probe->value, 0.9f);
    Input::SimulateKey(KeyCode::R, false);
    w.Step(20);
    EXPECT_FALSE(probe->pressed);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
}

TEST(EventSystem, JoystickPublishesItsAxesAndReturnsToZeroWhileAButtonIsHeldByAnotherFinger) {
    TestWorld w;
    UIKit ui(w);
    GameObject* pad = ui.Panel("Stick", {400, 400}, {300, 300})->gameObject();
    GameObject* knob = ui.Rect("Knob", {0, 0}, {100, 100}, pad);
    auto* kr = knob->GetComponent<RectTransform>();
    kr->anchorMin = kr->anchorMax = {0.5f, 0.5f};
    auto* stick = pad->AddComponent<Joystick>();
    stick->handle = kr;
    stick->horizontalAxisName = "RotationStickHor2";
    stick->verticalAxisName = "RotationStickVer2";
    Button* horn = ui.MakeButton("Horn", {1500, 300});
    w.Step();

    Input::SimulateTouch(0, {1500, 300}, true);  // one finger holds the horn
    Input::SimulateTouch(1, {475, 400}, true);   // another pushes the stick right, half way
    w.Step();
    EXPECT_NEAR(Input::GetAxis("RotationStickHor2"), 0.5f, 1e-5);
    EXPECT_NEAR(Input::GetAxis("RotationStickVer2"), 0.0f, 1e-5);
    EXPECT_EQ(kr->anchoredPosition, Vector2(75, 0));
    EXPECT_TRUE(horn->isPressed());

    Input::SimulateTouch(1, {700, 700}, true);  // beyond the rim: held to the unit circle
    w.Step();
    EXPECT_NEAR(Input::GetAxis("RotationStickHor2"), std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(Input::GetAxis("RotationStickVer2"), std::sqrt(0.5f), 1e-4);

    Input::SimulateTouch(1, {700, 700}, false);
    w.Step();
    EXPECT_EQ(Input::GetAxis("RotationStickHor2"), 0.0f);
    EXPECT_EQ(Input::GetAxis("RotationStickVer2"), 0.0f);
    EXPECT_EQ(kr->anchoredPosition, Vector2(0, 0));
    EXPECT_TRUE(horn->isPressed());

    // Switched off while held: back to zero too.
    Input::SimulateTouch(1, {400, 475}, true);
    w.Step();
    EXPECT_NEAR(Input::GetAxis("RotationStickVer2"), 0.5f, 1e-5);
    pad->SetActive(false);
    EXPECT_EQ(Input::GetAxis("RotationStickVer2"), 0.0f);
}

TEST(EventSystem, SliderFollowsTheFingerAndNotifiesOnlyWhenAskedTo) {
    TestWorld w;
    UIKit ui(w);
    GameObject* bar = ui.Panel("Fuel", {600, 500}, {400, 60})->gameObject();  // x 400..800
    GameObject* area = ui.Rect("Fill Area", {0, 0}, {0, 0}, bar);
    auto* ar = area->GetComponent<RectTransform>();
    ar->anchorMin = {0, 0};
    ar->anchorMax = {1, 1};
    GameObject* fill = ui.Rect("Fill", {0, 0}, {0, 0}, area);
    fill->AddComponent<Image>();
    auto* slider = bar->AddComponent<Slider>();
    slider->fillRect = fill->GetComponent<RectTransform>();
    slider->maxValue = 100;
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    w.Step();

    ui.Tap({500, 500});
    EXPECT_NEAR(slider->value(), 25, 1e-3);
    EXPECT_NEAR(slider->fillRect->anchorMax.x, 0.25f, 1e-5);
    EXPECT_NEAR(fill->GetComponent<RectTransform>()->screenRect().width, 100, 1e-2);

    slider->SetValue(80);
    slider->SetValueWithoutNotify(10);
    slider->SetValue(500);  // clamped
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_NEAR(changes[0], 25, 1e-3);
    EXPECT_EQ(changes[1], 80);
    EXPECT_EQ(changes[2], 100);

    slider->interactable = false;
    ui.Tap({450, 500});
    EXPECT_EQ(slider->value(), 100);
}

TEST(EventSystem, KeyBindingPressesAControlLikeAFinger) {
    TestWorld w;
    UIKit ui(w);
    Button* horn = ui.MakeButton("HornButton", {300, 300});
    horn->keyBinding = "Horn";
    horn->gameObject()->AddComponent<PointerLog>();
    int clicks = 0;
    horn->onClick.AddListener([&] { ++clicks; });
    auto* trigger = EventTrigger::Get(horn->gameObject());
    bool held = false;
    trigger->onPointerDown.AddListener([&] { held = true; });
    trigger->onPointerUp.AddListener([&] { held = false; });
    w.Step();

    Input::SimulateKey(KeyCode::H, true);
    w.Step();
    EXPECT_TRUE(held);
    EXPECT_TRUE(horn->isPressed());
    EXPECT_EQ(clicks, 0);
    Input::SimulateKey(KeyCode::H, false);
    w.Step();
    EXPECT_FALSE(held);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(take(), (Log{"HornButton:Down", "HornButton:Up", "HornButton:Click"}));

    // A hidden control ignores its key: switched off, or inside a canvas switched off.
    auto press = [&] {
        Input::SimulateKey(KeyCode::H, true);
        w.Step();
        Input::SimulateKey(KeyCode::H, false);
        w.Step();
    };
    auto* nested = horn->gameObject()->AddComponent<Canvas>();
    nested->setEnabled(false);
    press();
    EXPECT_EQ(clicks, 1);
    nested->setEnabled(true);
    press();
    EXPECT_EQ(clicks, 2);
    horn->gameObject()->SetActive(false);
    press();
    EXPECT_EQ(clicks, 2);
}

TEST(EventSystem, ConsoleClickPressesAnObjectOrSaysWhyNot) {
    TestWorld w;
    UIKit ui(w);
    Button* b = ui.MakeButton("Menu", {300, 300}, {200, 100}, ui.Rect("Panel", {960, 540}, {1920, 1080}));
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    w.Step();

    EXPECT_TRUE(Console::Execute("click /Canvas/Panel/Menu").ok);
    EXPECT_EQ(clicks, 1);

    ui.Panel("Popup", {300, 300}, {500, 500});
    ConsoleResult covered = Console::Execute("click /Canvas/Panel/Menu");
    EXPECT_FALSE(covered.ok);
    EXPECT_NE(covered.error.find("covered by 'Canvas/Popup'"), std::string::npos) << covered.error;

    b->gameObject()->SetActive(false);
    ConsoleResult hidden = Console::Execute("click /Canvas/Panel/Menu");
    EXPECT_NE(hidden.error.find("is hidden"), std::string::npos) << hidden.error;
    EXPECT_EQ(clicks, 1);
}

TEST(EventSystem, DragStartsPastTheThresholdUnlessTheHandlerWantsEveryMove) {
    TestWorld w;
    UIKit ui(w);
    ui.Panel("Map", {500, 500}, {400, 400})->gameObject()->AddComponent<PointerLog>();
    ui.eventSystem->PointerDown(5, {500, 500});
    ui.eventSystem->PointerMove(5, {505, 500});  // under the 10 px threshold
    EXPECT_EQ(take(), (Log{"Map:Down"}));
    ui.eventSystem->PointerMove(5, {530, 500});
    ui.eventSystem->PointerUp(5, {530, 500});
    // Pressed and dragged by the same object: the release still clicks.
    EXPECT_EQ(take(), (Log{"Map:BeginDrag", "Map:Drag", "Map:Up", "Map:Click", "Map:EndDrag"}));
}

TEST(UIDemoScene, EveryControlWorksFromTheScreenAndFromKeys) {
    TestWorld w;
    Screen::SetSize(1280, 720);
    w.LoadScene(std::string("ui_demo"));
    w.Step();
    auto find = [](const char* path) {
        GameObject* g = Console::FindObject(path);
        EXPECT_NE(g, nullptr) << path;
        return g;
    };
    // A lever held by its key reports its value; the joystick takes a finger.
    auto* boom = find("/Canvas/Crane/Boom")->GetComponent<Scrollbar>();
    Input::SimulateKey(KeyCode::R, true);
    w.Step(30);
    EXPECT_TRUE(boom->isPressed());
    EXPECT_GT(boom->value(), 0.9f);
    Input::SimulateKey(KeyCode::R, false);
    w.Step();

    auto* stick = find("/Canvas/Crane/Stick")->GetComponent<RectTransform>();
    Vector2 c = stick->screenCenter();
    Input::SimulateTouch(3, c + Vector2(40, 0), true);
    w.Step();
    EXPECT_GT(Input::GetAxis("RotationStickHor2"), 0.5f);
    Input::SimulateTouch(3, c, false);
    w.Step();
    EXPECT_EQ(Input::GetAxis("RotationStickHor2"), 0.0f);

    // Buttons click through the console; the disabled one refuses.
    int clicks = 0;
    find("/Canvas/Refill")->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    find("/Canvas/Repair")->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    EXPECT_TRUE(Console::Execute("click /Canvas/Refill").ok);
    EXPECT_TRUE(Console::Execute("click /Canvas/Repair").ok);
    EXPECT_EQ(clicks, 1);

    // The bars fill to their value.
    auto* fuel = find("/Canvas/FuelBar")->GetComponent<Slider>();
    EXPECT_FLOAT_EQ(fuel->value(), 0.78f);
    EXPECT_NEAR(fuel->fillRect->anchorMax.x, 0.78f, 1e-5);
}
