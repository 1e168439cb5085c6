/*
 * Checks the debug overlay from two sides: component fields read and written as text, and windows
 * and keys across whole ImGui frames. The first test finds a field through the type description,
 * sets it with SetFieldText and reads it back with FieldText. The second feeds keys, steps the
 * world and draws the overlay, then looks at the open flags, the ImGui windows and what Input
 * reports to the game. The overlay is one shared object, so its flags are set at the start and its
 * history is read from the end.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "engine/ui/DebugOverlay.hpp"
#include "support/UIKit.hpp"

using namespace th;
using namespace th::debug;
using th::test::TestWorld;
using th::test::UIKit;

namespace {
// The name must be a field of the component, as the result is dereferenced. EXPECT_NE is used
// because gtest's fatal asserts need a function that returns void.
const FieldDesc& fieldOf(const Component& c, const char* name) {
    const FieldDesc* f = c.typeDesc().FindField(name);
    EXPECT_NE(f, nullptr) << name;
    return *f;
}
}  // namespace

TEST(DebugOverlay, FieldsReadAndWriteAsTheTextOfTheInspector) {
    TestWorld w;
    UIKit ui(w);
    Button* b = ui.MakeButton("Horn", {300, 300});
    Image* other = ui.Panel("Other", {800, 300}, {100, 100});
    auto* label = ui.Rect("Label", {0, 0}, {100, 40}, b->gameObject())->AddComponent<Text>();
    Image* img = b->GetComponent<Image>();

    // The rows run in order on the same objects, so a later row starts from what earlier ones
    // left. "#ff8000" names no alpha and must bring it back to 1 after the 0.5 of the row before;
    // its green is 128 / 255 = 0.5019608.
    struct Case {
        Component* c;
        const char* field;
        const char* text;
        const char* shownAfter;  // empty: refused
        const char* error;
    } cases[] = {
        {img, "color", "[1, 0, 0, 0.5]", "[1.0,0.0,0.0,0.5]", ""},
        {img, "color", "\"#ff8000\"", "[1.0,0.5019608,0.0,1.0]", ""},
        {img, "fillMethod", "Radial360", "Radial360", ""},
        {img, "fillMethod", "Diagonal", "", "\"Diagonal\" is not a value of enum"},
        {img, "fillAmount", "fast", "", "expected a number"},
        {label, "text", "12 500", "12 500", ""},  // a string stays a string, digits and all
        {label, "text", "true", "true", ""},
        {b, "targetGraphic", "/Canvas/Other", "/Canvas/Other", ""},
        {b, "targetGraphic", "/Canvas/Nowhere", "", "no object \"/Canvas/Nowhere\""},
        {b->GetComponent<RectTransform>(), "sizeDelta", "[300, 40]", "[300.0,40.0]", ""},
        {b, "enabled", "false", "false", ""},
    };
    for (const Case& k : cases) {
        const FieldDesc& f = fieldOf(*k.c, k.field);
        std::string error;
        bool ok = SetFieldText(*k.c, f, k.text, error);
        EXPECT_EQ(ok, *k.shownAfter != 0) << k.field << " = " << k.text << ": " << error;
        if (ok) EXPECT_EQ(FieldText(*k.c, f), k.shownAfter) << k.field;
        else EXPECT_NE(error.find(k.error), std::string::npos) << error;
    }
    // The path named an object, yet the reference holds its Image. The refused "/Canvas/Nowhere"
    // came later and must not have cleared it.
    EXPECT_EQ(b->targetGraphic.get(), other);
    EXPECT_FALSE(b->isLive());  // "enabled" went through the property and switched it off
}

TEST(DebugOverlay, TogglesItsWindowsAndKeepsTheKeyboardFromTheGameWhileTheConsoleIsOpen) {
    TestWorld w;
    UIKit ui(w);
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    // Keeps ImGui from loading or saving window settings on disk.
    io.IniFilename = nullptr;
    unsigned char* px = nullptr;
    int fw = 0, fh = 0;
    // Called for its side effect of building the font atlas, which NewFrame needs; the pixels are
    // not used.
    io.Fonts->GetTexDataAsRGBA32(&px, &fw, &fh);
    DebugOverlay& overlay = DebugOverlay::Get();
    overlay.inspectorOpen = overlay.consoleOpen = false;
    // Keys go in before the step, so the world and the overlay see them in the same frame.
    // DeltaTime is set by hand because no platform backend does it here.
    auto frame = [&](std::initializer_list<std::pair<KeyCode, bool>> keys) {
        for (auto [k, down] : keys) Input::SimulateKey(k, down);
        w.Step();
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        overlay.Draw(w.world());
        ImGui::Render();
    };

    frame({{KeyCode::F1, true}});
    frame({{KeyCode::F1, false}});
    EXPECT_TRUE(overlay.inspectorOpen);
    // ImGui remembers a window once it has been drawn, so this proves opening; closing is checked
    // through the flags instead.
    for (const char* name : {"Hierarchy", "Inspector", "Frame"}) EXPECT_NE(ImGui::FindWindowByName(name), nullptr) << name;
    EXPECT_FALSE(overlay.consoleOpen);

    frame({{KeyCode::BackQuote, true}});
    frame({{KeyCode::BackQuote, false}, {KeyCode::W, true}});
    EXPECT_TRUE(overlay.consoleOpen);
    EXPECT_NE(ImGui::FindWindowByName("Console"), nullptr);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));  // typed into the console, not driving

    overlay.Run("print scene");
    overlay.Run("jump");
    const auto& h = overlay.history();
    // Fatal, since h.size() - 4 is unsigned and would wrap on a shorter history.
    ASSERT_GE(h.size(), 4u);
    EXPECT_EQ(h[h.size() - 4].text, "> print scene");
    EXPECT_EQ(h[h.size() - 3].text, "scene = untitled");
    EXPECT_EQ(h.back().kind, 2);  // unknown command: an error line

    // W is let go here so that the press after closing is a fresh one.
    frame({{KeyCode::W, false}, {KeyCode::BackQuote, true}});  // the toggle still reaches the overlay
    frame({{KeyCode::BackQuote, false}});
    EXPECT_FALSE(overlay.consoleOpen);
    frame({{KeyCode::W, true}});
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    overlay.inspectorOpen = false;
    ImGui::DestroyContext(ctx);
}
