/*
 * Presses ground meshes in under the player's wheels, keeps the tracks in the vertex colours and
 * brakes light vehicles in the ruts. GroundPatch builds a mesh and WheelTracks creates the heat
 * sources, both in Awake, so that Deformable::Init, called from Start, finds them. From then on
 * Deformable::Update runs Pass over the vertices every third frame and copies a changed shape to
 * the collider, while FixedUpdate reads the same colours back through DepthAt to work out the
 * drag. The list of heat sources is shared by all Deformables.
 */
#include "world/Deformable.hpp"

#include <algorithm>
#include <cmath>

#include "core/CarView.hpp"
#include "core/GameManager.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Terrain.hpp"

namespace th {

TH_REGISTER(Deformer)
TH_REGISTER(Deformable)
TH_REGISTER(DeformableController)
TH_REGISTER(GroundPatch)
TH_REGISTER(WheelTracks)

std::vector<Ref<Deformer>> Deformable::_deformers;

namespace {
// Null without a GameManager or a player; the callers then skip their step.
Transform* playerTransform() {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->playerTransform.get() : nullptr;
}
}  // namespace

void Deformer::Update() {
    Transform* t = transform();
    if (WheelCollider* w = wheel.get()) {
        Vector3 hub;
        Quaternion spin;
        w->GetWorldPose(hub, spin);
        // With a radius of 0.5 and a spacing of 0.25 the point sits 0.25 below the hub, so its
        // sphere just reaches the bottom of the tyre. The offset follows the collider's own up
        // axis and not the pose's rotation, which contains the rolling.
        t->setPosition(hub - w->transform()->up() * std::max(0.0f, w->radius - Spacing()));
    }
    Vector3 position = t->position(), scale = t->lossyScale();
    Quaternion rotation = t->rotation();
    _transformed = position != _lastPosition || rotation != _lastRotation || scale != _lastScale;
    _lastPosition = position;
    _lastRotation = rotation;
    _lastScale = scale;
}

void Deformable::Init() {
    // The first Deformable to start fills the shared list and the others reuse it. A dead first
    // entry means the old vehicle is gone, and the list is built again; heat sources added later
    // to a living vehicle are not picked up.
    if (_deformers.empty() || !_deformers.front()) {
        _deformers.clear();
        GameManager* gm = GameManager::instance.get();
        if (CarView* car = gm ? gm->playerCar.get() : nullptr)
            for (Deformer* d : car->GetComponentsInChildren<Deformer>(true)) _deformers.emplace_back(d);
    }

    _meshFilter = GetComponent<MeshFilter>();
    _meshCollider = GetComponent<MeshCollider>();
    MeshFilter* filter = _meshFilter.get();
    std::shared_ptr<Mesh> source = filter ? filter->sharedMesh : nullptr;
    if (!source) return;
    bool hasNormals = source->normals.size() == source->vertices.size() && !source->vertices.empty();
    if (source->colors.size() == source->vertices.size() && !source->colors.empty()) {
        // Alpha 1 is untouched ground, so any deformation stored in the mesh's colours is wiped
        // here and the present vertices become the rest shape.
        std::fill(source->colors.begin(), source->colors.end(), Color(0, 0, 0, 1));
        source->MarkChanged();
        _bVertices = source->vertices;
        _mesh0 = source;
    } else {
        Debug::LogWarning("Missing vertex colors, original mesh will be duplicated and reassigned to the mesh filter.");
        auto copy = std::make_shared<Mesh>();
        copy->name = source->name;
        copy->vertices = source->vertices;
        if (hasNormals) copy->normals = source->normals;
        if (source->uv.size() == source->vertices.size()) copy->uv = source->uv;
        copy->colors.assign(source->vertices.size(), Color(0, 0, 0, 1));
        copy->triangles = source->triangles;
        copy->RecalculateBounds();
        _bVertices = copy->vertices;
        _mesh0 = copy;
        filter->setMesh(copy);
    }
    _mesh0->RecalculateBounds();  // the step's quick test of reach reads them
    if (!hasNormals) {
        // Makes Update hand Pass no normals, so it presses along _dynamicNormal or, if that is
        // zero, away from the heat source.
        _useDynamicNormal = true;
        Debug::LogWarning(
            "Missing vertex normals, dynamic normal will be used. Either assign a value to the dynamic normal or runtime "
            "normals will apply.");
    }
    // The collider keeps a copy of its own, so that only a refresh changes what it collides with
    // (sharing the drawn mesh, it would follow every change).
    if (MeshCollider* collider = _meshCollider.get()) {
        if (_updateCollider) {
            colliderMesh_ = std::make_shared<Mesh>(*_mesh0);
            collider->sharedMesh = colliderMesh_;
        } else if (collider->sharedMesh == _mesh0 || collider->sharedMesh == source) {
            // Only a collider that shares the drawn mesh needs its own copy; one with a different
            // mesh keeps it.
            collider->sharedMesh = std::make_shared<Mesh>(*_mesh0);
        }
    }
}

void Deformable::Update() {
    if (++k < 3) return;
    k = 0;
    Transform* player = playerTransform();
    if (!player || (transform()->position() - player->position()).magnitude() > 10) return;
    Mesh* mesh = _mesh0.get();
    if (!mesh) return;
    bool normalsFit = mesh->normals.size() == mesh->vertices.size();
    // Pass reports whether a vertex changed, and without a change the bounds, the drawn mesh and
    // the collider are left alone. Normals that do not match the vertices one to one are withheld,
    // since Pass indexes both with the same number.
    if (!Pass(mesh->vertices, mesh->colors, _useDynamicNormal || !normalsFit ? nullptr : &mesh->normals)) return;
    mesh->RecalculateBounds();
    mesh->MarkChanged();
    if (_updateCollider && _meshCollider && mesh->triangles.size() > 3) RefreshCollider();
}

void Deformable::RefreshCollider() {
    if (!colliderMesh_) return;
    // Only positions are copied: Pass moves vertices but never adds or removes them, so the
    // triangles still fit. There is no copy to refresh if _updateCollider was off during Init.
    colliderMesh_->vertices = _mesh0->vertices;
    colliderMesh_->RecalculateBounds();
    colliderMesh_->MarkChanged();
    ++colliderRefreshes;
}

void Deformable::LocalizeHeatSources() {
    // Entries run parallel to _deformers. A dead heat source leaves its entry stale, which does no
    // harm as Pass skips that index.
    if (_localDeformerPosition.size() != _deformers.size()) _localDeformerPosition.assign(_deformers.size(), Vector3());
    Transform* t = transform();
    for (size_t i = 0; i < _deformers.size(); ++i)
        if (Deformer* d = _deformers[i].get()) _localDeformerPosition[i] = t->InverseTransformPoint(d->transform()->position());
}

bool Deformable::Pass(std::vector<Vector3>& vertices, std::vector<Color>& colors, const std::vector<Vector3>* normals) {
    bool modified = false;
    float orient = std::clamp(_fixedNormalDir, -1.0f, 1.0f);
    LocalizeHeatSources();
    // The heat sources that take part in this step, with their local positions.
    struct Source {
        Vector3 at;
        float spacing;
    };
    std::vector<Source> sources;
    for (size_t i = 0; i < _deformers.size(); ++i) {
        Deformer* d = _deformers[i].get();
        if (d && d->isActiveAndEnabled() && d->Transformed()) sources.push_back({_localDeformerPosition[i], d->Spacing()});
    }
    if (sources.empty() || vertices.size() != _bVertices.size() || colors.size() != vertices.size()) return false;
    // Sources out of reach of the whole mesh touch no vertex: most steps end here.
    Bounds box = _mesh0->bounds();
    bool anyNear = false;
    for (const Source& s : sources)
        anyNear = anyNear || (box.ClosestPoint(s.at) - s.at).magnitude() - s.spacing <= _deformerMinDistance;
    if (!anyNear) return false;
    Vector3 dynamic = _dynamicNormal == Vector3::zero ? Vector3::zero : transform()->InverseTransformDirection(_dynamicNormal);
    float dt = Time::deltaTime();
    for (size_t i = 0; i < vertices.size(); ++i) {
        int closest = -1;
        float minDist = 0;
        for (size_t j = 0; j < sources.size(); ++j) {
            // Measured from the source's surface, so it is negative for a vertex inside the
            // sphere.
            float d = (vertices[i] - sources[j].at).magnitude() - sources[j].spacing;
            if (d <= _deformerMinDistance && (closest < 0 || d < minDist)) {
                minDist = d;
                closest = static_cast<int>(j);
            }
        }
        if (closest < 0) continue;
        float remapDist = Remap(minDist, 0, _effectRange, 0, 1);
        // The sign of viewDistance - remapDist decides between pressing and restoring. With the
        // defaults (range 1, viewDistance 1, fadeSpeed 2) a vertex at 0.25 loses 0.75 * 2 = 1.5
        // alpha a second, one at 1 stays as it is, and one at 3 gains 4 a second. Without _restore
        // the gain is cut off, so ground can only sink further.
        float a = colors[i].a;
        float alpha = std::clamp(a - (viewDistance - remapDist) * dt * fadeSpeed, 0.0f, 1.0f);
        if (!_restore) alpha = std::min(a, alpha);
        // Ground pressed as far as it goes under a standing wheel has not changed (unless it
        // moves away from wherever the source is now).
        if (alpha == a && (normals || dynamic != Vector3::zero)) continue;
        modified = true;
        Vector3 dir;
        if (normals) dir = (*normals)[i] * orient;
        else if (dynamic != Vector3::zero) dir = dynamic;
        else dir = (_bVertices[i] - sources[closest].at).normalized();
        // Worked out from the rest shape and not from the current position, so steps never add up
        // errors and alpha 1 puts the vertex back exactly. Alpha 0.4 with a magnifier of 1 moves
        // it by 0.6.
        vertices[i] = _bVertices[i] + dir * ((1 - alpha) * _deformMagnifier);
        colors[i].a = alpha;
    }
    return modified;
}

float Deformable::DepthAt(Vector3 worldPoint) const {
    if (!_mesh0 || _mesh0->colors.size() != _bVertices.size()) return 0;
    Vector3 p = transform()->InverseTransformPoint(worldPoint);
    float best = -1, depth = 0;
    for (size_t i = 0; i < _bVertices.size(); ++i) {
        // Nearest in the patch's own x and z only; height is left out because the ground under the
        // point may already have sunk.
        Vector3 d = _bVertices[i] - p;
        float flat = d.x * d.x + d.z * d.z;
        if (best < 0 || flat < best) {
            best = flat;
            depth = (1 - _mesh0->colors[i].a) * _deformMagnifier;
        }
    }
    return depth;
}

void Deformable::FixedUpdate() {
    if (rutDrag <= 0 || !_mesh0) return;
    Transform* player = playerTransform();
    if (!player || (transform()->position() - player->position()).magnitude() > 10) return;
    // Each wheel standing in this patch pulls back by the depth of the rut under it.
    for (auto& ref : _deformers) {
        Deformer* d = ref.get();
        WheelCollider* w = d ? d->wheel.get() : nullptr;
        WheelHit hit;
        if (!w || !w->GetGroundHit(hit) || !hit.collider || hit.collider->gameObject() != gameObject()) continue;
        Rigidbody* body = w->attachedRigidbody();
        if (!body || body->isKinematic) continue;
        // The pull is shared among all the body's wheels, on the ground or not, so one wheel in a
        // rut brakes with only its part.
        int wheels = 0;
        for (auto& other : _deformers)
            if (other && other->wheel && other->wheel->attachedRigidbody() == body) ++wheels;
        Vector3 v = body->GetPointVelocity(hit.point);
        v -= hit.normal * Vector3::Dot(v, hit.normal);
        float speed = v.magnitude();
        // Also keeps the division by speed below away from zero.
        if (speed < 0.05f) continue;
        float share = std::clamp(DepthAt(hit.point) / std::max(_deformMagnifier, 0.01f), 0.0f, 1.0f);
        // With the default masses this is 1 up to 2500, 0.5 at 5250 and 0 from 8000.
        float light = 1 - Mathf::InverseLerp(rutLightMass, rutHeavyMass, body->mass);
        float pull = rutDrag * 9.81f * body->mass * light * share / std::max(wheels, 1);
        // Opposes the motion along the ground with a strength of pull * min(1, speed). Below a
        // speed of 1 it fades out with the speed, so the drag does not push a slow vehicle
        // backwards.
        body->AddForceAtPosition(v * (-pull * std::min(1.0f, speed) / speed), hit.point);
    }
}

void DeformableController::Update() {
    Transform* player = playerTransform();
    if (!player) return;
    Vector3 p = player->position();
    for (auto& c : deformablesContainers)
        if (Transform* t = c.get()) {
            bool near = (t->position() - p).magnitude() <= distanceToDeformablesContainer;
            if (t->gameObject()->activeSelf() != near) t->gameObject()->SetActive(near);
        }
}

void WheelTracks::Awake() {
    for (WheelCollider* w : GetComponentsInChildren<WheelCollider>(true)) {
        GameObject* track = GameObject::Create("Track", *gameObject()->scene());
        track->transform()->SetParent(w->transform(), false);
        // Made in Awake so that it exists when Deformable::Init collects the vehicle's heat
        // sources from Start.
        auto* d = track->AddComponent<Deformer>();
        d->_spacing = spacing;
        d->wheel = w;
    }
}

void GroundPatch::Awake() {
    Transform* t = transform();
    Terrain* terrain = Terrain::activeTerrain();
    // On the ground, so that the player's distance from the patch is measured there.
    if (terrain) {
        Vector3 p = t->position();
        t->setPosition({p.x, terrain->SampleHeight(p), p.z});
    }
    // The spacing is rounded to a whole number of cells, at least one: 4 at 0.25 gives 16 cells
    // and 17 vertices a side.
    int nx = std::max(1, static_cast<int>(std::lround(size.x / spacing))), nz = std::max(1, static_cast<int>(std::lround(size.y / spacing)));
    auto mesh = std::make_shared<Mesh>();
    mesh->name = gameObject()->name() + " ground";
    Vector3 origin = t->position();
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            float x = -size.x * 0.5f + size.x * i / nx, z = -size.y * 0.5f + size.y * j / nz;
            // Distance to the nearest free edge sets how far the patch has risen out of the ground.
            float edge = 1e9f;
            if (freeEdges & 1) edge = std::min(edge, x + size.x * 0.5f);
            if (freeEdges & 2) edge = std::min(edge, size.x * 0.5f - x);
            if (freeEdges & 4) edge = std::min(edge, z + size.y * 0.5f);
            if (freeEdges & 8) edge = std::min(edge, size.y * 0.5f - z);
            Vector3 world = t->TransformPoint({x, 0, z});
            // A ragged rim, wider here and narrower there, so the edge never runs straight.
            float ragged = rim * (0.4f + 1.2f * Mathf::PerlinNoise(world.x * 0.23f + 31.7f, world.z * 0.23f + 11.3f));
            // For a ragged width of 1.5 the patch stays down until 0.75 from the edge, is half up
            // at 1.5 and fully up at 2.25. With no free edge the huge starting distance gives 1
            // throughout.
            float rise = rim > 0 ? Mathf::SmoothStep(0, 1, (edge - 0.5f * ragged) / ragged) : 1;
            float ground = terrain ? terrain->SampleHeight(world) : origin.y;
            // Goes from 0.08 under the terrain at rise 0 to exactly lift above it at rise 1.
            world.y = ground - 0.08f + (lift + 0.08f) * rise;
            mesh->vertices.push_back(t->InverseTransformPoint(world));
            mesh->uv.push_back({world.x / uvTile, world.z / uvTile});
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            uint32_t a = j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
            // This winding makes the normals point up, so Deformable's default _fixedNormalDir of
            // -1 presses downwards.
            for (uint32_t idx : {a, c, b, b, c, d}) mesh->triangles.push_back(idx);
        }
    // With a full set of colours and normals, Deformable::Init uses this mesh directly instead of
    // making a duplicate.
    mesh->colors.assign(mesh->vertices.size(), Color(0, 0, 0, 1));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    if (auto* filter = GetComponent<MeshFilter>()) filter->setMesh(mesh);
    if (auto* collider = GetComponent<MeshCollider>()) collider->sharedMesh = mesh;
}

}  // namespace th
