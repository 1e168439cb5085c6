// The shipped scenes: they load whole, every mission starts with its vehicle
// where the mission table puts it, facing along its road, the camera button
// always changes the view, and the arrow, the banner and the compass show the way.
#include <gtest/gtest.h>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Render.hpp"
#include "engine/ui/UI.hpp"
#include "engine/vehicle/VehicleCameras.hpp"
#include "support/TestWorld.hpp"
#include "tasks/FreeRideTaskController.hpp"
#include "tasks/TaskController.hpp"
#include "tasks/TaskController.hpp"
#include "core/CarView.hpp"

using namespace th;
using th::test::TestWorld;

namespace {
Value readAsset(const std::string& rel) {
    std::string text;
    EXPECT_TRUE(Assets::ReadText(rel, text)) << rel;
    return Value::Parse(text);
}

Vector3 vec3(const Value& v) {
    auto& p = v.items();
    return {static_cast<float>(p[0].asNumber()), static_cast<float>(p[1].asNumber()),
            static_cast<float>(p[2].asNumber())};
}

// Start positions of the map by name.
Vector3 startOf(const Value& layout, const std::string& name) {
    for (auto& s : layout.find("missions")->find("starts")->items())
        if (s.find("name")->asString() == name) return vec3(*s.find("position"));
    for (auto& f : layout.find("forests")->items()) {
        const Value& l = *f.find("landing");
        if (l.find("name")->asString() == name) return vec3(*l.find("position"));
    }
    ADD_FAILURE() << "no start " << name;
    return {};
}

// The first mission, its tutorial done, a second and a half in.
void StartFirstMission(TestWorld& w) {
    PlayerData::ResetClassState();
    PlayerData::SetGameRegime(GameRegime::Missions);
    PlayerData::missionLevel = 1;
    PlayerData::tutorialCompleted = 1;
    w.LoadScene(std::string("game"));
    w.Step(90);
}

// How far a point lies off the nearest road's edge (negative: on the road).
float offRoad(const Value& layout, Vector3 p) {
    float best = 1e9f;
    for (auto& road : layout.find("roads")->items()) {
        float half = static_cast<float>(road.find("width")->asNumber()) * 0.5f;
        auto& pts = road.find("points")->items();
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            Vector3 a = vec3(pts[i]), b = vec3(pts[i + 1]);
            Vector2 a2(a.x, a.z), ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
            float t = Mathf::Clamp01(Vector2::Dot(ap, ab) / std::max(ab.sqrMagnitude(), 1e-6f));
            best = std::min(best, Vector2::Distance({p.x, p.z}, a2 + ab * t) - half);
        }
    }
    return best;
}
}  // namespace

TEST(ShippedScenes, MenuAndGameLoadWithEveryReferenceResolved) {
    for (const char* scene : {"menu", "game"}) {
        TestWorld w;
        PlayerData::ResetClassState();
        EXPECT_NO_THROW(w.LoadScene(std::string(scene))) << scene;
        w.Step(3);
        for (auto& e : Debug::captured())
            EXPECT_NE(e.level, LogLevel::Error) << scene << ": " << e.text;
    }
}

TEST(ShippedScenes, EveryMissionStartsWithItsVehicleAtItsStart) {
    Value missions = readAsset("game/missions.json");
    Value layout = readAsset("map/layout.json");
    ASSERT_EQ(missions.find("missions")->size(), 30u);
    for (auto& m : missions.find("missions")->items()) {
        int n = static_cast<int>(m.find("number")->asNumber());
        SCOPED_TRACE("mission " + std::to_string(n));
        TestWorld w;
        PlayerData::ResetClassState();
        PlayerData::SetGameRegime(GameRegime::Missions);
        PlayerData::missionLevel = n;
        w.LoadScene(std::string("game"));
        w.Step(30);
        GameManager* gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
        ASSERT_TRUE(gm->playerCar);
        std::string want = m.find("vehicle")->asString();
        int type = static_cast<int>(gm->playerCar->type);
        EXPECT_EQ(EnumNames<CarType>::names[type], want);
        Vector3 start = startOf(layout, m.find("start")->asString());
        Vector3 at = gm->playerTransform->position();
        EXPECT_LT(Vector2::Distance({at.x, at.z}, {start.x, start.z}), 1.5f);
        EXPECT_NEAR(at.y, start.y, 2.0f);  // standing on the ground, not fallen through
        // A start on a road faces along it: full throttle keeps the vehicle on the road for a while.
        if (offRoad(layout, at) < 0) {
            Vector3 forward = Vector3::ProjectOnPlane(gm->playerTransform->forward(), Vector3::up).normalized();
            EXPECT_LT(offRoad(layout, at + forward * 20), 0.5f) << "20 m straight ahead is off the road";
        }
        // Only the mission's vehicle is out.
        int active = 0;
        for (auto& car : gm->cars) active += car && car->view && car->view->activeInHierarchy();
        EXPECT_EQ(active, 1);
        EXPECT_EQ(TaskController::OfGame()->currentTask.reward, static_cast<int>(m.find("reward")->asNumber()));
        // Where the goal's ring is drawn, the mission is done: the finish reaches as far.
        char path[64];
        std::snprintf(path, sizeof path, "/Missions/Mission %02d/Finish", n);
        if (GameObject* finish = GameObject::Find(path)) {
            EXPECT_FLOAT_EQ(finish->GetComponent<SphereCollider>()->radius, TaskController::OfGame()->currentTask.radius);
        }
    }
}

