/*
 * Checks where UI rects land on the screen by setting layout fields by hand and reading the result
 * back in pixels, counted from the lower left corner. The first test works on a 1920x1080 screen
 * with one canvas unit to a pixel, so anchors, pivot, size, scale and rotation give round numbers;
 * it ends with a child inside a scaled parent. The second changes the screen size and shows that
 * the canvas's factor multiplies margins and sizes alike. Rects are read straight after the fields
 * are set, with no world step between.
 */
#include <gtest/gtest.h>

#include "support/UIKit.hpp"

using namespace th;
using th::test::TestWorld;
using th::test::UIKit;

namespace {
// `what` names the table row, as a failure inside a loop would not tell which case it came from.
void expectRect(Rect got, Rect want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.width, want.width, 0.01f) << what;
    EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}
}  // namespace

TEST(RectTransform, AnchorsPivotSizeScaleAndRotationPlaceTheRect) {
    TestWorld w;
    UIKit ui(w);
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Vector3 scale;
        float rotation;
        Rect screen;
    } cases[] = {
        {"corner anchor", {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 50}, {200, 100}, {1, 1, 1}, 0, {0, 0, 200, 100}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {1, 1, 1}, 0, {20, 20, 1880, 1040}},
        {"top right by its own corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1, 1, 1}, 0, {1810, 1020, 100, 50}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 120}, {1, 1, 1}, 0, {0, 30, 1920, 120}},
        {"scaled about the pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {2, 2, 1}, 0, {860, 440, 200, 200}},
        {"turned a quarter", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {1, 1, 1}, 90, {910, 440, 100, 200}},
    };
    // One rect serves all the cases, so each must set every field, or it would inherit the last
    // one's scale or rotation.
    GameObject* g = ui.Rect("R", {0, 0}, {0, 0});
    auto* rt = g->GetComponent<RectTransform>();
    for (const Case& c : cases) {
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.size;
        g->transform()->setLocalScale(c.scale);
        g->transform()->setLocalEulerAngles({0, 0, c.rotation});
        expectRect(rt->screenRect(), c.screen, c.what);
    }

    // A child lives in its parent's rect, turned and scaled with it.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {100, 100};
    rt->sizeDelta = {400, 200};
    g->transform()->setLocalScale({0.5f, 0.5f, 1});
    g->transform()->setLocalEulerAngles({0, 0, 0});
    GameObject* child = ui.Rect("C", {0, 0}, {0, 0}, g);
    auto* cr = child->GetComponent<RectTransform>();
    cr->anchorMin = {0.5f, 0};
    cr->anchorMax = {1, 1};
    cr->pivot = {0, 0};
    cr->sizeDelta = {0, 0};
    // The parent's 400x200 at half scale covers 200x100 pixels from (100, 100). The child takes
    // its right half: x from 100 + 200 * 0.5 = 200, 100 wide.
    expectRect(cr->screenRect(), {200, 100, 100, 100}, "child of a scaled parent");
    EXPECT_TRUE(cr->ContainsScreenPoint({250, 150}));
    // This point is inside the parent but left of the child, which starts at x 200.
    EXPECT_FALSE(cr->ContainsScreenPoint({150, 150}));
}

TEST(Canvas, ScalesTheReferenceResolutionToTheScreen) {
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {
        {1920, 1080, 1, 1},
        {1280, 720, 1, 2.0f / 3},
        {1024, 768, 1, 768.0f / 1080},   // match the height
        {1024, 768, 0, 1024.0f / 1920},  // match the width
        {1024, 768, 0.5f, std::sqrt((768.0f / 1080) * (1024.0f / 1920))},
    };
    for (const Case& c : cases) {
        TestWorld w;
        UIKit ui(w, c.w, c.h);
        auto* canvas = ui.canvas->GetComponent<Canvas>();
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4) << c.w << "x" << c.h << " match " << c.match;
        // A button kept 20 units in from the lower right corner stays there at any size.
        GameObject* b = ui.Rect("B", {0, 0}, {200, 100});
        auto* rt = b->GetComponent<RectTransform>();
        // With anchor and pivot both in the lower right corner, the position is the margin itself.
        // At 1024x768 matching the height, 20 units become 14.2 pixels, so the right edge is near
        // 1009.8.
        rt->anchorMin = rt->anchorMax = rt->pivot = {1, 0};
        rt->anchoredPosition = {-20, 20};
        Rect r = rt->screenRect();
        EXPECT_NEAR(r.xMax(), c.w - 20 * c.scale, 0.01f);
        EXPECT_NEAR(r.y, 20 * c.scale, 0.01f);
        EXPECT_NEAR(r.width, 200 * c.scale, 0.01f);
    }
}
