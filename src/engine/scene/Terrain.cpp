/*
 * Stores a terrain's heights, layer weights and trees, and answers queries about them. Load builds
 * the data from a text file and the binary files it names next to it, sharing one instance per
 * path for as long as it is in use. Heights are kept as fractions and scaled by size.y when read.
 * Enabled Terrain components enter a common list, and SampleHeight turns a world position into the
 * 0 to 1 coordinates the data works with.
 */
#include "engine/scene/Terrain.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/scene/Value.hpp"
#include "engine/scene/Transform.hpp"

namespace th {

void TerrainData::Allocate(int resolution, Vector3 s) {
    // Two samples per side make one cell, the least for which the divisions by resolution minus
    // one work.
    heightmapResolution = std::max(2, resolution);
    size = s;
    heights.assign(static_cast<size_t>(heightmapResolution) * heightmapResolution, 0.0f);
    MarkChanged();
}

void TerrainData::SetTreeInstances(std::vector<TreeInstance> t) {
    trees_ = std::move(t);
    MarkChanged();
}

float TerrainData::HeightAt(int x, int z) const {
    if (heightmapResolution < 2) return 0;
    // Clamping lets GetInterpolatedHeight ask for the sample past the last one. Rows run along x,
    // so with resolution 3 the sample x = 1, z = 2 is at index 7.
    x = std::clamp(x, 0, heightmapResolution - 1);
    z = std::clamp(z, 0, heightmapResolution - 1);
    return heights[static_cast<size_t>(z) * heightmapResolution + x] * size.y;
}

float TerrainData::GetInterpolatedHeight(float nx, float nz) const {
    if (heightmapResolution < 2) return 0;
    float fx = Mathf::Clamp01(nx) * (heightmapResolution - 1), fz = Mathf::Clamp01(nz) * (heightmapResolution - 1);
    // With resolution 5 and nx = 0.6, fx is 2.4: samples 2 and 3 are blended with weight 0.4 on
    // the latter.
    int x0 = static_cast<int>(fx), z0 = static_cast<int>(fz);
    float tx = fx - x0, tz = fz - z0;
    float a = HeightAt(x0, z0), b = HeightAt(x0 + 1, z0), c = HeightAt(x0, z0 + 1), d = HeightAt(x0 + 1, z0 + 1);
    return Mathf::LerpUnclamped(Mathf::LerpUnclamped(a, b, tx), Mathf::LerpUnclamped(c, d, tx), tz);
}

Vector3 TerrainData::GetInterpolatedNormal(float nx, float nz) const {
    if (heightmapResolution < 2) return Vector3::up;
    float cellX = size.x / (heightmapResolution - 1), cellZ = size.z / (heightmapResolution - 1);
    float ex = 1.0f / (heightmapResolution - 1), ez = ex;
    float hl = GetInterpolatedHeight(nx - ex, nz), hr = GetInterpolatedHeight(nx + ex, nz);
    float hd = GetInterpolatedHeight(nx, nz - ez), hu = GetInterpolatedHeight(nx, nz + ez);
    // The slope is the height difference over the two cells between the samples. With cells 1
    // wide, 0 on the left and 2 on the right, x is -1, so the normal leans away from the rise.
    return Vector3((hl - hr) / (2 * cellX), 1.0f, (hd - hu) / (2 * cellZ)).normalized();
}

float TerrainData::AlphaAt(float nx, float nz, int layer) const {
    if (alphamapResolution < 1 || layer < 0 || layer >= alphamapLayers) return 0;
    // Takes the nearest sample without blending: resolution 5 and nx = 0.4 give 1.6, plus 0.5 is
    // 2.1, so sample 2. The layers of one sample lie next to each other in the array.
    int x = std::clamp(static_cast<int>(nx * (alphamapResolution - 1) + 0.5f), 0, alphamapResolution - 1);
    int z = std::clamp(static_cast<int>(nz * (alphamapResolution - 1) + 0.5f), 0, alphamapResolution - 1);
    return alphamaps[(static_cast<size_t>(z) * alphamapResolution + x) * alphamapLayers + layer];
}

namespace {
bool readBinary(const std::string& rel, std::string& out) { return Assets::ReadText(rel, out); }
std::string siblingPath(const std::string& path, const std::string& name) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}
}  // namespace

