// The fog drawn over the image: the ground's cells pick the fog, in
// perspective and orthographic views, on a further camera, with the clear pass.
#include <gtest/gtest.h>

#include "core/PlayerData.hpp"
#include "engine/render/ColorGrading.hpp"
#include "map/FogOfWar.hpp"
#include "map/FogOfWarUnit.hpp"
#include "map/MapView.hpp"
#include "support/RenderFixture.hpp"

using namespace th;
using th::test::RenderTest;

TEST(FogCorners, RowsReachTheFarPlaneCornersInOrder) {
    th::test::TestWorld w;
    GameObject* g = w.Create("Cam");
    g->transform()->setEulerAngles({90, 0, 0});  // straight down; up is +z, right +x
    auto* cam = g->AddComponent<Camera>();
    cam->fieldOfView = 60;
    cam->nearClipPlane = 1;
    cam->farClipPlane = 1000;
    // The aspect ratio comes from the target, so a square one makes the half width equal to the
    // half height and one t serves for both.
    cam->targetTexture = std::make_shared<RenderTexture>(64, 64);
    ASSERT_NEAR(cam->aspect(), 1, 1e-3) << "a square target for the example";
    Matrix4x4 m = FogOfWar::CalculateCameraFrustumCorners(*cam, *g->transform());
    // Half the 60 degree view at the far distance: tan(30) * 1000 = 577.4. A corner is then
    // sqrt(577.4² + 577.4² + 1000²) = 1291 from the camera, and the rows go top left, top right,
    // bottom right, bottom left.
    float t = std::tan(30 * Mathf::Deg2Rad) * 1000;
    Vector3 expected[4] = {{-t, -1000, t}, {t, -1000, t}, {t, -1000, -t}, {-t, -1000, -t}};
    for (int r = 0; r < 4; ++r) {
        Vector3 row(m(r, 0), m(r, 1), m(r, 2));
        EXPECT_NEAR(row.magnitude(), 1291.0f, 1.0f) << r;
        EXPECT_NEAR((row - expected[r]).magnitude(), 0, 0.5f) << r;
        EXPECT_EQ(m(r, 3), 0);
    }
    cam->orthographic = true;
    cam->orthographicSize = 50;
    // In an orthographic view the half height is the size itself, so the corners are 50 out at the
    // far distance, whatever the field of view says.
    m = FogOfWar::CalculateCameraFrustumCorners(*cam, *g->transform());
    EXPECT_NEAR((Vector3(m(0, 0), m(0, 1), m(0, 2)) - Vector3(-50, -1000, 50)).magnitude(), 0, 0.01f);
    EXPECT_NEAR((Vector3(m(2, 0), m(2, 1), m(2, 2)) - Vector3(50, -1000, -50)).magnitude(), 0, 0.01f);
}

namespace {
class FogImage : public RenderTest {
protected:
    FogOfWar* fog = nullptr;
    Camera* cam = nullptr;

    // A white field seen from above, with a fog of red over it cleared round (20, 20).
    void Build() {
        PlayerData::ResetClassState();
        AddMesh(Primitives::Plane(), Make("Unlit", Color::white), {0, 0, 0}, {20, 1, 20});
        cam = AddCamera({0, 60, 0}, {90, 0, 0});
        cam->fieldOfView = 100;
        cam->farClipPlane = 200;
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color(0, 0, 1, 1);
        // The fog sits on the camera's own object, which makes this the camera it is drawn over.
        fog = cam->gameObject()->AddComponent<FogOfWar>();
        fog->fogColor = Color(1, 0, 0, 1);
        fog->Init();
        // The order matters: Init creates the grid, Unfog clears it, and the upload brings the
        // change to the texture that the image is drawn from.
        fog->Unfog({20, 0, 20}, 12);
        fog->UpdateTexture();
    }
    void Near(Color c, Color want, const char* what) {
        // The tolerance of 0.06 is about 15 of 255 levels, far less than the 0.5 between the
        // colours told apart here. Alpha is not compared.
        EXPECT_NEAR(c.r, want.r, 0.06f) << what;
        EXPECT_NEAR(c.g, want.g, 0.06f) << what;
        EXPECT_NEAR(c.b, want.b, 0.06f) << what;
    }
};
}  // namespace

