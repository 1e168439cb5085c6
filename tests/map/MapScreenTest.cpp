// The map screen and the minimap on the shipped game scene, headless: what
// opens and pauses, where the icons land, the zoom and pan limits, and the
// minimap riding over the player.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "engine/app/Screen.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"
#include "map/FogOfWar.hpp"
#include "map/FogOfWarUnit.hpp"
#include "map/MapView.hpp"
#include "support/TestWorld.hpp"
#include "support/game/GameViews.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
class MapScreens : public ::testing::Test {
protected:
    TestWorld w;
    MapScreen* map = nullptr;
    Minimap* mini = nullptr;
    Transform* player = nullptr;

    void SetUp() override {
        th::test::FreeRidePlayer();
        w.LoadScene(std::string("game"));
        w.Step(90);  // past the start routine
        map = FindObjectOfType<MapScreen>();
        mini = FindObjectOfType<Minimap>();
        ASSERT_TRUE(map && mini);
        ASSERT_TRUE(GameManager::instance && GameManager::instance->playerTransform);
        player = GameManager::instance->playerTransform.get();
    }
    // How far an icon's middle lies from where the map camera shows `world`, in pixels.
    float Off(const Ref<RectTransform>& icon, Vector3 world) {
        return Vector2::Distance(icon->screenCenter(), map->ScreenPointOf(world));
    }
};
}  // namespace

TEST_F(MapScreens, OpeningPausesAndShowsTheIconsWhereThePlacesAre) {
    ASSERT_TRUE(FogOfWar::current);
    EXPECT_TRUE(mini->minimapCamera->enabled()) << "the minimap runs while driving";
    GameObject* driving = GameObject::Find("/HUD/Driving");
    ASSERT_TRUE(driving);
    Canvas* hud = driving->GetComponent<Canvas>();
    ASSERT_TRUE(hud && hud->enabled());
    GameObject* minimap = GameObject::Find("/Map HUD/Minimap");
    ASSERT_TRUE(map->mapCamera && map->playerIcon && map->icons && minimap);

    map->Open();
    ASSERT_TRUE(map->isOpen());
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(map->mapCamera->enabled());
    EXPECT_FALSE(hud->enabled()) << "the HUD would lie over the map";
    EXPECT_FALSE(minimap->activeSelf());
    w.Step(1);
    EXPECT_TRUE(map->playerIcon->gameObject()->activeSelf());
    EXPECT_LT(Off(map->playerIcon, player->position()), 2.0f);
    Rect view = map->mapCamera->pixelRect();
    EXPECT_TRUE(view.Contains(map->ScreenPointOf(player->position())));
    // The whole map fits the view: its corners at the view's edges.
    EXPECT_NEAR(map->ScreenPointOf({0, 0, 512}).y, view.y + view.height, 2);
    EXPECT_NEAR(map->ScreenPointOf({0, 0, -512}).y, view.y, 2);
    // Stations are where the scene has them; icons past the view's edge are hidden.
    ASSERT_TRUE(GameObject::Find("/Fuel Station"));
    Transform* fuel = GameObject::Find("/Fuel Station")->transform();
    auto shown = [&] {
        int n = 0;
        for (auto& c : map->icons->transform()->children()) n += c->gameObject()->activeSelf();
        return n;
    };
    int fresh = shown();
    EXPECT_GE(fresh, 3) << "the player and the two stations";
    // Givers and reset points show where the player has been.
    FogOfWar::current->SetAll(0);
    w.Step(1);
    int whole = shown();
    EXPECT_GT(whole, fresh + 10) << "every giver and reset point";
    map->Zoom(0.01f);
    EXPECT_FLOAT_EQ(map->halfHeight, map->minHalfHeight);
    map->centre = {fuel->position().x, fuel->position().z};
    w.Step(1);
    bool found = false;
    for (auto& c : map->icons->transform()->children()) {
        auto* r = c->gameObject()->GetComponent<RectTransform>();
        if (c->gameObject()->activeSelf() && Vector2::Distance(r->screenCenter(), map->ScreenPointOf(fuel->position())) < 2)
            found = true;
    }
    EXPECT_TRUE(found) << "an icon over the fuel station";
    EXPECT_LT(shown(), whole / 2) << "icons past the view's edge are hidden";

    map->Zoom(100);
    EXPECT_FLOAT_EQ(map->halfHeight, 1024 * 0.55f);
    map->Pan({5000, -5000});
    EXPECT_EQ(map->centre, Vector2(512, -512)) << "the middle stays on the map";

    map->Close();
    EXPECT_TRUE(map->isOpen()) << "shut at the start of the next frame";
    w.Step(1);
    EXPECT_FALSE(map->isOpen());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(hud->enabled());
    EXPECT_FALSE(map->mapCamera->enabled());
    EXPECT_TRUE(minimap->activeSelf());

    Time::setTimeScale(0);  // an end screen, a task's text, the pause menu
    map->Open();
    EXPECT_FALSE(map->isOpen());
    Time::setTimeScale(1);
}

