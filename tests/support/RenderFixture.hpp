#pragma once
// A small world drawn offscreen (EGL, no display): tests build a scene in
// code, step a frame and read the pixels back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Render.hpp"
#include "engine/render/RenderSystem.hpp"
#include "support/TestWorld.hpp"

namespace th::test {

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 128, kHeight = 96;

    void SetUp() override;
    void TearDown() override;

    Camera* AddCamera(Vector3 position, Vector3 euler = {}) {
        GameObject* g = world.Create("Camera");
        g->setTag("MainCamera");
        g->transform()->setPosition(position);
        g->transform()->setEulerAngles(euler);
        return g->AddComponent<Camera>();
    }
    Light* AddLight(LightType type, Vector3 position, Vector3 euler, float intensity = 1) {
        GameObject* g = world.Create("Light");
        g->transform()->setPosition(position);
        g->transform()->setEulerAngles(euler);
        auto* l = g->AddComponent<Light>();
        l->type = type;
        l->intensity = intensity;
        return l;
    }
    GameObject* AddMesh(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, Vector3 position, Vector3 scale = Vector3::one,
                        Vector3 euler = {}) {
        GameObject* g = world.Create("Mesh");
        g->transform()->setPosition(position);
        g->transform()->setEulerAngles(euler);
        g->transform()->setLocalScale(scale);
        g->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        g->AddComponent<MeshRenderer>()->materials = {std::move(m)};
        return g;
    }
    static std::shared_ptr<Material> Make(const char* shader, Color c) {
        auto m = std::make_shared<Material>(Shader::Find(shader));
        m->SetColor("_Color", c);
        return m;
    }

    // Draws a frame and keeps its pixels.
    void Frame() {
        world.Step(1);
        int w = 0, h = 0;
        ASSERT_TRUE(renderer->ReadScreen(pixels_, w, h));
    }
    // x from the left, y from the top.
    Color Pixel(int x, int y) const {
        const uint8_t* p = &pixels_[(static_cast<size_t>(y) * kWidth + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
    // The pixel showing a world point through `cam`.
    Color At(const Camera& cam, Vector3 world) const {
        Vector3 s = cam.WorldToScreenPoint(world);
        int x = std::clamp(static_cast<int>(s.x), 0, kWidth - 1), y = std::clamp(kHeight - 1 - static_cast<int>(s.y), 0, kHeight - 1);
        return Pixel(x, y);
    }
    static float Luma(Color c) { return c.grayscale(); }

    TestWorld world;
    RenderSystem* renderer = nullptr;

private:
    std::vector<uint8_t> pixels_;
};

// Full-screen effects for tests: a shader body applied to the image.
std::shared_ptr<Material> EffectMaterial(const std::string& name, const std::string& body);

class BlitEffect : public Behaviour {
    TH_COMPONENT(BlitEffect, Behaviour)
    std::shared_ptr<Material> material;
    bool HasImageEffect() const override { return true; }
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override {
        Graphics::Blit(source, destination, material.get());
    }
};

}  // namespace th::test
