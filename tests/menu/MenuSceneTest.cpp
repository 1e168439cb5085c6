// The shipped menu scene: a scripted new player on the binary, the scene's
// wiring, and the way back from a level's upgrade control.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "core/PlayerData.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Console.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/UI.hpp"
#include "menu/GarageMenu.hpp"
#include "menu/InputLabels.hpp"
#include "menu/MenuController.hpp"
#include "menu/MenuPanels.hpp"
#include "menu/SettingsScreen.hpp"
#include "menu/Showroom.hpp"
#include "menu/UpgradeController.hpp"
#include "support/RunCommand.hpp"
#include "support/TestWorld.hpp"
#include "world/DayNight.hpp"
#include "ui/MenuFocus.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
int runBinary(const std::string& args, std::string& output) {
    return th::test::RunCommand(std::string(TH_BINARY) + " " + args, output);
}

// An object by its path, shown or not.
GameObject* Find(const std::string& path) {
    GameObject* g = Console::FindObject(path);
    EXPECT_TRUE(g) << path;
    return g;
}

// The type of the vehicle a prefab makes, from its CarView.
std::string prefabCarType(const std::string& prefab) {
    std::string text;
    if (!Assets::ReadText("prefabs/" + prefab + ".json", text)) return "<no prefab>";
    Value v = Value::Parse(text);
    if (const Value* comps = v.find("components"))
        for (const Value& c : comps->items())
            if (const Value* type = c.find("component"); type && type->asString() == "CarView")
                return c.find("type") ? c.find("type")->asString() : "<no type>";
    return "<no CarView>";
}

class MenuScene : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerData::ResetClassState();
        Time::setTimeScale(1);
    }
    TestWorld w;
};
}  // namespace

// The whole way of a new player through the real binary and scenes, then
// what the next start finds on disk.
TEST_F(MenuScene, ANewPlayerBuysTheLoggingTractorAndDrivesItInFreeRide) {
    std::string script = std::string(TH_SOURCE_DIR) + "/tests/menu/scripts/garage_free_ride.txt";
    std::string out;
    int status = runBinary(
        "--headless --frames 1500 --script " + script + " --data-dir " + w.dataDir() + " --config-dir " + w.configDir(),
        out);
    ASSERT_EQ(status, 0) << out;

    PlayerPrefs::Reload();
    auto* pd = w.Add<PlayerData>("PlayerData");
    EXPECT_EQ(PlayerData::Gold(), 19500);
    ASSERT_EQ(pd->playerCars.size(), 4u);
    EXPECT_TRUE(pd->playerCars[1]->bought);
    EXPECT_EQ(pd->GetCurrentCar(), pd->playerCars[1]);
    EXPECT_EQ(PlayerData::menuSteeringChoose, 0);
    EXPECT_EQ(PlayerData::steeringType, 1);  // buttons first, the wheel from the settings later
}

TEST_F(MenuScene, TheShowroomHoldsEachVehicleOfTheTableAsAModelAlone) {
    w.LoadScene(std::string("menu"));
    w.Step();
    auto* garage = FindObjectOfType<GarageMenu>(true);
    ASSERT_TRUE(garage);
    PlayerData* pd = PlayerData::instance.get();
    ASSERT_TRUE(pd);
    ASSERT_EQ(garage->CarList.size(), pd->playerCars.size());
    ASSERT_EQ(garage->SpeedList.size(), pd->playerCars.size());
    ASSERT_EQ(garage->KList.size(), pd->playerCars.size());
    for (size_t i = 0; i < garage->CarList.size(); ++i) {
        auto* model = garage->CarList[i]->GetComponent<ShowroomModel>();
        ASSERT_TRUE(model) << i;
        SCOPED_TRACE(model->prefab);
        EXPECT_EQ(prefabCarType(model->prefab), EnumNames<CarType>::names[static_cast<int>(pd->playerCars[i]->type)]);
        ASSERT_TRUE(model->model);  // built with the scene, shown or not
        GameObject* g = model->model.get();
        EXPECT_GT(g->GetComponentsInChildren<MeshRenderer>(true).size(), 10u);
        // Nothing of the vehicle's physics, controller or sound comes along.
        EXPECT_TRUE(g->GetComponentsInChildren<Rigidbody>(true).empty());
        EXPECT_TRUE(g->GetComponentsInChildren<Collider>(true).empty());
        EXPECT_TRUE(g->GetComponentsInChildren<AudioSource>(true).empty());
        for (MonoBehaviour* b : g->GetComponentsInChildren<MonoBehaviour>(true))
            ADD_FAILURE() << "a " << b->typeDesc().name << " on the stand";
        // Standing on the deck: the lowest tyre touches the model's origin.
        float lowest = 1e9f;
        for (MeshRenderer* r : g->GetComponentsInChildren<MeshRenderer>(true))
            lowest = std::min(lowest, r->bounds().min().y);
        EXPECT_NEAR(lowest, garage->CarList[i]->transform()->position().y, 0.05f);
    }
}

