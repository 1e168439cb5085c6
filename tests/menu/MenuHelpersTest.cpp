/*
 * Tests the menu's small helpers one by one: control labels made from input.json, the panel
 * switcher with its camera, grid focus by keys, and the settings screen. Each test builds just the
 * objects it needs in a TestWorld and steps frames, since components start and read input during a
 * step. The asset root, the label table, the volume and the quality are shared by the whole
 * process, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioSource.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Light.hpp"
#include "engine/ui/UI.hpp"
#include "menu/InputLabels.hpp"
#include "menu/MenuPanels.hpp"
#include "menu/SettingsScreen.hpp"
#include "support/TestWorld.hpp"
#include "ui/MenuFocus.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
// A key pressed for a frame and let go for a frame.
void Tap(TestWorld& w, KeyCode k) {
    // Press and release each get a frame of their own, so tapping the same key twice counts as two
    // presses.
    Input::SimulateKey(k, true);
    w.Step();
    Input::SimulateKey(k, false);
    w.Step();
}
}  // namespace

TEST(InputLabels, NameKeysAndGamepadControlsAsTheScreenShowsThem) {
    TestWorld w;
    std::string saved = Assets::Root(), root = w.tempPath("assets");
    std::filesystem::create_directories(root);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Reload reads it.
    std::ofstream(root + "/input.json") << R"({
      "axes": {"Drive": {"negative": ["S", "DownArrow"], "positive": ["W"], "gamepad": ["lefty", "-lefttrigger", "-lefty"]}},
      "buttons": {"Go": {"keys": ["Return", "KeypadEnter"], "gamepad": ["a"]},
                  "Nudge": {"keys": ["LeftArrow"], "gamepad": ["dpleft", "-leftx"]},
                  "Shove": {"keys": ["RightArrow"], "gamepad": ["dpright", "leftx"]},
                  "Winch": {"keys": ["Y"]}}})";
    Assets::SetRoot(root);
    InputLabels::Reload();
    // An axis pairs its first negative and positive keys, so S, DownArrow and W give "S/W, Down".
    // Gamepad entries with the same label are named once: lefty and -lefty are both "Left stick".
    // The hint takes the first key entry and the first gamepad entry with a middle dot between,
    // and drops the dot when one side is empty, as for Winch.
    struct Case {
        const char *name, *keys, *pad, *hint;
    } cases[] = {
        {"Go", "Enter, Num Enter", "A", "Enter \xC2\xB7 A"},
        {"Drive", "S/W, Down", "Left stick, LT", "S/W \xC2\xB7 Left stick"},
        {"Nudge", "Left", "D-pad Left, Left stick", "Left \xC2\xB7 D-pad Left"},
        {"Winch", "Y", "", "Y"},
        {"Missing", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputLabels::Keys(c.name), c.keys);
        EXPECT_EQ(InputLabels::Gamepad(c.name), c.pad);
        EXPECT_EQ(InputLabels::Short(c.name), c.hint);
    }
    EXPECT_EQ(InputLabels::Pair("Nudge", "Shove"), "Left/Right \xC2\xB7 D-pad");  // one control, two ways
    // Winch has no gamepad control, so only Go's A stands after the dot.
    EXPECT_EQ(InputLabels::Pair("Go", "Winch"), "Enter/Y \xC2\xB7 A");
    std::ofstream(root + "/input.json") << "{ not json";
    InputLabels::Reload();
    EXPECT_EQ(InputLabels::Short("Go"), "");  // a broken file shows nothing rather than stopping the menu
    EXPECT_TRUE(TestWorld::LogContains("InputLabels: assets/input.json"));
    // Later tests need the real labels back. The checks above are all EXPECT, so a failing one
    // still lets the test get here.
    Assets::SetRoot(saved);
    InputLabels::Reload();
}

TEST(MenuPanels, OneScreenIsUpTheOneShownLastWithTheCameraEasingToItsView) {
    TestWorld w;
    auto* panels = w.Add<MenuPanels>("Flow");
    GameObject* camera = w.Create("Camera");
    panels->cameraRig = camera->transform();
    for (const char* name : {"Title", "Mode", "Garage"}) {
        MenuScreen s;
        s.name = name;
        s.panel = w.Create(name);
        GameObject* view = w.Create(std::string(name) + "View");
        // The size is read before the push, so the views stand at x = 0, 10 and 20, the garage's
        // being the last.
        view->transform()->setPosition({static_cast<float>(panels->screens.size()) * 10, 2, 0});
        s.view = view->transform();
        panels->screens.push_back(s);
    }
    // Joins the names of all active panels, so a second one left on would show up as "TitleGarage"
    // and fail the comparison.
    auto shown = [&] {
        std::string out;
        for (auto& s : panels->screens)
            if (s.panel->activeSelf()) out += s.name;
        return out;
    };
    w.Step();
    EXPECT_EQ(shown(), "Title");
    EXPECT_EQ(camera->transform()->position(), (Vector3{0, 2, 0}));  // the first view at once

    panels->Show("Garage");
    EXPECT_EQ(shown(), "Garage");
    w.StepSeconds(0.1);
    float x = camera->transform()->position().x;
    EXPECT_GT(x, 0.5f);
    EXPECT_LT(x, 19);  // on its way
    w.StepSeconds(3);
    EXPECT_NEAR(camera->transform()->position().x, 20, 0.01f);

    // Another component switching a screen on brings it up before it is drawn.
    panels->screens[1].panel->SetActive(true);
    w.Step();
    EXPECT_EQ(shown(), "Mode");
    EXPECT_EQ(panels->current, "Mode");

    // An unknown name is logged and the present screen stays up.
    panels->Show("Nowhere");
    EXPECT_EQ(shown(), "Mode");
    EXPECT_TRUE(TestWorld::LogContains("no screen \"Nowhere\""));
}

TEST(MenuFocus, DirectionsMoveWithinTheGridAndSubmitPressesTheFocusedButton) {
    TestWorld w;
    GameObject* canvas = w.Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* grid = w.Create("Grid");
    grid->transform()->SetParent(canvas->transform(), false);
    // Switched off while it is put together, so that MenuFocus starts only when its items and
    // highlight are in place.
    grid->SetActive(false);
    auto* focus = grid->AddComponent<MenuFocus>();
    focus->columns = 3;
    focus->startAtLastInteractable = true;
    std::vector<int> presses(6, 0);
    for (int i = 0; i < 6; ++i) {
        GameObject* g = w.Create("B" + std::to_string(i));
        g->transform()->SetParent(grid->transform(), false);
        g->AddComponent<RectTransform>();
        g->AddComponent<Image>();
        auto* b = g->AddComponent<Button>();
        // Two rows, 0 1 2 and 3 4 5, with button 5 locked. The last interactable one is therefore
        // 4, where the focus starts.
        b->interactable = i < 5;
        b->onClick.AddListener([&presses, i] { ++presses[i]; });
        focus->items.push_back(b);
    }
    GameObject* frame = w.Create("Highlight");
    frame->transform()->SetParent(grid->transform(), false);
    focus->highlight = frame->AddComponent<RectTransform>();
    grid->SetActive(true);
    w.Step();
    EXPECT_EQ(focus->focused, 4);  // the last one open
    EXPECT_FALSE(frame->activeSelf());

    Tap(w, KeyCode::RightArrow);  // the first press only shows where the focus is
    EXPECT_EQ(focus->focused, 4);
    EXPECT_TRUE(frame->activeSelf());
    EXPECT_EQ(frame->transform()->parent(), focus->items[4]->transform());
    // Moves stop at the grid's edges and never wrap into another row: left from 3 stays at 3,
    // right from 2 stays at 2. Down from 2 lands on 5, so a locked button can hold the focus.
    struct Step {
        KeyCode key;
        int focused;
    } steps[] = {{KeyCode::LeftArrow, 3},  {KeyCode::LeftArrow, 3},  // the row's first already
                 {KeyCode::UpArrow, 0},    {KeyCode::UpArrow, 0},   {KeyCode::RightArrow, 1}, {KeyCode::RightArrow, 2},
                 {KeyCode::RightArrow, 2}, {KeyCode::DownArrow, 5}, {KeyCode::DownArrow, 5}};
    for (const Step& s : steps) {
        Tap(w, s.key);
        EXPECT_EQ(focus->focused, s.focused) << KeyName(s.key);
    }
    // Return on the locked button does nothing; after the move left to 4 it counts once, which
    // gives the single 1 below.
    Tap(w, KeyCode::Return);  // button 5 is locked
    Tap(w, KeyCode::LeftArrow);
    Tap(w, KeyCode::Return);
    EXPECT_EQ(presses, (std::vector<int>{0, 0, 0, 0, 1, 0}));
}

namespace {
class Settings : public ::testing::Test {
protected:
    // Volume and quality are static and would otherwise carry over into the tests that follow.
    void TearDown() override {
        AudioListener::volume = 1;
        SettingsScreen::ApplyQuality(SettingsScreen::Medium);
    }
    TestWorld w;
};
}  // namespace

TEST_F(Settings, ChoicesApplyAtOnceAndAgainAtTheNextStart) {
    auto* s = w.Add<SettingsScreen>("Settings");
    EXPECT_EQ(AudioListener::volume, 1);  // nothing stored: left as it was
    EXPECT_EQ(SettingsScreen::quality(), SettingsScreen::Medium);
    s->SetVolume(0.35f);
    s->SetQuality(SettingsScreen::High);
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.35f);
    EXPECT_EQ(QualitySettings::shadowResolution(), 2048);
    s->SetQuality(7);  // out of range: the nearest preset
    EXPECT_EQ(SettingsScreen::quality(), SettingsScreen::High);

    // A new run: the stored settings are read back from disk.
    AudioListener::volume = 1;
    // Volume and quality are moved away from the stored choices, so the 0.35 and High found below
    // must come from the preferences.
    SettingsScreen::ApplyQuality(SettingsScreen::Low);
    PlayerPrefs::Reload();
    w.Add<SettingsScreen>("Settings");
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.35f);
    EXPECT_EQ(SettingsScreen::quality(), SettingsScreen::High);
    EXPECT_EQ(QualitySettings::shadowDistance(), 80);
}

TEST_F(Settings, KeysChangeTheVolumeAndQualityOnlyWhileTheScreenIsOpen) {
    GameObject* panel = w.Create("Panel");
    panel->SetActive(false);
    auto* s = w.Add<SettingsScreen>("Settings");
    s->panel = panel;
    s->volumeText = w.Create("Volume")->AddComponent<Text>();
    // Left would lower the volume, so an unchanged 1 shows that the key was ignored.
    Tap(w, KeyCode::LeftArrow);
    EXPECT_EQ(AudioListener::volume, 1);  // closed

    panel->SetActive(true);
    // Each tap is a tenth: three take 1 down to 0.7.
    for (int i = 0; i < 3; ++i) Tap(w, KeyCode::LeftArrow);
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.7f);
    EXPECT_EQ(s->volumeText->text, "70%");
    // Three taps bring 0.7 back to 1, and the other nine must not push it past that.
    for (int i = 0; i < 12; ++i) Tap(w, KeyCode::RightArrow);
    EXPECT_FLOAT_EQ(AudioListener::volume, 1);
    // One tap goes from Medium to Low; the two extra ones stay at Low. The last check shows that a
    // choice made by key is stored too.
    Tap(w, KeyCode::DownArrow);
    Tap(w, KeyCode::DownArrow);
    Tap(w, KeyCode::DownArrow);
    EXPECT_EQ(SettingsScreen::quality(), SettingsScreen::Low);
    EXPECT_EQ(PlayerPrefs::GetInt(SettingsScreen::kQualityKey), SettingsScreen::Low);
}