TEST_F(FogImage, ClearedGroundShowsUnexploredIsFoggedAndExploredHalfway) {
    Build();
    // Nothing in the fixture asks for depth, so the fog must have requested it; it needs the depth
    // to find which ground cell a pixel shows.
    EXPECT_TRUE(cam->depthTextureMode & DepthTextureMode::Depth);
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        cam->orthographic = ortho;
        cam->orthographicSize = 50;
        // An upload leaves the circle at the explored level, so it is cleared again for each view,
        // or the first check would see the half-fogged colour.
        fog->Unfog({20, 0, 20}, 12);
        fog->UpdateTexture();
        Frame();
        Near(At(*cam, {20, 0, 20}), Color::white, "in view");
        Near(At(*cam, {-30, 0, -30}), Color(1, 0, 0), "unexplored");
        EXPECT_TRUE(fog->material()->IsKeywordEnabled(ortho ? "CAMERA_ORTHOGRAPHIC" : "CAMERA_PERSPECTIVE"));
        // The material is kept between the two views, so switching the projection must also turn
        // the other keyword off.
        EXPECT_FALSE(fog->material()->IsKeywordEnabled(ortho ? "CAMERA_PERSPECTIVE" : "CAMERA_ORTHOGRAPHIC"));
        EXPECT_TRUE(fog->material()->IsKeywordEnabled("MODE3D"));
        EXPECT_FALSE(fog->material()->IsKeywordEnabled("MODE2D"));
        fog->UpdateTexture();  // nothing in view since: explored
        Frame();
        // The grid was left at 127 of 255, about half fog: white mixed evenly with red gives (1,
        // 0.5, 0.5).
        Near(At(*cam, {20, 0, 20}), Color(1, 0.5f, 0.5f), "explored");
    }
    EXPECT_EQ(FogOfWar::clearFogCameras(), 0) << "no clear pass while it is off";
}

TEST_F(FogImage, AFurtherCameraDrawsTheSameFog) {
    Build();
    // The two cameras share the image side by side, left and right half, so each can be sampled in
    // the same frame.
    cam->rect = {0, 0, 0.5f, 1};
    GameObject* g = world.Create("MapCamera");
    g->transform()->setPosition({0, 60, 0});
    g->transform()->setEulerAngles({90, 0, 0});
    auto* map = g->AddComponent<Camera>();
    map->orthographic = true;
    map->orthographicSize = 60;
    map->rect = {0.5f, 0, 0.5f, 1};
    map->depth = 1;
    map->clearFlags = CameraClearFlags::SolidColor;
    // It is given no reference to the fog and no settings, so it has to find the fog already in
    // the world.
    g->AddComponent<FogOfWarSecondary>();
    fog->Unfog({20, 0, 20}, 12);
    fog->UpdateTexture();
    Frame();
    EXPECT_TRUE(map->depthTextureMode & DepthTextureMode::Depth);
    Near(At(*map, {20, 0, 20}), Color::white, "in view, on the map");
    Near(At(*map, {-30, 0, -30}), Color(1, 0, 0), "unexplored, on the map");

    // Taking the air's colour (dusk, night) changes the fog's own camera only.
    fog->colorFromAir = true;
    Color was = RenderSettings::fogColor();
    RenderSettings::setFogColor(Color(0, 1, 0, 1));
    Frame();
    // Render settings are global, so the colour is put back as soon as the frame is drawn. The
    // checks below read the finished image and are not affected.
    RenderSettings::setFogColor(was);
    Near(At(*cam, {-30, 0, -30}), Color(0, 1, 0), "unexplored, in the air's colour");
    Near(At(*map, {-30, 0, -30}), Color(1, 0, 0), "the map keeps its own");
}

TEST_F(FogImage, TheCamerasGradeAfterTheFogIsDrawnInTheFogsOwnPass) {
    Build();
    Frame();
    // Counted before the grade is added, as the number that the graded frame must match.
    int alone = renderer->lastDrawCalls();
    auto* grade = cam->gameObject()->AddComponent<ColorGrading>();
    grade->tint = Color(0.5f, 0.5f, 0.5f, 1);
    Frame();
    Near(At(*cam, {20, 0, 20}), Color(0.5f, 0.5f, 0.5f), "in view, graded");
    // Red halved gives (0.5, 0, 0). Were the grade applied before the fog, the fog would cover it
    // and this would still be full red.
    Near(At(*cam, {-30, 0, -30}), Color(0.5f, 0, 0), "unexplored, fogged then graded");
    EXPECT_EQ(renderer->lastDrawCalls(), alone) << "no pass of its own";
    // With the clear pass the fog is not the last thing drawn: the grade runs on its own.
    fog->clearFog = true;
    fog->clearFogMask = LayerMask::GetMask({"Props"});
    Frame();
    Near(At(*cam, {-30, 0, -30}), Color(0.5f, 0, 0), "unexplored, with the clear pass");
}