// Every control of the menu works from a keyboard and a gamepad, and the key
// shown beside a control is the one that presses it.
TEST_F(MenuScene, EveryControlHasItsKeysAndShowsTheRightOnes) {
    w.LoadScene(std::string("menu"));
    w.Step();
    std::set<const Selectable*> keyed;
    for (MenuFocus* f : FindObjectsOfType<MenuFocus>(true))
        for (auto& b : f->items) keyed.insert(b.get());
    for (SettingsScreen* s : FindObjectsOfType<SettingsScreen>(true)) {
        keyed.insert(s->volumeSlider.get());
        for (auto& b : s->qualityButtons) keyed.insert(b.get());
        for (auto& b : s->steeringButtons) keyed.insert(b.get());
        for (auto& b : s->touchButtons) keyed.insert(b.get());
        for (auto& b : s->dayButtons) keyed.insert(b.get());
    }
    GameObject* ui = Find("/UI");
    ASSERT_TRUE(ui);
    int controls = 0;
    for (Selectable* s : ui->GetComponentsInChildren<Selectable>(true)) {
        ++controls;
        std::string path = s->transform()->path();
        if (s->gameObject()->name() == "Cheat") continue;  // a debug-build tool
        if (s->keyBinding.empty()) {
            EXPECT_TRUE(keyed.count(s)) << path << " has no key";
        } else {
            EXPECT_FALSE(InputLabels::Keys(s->keyBinding).empty() || InputLabels::Gamepad(s->keyBinding).empty())
                << path << ": " << s->keyBinding << " is not a key and gamepad button of assets/input.json";
        }
    }
    EXPECT_GT(controls, 50);
    for (KeyHint* h : ui->GetComponentsInChildren<KeyHint>(true)) {
        std::string path = h->transform()->path();
        EXPECT_FALSE(InputLabels::Short(h->binding).empty()) << path;
        Selectable* owner = h->gameObject()->GetComponentInParent<Selectable>();
        if (owner && !owner->keyBinding.empty()) {
            EXPECT_EQ(h->binding, owner->keyBinding) << path;
        }
    }
}

TEST_F(MenuScene, TheDayLengthIsChosenByTapOrKeyAndKept) {
    w.LoadScene(std::string("menu"));
    w.Step();
    Console::Execute("call /MenuFlow MenuPanels.Show Settings");
    w.Step();
    EXPECT_EQ(DayLengthSetting::Minutes(), 20) << "the default";
    EventSystem::current()->Click(Find("/UI/Settings/Options/DayLength/Day0"));
    w.Step();
    EXPECT_EQ(PlayerPrefs::GetInt(DayLengthSetting::kKey, -1), 0) << "always day";
    Image* chosen = Find("/UI/Settings/Options/DayLength/Day0")->GetComponent<Image>();
    auto* settings = FindObjectOfType<SettingsScreen>();
    EXPECT_EQ(chosen->color, settings->selectedColor);
    for (int expected : {10, 20, 40, 0}) {
        Input::SimulateKey(KeyCode::D, true);
        w.Step(2);
        Input::SimulateKey(KeyCode::D, false);
        w.Step(2);
        EXPECT_EQ(DayLengthSetting::Minutes(), expected);
    }
    EXPECT_EQ(chosen->color, settings->selectedColor);
}

TEST_F(MenuScene, TiltSteeringIsOfferedOnlyWithATiltSensor) {
    w.LoadScene(std::string("menu"));
    w.Step();
    Button* card = Find("/UI/Steering/Tilt")->GetComponent<Button>();
    Text* line = Find("/UI/Steering/Tilt/Line")->GetComponent<Text>();
    Button* setting = Find("/UI/Settings/Options/Steering/TILT")->GetComponent<Button>();
    Console::Execute("call /MenuFlow MenuPanels.Show Settings");
    w.Step();
    EXPECT_FALSE(setting->interactable);
    Console::Execute("call /MenuFlow MenuPanels.Show Steering");
    w.Step();
    EXPECT_FALSE(card->interactable);
    EXPECT_EQ(line->text, "Needs a tilt sensor");
    Input::SimulateKey(KeyCode::UpArrow, true);  // the card's key
    w.Step(2);
    Input::SimulateKey(KeyCode::UpArrow, false);
    w.Step(2);
    EXPECT_NE(PlayerData::steeringType, 2);
    EXPECT_TRUE(Find("/UI/Steering")->activeSelf());

    Input::SimulateTiltSensor({0, -1, 0});  // a gamepad with a motion sensor
    w.Step();
    EXPECT_TRUE(card->interactable);
    EXPECT_EQ(line->text, "Tilt the phone to steer");
}