TEST(ShippedScenes, EveryPressOfTheCameraButtonChangesTheViewAndTheArrowStaysInSight) {
    TestWorld w;
    StartFirstMission(w);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    Transform& view = *camera->transform();
    GameObject* arrow = GameObject::Find("/Arrow");
    ASSERT_NE(arrow, nullptr);
    Transform* car = GameManager::instance->playerTransform.get();
    // Round the views twice: each press shows something else than the one before.
    for (int press = 1; press <= 20; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        Vector3 position = view.position(), forward = view.forward();
        Input::SimulateKey(KeyCode::C, true);
        w.Step(1);
        Input::SimulateKey(KeyCode::C, false);
        w.Step(2);
        bool moved = Vector3::Distance(view.position(), position) > 0.5f;
        bool turned = Vector3::Angle(view.forward(), forward) > 10;
        int shown = camera->GetComponent<CameraManager>()->cameraChangeCount;
        EXPECT_TRUE(moved || turned) << "view " << shown;
        // The arrow is in the picture, and the vehicle is not in the way.
        ASSERT_TRUE(arrow->activeInHierarchy());
        Vector3 at = camera->WorldToViewportPoint(arrow->transform()->position());
        EXPECT_GT(at.z, camera->nearClipPlane) << "view " << shown;
        EXPECT_TRUE(at.x > 0.05f && at.x < 0.95f && at.y > 0.05f && at.y < 0.95f) << "view " << shown << " at " << at.x << ", " << at.y;
        RaycastHit hit;
        if (Physics::Linecast(view.position(), arrow->transform()->position(), hit, LayerMask::GetMask({"Vehicle"}),
                              QueryTriggerInteraction::Ignore)) {
            EXPECT_FALSE(hit.transform && hit.transform->IsChildOf(car)) << "view " << shown << ": hidden by the vehicle";
        }
        // From the cab the driver looks through the windscreen, not at the back of it.
        EXPECT_EQ(camera->cullingMask.Contains(LayerMask::NameToLayer("Glass")), shown != 7) << "view " << shown;
    }
}

