// Generates the demo scene's terrain (assets/terrain/demo.*) from a fixed
// seed: rolling hills around a flat clearing at the world origin, a gravel
// road with dirt shoulders and mud patches, and 5,000 trees. Run by hand:
//   build/tools/rendergen/demo_terrain assets/terrain
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRes = 257;          // height samples per side
constexpr int kSplatRes = 256;
constexpr float kSize = 400;       // metres per side; the terrain object sits at (-200, -6, -200)
constexpr float kHeight = 40;
constexpr float kGround = 6;       // metres of height at the clearing (world y 0)
constexpr int kTrees = 5000;

uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float rnd(int x, int y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }
float noise(float x, float y, uint32_t seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0, sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = rnd(x0, y0, seed), b = rnd(x0 + 1, y0, seed), c = rnd(x0, y0 + 1, seed), d = rnd(x0 + 1, y0 + 1, seed);
    float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}
float fbm(float x, float y, int octaves, uint32_t seed) {
    float s = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        s += amp * noise(x, y, seed + o * 31);
        norm += amp;
        amp *= 0.5f;
        x *= 2;
        y *= 2;
    }
    return s / norm;
}
float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// World x, z to the road's centre line and the distance from it.
float roadZ(float x) { return 8 + 40 * std::sin(x / 110); }
float roadDistance(float x, float z) {
    float slope = 40.0f / 110 * std::cos(x / 110);
    return std::fabs(z - roadZ(x)) / std::sqrt(1 + slope * slope);
}

float hills(float x, float z) { return kGround + (fbm(x / 150 + 3.1f, z / 150 + 7.7f, 5, 1) - 0.45f) * 30; }

float height(float x, float z) {
    float h = hills(x, z);
    // The road bed follows the ground along its centre line, smoothed.
    float bed = hills(x, roadZ(x)) * 0.5f + kGround * 0.5f;
    h += (bed - h) * (1 - smooth(5, 14, roadDistance(x, z)));
    // The clearing around the origin is flat at world height 0.
    float r = std::sqrt(x * x + z * z);
    h += (kGround - h) * (1 - smooth(26, 55, r));
    return std::clamp(h, 0.0f, kHeight);
}

template <class T>
bool writeBinary(const std::string& path, const std::vector<T>& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(T)));
    std::printf("%s\n", path.c_str());
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "assets/terrain";
    auto world = [](float n) { return -kSize / 2 + n * kSize; };

    std::vector<uint8_t> heights(kRes * kRes * 2);
    for (int z = 0; z < kRes; ++z)
        for (int x = 0; x < kRes; ++x) {
            float h = height(world(x / float(kRes - 1)), world(z / float(kRes - 1)));
            auto v = static_cast<uint16_t>(std::lround(h / kHeight * 65535));
            heights[(z * kRes + x) * 2] = static_cast<uint8_t>(v & 0xFF);
            heights[(z * kRes + x) * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }

    // Layers: grass, dirt, mud, road.
    std::vector<uint8_t> splat(kSplatRes * kSplatRes * 4);
    for (int z = 0; z < kSplatRes; ++z)
        for (int x = 0; x < kSplatRes; ++x) {
            float wx = world(x / float(kSplatRes - 1)), wz = world(z / float(kSplatRes - 1));
            float d = roadDistance(wx, wz), r = std::sqrt(wx * wx + wz * wz);
            float road = 1 - smooth(2.6f, 4.2f, d);
            float dirt = std::max(smooth(0.6f, 0.75f, fbm(wx / 30, wz / 30, 4, 9)), (1 - smooth(3.5f, 7.5f, d)) * 0.9f);
            dirt = std::max(dirt, (1 - smooth(10, 24, r)) * 0.55f);  // the trodden clearing
            float mud = smooth(0.58f, 0.7f, fbm(wx / 18, wz / 18, 3, 17)) * (1 - smooth(6, 16, d));
            mud = std::max(mud, (1 - smooth(3, 7, std::hypot(wx - 14, wz - 4))));  // a puddle beside the road
            float w[4] = {1, dirt, mud, road};
            w[2] *= 1 - road;
            w[1] *= (1 - road) * (1 - w[2]);
            w[0] = std::max(0.0f, 1 - w[1] - w[2] - w[3]);
            float sum = w[0] + w[1] + w[2] + w[3];
            for (int l = 0; l < 4; ++l) splat[(z * kSplatRes + x) * 4 + l] = static_cast<uint8_t>(w[l] / sum * 255 + 0.5f);
        }

    // Trees: in stands and glades, clear of the road and the clearing.
    std::vector<float> trees;
    uint32_t n = 0;
    for (int attempt = 0; static_cast<int>(trees.size() / 6) < kTrees && attempt < 400000; ++attempt) {
        float nx = rnd(attempt, 1, 91), nz = rnd(attempt, 2, 92);
        float wx = world(nx), wz = world(nz);
        float d = roadDistance(wx, wz), r = std::sqrt(wx * wx + wz * wz);
        if (d < 8 || r < 30 || nx < 0.01f || nz < 0.01f || nx > 0.99f || nz > 0.99f) continue;
        float stand = fbm(wx / 60, wz / 60, 3, 93);
        if (rnd(attempt, 3, 94) > smooth(0.25f, 0.55f, stand) * (0.35f + 0.65f * smooth(30, 60, r))) continue;
        float pick = rnd(attempt, 4, 95);
        float birchy = 1 - smooth(30, 80, std::min(d * 3, r));  // birches at the edges
        int proto = pick < 0.15f + 0.4f * birchy ? 2 : (pick < 0.62f ? 0 : 1);
        float s = 0.8f + 0.45f * rnd(attempt, 5, 96);
        float h = s * (0.9f + 0.25f * rnd(attempt, 6, 97));
        trees.insert(trees.end(), {nx, 0, nz, static_cast<float>(proto), s, h});
        ++n;
    }

    std::string json = "{\n  \"resolution\": 257,\n  \"size\": [400, 40, 400],\n  \"heights\": \"demo.heights\",\n"
                       "  \"alphamapResolution\": 256,\n  \"alphamapLayers\": 4,\n  \"alphamaps\": \"demo.splat\",\n"
                       "  \"treePrototypes\": [\"tree:pine\", \"tree:spruce\", \"tree:birch\"],\n"
                       "  \"trees\": \"demo.trees\"\n}\n";
    std::ofstream(dir + "/demo.json") << json;
    bool ok = writeBinary(dir + "/demo.heights", heights) && writeBinary(dir + "/demo.splat", splat) &&
              writeBinary(dir + "/demo.trees", trees);
    std::printf("%u trees\n", n);
    return ok && n == kTrees ? 0 : 1;
}
