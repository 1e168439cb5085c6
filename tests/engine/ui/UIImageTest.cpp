// The interface drawn through the real renderer offscreen: colours,
// pictures the right way up, fills and text where a player would see them.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "engine/app/Application.hpp"
#include "engine/render/Render.hpp"
#include "engine/render/RenderSystem.hpp"
#include "support/UIKit.hpp"

using namespace th;
using th::test::TestWorld;
using th::test::UIKit;

namespace {
constexpr int W = 320, H = 180;

struct Shot {
    std::vector<uint8_t> rgba;
    // x from the left, y from the bottom (the UI's screen coordinates).
    Color At(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(H - 1 - y) * W + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
};
}  // namespace

TEST(UIImage, PanelsPicturesFillsAndTextShowOnScreen) {
    TestWorld w;
    std::string error;
    RenderSystem* r = InstallOffscreenRenderer(w.world(), W, H, error);
    if (!r) GTEST_SKIP() << "no offscreen GL here: " << error;
    UIKit ui(w, W, H);
    ui.canvas->GetComponent<Canvas>()->referenceResolution = {W, H};  // one canvas unit a pixel

    // A picture two pixels high, red on top and blue below, in a private assets folder.
    std::string saved = Assets::Root();
    std::string root = w.tempPath("assets");
    const uint8_t px[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::filesystem::create_directories(root + "/ui");
    ASSERT_TRUE(stbi_write_png((root + "/ui/flag.png").c_str(), 2, 2, 4, px, 8));
    Assets::SetRoot(root);
    auto flag = Sprite::Load("ui/flag.png");
    Assets::SetRoot(saved);
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->width, 2);

    Image* green = ui.Panel("Green", {40, 40}, {60, 60});
    green->color = Color::green;
    Image* hidden = ui.Panel("Hidden", {40, 40}, {30, 30});
    hidden->color = Color::red;
    hidden->gameObject()->SetActive(false);
    Image* pic = ui.Panel("Flag", {120, 90}, {60, 120});
    pic->sprite = flag;
    Image* bar = ui.Panel("Bar", {240, 40}, {100, 20});  // x 190..290
    bar->color = Color::white;
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.3f;
    auto* label = ui.Rect("Label", {240, 140}, {140, 40})->AddComponent<Text>();
    label->text = "MMMM";
    label->fontSize = 32;
    label->bold = true;

    w.Step();
    Shot s;
    int sw = 0, sh = 0;
    ASSERT_TRUE(r->ReadScreen(s.rgba, sw, sh));
    ASSERT_EQ(sw, W);

    EXPECT_GT(s.At(40, 40).g, 0.9f);   // the hidden red square does not cover it
    EXPECT_LT(s.At(40, 40).r, 0.1f);
    EXPECT_LT(s.At(5, 5).g, 0.1f);     // outside the panel: the clear colour
    Color top = s.At(120, 140), bottom = s.At(120, 40);
    EXPECT_GT(top.r, 0.8f);            // the picture's first row on top
    EXPECT_LT(top.b, 0.2f);
    EXPECT_GT(bottom.b, 0.8f);
    EXPECT_LT(bottom.r, 0.2f);
    EXPECT_GT(s.At(200, 40).r, 0.9f);  // inside the first 30% of the bar
    EXPECT_LT(s.At(250, 40).r, 0.1f);  // past the fill
    int lit = 0;
    for (int x = 170; x < 310; ++x)
        for (int y = 120; y < 160; ++y) lit += s.At(x, y).grayscale() > 0.5f;
    EXPECT_GT(lit, 300);  // the letters are there
    Screen::SetSize(1280, 720);
}

TEST(UIImage, BelowFullRenderScaleTheSceneIsScaledUpAndTheInterfaceStaysSharp) {
    TestWorld w;
    std::string error;
    RenderSystem* r = InstallOffscreenRenderer(w.world(), W, H, error);
    if (!r) GTEST_SKIP() << "no offscreen GL here: " << error;
    UIKit ui(w, W, H);
    ui.canvas->GetComponent<Canvas>()->referenceResolution = {W, H};
    Image* panel = ui.Panel("Panel", {40, 90}, {40, 100});
    panel->color = Color::red;
    // A white wall whose edge crosses the view between pixel centres, on black.
    GameObject* camera = w.Create("Camera");
    auto* cam = camera->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 1;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black;
    GameObject* wall = w.Create("Wall");
    wall->transform()->setPosition({-2.6f, 0, 5});
    wall->AddComponent<MeshFilter>()->sharedMesh = Primitives::Box({6, 6, 1});
    auto white = std::make_shared<Material>(Shader::Find("Unlit"));
    white->SetColor("_Color", Color::white);
    wall->AddComponent<MeshRenderer>()->materials = {white};

    // Across the middle row: how many pixels of the wall's edge and of the panel's are neither one side nor the other.
    auto soft = [&](int x0, int x1, bool red) {
        std::vector<uint8_t> rgba;
        int sw = 0, sh = 0;
        EXPECT_TRUE(r->ReadScreen(rgba, sw, sh));
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(H / 2) * W + x) * 4];
            int v = red ? p[0] - p[1] : p[1];
            n += v > 20 && v < 235;
        }
        return n;
    };
    // The wall's edge lies at x 0.4 of the view's -1.78..1.78: near pixel 196.
    QualitySettings::setRenderScale(1);
    w.Step();
    EXPECT_EQ(soft(176, 216, false), 0) << "at full scale the wall's edge is one step";
    int panelEdges = soft(10, 70, true);
    QualitySettings::setRenderScale(0.5f);
    w.Step();
    EXPECT_EQ(r->renderScale(), 0.5f);
    EXPECT_GE(soft(176, 216, false), 1) << "at half scale the wall's edge is spread over the pixels it was scaled up to";
    EXPECT_EQ(soft(10, 70, true), panelEdges) << "the panel is drawn at the screen's own size";
    QualitySettings::SetQualityLevel(QualitySettings::Medium);
    Screen::SetSize(1280, 720);
}