TEST(ShippedScenes, TheBannerAndTheCompassPointAtTheGoalWithItsDistance) {
    TestWorld w;
    StartFirstMission(w);
    GameManager* gm = GameManager::instance.get();
    Transform* car = gm->playerTransform.get();
    Vector3 goal = TaskController::OfGame()->transform()->position();
    auto* icon = GameObject::Find("/HUD/Driving/Task/Goal/Icon");
    auto* distance = GameObject::Find("/HUD/Driving/Task/Goal/Distance")->GetComponent<Text>();
    auto* marker = GameObject::Find("/HUD/Driving/Task/Compass/Goal")->GetComponent<RectTransform>();
    auto* bearing = GameObject::Find("/HUD/Driving/Task/Compass/Goal/Bearing")->GetComponent<Text>();
    auto* chase = Camera::main()->GetComponent<ChaseCamera>();

    // The crossroads lie about 400 m north of the base gate.
    float metres = Vector3::Distance(car->position(), goal);
    EXPECT_EQ(distance->text, std::to_string(static_cast<int>(std::lround(metres / 5) * 5)) + " m");
    EXPECT_EQ(bearing->text, "N");
    struct Case {
        float yaw;
        float iconTurn;  // counter-clockwise degrees of the banner's arrow (an up arrow)
        float markerX;   // where the compass marker stands: -1 the left end, 1 the right
    } cases[] = {{3.4f, 0, 0}, {93.4f, 90, -1}, {273.4f, -90, 1}, {190, -173.4f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("facing " + std::to_string(c.yaw));
        car->SetPositionAndRotation(car->position(), Quaternion::Euler(0, c.yaw, 0));
        w.Step(1);
        chase->SnapToTarget();
        w.Step(60);  // the arrow swings round
        EXPECT_LT(std::fabs(Mathf::DeltaAngle(icon->transform()->localEulerAngles().z, c.iconTurn)), 8);
        float half = marker->transform()->parent()->gameObject()->GetComponent<RectTransform>()->rect().width / 2;
        EXPECT_NEAR(marker->anchoredPosition.x / half, c.markerX, 0.1f);
    }
}

TEST(ShippedScenes, InFreeRideTheStationsAndTheGiversReadApartAndTheHintNamesTheVehicleAGiverWants) {
    TestWorld w;
    PlayerData::ResetClassState();
    auto* pd = w.Add<PlayerData>("PlayerData");
    pd->playerCars[0]->current = true;  // the logging truck
    PlayerData::SetGameRegime(GameRegime::Free);
    w.LoadScene(std::string("game"));
    w.Step(90);
    // The stations are labelled; the givers' signs name the vehicle they want, a giver of another vehicle's is hidden.
    auto find = [](const char* path) {
        GameObject* g = GameObject::Find(path);
        EXPECT_NE(g, nullptr) << path;
        return g;
    };
    auto label = [&](const char* path) {
        GameObject* g = find(path);
        TextMesh* t = g ? g->GetComponent<TextMesh>() : nullptr;
        return t ? t->text : std::string("(none)");
    };
    EXPECT_EQ(label("/Fuel Station/Sign/Label"), "FUEL");
    EXPECT_EQ(label("/Repair Station/Sign/Label"), "REPAIR");
    EXPECT_EQ(label("/Task Givers/base_gate_east/Marker/Title/Label"), "LOGGING TRUCK");
    // Hidden objects are not found by path: go through the free-ride controller's givers.
    Transform* west = nullptr;
    for (auto& g : FreeRideTaskController::OfGame()->taskGivers)
        if (g && g->gameObject()->name() == "base_gate_west") west = g->transform();
    ASSERT_NE(west, nullptr);
    EXPECT_FALSE(west->gameObject()->activeInHierarchy());
    EXPECT_EQ(west->Find("Marker/Title/Label")->gameObject()->GetComponent<TextMesh>()->text, "LOGGING TRACTOR");
    auto ringColour = [&](const char* path) {
        GameObject* g = find(path);
        MeshRenderer* r = g ? g->GetComponent<MeshRenderer>() : nullptr;
        return r && r->sharedMaterial() ? r->sharedMaterial()->GetColor("_Color") : Color::clear;
    };
    // Square pads in red and blue; the givers' rings are round and amber.
    auto ringShape = [&](const char* path) {
        GameObject* g = find(path);
        MeshFilter* f = g ? g->GetComponent<MeshFilter>() : nullptr;
        return f && f->sharedMesh ? f->sharedMesh->name : std::string();
    };
    Color giver = ringColour("/Task Givers/base_gate_east/Marker/Ring");
    std::string round = ringShape("/Task Givers/base_gate_east/Marker/Ring");
    for (const char* station : {"/Fuel Station/Marker/Ring", "/Repair Station/Marker/Ring"}) {
        Color c = ringColour(station);
        EXPECT_GT(std::fabs(c.r - giver.r) + std::fabs(c.g - giver.g) + std::fabs(c.b - giver.b), 0.35f) << station;
        EXPECT_NE(ringShape(station), round) << station;
    }

    // The line at the top names what the giver near by wants.
    Transform* truck = GameManager::instance->playerTransform.get();
    Text* hint = GameObject::Find("/HUD/Driving/Task/Goal/Label")->GetComponent<Text>();
    struct Case {
        Transform* near;
        const char* says;
    } cases[] = {{GameObject::Find("/Task Givers/base_gate_east")->transform(), "A job for your LOGGING TRUCK"},
                 {west, "needs the LOGGING TRACTOR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Vector3 giver = c.near->position();
        truck->setPosition(giver + Vector3(12, 1, 0));
        w.Step(30);
        EXPECT_NE(hint->text.find(c.says), std::string::npos) << hint->text;
    }
}
