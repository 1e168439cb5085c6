/*
 * Closes the map in two ways: a fence with solid walls, built once in Awake, and a check at each
 * physics step that brings back vehicles found below the ground. The fence turns each pair of
 * neighbouring posts into a segment object that carries the collider, with the visible post and
 * rail as its children. The reset walks the game manager's vehicles and needs both that manager
 * and an active terrain.
 */
#include "world/WorldEdge.hpp"

#include <algorithm>
#include <cmath>

#include "core/GameManager.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Mesh.hpp"
#include "engine/scene/Terrain.hpp"
#include "core/CarView.hpp"

namespace th {

namespace {
GameObject* part(const std::string& name, Transform* parent, int layer) {
    GameObject* g = GameObject::Create(name, *parent->gameObject()->scene());
    g->setLayer(layer);
    g->transform()->SetParent(parent, false);
    return g;
}

void box(GameObject* g, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material) {
    g->AddComponent<MeshFilter>()->sharedMesh = mesh;
    auto* r = g->AddComponent<MeshRenderer>();
    if (material) r->materials = {material};
}

// The ground under a point, or at the nearest point of the terrain's square off it.
float groundUnder(const Terrain& t, Vector3 p) {
    Vector3 origin = t.transform()->position();
    if (t.terrainData) {
        // Off the terrain the nearest edge supplies the height, so a vehicle beyond the border
        // still has a ground level to fall below.
        p.x = std::clamp(p.x, origin.x, origin.x + t.terrainData->size.x);
        p.z = std::clamp(p.z, origin.z, origin.z + t.terrainData->size.z);
    }
    return t.SampleHeight(p);
}
}  // namespace

void BorderFence::Awake() {
    std::shared_ptr<Mesh> cube = Mesh::Load("primitive:box");
    int layer = gameObject()->layer();
    for (size_t i = 0; i < posts.size() && posts.size() > 1; ++i) {
        // The modulo joins the last post to the first and closes the loop.
        Vector3 a = posts[i], b = posts[(i + 1) % posts.size()];
        Vector3 d = b - a;
        float run = std::sqrt(d.x * d.x + d.z * d.z), length = d.magnitude();
        // Posts that nearly coincide on the ground give no direction and no usable wall length, so
        // the pair is skipped.
        if (run < 0.01f) continue;
        GameObject* segment = part("Segment " + std::to_string(i + 1), transform(), layer);
        // The yaw points the segment's local z at the next post, so the wall, post and rail can be
        // laid out along z from 0 to run.
        segment->transform()->SetPositionAndRotation(
            a, Quaternion::Euler(0, std::atan2(d.x, d.z) * Mathf::Rad2Deg, 0));
        auto* wall = segment->AddComponent<BoxCollider>();
        // With the default sizes and a rise of 2, low is -3 and high is 6: the wall is 9 tall,
        // centred at 1.5.
        float low = std::min(0.0f, d.y) - wallDepth, high = std::max(0.0f, d.y) + wallHeight;
        wall->size = {wallThickness, high - low, run};
        wall->center = {wallThickness / 2, (low + high) / 2, run / 2};

        GameObject* post = part("Post", segment->transform(), layer);
        post->transform()->setLocalPosition({0, 0.75f, 0});
        post->transform()->setLocalScale({0.3f, 1.5f, 0.3f});
        box(post, cube, postMaterial);
        GameObject* rail = part("Rail", segment->transform(), layer);
        // The rail is centred halfway along and halfway up the rise, then pitched to the slope.
        // Its length is therefore the sloping distance, while the upright wall uses the ground
        // distance.
        rail->transform()->setLocalPositionAndRotation({0, 1.05f + d.y / 2, run / 2},
                                                       Quaternion::Euler(-std::atan2(d.y, run) * Mathf::Rad2Deg, 0, 0));
        rail->transform()->setLocalScale({0.22f, 0.32f, length});
        box(rail, cube, railMaterial);
    }
}

void FallOutReset::FixedUpdate() {
    GameManager* gm = GameManager::instance.get();
    Terrain* terrain = Terrain::activeTerrain();
    if (!gm || !terrain) return;
    for (auto& entry : gm->cars) {
        CarView* car = entry.get();
        if (!car || !car->gameObject()->activeInHierarchy()) continue;
        Transform* t = car->transform();
        Vector3 at = t->position();
        // Not a number counts as fallen too: nothing else brings such a vehicle back.
        if (at.y >= groundUnder(*terrain, at) - depth) continue;
        Transform* point = gm->ClosestResetPoint(at);
        Vector3 to = point ? point->position() : Vector3(at.x, groundUnder(*terrain, at) + 1, at.z);
        // One coordinate that is not finite spoils the sum, so a single test covers all three; the
        // terrain's own position is the last resort.
        if (!std::isfinite(to.x + to.y + to.z)) to = terrain->transform()->position();
        float yaw = t->eulerAngles().y;
        t->SetPositionAndRotation(to, Quaternion::Euler(0, std::isfinite(yaw) ? yaw : 0, 0));
        if (Rigidbody* body = car->GetComponent<Rigidbody>()) {
            // Without this the vehicle would carry its falling speed into the new place.
            body->setVelocity(Vector3::zero);
            body->setAngularVelocity(Vector3::zero);
        }
        Debug::LogWarning(Str("Vehicle ", car->gameObject()->name(), " fell out of the world at ", at.x, " ", at.y, " ",
                              at.z, "; put back at ", point ? point->gameObject()->name() : std::string("the ground")));
        // Only the player's own reset stops the winch; other vehicles leave it alone.
        if (t == gm->playerTransform.get())
            if (IWinch* winch = FindLink<IWinch>(gm->winch)) winch->InvokeStopButton();
    }
}

TH_REGISTER(BorderFence)
TH_REGISTER(FallOutReset)

}  // namespace th
