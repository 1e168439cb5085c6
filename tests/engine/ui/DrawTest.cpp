// The canvases drawn into an ImGui frame with no GPU: what lands in the
// draw list is what a player would see.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>

#include "engine/ui/UISystem.hpp"
#include "support/UIKit.hpp"

using namespace th;
using th::test::TestWorld;
using th::test::UIKit;

namespace {

// An ImGui frame on the CPU only: the font atlas is built but never uploaded.
class ImGuiFrame {
public:
    ImGuiFrame() {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1920, 1080);
        io.DeltaTime = 1.0f / 60;
        io.IniFilename = nullptr;
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
        ImGui::NewFrame();
    }
    ~ImGuiFrame() {
        ImGui::EndFrame();
        ImGui::DestroyContext(ctx_);
    }
    static ImDrawList* list() { return ImGui::GetBackgroundDrawList(); }
    // Bounds of the vertices drawn since `from`, in screen pixels with y up.
    static Rect Bounds(int from = 0) {
        ImDrawList* l = list();
        float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
        for (int i = from; i < l->VtxBuffer.Size; ++i) {
            ImVec2 p = l->VtxBuffer[i].pos;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, 1080 - p.y);
            y1 = std::max(y1, 1080 - p.y);
        }
        return x0 > x1 ? Rect() : Rect::MinMaxRect(x0, y0, x1, y1);
    }

private:
    ImGuiContext* ctx_;
};

int vertices() { return ImGuiFrame::list()->VtxBuffer.Size; }

ImVec4 drawnClip() {
    for (const ImDrawCmd& c : ImGuiFrame::list()->CmdBuffer)
        if (c.ElemCount > 0) return c.ClipRect;
    return {};
}

void draw(World& w) {
    ImGuiFrame::list()->_ResetForNewFrame();
    ImGuiFrame::list()->PushTextureID(ImGui::GetIO().Fonts->TexID);
    ImGuiFrame::list()->PushClipRectFullScreen();
    UISystem::Of(&w)->Draw();
}

}  // namespace

TEST(UIDraw, OnlyWhatIsShownLandsInTheDrawList) {
    TestWorld w;
    UIKit ui(w);
    ImGuiFrame frame;
    Image* panel = ui.Panel("Panel", {500, 400}, {300, 200});
    panel->cornerRadius = 20;
    w.Step();
    draw(w.world());
    Rect b = ImGuiFrame::Bounds();
    // Anti-aliasing adds half a pixel of fringe around the shape.
    EXPECT_NEAR(b.x, 350, 1);
    EXPECT_NEAR(b.y, 300, 1);
    EXPECT_NEAR(b.width, 300, 2);
    EXPECT_NEAR(b.height, 200, 2);

    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    group->alpha = 0;
    draw(w.world());
    EXPECT_EQ(vertices(), 0);
    group->alpha = 1;
    panel->gameObject()->SetActive(false);
    draw(w.world());
    EXPECT_EQ(vertices(), 0);
    panel->gameObject()->SetActive(true);
    auto* nested = panel->gameObject()->AddComponent<Canvas>();  // a canvas inside the canvas, switched off
    nested->setEnabled(false);
    draw(w.world());
    EXPECT_EQ(vertices(), 0);
    nested->setEnabled(true);
    draw(w.world());
    EXPECT_GT(vertices(), 0);
    panel->color.a = 0;
    draw(w.world());
    EXPECT_EQ(vertices(), 0);
}

TEST(UIDraw, FilledImagesShowOnlyTheirShare) {
    TestWorld w;
    UIKit ui(w);
    ImGuiFrame frame;
    Image* bar = ui.Panel("Bar", {500, 500}, {400, 100});  // x 300..700, y 450..550
    bar->type = ImageType::Filled;
    w.Step();

    bar->fillMethod = FillMethod::Horizontal;
    bar->fillAmount = 0.25f;
    draw(w.world());
    ImVec4 clip = drawnClip();
    EXPECT_NEAR(clip.x, 300, 0.5f);
    EXPECT_NEAR(clip.z, 400, 0.5f);
    bar->fillOrigin = 1;  // from the right
    draw(w.world());
    clip = drawnClip();
    EXPECT_NEAR(clip.x, 600, 0.5f);
    EXPECT_NEAR(clip.z, 700, 0.5f);

    // A quarter clock sweep from the top, clockwise: the upper right quarter.
    bar->fillMethod = FillMethod::Radial360;
    bar->fillOrigin = 2;
    draw(w.world());
    Rect b = ImGuiFrame::Bounds();
    EXPECT_NEAR(b.x, 500, 0.5f);
    EXPECT_NEAR(b.xMax(), 700, 0.5f);
    EXPECT_NEAR(b.y, 500, 0.5f);
    EXPECT_NEAR(b.yMax(), 550, 0.5f);

    bar->fillAmount = 0;
    draw(w.world());
    EXPECT_EQ(vertices(), 0);
}

TEST(UIDraw, EveryBuiltInShapeDrawsInsideItsRect) {
    TestWorld w;
    UIKit ui(w);
    ImGuiFrame frame;
    Image* icon = ui.Panel("Icon", {600, 500}, {200, 120});
    w.Step();
    for (const std::string& name : Sprite::BuiltinNames()) {
        icon->sprite = Sprite::Load("builtin:" + name);
        ASSERT_TRUE(icon->sprite) << name;
        draw(w.world());
        ASSERT_GT(vertices(), 0) << name;
        Rect b = ImGuiFrame::Bounds();
        float slack = name == "shadow" ? 12 : 2;  // the shadow is the rect's soft surround
        EXPECT_GE(b.x, 500 - slack) << name;
        EXPECT_LE(b.xMax(), 700 + slack) << name;
        EXPECT_GE(b.y, 440 - slack) << name;
        EXPECT_LE(b.yMax(), 560 + slack) << name;
        for (const ImDrawVert& v : ImGuiFrame::list()->VtxBuffer) ASSERT_TRUE(std::isfinite(v.pos.x)) << name;
    }
    EXPECT_EQ(Sprite::Load("builtin:teapot"), nullptr);
}

TEST(UIDraw, TextIsAlignedInItsRectAndBestFitShrinksItToFit) {
    TestWorld w;
    UIKit ui(w);
    ImGuiFrame frame;
    auto* label = ui.Rect("Label", {960, 540}, {600, 100})->AddComponent<Text>();
    label->text = "ATTACH";
    label->fontSize = 40;
    w.Step();
    draw(w.world());
    Rect centred = ImGuiFrame::Bounds();
    EXPECT_NEAR(centred.center().x, 960, 3);
    EXPECT_NEAR(centred.center().y, 540, 6);

    label->alignment = TextAnchor::UpperLeft;
    draw(w.world());
    Rect corner = ImGuiFrame::Bounds();
    EXPECT_NEAR(corner.x, 660, 5);  // the first glyph's bearing
    EXPECT_LE(corner.yMax(), 590.5f);
    EXPECT_GT(corner.yMax(), 560);

    // Too long for one line of a narrow rect: wrapped, or shrunk with best fit.
    label->text = "YOU OUT OF FUEL\n CALL RESCUE";
    label->alignment = TextAnchor::MiddleCenter;
    label->GetComponent<RectTransform>()->sizeDelta = {200, 60};
    label->bestFit = true;
    label->minSize = 8;
    draw(w.world());
    Rect fitted = ImGuiFrame::Bounds();
    EXPECT_LE(fitted.width, 202);
    EXPECT_LE(fitted.height, 62);
    EXPECT_GT(fitted.width, 120);  // shrunk only as far as needed
}
