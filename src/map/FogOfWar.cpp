/*
 * Keeps the map's explored ground as a square grid of bytes and clears it around units. Init fixes
 * the resolution, builds the texture and material and adopts the saved grid, or a fresh one; until
 * then the grid calls do nothing or give a default. Unfog turns a world circle into a FogFill,
 * gathers obstacle rectangles for it and lowers cells directly in the grid, casting rays only
 * where a rectangle could hide a cell. UpdateTexture, run on a timer, uploads the grid and then
 * fades what was in view, so a place stays in view only if it is unfogged again between uploads.
 */
#include "map/FogOfWar.hpp"

#include <algorithm>
#include <cmath>

#include "core/PlayerData.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/loop/Console.hpp"
#include "engine/render/Graphics.hpp"

namespace th {

Ref<FogOfWar> FogOfWar::current;

// ---------------------------------------------------------------- obstacles

ColliderFogRect::ColliderFogRect(const Collider& collider, const FogOfWar& fog) {
    Bounds b = collider.bounds();
    position = fog.WorldPositionToFogPosition(b.min());
    // Needs position set first. The bounds are a box along the axes, so the rectangle of a slanted
    // wall also covers open ground; it only marks cells worth a ray.
    size = fog.WorldPositionToFogPosition(b.max()) - position;
}

// An edge moves only if it lies on its own side of the centre. With centre (50, 50) and radius 10,
// a wall over x 53..55, y 49..51 becomes x 53..60, y 40..60: the near edge at 53 stays, so cells
// in front of the wall need no ray.
void ColliderFogRectList::ExtendToCircle(Vector2i centre, int radius) {
    for (ColliderFogRect& r : rects) {
        if (r.xMin() < centre.x) r.setXMin(centre.x - radius);
        if (r.xMax() > centre.x) r.setXMax(centre.x + radius);
        if (r.yMin() < centre.y) r.setYMin(centre.y - radius);
        if (r.yMax() > centre.y) r.setYMax(centre.y + radius);
    }
}

void ColliderFogRectList::Prune() {
    std::vector<ColliderFogRect> kept;
    for (size_t i = 0; i < rects.size(); ++i) {
        bool inside = false;
        for (size_t j = 0; j < rects.size() && !inside; ++j) {
            if (i == j || !rects[j].Contains(rects[i])) continue;
            // Of two equal rectangles the first stays.
            inside = !(rects[i] == rects[j]) || j < i;
        }
        if (!inside) kept.push_back(rects[i]);
    }
    // Replaced only after the loop, since every comparison needs the full list. A rectangle
    // dropped for one that is itself dropped still lies inside a kept one.
    rects = std::move(kept);
}

bool ColliderFogRectList::Contains(Vector2i cell) const {
    return std::any_of(rects.begin(), rects.end(), [&](const ColliderFogRect& r) { return r.Contains(cell); });
}

// ---------------------------------------------------------------- one unfog

FogFill::FogFill(FogOfWar& fog, Vector3 worldPosition_, float worldRadius_)
    : fogOfWar(&fog), worldPosition(worldPosition_), worldRadius(worldRadius_) {
    int res = fog.mapResolution;
    position = fog.WorldPositionToFogPosition(worldPosition);
    // Rounded down to whole cells. A radius under one cell gives 0, an empty window and nothing
    // cleared.
    radius = static_cast<int>(worldRadius * static_cast<float>(res) / fog.mapSize);
    radiusSqr = radius * radius;
    innerRadius = static_cast<int>((1 - fog.fogEdgeRadius) * static_cast<float>(radius));
    innerRadiusSqr = innerRadius * innerRadius;
    // The outermost rows and columns are never visited.
    auto clamp = [res](int v) { return std::clamp(v, 1, std::max(1, res - 1)); };
    // Near the lower border the window outgrows the circle: centre 3 and radius 10 give 1 up to
    // 21, not 13, and the distance tests reject the surplus. Leaving out the end column loses
    // nothing, as a cell at the full radius would get 255 anyway.
    xStart = clamp(position.x - radius);
    xEnd = clamp(xStart + 2 * radius);
    yStart = clamp(position.y - radius);
    yEnd = clamp(yStart + 2 * radius);
}

void FogFill::Clear(uint8_t& cell, int d2) const {
    if (d2 <= innerRadiusSqr) {
        cell = 0;
        return;
    }
    if (d2 > radiusSqr) return;
    float edge = static_cast<float>(radius - innerRadius);
    float t = edge > 0 ? (std::sqrt(static_cast<float>(d2)) - static_cast<float>(innerRadius)) / edge : 1.0f;
    // With radius 10 and inner radius 8, a cell at distance 9 gets t = 0.5 and the value 127.
    auto value = static_cast<uint8_t>(255.0f * Mathf::Clamp01(t));
    // Only ever lowers, so the soft edge of one circle cannot put fog back over ground another has
    // cleared.
    if (cell > value) cell = value;
}

void FogFill::UnfogCircle(std::vector<uint8_t>& values) const {
    int res = fogOfWar->mapResolution;
    for (int y = yStart; y < yEnd; ++y)
        for (int x = xStart; x < xEnd; ++x) {
            uint8_t& cell = values[static_cast<size_t>(y) * res + x];
            if (cell == 0) continue;
            Clear(cell, (Vector2i(x, y) - position).sqrMagnitude());
        }
}

void FogFill::UnfogCircleLineOfSight(std::vector<uint8_t>& values, const ColliderFogRectList& rects,
                                     int layerMask) const {
    const FogOfWar& fog = *fogOfWar;
    int res = fog.mapResolution;
    float cell = fog.pixelSize();
    for (int y = yStart; y < yEnd; ++y)
        for (int x = xStart; x < xEnd; ++x) {
            uint8_t& value = values[static_cast<size_t>(y) * res + x];
            if (value == 0) continue;
            Vector2i offset = Vector2i(x, y) - position;
            int d2 = offset.sqrMagnitude();
            if (d2 >= radiusSqr) continue;
            if (rects.Contains({x, y})) {
                float reach = std::sqrt(static_cast<float>(d2)) * cell;
                Vector3 dir = fog.mode == FogOfWarMode::Mode3D
                                  ? Vector3(static_cast<float>(offset.x), 0, static_cast<float>(offset.y))
                                  : Vector3(static_cast<float>(offset.x), static_cast<float>(offset.y), 0);
                RaycastHit hit;
                // The ray runs in the map plane from the unit's own position, so in Mode3D an
                // obstacle wholly below or above that height hides nothing. The centre cell has no
                // direction and is cleared without a ray.
                if (reach > 0 && Physics::Raycast(worldPosition, dir.normalized(), hit, reach, layerMask,
                                                 QueryTriggerInteraction::Ignore)) {
                    if (fog.fieldOfViewPenetration == 0) continue;
                    // With a hit at 4 m and a penetration of 1 m, cells nearer than 5 m are still
                    // cleared, which shows the face of the wall; those from 5 m on stay fogged.
                    if (reach >= std::min(hit.distance + fog.fieldOfViewPenetration, worldRadius)) continue;
                }
            }
            Clear(value, d2);
        }
}

// ---------------------------------------------------------------- the fog

void FogOfWar::Awake() { LiveFogMap::Set(this, this); }

void FogOfWar::OnEnable() {
    if (_values && texture_) UpdateTexture();
}

FogBytes FogOfWar::Usable(FogBytes saved) {
    // Widened before multiplying, so the product is not computed in int; a negative resolution
    // counts as no cells.
    size_t cells = static_cast<size_t>(std::max(0, mapResolution)) * static_cast<size_t>(std::max(0, mapResolution));
    if (saved && saved->size() == cells) return saved;
    if (saved && !saved->empty())
        Debug::LogWarning(Str("The saved map of explored ground has ", saved->size(), " cells where this map has ",
                              cells, "; it is left aside and the map starts unexplored"));
    auto fresh = std::make_shared<std::vector<uint8_t>>(cells, uint8_t{255});
    return fresh;
}

void FogOfWar::Init() {
    current = this;
    // Comes first because the texture and the grid are both sized from it, and the upload needs
    // them to agree.
    mapResolution = std::clamp(mapResolution, 2, 4096);
    // Alpha8 stores one byte per texel, so the grid can be loaded as it is.
    texture_ = std::make_shared<Texture2D>(mapResolution, mapResolution, TextureFormat::Alpha8, false);
    texture_->name = "FogTexture";
    texture_->wrapMode = TextureWrapMode::Clamp;
    if (auto shader = Shader::Find("FogOfWarShader")) {
        material_ = std::make_shared<Material>(shader);
        material_->name = "FogMaterial";
        material_->SetTexture("_FogTex", texture_);
        material_->SetInt("_FogTextureSize", mapResolution);
        material_->SetFloat("_MapSize", mapSize);
        material_->SetVector("_MapOffset", Vector4(mapOffset.x, mapOffset.y, 0, 0));
    } else {
        Debug::LogError("FogOfWar: the shader \"FogOfWarShader\" is missing; the fog is not drawn");
    }
    _values = Usable(PlayerData::fogOfWar);
    // The cache shares the live grid, so leaving the scene keeps what was explored.
    PlayerData::fogOfWar = _values;
    _transform = transform();
    _camera = GetComponent<Camera>();
    if (_camera) _camera->depthTextureMode |= DepthTextureMode::Depth;
    UpdateTexture();
}

FogBytes FogOfWar::GetFogValues() { return _values ? _values : PlayerData::fogOfWar; }

void FogOfWar::SetFogValues(FogBytes values) {
    // Before Init the grid comes from the player data's cache.
    if (!_values) return;
    // The image follows at the next UpdateTexture, not here.
    _values = Usable(std::move(values));
    PlayerData::fogOfWar = _values;
}

void FogOfWar::Update() {
    if (!_values) return;
    _nextUpdate -= Time::deltaTime();
    if (_nextUpdate <= 0) {
        // Restarts from the full interval and drops any overshoot, so a long frame causes one
        // upload, not several.
        _nextUpdate = updateFrequency;
        UpdateTexture();
    }
}

void FogOfWar::UpdateTexture() {
    if (!_values || !texture_) return;
    texture_->LoadRawTextureData(*_values);
    texture_->filterMode = filterMode;
    texture_->Apply();
    // Must follow the upload: raised earlier, no cell would ever be drawn clearer than the partial
    // level. At the default amount of 0.5 the level is 127, so a cell at 0 becomes 127 while one
    // at 200 stays.
    uint8_t partial = partialFogLevel();
    for (uint8_t& v : *_values)
        if (v < partial) v = partial;
}

void FogOfWar::Unfog(Vector3 position, float radius, int layerMask) {
    if (!_values) return;
    FogFill fill(*this, position, radius);
    ColliderFogRectList rects = Obstacles(fill, layerMask);
    if (rects.empty()) fill.UnfogCircle(*_values);
    else fill.UnfogCircleLineOfSight(*_values, rects, layerMask);
}

ColliderFogRectList FogOfWar::Obstacles(const FogFill& fill, int layerMask) const {
    ColliderFogRectList list(*this);
    if (layerMask == 0 || fill.radius <= 0) return list;
    Vector3 centre = fill.worldPosition;
    // No 2D physics here: in the x-y plane the sphere stands for the circle.
    // Trigger volumes (goal zones, mud) are no walls.
    for (Collider* c : Physics::OverlapSphere(centre, fill.worldRadius, layerMask, QueryTriggerInteraction::Ignore))
        if (c) list.Add(*c);
    // Stretching before pruning lets a near wall swallow obstacles standing wholly in its shadow,
    // which leaves fewer rectangles to test for each cell.
    list.ExtendToCircle(fill.position, fill.radius);
    list.Prune();
    return list;
}

void FogOfWar::Unfog(Rect rect) {
    if (!_values) return;
    auto cell = [&](float x, float y) {
        Vector3 w = mode == FogOfWarMode::Mode3D ? Vector3(x, 0, y) : Vector3(x, y, 0);
        return WorldPositionToFogPosition(w);
    };
    Vector2i lo = cell(rect.x, rect.y), hi = cell(rect.x + rect.width, rect.y + rect.height);
    int res = mapResolution;
    // The upper corner's row and column are left out, so a rectangle whose corners fall in the
    // same row or column clears nothing. Unlike the circles, this reaches the outermost cells.
    for (int y = std::max(0, lo.y); y < std::min(res, hi.y); ++y)
        for (int x = std::max(0, lo.x); x < std::min(res, hi.x); ++x) (*_values)[static_cast<size_t>(y) * res + x] = 0;
}

void FogOfWar::SetAll(uint8_t value) {
    if (_values) std::fill(_values->begin(), _values->end(), value);
}

uint8_t FogOfWar::GetFogValue(Vector3 position) const {
    if (!_values) return 255;
    Vector2i c = WorldPositionToFogPosition(position);
    // Outside the covered square nothing is known.
    if (c.x < 0 || c.y < 0 || c.x >= mapResolution || c.y >= mapResolution) return 255;
    return (*_values)[static_cast<size_t>(c.y) * mapResolution + c.x];
}

float FogOfWar::ExploredShare() const {
    if (!_values || _values->empty()) return 0;
    uint8_t partial = partialFogLevel();
    // The comparison must include the partial level itself, where UpdateTexture leaves explored
    // cells. Circles alone never bring a default map to 1: they skip the border, so at most 126 x
    // 126 of 128 x 128 cells count, about 0.97.
    size_t seen = std::count_if(_values->begin(), _values->end(), [&](uint8_t v) { return v <= partial; });
    return static_cast<float>(seen) / static_cast<float>(_values->size());
}

Vector2 FogOfWar::WorldPositionToModePosition(Vector3 p) const {
    return mode == FogOfWarMode::Mode3D ? Vector2(p.x, p.z) : Vector2(p.x, p.y);
}

Vector2i FogOfWar::WorldPositionToFogPosition(Vector3 p) const {
    // mapOffset is the world point at the middle of the grid. With the defaults, world x 10, z -20
    // falls in cell (74, 44). mapSize must not be zero.
    Vector2 local = (WorldPositionToModePosition(p) - mapOffset) * (static_cast<float>(mapResolution) / mapSize);
    return Vector2i(local) + Vector2i(mapResolution / 2, mapResolution / 2);
}

Vector2 FogOfWar::WorldPositionToFogPositionNormalized(Vector3 p) const {
    return (WorldPositionToModePosition(p) - mapOffset) / mapSize + Vector2(0.5f, 0.5f);
}

Vector3 FogOfWar::ModePositionToWorld(Vector2 p, float height) const {
    return mode == FogOfWarMode::Mode3D ? Vector3(p.x, height, p.y) : Vector3(p.x, p.y, height);
}

namespace {
// For scripts: the share of the live map explored, 0..1 (0 with no map).
const bool registered = [] {
    // Looks up the current fog at each call, so the value follows whichever map was initialised
    // last.
    Console::RegisterValue("explored", [] {
        FogOfWar* fog = FogOfWar::current.get();
        return Value(fog ? static_cast<double>(fog->ExploredShare()) : 0.0);
    });
    return true;
}();
}  // namespace

TH_REGISTER(FogOfWar)

}  // namespace th