TEST_F(MapScreens, TheMinimapRidesOverThePlayerNorthUpOrHeadingUp) {
    Camera* cam = mini->minimapCamera.get();
    player->setRotation(Quaternion::Euler(0, 90, 0));  // facing east
    for (bool headingUp : {false, true}) {
        SCOPED_TRACE(headingUp ? "heading up" : "north up");
        Minimap::setHeadingUp(headingUp);
        w.Step(2);
        Vector3 p = player->position(), c = cam->transform()->position();
        EXPECT_NEAR(c.x, p.x, 0.5f);
        EXPECT_NEAR(c.z, p.z, 0.5f);
        // Its view is the frame's square on the screen.
        Rect frame = mini->frame->screenRect(), drawn = cam->pixelRect();
        EXPECT_NEAR(drawn.x, frame.x, 1);
        EXPECT_NEAR(drawn.width, frame.width, 1);
        EXPECT_NEAR(drawn.height, frame.height, 1);
        // North up, the screen's up is north; heading up, it is where the vehicle faces.
        Vector3 up = cam->transform()->up();
        Vector3 facing = Vector3(player->forward().x, 0, player->forward().z).normalized();
        ASSERT_GT(facing.x, 0.9f);
        EXPECT_GT(Vector3::Dot(up, headingUp ? facing : Vector3::forward), 0.99f);
    }
    Minimap::setHeadingUp(false);
    map->ToggleMinimapHeading();
    EXPECT_TRUE(Minimap::headingUp());
    map->ToggleMinimapHeading();
}

TEST_F(MapScreens, FingersAMouseAndTheSticksMoveAndZoomTheMap) {
    map->Open();
    w.Step(1);
    map->Zoom(0.25f);  // a quarter of the map's height in view, room to move
    Rect view = map->mapCamera->pixelRect();
    float perPixel = 2 * map->halfHeight / view.height;
    Vector2 start = map->centre, mid = view.center();

    // A finger dragged 100 pixels to the right pulls the map with it: the view goes west.
    Input::SimulateTouch(0, mid, true);
    w.Step(1);
    Input::SimulateTouch(0, mid + Vector2(100, 0), true);
    w.Step(1);
    Input::SimulateTouch(0, mid + Vector2(100, 0), false);
    w.Step(1);
    EXPECT_NEAR(map->centre.x, start.x - 100 * perPixel, perPixel * 2);
    EXPECT_NEAR(map->centre.y, start.y, perPixel * 2);

    // Two fingers drawn apart zoom in.
    float before = map->halfHeight;
    Input::SimulateTouch(0, mid - Vector2(50, 0), true);
    Input::SimulateTouch(1, mid + Vector2(50, 0), true);
    w.Step(1);
    Input::SimulateTouch(0, mid - Vector2(100, 0), true);
    Input::SimulateTouch(1, mid + Vector2(100, 0), true);
    w.Step(1);
    Input::SimulateTouch(0, mid, false);
    Input::SimulateTouch(1, mid, false);
    w.Step(1);
    EXPECT_NEAR(map->halfHeight, before / 2, before * 0.05f);

    // The mouse drags too; the stick pans north, the zoom axis zooms while the game is paused.
    start = map->centre;
    Input::SimulateMouseMove(mid);
    Input::SimulateMouseButton(0, true);
    w.Step(1);
    Input::SimulateMouseMove(mid + Vector2(0, -80));
    w.Step(1);
    Input::SimulateMouseButton(0, false);
    w.Step(1);
    perPixel = 2 * map->halfHeight / view.height;
    EXPECT_NEAR(map->centre.y, start.y + 80 * perPixel, perPixel * 2) << "dragged down, the view goes north";

    start = map->centre;
    before = map->halfHeight;
    Input::SimulateAxis("Vertical", 1);
    Input::SimulateAxis("MapZoom", 1);
    w.Step(30);
    Input::SimulateAxis("Vertical", 0);
    Input::SimulateAxis("MapZoom", 0);
    w.Step(1);
    EXPECT_GT(map->centre.y, start.y + 1);
    EXPECT_LT(map->halfHeight, before * 0.9f);
    EXPECT_EQ(Time::timeScale(), 0);

    // The minimap's switch has its key on the map screen.
    bool was = Minimap::headingUp();
    Input::SimulateButton("MapHeading", true);
    w.Step(1);
    Input::SimulateButton("MapHeading", false);
    w.Step(1);
    EXPECT_NE(Minimap::headingUp(), was);
}

TEST_F(MapScreens, OnlyTheVehicleBeingDrivenClearsTheFog) {
    std::vector<FogOfWarUnit*> units = FindObjectsOfType<FogOfWarUnit>(true);
    ASSERT_GE(units.size(), 4u) << "free ride parks the table's vehicles at the base";
    int running = 0;
    for (FogOfWarUnit* u : units) {
        if (!u->enabled()) continue;
        ++running;
        EXPECT_TRUE(u->transform() == player || u->transform()->IsChildOf(player)) << u->gameObject()->name();
    }
    EXPECT_EQ(running, 1);
    EXPECT_FALSE(FogOfWar::current->IsInCompleteFog(player->position())) << "explored where it stands";
}
