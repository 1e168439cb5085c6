// Every shipped shader, in every variant (instanced ones included), compiles
// and links as desktop GLSL 330 core and as GLSL ES 3.00 (the phone build's).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/Log.hpp"
#include "engine/render/Shader.hpp"
#include "engine/render/internal/Context.hpp"
#include "engine/render/internal/Device.hpp"
#include "engine/scene/Asset.hpp"

using namespace th;

namespace {
// Names are paths below the shader folder without their extension, the form passed to
// Shader::Find; they are sorted because directory iteration has no set order.
std::vector<std::string> shippedShaders() {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    fs::path root = fs::path(Assets::Root()) / "shaders";
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.path().extension() == ".shader") names.push_back(fs::relative(e.path(), root).replace_extension().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string logText() {
    std::string s;
    for (auto& e : Debug::captured()) s += e.text + "\n";
    return s;
}
}  // namespace

class ShaderCompile : public ::testing::TestWithParam<bool> {};

TEST_P(ShaderCompile, EveryShaderAndKeywordVariantBuilds) {
    bool gles = GetParam();
    gl::ContextOptions o;
    o.width = o.height = 16;
    o.gles = gles;
    std::string error;
    auto ctx = gl::CreateOffscreenContext(o, error);
    if (!ctx) GTEST_SKIP() << error;
    // Without a context of this dialect the test has been skipped by now. Declared after the
    // context, the device is destroyed while the context still exists.
    gl::Device device(gles);
    auto names = shippedShaders();
    // An empty folder would otherwise let the loop pass without building anything.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        // Cleared for each shader, so that a failure prints the messages of that one.
        Debug::ClearCapture();
        auto s = Shader::Find(name);
        ASSERT_TRUE(s) << name << "\n" << logText();
        // No keyword, each on its own, and all of them.
        std::vector<uint32_t> masks = {0};
        // One bit a keyword: three keywords give the masks 0, 1, 2, 4 and then 7.
        for (size_t k = 0; k < s->keywords().size(); ++k) masks.push_back(1u << k);
        // With a single keyword the full mask would repeat the 1 already in the list.
        if (s->keywords().size() > 1) masks.push_back((1u << s->keywords().size()) - 1);
        // Lit shaders also without shadows and point lights.
        std::vector<uint32_t> lightings = {0};
        // Both parts are taken away together; neither flag is tried alone.
        if (s->hasLightingVariants()) lightings.push_back(Shader::kNoShadows | Shader::kNoPointLights);
        for (int pass = 0; pass < s->passCount(); ++pass)
            for (uint32_t mask : masks)
                for (bool instanced : {false, true})
                    for (uint32_t lighting : lightings) {
                        if (instanced && !s->supportsInstancing()) continue;
                        // EXPECT carries on after a failure, so one run can report several broken
                        // variants.
                        EXPECT_TRUE(device.GetProgram(*s, pass, mask, instanced, lighting))
                            << name << " pass " << pass << " keywords " << mask << (instanced ? " instanced" : "") << " lighting "
                            << lighting << "\n"
                            << logText();
                    }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, ShaderCompile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "GlslEs300" : "Glsl330Core"; });
