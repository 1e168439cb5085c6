/*
 * Puts the global render and quality settings into a known state around each test, and wraps a
 * line of fragment code into a complete effect material.
 */
#include "support/RenderFixture.hpp"

namespace th::test {

TH_DESCRIBE(BlitEffect)

void RenderTest::SetUp() {
    RenderSettings::Reset();
    QualitySettings::setRenderScale(1);  // pixels as drawn, not scaled up
    std::string error;
    renderer = InstallOffscreenRenderer(world.world(), kWidth, kHeight, error);
    // Without offscreen GL the test is skipped rather than failed, and its body does not run.
    if (!renderer) GTEST_SKIP() << "no offscreen GL here: " << error;
}

void RenderTest::TearDown() {
    RenderSettings::Reset();
    QualitySettings::SetQualityLevel(QualitySettings::Medium);
}

std::shared_ptr<Material> EffectMaterial(const std::string& name, const std::string& body) {
    // `body` follows the sampling of the image into `c`; it has to write the fragment output
    // itself.
    std::string src = "#property _MainTex texture white\n#vertex\nout vec2 vUV;\n"
                      "void main() { vUV = th_UV; gl_Position = th_MatrixVP * vec4(th_Position, 1.0); }\n"
                      "#fragment\nin vec2 vUV;\nuniform sampler2D _MainTex;\n"
                      "void main() { vec4 c = texture(_MainTex, vUV); " + body + " }\n";
    std::string error;
    auto s = Shader::FromSource(name, src, &error);
    EXPECT_TRUE(s) << error;
    return s ? std::make_shared<Material>(s) : nullptr;
}

}  // namespace th::test
