/*
 * Paints a square of the map into an RGB pixel buffer and returns it as PNG bytes. RenderPreview
 * sets up an Image, whose scale and origin turn map metres into pixels, then lays the shaded
 * ground and the layout marks on it. The ground must come first because it overwrites each pixel
 * opaquely, and later layout marks cover earlier ones in turn. All drawing ends in Image::Set,
 * which clips, so shapes may run off the picture. Roads show only through the splat colours.
 */
#include "Preview.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop
#include <stb_image_write.h>

#include <cmath>

#include "Landform.hpp"
#include "Portable.hpp"
#include "SurfaceZones.hpp"
#include "engine/math/Mathf.hpp"

namespace th::mapgen {

namespace {

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A square picture, black until painted. Rows run down from the north edge, so z grows as row
// numbers fall.
class Image {
public:
    Image(int size, Vector2 centre, float extent)
        : n_(size),
          scale_(size / extent),
          left_(centre.x - extent * 0.5f),
          top_(centre.y + extent * 0.5f),
          px_(size * size * 3) {}

    int size() const { return n_; }
    float scale() const { return scale_; }
    // Map-plane point to pixel, north (+z) up.
    int PX(float x) const { return static_cast<int>(std::floor((x - left_) * scale_)); }
    // Floor, unlike truncation, sends a point just outside the picture to -1, where Set drops it,
    // and not onto row 0.
    int PY(float z) const { return static_cast<int>(std::floor((top_ - z) * scale_)); }
    // Takes the pixel's centre, so PX and PY lead back to the same pixel: at 2 pixels per metre
    // with the left edge at -250, pixel 0 is x = -249.75.
    Vector2 World(int px, int py) const { return {left_ + (px + 0.5f) / scale_, top_ - (py + 0.5f) / scale_}; }