// Every key the game reads, named in the settings' controls list (the menus'
// own shortcuts are written beside their buttons).
TEST_F(MenuScene, TheControlsListNamesEveryKey) {
    w.LoadScene(std::string("menu"));
    w.Step();
    Console::Execute("call /MenuFlow MenuPanels.Show Settings");
    w.Step();
    std::string keys = Find("/UI/Settings/Controls/Keys")->GetComponent<Text>()->text;
    std::string pads = Find("/UI/Settings/Controls/Pad")->GetComponent<Text>()->text;
    ASSERT_FALSE(keys.empty());
    std::string text;
    ASSERT_TRUE(Assets::ReadText("input.json", text));
    Value doc = Value::Parse(text);
    int named = 0;
    for (const char* group : {"axes", "buttons"})
        for (auto& [name, binding] : doc.find(group)->members()) {
            bool shortcut = name.rfind("Menu", 0) == 0 && name != "MenuLeft" && name != "MenuRight" &&
                            name != "MenuUp" && name != "MenuDown";
            if (shortcut) continue;
            std::string all = InputLabels::Keys(name);
            for (size_t from = 0; from < all.size();) {
                size_t comma = all.find(", ", from);
                std::string key = all.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                EXPECT_NE(keys.find(key), std::string::npos) << name << ": " << key;
                ++named;
                from = comma == std::string::npos ? all.size() : comma + 2;
            }
            std::string pad = InputLabels::Gamepad(name);
            if (!pad.empty()) {
                EXPECT_NE(pads.find(pad.substr(0, 4)), std::string::npos) << name;
            }
        }
    EXPECT_GT(named, 30);
}

TEST_F(MenuScene, MissionButtonsOpenUpToTheHighestMissionAndStartTheOneChosen) {
    w.LoadScene(std::string("menu"));
    w.Step();
    PlayerData::highestLevel = 3;
    ConsoleResult r;
    for (const char* click : {"/UI/Title/Play", "/UI/Steering/Wheel", "/UI/Mode/Missions"}) {
        r = Console::Execute(std::string("click ") + click);
        ASSERT_TRUE(r.ok) << click << ": " << r.error;
        w.Step();
    }
    auto* menu = FindObjectOfType<MenuController>();
    ASSERT_EQ(menu->lvl_buttons.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        Button* b = menu->lvl_buttons[i].get();
        ASSERT_TRUE(b);
        SCOPED_TRACE(b->transform()->path());
        EXPECT_EQ(b->interactable, i < 3);
        EXPECT_EQ(b->transform()->GetChild(1)->gameObject()->GetComponent<Image>()->enabled(), i >= 3);  // the lock
        EXPECT_EQ(b->GetComponentInChildren<Text>(true)->enabled(), i < 3);                              // the number
        EXPECT_EQ(b->GetComponent<Image>()->sprite == menu->lvl_opened, i == 2);
    }
    r = Console::Execute("click /UI/Levels/Grid/Level2");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(PlayerData::GameRegime(), GameRegime::Missions);
    EXPECT_EQ(PlayerData::missionLevel, 2);
    EXPECT_TRUE(w->sceneLoadPending());
}

// Back from a level's upgrade control: the menu opens on the upgrade screen
// for the free-ride vehicle, once.
TEST_F(MenuScene, TheUpgradeControlOfALevelOpensTheUpgradeScreenOnce) {
    w.LoadScene(std::string("menu"));
    w.Step();
    PlayerData* pd = PlayerData::instance.get();
    pd->playerCars[2]->current = true;
    PlayerData::menuSteeringChoose = 1;  // still to be offered: the flag must win
    pd->SaveData();
    pd->goToUpgradeMenuFlag = true;

    w.LoadScene(std::string("menu"));
    w.Step();
    EXPECT_TRUE(Find("/UI/Upgrade")->activeSelf());
    EXPECT_FALSE(Find("/UI/Title")->activeSelf());
    auto* upgrade = FindObjectOfType<UpgradeController>();
    EXPECT_EQ(upgrade->plCar, pd->playerCars[2]);  // a record of the table as loaded, not a stale one

    ASSERT_TRUE(Console::Execute("click /UI/Upgrade/Back").ok);
    w.Step();
    EXPECT_TRUE(Find("/UI/Garage")->activeSelf());
    ASSERT_TRUE(Console::Execute("click /UI/Garage/Back").ok);
    w.Step();
    ASSERT_TRUE(Console::Execute("click /UI/Mode/Back").ok);
    w.Step();
    // The next-step button leads nowhere this time; the play button's own call still opens the modes.
    ASSERT_TRUE(Console::Execute("click /UI/Title/Play").ok);
    w.Step();
    EXPECT_TRUE(Find("/UI/Mode")->activeSelf());
    EXPECT_FALSE(Find("/UI/Steering")->activeSelf());

    // The flag was for this visit: the next one opens on the title and offers the steering choice.
    w.LoadScene(std::string("menu"));
    w.Step();
    EXPECT_FALSE(pd->goToUpgradeMenuFlag);
    EXPECT_TRUE(Find("/UI/Title")->activeSelf());
    ASSERT_TRUE(Console::Execute("click /UI/Title/Play").ok);
    w.Step();
    EXPECT_TRUE(Find("/UI/Steering")->activeSelf());
}