TEST_F(FogImage, TheClearPassShowsItsLayersThroughTheFog) {
    Build();
    GameObject* marker = AddMesh(Primitives::Box({6, 1, 6}), Make("Unlit", Color::green), {-30, 1, -30});
    marker->setLayer(LayerMask::NameToLayer("Props"));
    fog->clearFog = true;
    fog->clearFogMask = LayerMask::GetMask({"Props"});
    Frame();
    // The marker's centre is at height 1 and it is 1 high, so 1.5 is its top face, the part the
    // camera above sees.
    Near(At(*cam, {-30, 1.5f, -30}), Color::green, "the marker, unfogged");
    // The marker covers z from -33 to -27, so z = -20 is open ground that is not in the cleared
    // layer.
    Near(At(*cam, {-30, 0, -20}), Color(1, 0, 0), "the ground beside it, fogged");
    EXPECT_EQ(FogOfWar::clearFogCameras(), 1);
    EXPECT_EQ(GameObject::Find("TempSkyboxFogCamera"), nullptr) << "gone after the image";
}

TEST_F(FogImage, TheMapPictureIsTakenFromAboveAndShownOnlyToTheMapCamera) {
    // Build is not called here, so there is no fog in this scene.
    PlayerData::ResetClassState();
    int mapLayer = LayerMask::NameToLayer("Map");
    // The layer number is used in shifts below, and shifting by a negative number is undefined, so
    // the test stops here if the layer is missing.
    ASSERT_GE(mapLayer, 0);
    // The world: a red field west of a green one, under a camera that never looks at the map.
    AddMesh(Primitives::Plane(), Make("Unlit", Color::red), {-25, 0, 0}, {5, 1, 10});
    AddMesh(Primitives::Plane(), Make("Unlit", Color::green), {25, 0, 0}, {5, 1, 10});
    GameObject* shot = world.Create("Picture Camera");
    shot->transform()->setPosition({0, 50, 0});
    shot->transform()->setEulerAngles({90, 0, 0});
    auto* pictureCam = shot->AddComponent<Camera>();
    // Disabled, so it doesn't draw to the screen as a camera of its own; MapPicture uses it to
    // take the picture.
    pictureCam->setEnabled(false);
    pictureCam->orthographic = true;
    pictureCam->orthographicSize = 50;
    pictureCam->nearClipPlane = 1;
    pictureCam->farClipPlane = 100;
    // All layers but the map's, while the map camera below gets that one alone. The two masks keep
    // the map out of its own picture and the world off the map.
    pictureCam->cullingMask = ~(1 << mapLayer);
    // The map: its plane far below, seen by the map camera alone.
    GameObject* plane = AddMesh(Primitives::Plane(), std::make_shared<Material>(Shader::Find("MapPicture")),
                                {0, -1000, 0}, {10, 1, 10});
    plane->setLayer(mapLayer);
    GameObject* mapObj = world.Create("Map Camera");
    // 50 above the plane at -1000, within the clip range of 1 to 100. The world's fields near
    // height 0 are behind this camera.
    mapObj->transform()->setPosition({0, -950, 0});
    mapObj->transform()->setEulerAngles({90, 0, 0});
    auto* mapCam = mapObj->AddComponent<Camera>();
    mapCam->orthographic = true;
    mapCam->orthographicSize = 50;
    mapCam->nearClipPlane = 1;
    mapCam->farClipPlane = 100;
    mapCam->cullingMask = 1 << mapLayer;
    mapCam->clearFlags = CameraClearFlags::SolidColor;
    mapCam->backgroundColor = Color(0, 0, 1, 1);
    auto* picture = world.Add<MapPicture>("Map");
    picture->pictureCamera = pictureCam;
    picture->plane = plane->GetComponent<MeshRenderer>();
    picture->resolution = 128;
    Frame();  // the picture is taken at the end of the first frame
    Frame();
    ASSERT_TRUE(picture->picture());
    // The same x as the middle of the red field, so a picture mirrored from east to west would
    // fail both checks.
    Near(At(*mapCam, {-25, -1000, 0}), Color::red, "west on the map");
    Near(At(*mapCam, {25, -1000, 0}), Color::green, "east on the map");
}