    // Blends by `a` over what is there and rounds: white at 0.8 over black gives 204. Colours
    // brighter than 1 after lighting are clamped here.
    void Set(int x, int y, Rgb c, float a = 1) {
        if (x < 0 || y < 0 || x >= n_ || y >= n_) return;
        uint8_t* p = &px_[(static_cast<size_t>(y) * n_ + x) * 3];
        float in[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(std::clamp(p[k] * (1 - a) + in[k] * 255 * a + 0.5f, 0.0f, 255.0f));
    }
    void Dot(float x, float z, int radius, Rgb c, float a = 1) {
        int cx = PX(x), cy = PY(z);
        // The extra `radius` in the limit comes close to a circle of radius + 0.5: radius 0 paints
        // one pixel, 1 a full 3 by 3 block, 2 a 5 by 5 block without its corners.
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius + radius) Set(cx + dx, cy + dy, c, a);
    }
    void Ring(float x, float z, float radiusM, Rgb c) {
        int steps = std::max(24, static_cast<int>(radiusM * 8));
        for (int i = 0; i < steps; ++i) {
            float t = 2 * Mathf::PI * i / steps;
            Set(PX(x + static_cast<float>(portable::Cos(t)) * radiusM),
                PY(z + static_cast<float>(portable::Sin(t)) * radiusM), c);
        }
    }
    void Line(Vector2 a, Vector2 b, Rgb c, float alpha = 1) {
        // One and a half steps per pixel of length leave no gaps, and the minimum of one keeps a
        // zero-length line from dividing by zero.
        int steps = std::max(1, static_cast<int>((b - a).magnitude() * scale_ * 1.5f));
        for (int i = 0; i <= steps; ++i) {
            Vector2 p = a + (b - a) * (static_cast<float>(i) / steps);
            Set(PX(p.x), PY(p.y), c, alpha);
        }
    }
    void Outline(const Box& b, Rgb c) {
        float sn = static_cast<float>(portable::Sin(portable::Rad(b.yaw))),
              cs = static_cast<float>(portable::Cos(portable::Rad(b.yaw)));
        // Yaw 0 points the box's z side along +z, and yaw 90 along +x.
        Vector2 along(sn, cs), across(cs, -sn), o(b.centre.x, b.centre.z);
        Vector2 ax = across * (b.size.x * 0.5f), az = along * (b.size.z * 0.5f);
        Vector2 q[4] = {o - ax - az, o + ax - az, o + ax + az, o - ax + az};
        for (int k = 0; k < 4; ++k) Line(q[k], q[(k + 1) % 4], c);
    }
    // Centres the text on x, with its top five pixels below the point. The static buffer is shared
    // by all calls, so labels must be drawn from one thread at a time.
    void Text(float x, float z, const std::string& s, Rgb c) {
        static char buffer[60000];
        std::string copy = s;
        int w = stb_easy_font_width(copy.data());
        int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer, sizeof buffer);
        int ox = PX(x) - w / 2, oy = PY(z) + 5;
        // Every halo is laid before the first letter pixel, or the halo of one stroke would darken
        // its neighbour.
        for (int pass = 0; pass < 2; ++pass)
            for (int q = 0; q < quads; ++q) {
                // A quad is four vertices of 16 bytes: x, y, z as floats and a four-byte colour.
                // Vertex 0 is the top left corner and vertex 2, eight floats on, the bottom right.
                const float* v = reinterpret_cast<const float*>(buffer + q * 4 * 16);
                int x0 = static_cast<int>(v[0]), y0 = static_cast<int>(v[1]);
                int x1 = static_cast<int>(v[2 * 4]), y1 = static_cast<int>(v[2 * 4 + 1]);
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) {
                        if (pass == 0) {  // a dark halo first so labels read on any ground
                            for (int dy = -1; dy <= 1; ++dy)
                                for (int dx = -1; dx <= 1; ++dx)
                                    Set(ox + xx + dx, oy + yy + dy, {0.05f, 0.05f, 0.05f}, 0.7f);
                        } else {
                            Set(ox + xx, oy + yy, c);
                        }
                    }
            }
    }
    std::string Png() const {
        std::string out;
        stbi_write_png_to_func([](void* ctx, void* data,
                                  int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                               &out, n_, n_, 3, px_.data(), n_ * 3);
        return out;
    }

private:
    int n_;
    float scale_, left_, top_;
    std::vector<uint8_t> px_;
};

const Rgb kLayerColours[kLayers] = {
    {0.42f, 0.58f, 0.27f}, {0.58f, 0.46f, 0.31f}, {0.36f, 0.27f, 0.19f}, {0.36f, 0.36f, 0.39f}};
const Rgb kTreeColours[kTreePrototypeCount] = {
    {0.12f, 0.3f, 0.13f}, {0.06f, 0.22f, 0.16f}, {0.55f, 0.7f, 0.32f}, {0.3f, 0.42f, 0.16f}};

void PaintGround(Image& img, const MapData& m) {
    const Grid& h = m.heights;
    const Splat& sp = m.splat;
    LakeShape lake(m.design);
    for (int py = 0; py < img.size(); ++py)
        for (int px = 0; px < img.size(); ++px) {
            Vector2 p = img.World(px, py);
            // Bilinear between splat samples, as the terrain shader blends them.
            float fx = std::clamp((p.x - sp.origin) / sp.size * (sp.res - 1), 0.0f, sp.res - 1.001f);
            // Stopping short of the last sample keeps si + 1 and sj + 1 inside the splat: with res
            // 513 the limit is 511.999, so the pair is 511 and 512. Pixels beyond the map repeat
            // its edge.
            float fz = std::clamp((p.y - sp.origin) / sp.size * (sp.res - 1), 0.0f, sp.res - 1.001f);
            int si = static_cast<int>(fx), sj = static_cast<int>(fz);
            float tx = fx - si, tz = fz - sj;
            Rgb c{0, 0, 0};
            for (int k = 0; k < kLayers; ++k) {
                float w = ((sp.at(si, sj)[k] * (1 - tx) + sp.at(si + 1, sj)[k] * tx) * (1 - tz) +
                           (sp.at(si, sj + 1)[k] * (1 - tx) + sp.at(si + 1, sj + 1)[k] * tx) * tz) /
                          255.0f;
                c = {c.r + kLayerColours[k].r * w, c.g + kLayerColours[k].g * w, c.b + kLayerColours[k].b * w};
            }
            float y = h.Sample(p.x, p.y);
            // Light from the north-west, and a little brighter higher up.
            float e = std::max(1.0f, 1.5f / img.scale());
            // Central differences over at least 1 m or 1.5 pixels, whichever is larger: at 0.5
            // pixels per metre `e` is 3 m, so a wide view is not speckled by relief finer than its
            // pixels.
            float dx = (h.Sample(p.x + e, p.y) - h.Sample(p.x - e, p.y)) / (2 * e);
            float dz = (h.Sample(p.x, p.y + e) - h.Sample(p.x, p.y - e)) / (2 * e);
            Vector3 n = Vector3(-dx, 1, -dz).normalized();
            // Level ground gets about 1.03 here; a slope facing away keeps the 0.4 of ambient
            // light.
            float light = 0.4f + 0.85f * std::max(0.0f, Vector3::Dot(n, Vector3(-0.5f, 0.75f, 0.45f).normalized()));
            light *= 0.85f + 0.3f * (y / m.design.heightRange);
            c = {c.r * light, c.g * light, c.b * light};
            // The shore test keeps hollows elsewhere dry, even if they lie below the water level.
            if (y < m.design.lake.waterLevel && lake.ShoreDistance(p) < 20) {
                float depth = Mathf::Clamp01((m.design.lake.waterLevel - y) / m.design.lake.depth);
                c = Mix({0.25f, 0.5f, 0.62f}, {0.08f, 0.2f, 0.38f}, depth);
            }
            // Contours every 10 m.
            float e2 = 1.0f / img.scale();
            // A contour falls where the next pixel east or north lies in another band: 29.9 is in
            // band 2 and 30.1 in band 3.
            if (std::floor(y / 10) != std::floor(h.Sample(p.x + e2, p.y) / 10) ||
                std::floor(y / 10) != std::floor(h.Sample(p.x, p.y + e2) / 10))
                c = {c.r * 0.82f, c.g * 0.82f, c.b * 0.82f};
            img.Set(px, py, c);
        }
}

void PaintLayout(Image& img, const MapData& m) {
    const MapLayout& l = m.layout;
    const Rgb white{1, 1, 1}, red{0.9f, 0.15f, 0.1f}, yellow{1, 0.85f, 0.2f}, cyan{0.3f, 0.9f, 1},
        magenta{1, 0.35f, 0.9f}, orange{1, 0.55f, 0.1f}, snow{0.95f, 0.97f, 1};
    // Crowns at their size: a pine is about five metres across, a bush two.
    for (const SceneryTree& t : m.trees) {
        float crown = (t.prototype == kBush ? 1.0f : t.prototype == kBirch ? 2.0f : 2.4f) * t.widthScale;
        img.Dot(t.p.x, t.p.y, std::max(0, static_cast<int>(crown * img.scale())), kTreeColours[t.prototype], 0.8f);
    }
    for (const Box& z : l.snowZones) {
        // Rows start from the larger z, which is the smaller row number. The search spans 40 m
        // each way from the centre, so a zone has to fit in that square to be filled whole.
        for (int py = img.PY(z.centre.z + 40); py <= img.PY(z.centre.z - 40); ++py)
            for (int px = img.PX(z.centre.x - 40); px <= img.PX(z.centre.x + 40); ++px)
                if (FootprintDepth(z, img.World(px, py)) >= 0) img.Set(px, py, snow, 0.75f);
    }
    for (const Box& z : l.mudZones) img.Outline(z, {0.25f, 0.15f, 0.05f});
    for (const WaypointNode& n : l.nodes) img.Dot(n.position.x, n.position.z, 0, yellow);
    for (const Box& b : l.buildings) img.Outline(b, white);
    img.Outline(l.fuelStation, yellow);
    img.Outline(l.repairStation, cyan);
    for (const Place& p : l.parking) img.Outline({p.name, p.position, {3, 3, 9}, p.yaw}, white);
    for (const Forest& f : l.forests) img.Outline(f.logPile, orange);
    for (const Forest& f : l.forests)
        for (const StandingTree& t : f.trees)
            img.Dot(t.position.x, t.position.z, std::max(2, static_cast<int>(img.scale())), orange);
    for (const CheckpointChain& c : l.checkpointChains)
        for (const Place& p : c.points) img.Dot(p.position.x, p.position.z, 1, {0.7f, 0.9f, 1});
    for (const GoalZone& g : l.goalZones) img.Ring(g.position.x, g.position.z, g.radius, {0.3f, 1, 0.4f});
    for (const Box& z : l.loseZones) img.Outline(z, red);
    for (const Place& p : l.taskGivers) img.Dot(p.position.x, p.position.z, 3, magenta);
    // The label is the index into resetPoints, so a number read off the picture finds its entry.
    for (size_t i = 0; i < l.resetPoints.size(); ++i) {
        const Place& p = l.resetPoints[i];
        img.Dot(p.position.x, p.position.z, 3, red);
        img.Text(p.position.x + 6, p.position.z + 2, std::to_string(i), white);
    }

    // Names come last so that the marks do not cover them.
    for (const Yard& y : l.yards) img.Text(y.centre.x, y.centre.z + y.size.y * 0.5f + 12, y.name, white);
    for (const Forest& f : l.forests) img.Text(f.centre.x, f.centre.y, f.name, {0.8f, 1, 0.7f});
    img.Text(l.lakeCentre.x, l.lakeCentre.y, "lake", {0.8f, 0.9f, 1});
    for (const Box& z : l.loseZones) img.Text(z.centre.x, z.centre.z - z.size.z * 0.5f - 4, z.name, {1, 0.6f, 0.5f});
    for (const Place& p : l.missionStarts)
        if (p.name.find("landing") == std::string::npos)
            img.Text(p.position.x, p.position.z - 4, p.name, {1, 1, 0.75f});
}

}  // namespace

// `extent` is the side of the square in metres and must not be zero, since the scale divides by
// it.
std::string RenderPreview(const MapData& m, Vector2 centre, float extent, int pixels) {
    Image img(pixels, centre, extent);
    PaintGround(img, m);
    PaintLayout(img, m);
    return img.Png();
}

}  // namespace th::mapgen