std::shared_ptr<TerrainData> TerrainData::Load(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<TerrainData>> cache;
    // Held for the whole load, so two threads asking for the same path cannot both build it. The
    // cache's weak pointers do not keep unused data alive.
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(path); it != cache.end())
        if (auto t = it->second.lock()) return t;
    std::string text;
    if (!Assets::ReadText(path, text)) return nullptr;
    Value v = Value::Parse(text);
    if (!v.isObject()) return nullptr;
    auto t = std::make_shared<TerrainData>();
    t->path = path;
    const Value* res = v.find("resolution");
    const Value* sz = v.find("size");
    if (!res || !res->isNumber() || !sz || !sz->isArray() || sz->items().size() != 3) return nullptr;
    int r = static_cast<int>(res->asNumber());
    // Checked before allocating; at 8193 the heights alone take about 268 MB.
    if (r < 2 || r > 8193) return nullptr;
    t->Allocate(r, {static_cast<float>(sz->items()[0].asNumber()), static_cast<float>(sz->items()[1].asNumber()),
                    static_cast<float>(sz->items()[2].asNumber())});
    if (const Value* h = v.find("heights"); h && h->isString()) {
        std::string data;
        // Two bytes per sample, and the size must match exactly. Without a heights entry the
        // terrain stays flat at zero from Allocate.
        if (!readBinary(siblingPath(path, h->asString()), data) || data.size() != t->heights.size() * 2) return nullptr;
        for (size_t i = 0; i < t->heights.size(); ++i) {
            // Low byte first. The unsigned casts stop bytes above 127 from turning negative: bytes
            // 0 and 128 give 32768, or about 0.5.
            unsigned lo = static_cast<unsigned char>(data[2 * i]), hi = static_cast<unsigned char>(data[2 * i + 1]);
            t->heights[i] = static_cast<float>(lo | (hi << 8)) / 65535.0f;
        }
    }
    if (const Value* ar = v.find("alphamapResolution"); ar && ar->isNumber()) {
        t->alphamapResolution = static_cast<int>(ar->asNumber());
        const Value* al = v.find("alphamapLayers");
        t->alphamapLayers = al && al->isNumber() ? static_cast<int>(al->asNumber()) : 4;
        if (t->alphamapResolution < 1 || t->alphamapResolution > 4096 || t->alphamapLayers < 1 || t->alphamapLayers > 8)
            return nullptr;
        size_t n = static_cast<size_t>(t->alphamapResolution) * t->alphamapResolution * t->alphamapLayers;
        t->alphamaps.assign(n, 0.0f);
        if (const Value* a = v.find("alphamaps"); a && a->isString()) {
            std::string data;
            if (!readBinary(siblingPath(path, a->asString()), data) || data.size() != n) return nullptr;
            for (size_t i = 0; i < n; ++i) t->alphamaps[i] = static_cast<unsigned char>(data[i]) / 255.0f;
        }
    }
    // An entry that is not a string still takes a place, so the trees' prototype indices keep
    // matching.
    if (const Value* p = v.find("treePrototypes"); p && p->isArray())
        for (auto& e : p->items()) t->treePrototypes.push_back({e.isString() ? e.asString() : ""});
    if (const Value* tr = v.find("trees"); tr && tr->isString()) {
        std::string data;
        // Each tree is six 4-byte floats, so 48 bytes hold two trees and a remainder fails the
        // load.
        if (!readBinary(siblingPath(path, tr->asString()), data) || data.size() % 24) return nullptr;
        std::vector<TreeInstance> trees(data.size() / 24);
        for (size_t i = 0; i < trees.size(); ++i) {
            float f[6];
            std::memcpy(f, data.data() + i * 24, 24);
            trees[i].position = {f[0], f[1], f[2]};
            trees[i].prototypeIndex = static_cast<int>(f[3]);
            trees[i].widthScale = f[4];
            trees[i].heightScale = f[5];
            // The file carries no rotation, so it is derived from the index and is the same on
            // every load. It climbs to 6.27, just under a full turn in radians, then restarts:
            // tree 630 gets 0.02.
            trees[i].rotation = static_cast<float>(i % 628) * 0.01f;
        }
        t->SetTreeInstances(std::move(trees));
    }
    // Reached only when every part loaded, so a failed load is tried again on the next call.
    cache[path] = t;
    return t;
}

namespace {
std::vector<Terrain*>& activeTerrains() {
    static std::vector<Terrain*> t;
    return t;
}
}  // namespace

void Terrain::OnEnable() { activeTerrains().push_back(this); }
void Terrain::OnDisable() {
    auto& t = activeTerrains();
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}
// The terrain enabled longest ago is the active one; when it is disabled the next in the list
// takes over.
Terrain* Terrain::activeTerrain() { return activeTerrains().empty() ? nullptr : activeTerrains().front(); }
// This is the live list itself, so enabling or disabling a terrain while looping over it
// invalidates the loop.
const std::vector<Terrain*>& Terrain::enabledTerrains() { return activeTerrains(); }

// Uses only the terrain's position, not its rotation or scale. Points outside its area, or a
// terrain without data, give the height of its origin.
float Terrain::SampleHeight(Vector3 p) const {
    Vector3 origin = transform()->position();
    if (!terrainData) return origin.y;
    float nx = (p.x - origin.x) / terrainData->size.x, nz = (p.z - origin.z) / terrainData->size.z;
    if (nx < 0 || nx > 1 || nz < 0 || nz > 1) return origin.y;
    return origin.y + terrainData->GetInterpolatedHeight(nx, nz);
}

TH_REGISTER(Terrain)

}  // namespace th
