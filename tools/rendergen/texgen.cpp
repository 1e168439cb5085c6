// Generates the tiling surface textures in assets/textures/ (grass, dirt, mud,
// road, bark, paint, wood, particle) and the screen's mud splash from fixed
// seeds. Run by hand:
//   build/tools/rendergen/texgen assets/textures
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Paints a fixed set of PNG pictures from hashed noise, with no random state, so the same code
// gives the same pixels on each run. The layers build on one another: an integer hash gives a
// value per lattice point, noise blends four of them smoothly, and fbm sums octaves of noise. Each
// surface is a function from a pixel to a colour, which save calls for each pixel and writes out
// as RGB. The particle and the mud splash fill RGBA buffers of their own, because they need alpha
// and other sizes. main runs them in turn and stops at the first one that cannot be written.
constexpr int kSize = 256;

// The casts to unsigned come before the products, so large or negative coordinates wrap round
// instead of overflowing a signed int. The shifts then carry high bits down into the low ones,
// which rnd reads.
uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Keeps the low 24 bits, which a float holds exactly, and divides by the largest of them, so the
// result covers 0 to 1 with both ends included.
float rnd(int x, int y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }

// Value noise on a lattice of `period` cells that wraps, so the texture tiles.
float noise(float x, float y, int period, uint32_t seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // The remainder is taken twice because % keeps the sign of a negative index. With a period of
    // 4, index -1 gives 3 and index 4 gives 0, so the two edges share lattice values.
    auto at = [&](int i, int j) { return rnd(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    // Smoothstep weights have zero slope at 0 and 1, so neighbouring cells join without a visible
    // crease along the lattice.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Fractal noise over the texture: u, v in 0..1, `base` cells across at the first octave.
float fbm(float u, float v, int base, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int period = base;
    for (int o = 0; o < octaves; ++o) {
        // The coordinates are scaled by the same period that noise wraps at, so u = 1 lands on the
        // lattice column of u = 0 in each octave. The seed moves by 101 per octave to keep the
        // octaves from repeating one pattern.
        sum += amp * noise(u * period, v * period, period, seed + o * 101);
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    // Dividing by the summed weights brings the result back to 0..1 whatever the octave count:
    // three octaves weigh 0.5 + 0.25 + 0.125 = 0.875. At least one octave is needed, or this
    // divides zero by zero.
    return sum / norm;
}

struct Rgb {
    float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

bool save(const std::string& dir, const char* name, const std::function<Rgb(float, float, int, int)>& f) {
    std::vector<uint8_t> px(kSize * kSize * 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Colours are sampled at pixel centres, while the whole x and y go along for per-pixel
            // grain that must not be smoothed.
            Rgb c = f((x + 0.5f) / kSize, (y + 0.5f) / kSize, x, y);
            uint8_t* p = &px[(y * kSize + x) * 3];
            // The clamp has to come before the cast, since the painters may return values a little
            // above 1 and a float out of range has no defined byte value. Adding 0.5 rounds: 1.0
            // gives 255.5, stored as 255.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
        }
    std::string path = dir + "/" + name;
    if (!stbi_write_png(path.c_str(), kSize, kSize, 3, px.data(), kSize * 3)) {
        std::fprintf(stderr, "texgen: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

Rgb grass(float u, float v, int x, int y) {
    float n = fbm(u, v, 4, 5, 11);
    // Short upright strokes: blades seen from above at an angle.
    float blade = rnd(x, y / 4, 12) * 0.6f + rnd(x, (y + 2) / 4, 13) * 0.4f;
    float tuft = fbm(u, v, 32, 2, 15);
    Rgb dark{0.17f, 0.29f, 0.11f}, light{0.43f, 0.57f, 0.22f}, dry{0.58f, 0.56f, 0.30f};
    Rgb c = mix(dark, light, std::clamp(n * 0.6f + blade * 0.35f + (tuft - 0.5f) * 0.5f, 0.0f, 1.0f));
    // Dry patches start where the broad noise passes 0.6 and are capped at a 0.6 blend. Noise of
    // 0.7 gives (0.7 - 0.6) * 2.5 = 0.25.
    return mix(c, dry, std::clamp((fbm(u, v, 2, 3, 14) - 0.6f) * 2.5f, 0.0f, 0.6f));
}

Rgb dirt(float u, float v, int x, int y) {
    float n = fbm(u, v, 4, 6, 21);
    Rgb c = mix(Rgb{0.33f, 0.25f, 0.17f}, Rgb{0.50f, 0.40f, 0.28f}, n);
    float grain = rnd(x, y, 22);
    if (grain > 0.985f) c = Rgb{0.58f, 0.55f, 0.50f};  // pebbles
    return scale(c, 0.9f + grain * 0.15f);
}

Rgb mud(float u, float v, int x, int y) {
    // The clamp below turns noise under 0.55 into no wetness and reaches full wetness at about
    // 0.717. The sine over u spans whole half turns, so its absolute value gives four ruts that
    // meet at the texture's edges.
    float n = fbm(u, v, 3, 6, 31);
    Rgb c = mix(Rgb{0.16f, 0.12f, 0.08f}, Rgb{0.32f, 0.24f, 0.15f}, n);
    // Wet patches: darker with a faint sky sheen.
    float wet = std::clamp((fbm(u, v, 4, 3, 32) - 0.55f) * 6.0f, 0.0f, 1.0f);
    c = mix(c, Rgb{0.20f, 0.19f, 0.18f}, wet * 0.6f);
    // Tyre ruts along v.
    float rut = std::fabs(std::sin(u * 3.14159f * 4 + fbm(u, v, 2, 2, 33) * 2));
    c = scale(c, 0.85f + 0.15f * rut);
    return scale(c, 0.94f + rnd(x, y, 34) * 0.1f);
}

Rgb road(float u, float v, int x, int y) {
    float n = fbm(u, v, 4, 5, 41);
    Rgb c = mix(Rgb{0.36f, 0.33f, 0.29f}, Rgb{0.52f, 0.49f, 0.44f}, n);
    float stone = noise(u * 64, v * 64, 64, 42);
    // The factor 4.5 brings the blend to 0.99 at the highest noise value, since (1 - 0.78) * 4.5 =
    // 0.99, so stones fade in from the ground colour without a hard edge.
    if (stone > 0.78f) c = mix(c, Rgb{0.62f, 0.60f, 0.56f}, (stone - 0.78f) * 4.5f);
    return scale(c, 0.92f + rnd(x, y, 43) * 0.12f);
}

Rgb bark(float u, float v, int x, int y) {
    // An eighth of v against the whole of u stretches the noise cells eight times along v, which
    // makes them read as streaks.
    float streak = fbm(u * 1.0f, v * 0.125f, 16, 3, 51);
    Rgb c = mix(Rgb{0.22f, 0.15f, 0.10f}, Rgb{0.42f, 0.30f, 0.20f}, streak);
    return scale(c, 0.9f + rnd(x, y, 52) * 0.15f);
}

Rgb wood(float u, float v, int x, int y) {
    float ring = std::sin((v * 9 + fbm(u, v, 4, 4, 61) * 1.5f) * 6.2832f) * 0.5f + 0.5f;
    Rgb c = mix(Rgb{0.50f, 0.36f, 0.22f}, Rgb{0.66f, 0.50f, 0.32f}, ring);
    // A board is 64 pixels wide, and the test holds for the first two of them: their centres fall
    // at 0.008 and 0.023 of a board, the third at 0.039.
    float plank = std::fmod(u * 4, 1.0f) < 0.03f ? 0.6f : 1.0f;  // four boards across
    return scale(c, plank * (0.94f + rnd(x, y, 62) * 0.08f));
}

Rgb paint(float u, float v, int x, int y) {
    // Near white, for materials to tint: faint wear and speckle.
    float wear = std::clamp((fbm(u, v, 4, 5, 71) - 0.62f) * 3.0f, 0.0f, 1.0f);
    Rgb c = mix(Rgb{0.96f, 0.96f, 0.96f}, Rgb{0.72f, 0.70f, 0.68f}, wear);
    return scale(c, 0.97f + rnd(x, y, 72) * 0.04f);
}

bool particle(const std::string& dir) {
    const int s = 64;
    std::vector<uint8_t> px(s * s * 4);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            float puff = 0.8f + 0.2f * noise((x + 0.5f) / 8.0f, (y + 0.5f) / 8.0f, 8, 81);
            // Alpha falls from the centre to zero at the inscribed circle. The corners lie farther
            // out than 1, where 1 - d is negative, so the clamp keeps them fully clear.
            float a = std::clamp(1 - d, 0.0f, 1.0f);
            a = a * a * (3 - 2 * a) * puff;
            uint8_t* p = &px[(y * s + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255 + 0.5f);
        }
    std::string path = dir + "/particle.png";
    if (!stbi_write_png(path.c_str(), s, s, 4, px.data(), s * 4)) return false;
    std::printf("%s\n", path.c_str());
    return true;
}

// Mud thrown on the screen: ragged splats with drips running down and a
// spray of droplets, thick at the edges and clear in the middle so the road
// stays in view. 16:9, RGBA.
bool mudSplash(const std::string& dir) {
    const int w = 512, h = 288;
    const float aspect = 16.0f / 9.0f;
    struct Splat {
        float x, y, r;
        bool drips;
    };
    std::vector<Splat> splats;
    // The index i seeds each attempt, so a rejected position simply moves on to the next one. The
    // limit of 2000 attempts ends the loop even if the rejections leave fewer than 60 splats.
    for (int i = 0; splats.size() < 60 && i < 2000; ++i) {
        float x = rnd(i, 0, 91), y = rnd(i, 1, 91);
        bool big = splats.size() < 16;
        // Distances are in picture heights, so x is widened by the aspect ratio. Without that the
        // cleared middle and the splats would come out as ellipses.
        float cx = (x - 0.5f) * aspect, cy = y - 0.5f;
        if (big && cx * cx + cy * cy < 0.45f * 0.45f) continue;  // the middle stays clear
        if (!big && cx * cx + cy * cy < 0.3f * 0.3f) continue;
        float r = big ? 0.05f + rnd(i, 2, 91) * 0.07f : 0.004f + rnd(i, 2, 91) * 0.012f;
        splats.push_back({x, y, r, big && rnd(i, 3, 91) > 0.65f});
    }
    std::vector<uint8_t> px(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = (x + 0.5f) / w, v = (y + 0.5f) / h;  // v down the picture
            float cover = 0;
            for (const Splat& s : splats) {
                float dx = (u - s.x) * aspect, dy = v - s.y;
                float d = std::sqrt(dx * dx + dy * dy);
                float a = std::atan2(dy, dx);
                // Lobes round the rim, from noise along the angle.
                float lobes = noise((a + 3.1416f) / 6.2832f * 12, s.x * 40, 12, 92);
                // The angle was mapped to 0..12 on a lattice of period 12, so the rim closes
                // without a step at the half turn. Lobes from 0 to 1 move it between 0.7 and 1.25
                // of the radius.
                float rim = s.r * (0.7f + 0.55f * lobes);
                float c = std::clamp((rim - d) / (s.r * 0.06f), 0.0f, 1.0f);
                if (s.drips) {
                    // A drip below the splat, narrowing as it runs.
                    int key = static_cast<int>(s.x * 1000);
                    float len = s.r * (1.4f + 0.8f * rnd(key, 5, 95));
                    float off = s.r * (rnd(key, 6, 95) - 0.5f) * 0.8f;
                    float t = dy / len;
                    if (t > 0 && t < 1) {
                        // Half the width shrinks from 0.34 of the radius at the splat's centre to
                        // 0.10 at the tip, where t reaches 1.
                        float half = s.r * (0.34f - 0.24f * t);
                        c = std::max(c, std::clamp((half - std::fabs(dx - off)) / (s.r * 0.04f), 0.0f, 1.0f));
                    }
                }
                // The largest cover wins rather than the sum, so overlapping splats do not thicken
                // and their order in the list has no effect.
                cover = std::max(cover, c);
            }
            float n = fbm(u, v, 6, 4, 93);
            Rgb col = mix(Rgb{0.15f, 0.10f, 0.06f}, Rgb{0.33f, 0.24f, 0.14f}, n);
            col = scale(col, 0.9f + 0.25f * fbm(u, v, 24, 2, 94));  // lumps
            uint8_t* p = &px[(y * w + x) * 4];
            p[0] = static_cast<uint8_t>(std::clamp(col.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(col.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(col.b, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = static_cast<uint8_t>(std::clamp(cover * 0.94f, 0.0f, 1.0f) * 255 + 0.5f);
        }
    std::string path = dir + "/ui/mud_splash.png";
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) return false;
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "assets/textures";
    bool ok = save(dir, "grass.png", grass) && save(dir, "dirt.png", dirt) && save(dir, "mud.png", mud) &&
              save(dir, "road.png", road) && save(dir, "bark.png", bark) && save(dir, "wood.png", wood) &&
              save(dir, "paint.png", paint) && particle(dir) && mudSplash(dir);
    return ok ? 0 : 1;
}
