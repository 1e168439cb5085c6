// What the game scene hands the GPU at the benchmark's viewpoints: at Medium
// at most 200,000 triangles and 300 draw calls a frame, at Low at most
// 100,000 triangles, and each preset draws less than the one above. The
// counts are exact whatever the machine's load (bench_views prints them at
// 1280x720 with the frame times); drawn small here, as only the HUD's
// triangles follow the screen's size.
#include <gtest/gtest.h>

#include "engine/render/Light.hpp"
#include "engine/render/RenderSystem.hpp"
#include "support/TestWorld.hpp"
#include "support/game/GameViews.hpp"

using namespace th;

namespace {
struct Counts {
    int64_t triangles;
    int drawCalls;
};
}  // namespace

TEST(RenderBudget, EveryViewpointKeepsToItsPresetsBudgetAndEachPresetDrawsLessThanTheNext) {
    test::TestWorld w;
    std::string error;
    RenderSystem* r = InstallOffscreenRenderer(w.world(), 192, 108, error);
    if (!r) GTEST_SKIP() << "no offscreen GL here: " << error;
    test::FreeRidePlayer();
    w.LoadScene(std::string("game"));
    w.Step(60);
    for (const test::Viewpoint& v : test::kViewpoints) {
        test::PlaceTruck(v);
        w.Step(15);
        test::MoveCamera(v);
        test::HoldAgents(true);
        Counts at[3];
        for (int level = QualitySettings::Low; level <= QualitySettings::High; ++level) {
            QualitySettings::SetQualityLevel(level);
            w.Step(32);  // trees that changed level have faded into it
            at[level] = {r->lastTriangles(), r->lastDrawCalls()};
        }
        test::HoldAgents(false);
        SCOPED_TRACE(Str(v.name, ": Low ", at[0].triangles, " triangles ", at[0].drawCalls, " draws, Medium ", at[1].triangles,
                         " / ", at[1].drawCalls, ", High ", at[2].triangles, " / ", at[2].drawCalls));
        EXPECT_LE(at[QualitySettings::Medium].triangles, 200000);
        EXPECT_LE(at[QualitySettings::Medium].drawCalls, 300);
        EXPECT_LE(at[QualitySettings::Low].triangles, 100000);
        EXPECT_LT(at[QualitySettings::Low].triangles, at[QualitySettings::Medium].triangles);
        EXPECT_LT(at[QualitySettings::Medium].triangles, at[QualitySettings::High].triangles);
        EXPECT_LE(at[QualitySettings::Low].drawCalls, at[QualitySettings::Medium].drawCalls);
        EXPECT_LE(at[QualitySettings::Medium].drawCalls, at[QualitySettings::High].drawCalls);
    }
    QualitySettings::SetQualityLevel(QualitySettings::Medium);
}
