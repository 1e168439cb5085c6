/*
 * Holds the CPU side of textures and the pool of render targets. Pixel edits change only the CPU
 * array; a higher version number is what marks the GPU copy as stale, so edits that don't raise it
 * themselves need Apply afterwards. Textures loaded by path are shared through weak caches, while
 * built-in ones are kept for the life of the program. Temporary targets are borrowed and returned
 * by raw pointer, and idle ones are dropped by a periodic collection.
 */
#include "engine/render/Texture.hpp"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/base/Log.hpp"
#include "engine/render/internal/RenderBackend.hpp"
#include "engine/scene/Value.hpp"

namespace th {

namespace detail {
// Kept out of the header, which only forward-declares GpuTexture: delete needs the complete type
// to run its destructor.
void GpuTextureDeleter::operator()(GpuTexture* t) const { delete t; }

namespace {
// Null until SetRenderBackend is called, so users of renderBackend() must check it.
RenderBackend* g_backend = nullptr;
}
RenderBackend* renderBackend() { return g_backend; }
void SetRenderBackend(RenderBackend* b) { g_backend = b; }
}  // namespace detail

Texture::~Texture() = default;

// ---------------------------------------------------------------- Texture2D

namespace {
// Adding 0.5 rounds to nearest instead of truncating: 0.5 becomes 127.5 + 0.5 = 128. The clamp
// keeps the result within a byte.
uint8_t toByte(float f) { return static_cast<uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f); }
}  // namespace

// Alpha8 textures get no mipmaps even when mipChain is true.
Texture2D::Texture2D(int w, int h, TextureFormat format, bool mipChain)
    : format_(format), mipmaps_(mipChain && format != TextureFormat::Alpha8) {
    Resize(w, h);
}

int Texture2D::bytesPerPixel() const {
    switch (format_) {
        case TextureFormat::Alpha8: return 1;
        case TextureFormat::RGB24: return 3;
        default: return 4;
    }
}

// Discards the old contents. Sizes below 1 become 1, so pixels_ is never left empty and GetPixel
// has a texel to clamp to.
void Texture2D::Resize(int w, int h) {
    width_ = std::max(1, w);
    height_ = std::max(1, h);
    pixels_.assign(static_cast<size_t>(width_) * height_ * bytesPerPixel(), 0);
    // A new Alpha8 texture reads as transparent, the others as opaque black.
    if (format_ == TextureFormat::RGBA32)
        for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    ++version_;
}

bool Texture2D::LoadRawTextureData(const uint8_t* bytes, size_t size) {
    if (size != pixels_.size()) {
        Debug::LogError(Str("Texture2D.LoadRawTextureData: ", size, " bytes given, ", pixels_.size(), " needed for a ",
                            width_, "x", height_, " texture"));
        return false;
    }
    // version_ stays as it is here, as in SetPixel and SetPixels, so several edits can share one
    // Apply.
    std::memcpy(pixels_.data(), bytes, size);
    return true;
}

bool Texture2D::LoadImage(const uint8_t* bytes, size_t size) {
    int w = 0, h = 0, comp = 0;
    // stb_image takes the length as an int, so larger buffers are turned away before the cast.
    if (size == 0 || size > 0x7fffffff) return false;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp)) return false;
    // Grey with alpha (2 channels) widens to RGBA and plain grey (1) to RGB, so the result always
    // fits one of the two colour formats.
    int want = comp == 4 || comp == 2 ? 4 : 3;
    unsigned char* data = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &comp, want);
    if (!data) return false;
    format_ = want == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24;
    width_ = w;
    height_ = h;
    size_t row = static_cast<size_t>(w) * want;
    pixels_.resize(row * h);
    // Image files store the top row first; row 0 here is the bottom.
    for (int y = 0; y < h; ++y) std::memcpy(&pixels_[row * y], data + row * (h - 1 - y), row);
    stbi_image_free(data);
    ++version_;
    return true;
}

// Reads outside the image return the nearest edge texel, whereas SetPixel ignores writes outside
// it.
Color Texture2D::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * bytesPerPixel()];
    switch (format_) {
        case TextureFormat::Alpha8: return {1, 1, 1, p[0] / 255.0f};
        case TextureFormat::RGB24: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
        default: return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
}

void Texture2D::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * bytesPerPixel()];
    if (format_ == TextureFormat::Alpha8) {
        p[0] = toByte(c.a);
        return;
    }
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    if (format_ == TextureFormat::RGBA32) p[3] = toByte(c.a);
}

// Takes exactly one colour per texel, bottom row first; any other count is logged and changes
// nothing.
void Texture2D::SetPixels(const std::vector<Color>& colors) {
    if (colors.size() != static_cast<size_t>(width_) * height_) {
        Debug::LogError(Str("Texture2D.SetPixels: ", colors.size(), " colours for ", width_ * height_, " texels"));
        return;
    }
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) SetPixel(x, y, colors[static_cast<size_t>(y) * width_ + x]);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.push_back(GetPixel(x, y));
    return out;
}

// Does nothing when no backend is set, as in a headless run.
void Texture2D::ReadPixels(Rect source, int destX, int destY) {
    if (auto* b = detail::renderBackend()) b->ReadPixels(*this, source, destX, destY);
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& path) {
    // Weak pointers let a texture die with its last user; a later Load then decodes the file
    // again. Failures are not cached, so they are retried on each call.
    static std::map<std::string, std::weak_ptr<Texture2D>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto t = it->second.lock()) return t;
    std::string bytes;
    if (!Assets::ReadText(path, bytes)) return nullptr;
    // The 1 x 1 size is a placeholder: LoadImage replaces size, format and pixels.
    auto t = std::make_shared<Texture2D>(1, 1);
    if (!t->LoadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        Debug::LogError(Str("Texture ", path, ": not a readable PNG or JPG image"));
        return nullptr;
    }
    t->path = path;
    t->name = path;
    cache[path] = t;
    return t;
}

namespace {
// Four octaves of value noise that tile: the sky's clouds, read once a pixel
// instead of worked out there. Red holds the noise; 8 lattice cells a side.
std::shared_ptr<Texture2D> cloudNoise() {
    constexpr int size = 256, cells = 8;
    // Maps a lattice point to a repeatable value from 0 to 1. The arithmetic is unsigned because
    // its overflow is meant to wrap, which signed integers don't define.
    auto hash = [](int x, int y) {
        uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    auto noise = [&](float x, float y, int period) {
        int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        float fx = x - ix, fy = y - iy;
        // Smoothstep weights have zero slope at both ends, which hides creases along the cell
        // borders.
        float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
        // Wraps lattice coordinates into 0..period-1, negatives included. With period 8, column 8
        // reads column 0, so the right edge meets the left without a seam.
        auto at = [&](int a, int b) { return hash(((a % period) + period) % period, ((b % period) + period) % period); };
        float top = Mathf::LerpUnclamped(at(ix, iy), at(ix + 1, iy), ux);
        float bottom = Mathf::LerpUnclamped(at(ix, iy + 1), at(ix + 1, iy + 1), ux);
        return Mathf::LerpUnclamped(top, bottom, uy);
    };
    // Filling with 255 sets green, blue and alpha once; the loop writes red only.
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float s = 0, a = 0.5f;
            // The octaves have 8, 16, 32 and 64 cells a side with weights 0.5, 0.25, 0.125 and
            // 0.0625. These add up to 0.9375, hence the division below that stretches the sum to
            // 0..1. Passing cells * f as the period keeps each octave tiling.
            for (int o = 0, f = 1; o < 4; ++o, f *= 2) {
                s += a * noise(static_cast<float>(x) * cells * f / size, static_cast<float>(y) * cells * f / size, cells * f);
                a *= 0.5f;
            }
            px[(static_cast<size_t>(y) * size + x) * 4] = static_cast<uint8_t>(Mathf::Clamp01(s / 0.9375f) * 255.0f + 0.5f);
        }
    auto t = std::make_shared<Texture2D>(size, size, TextureFormat::RGBA32, true);
    t->LoadRawTextureData(px);
    return t;
}
}  // namespace

std::shared_ptr<Texture2D> Texture2D::Builtin(const std::string& name) {
    // Strong pointers here: each name is made once and every caller shares that instance, so
    // editing one changes it for all.
    static std::map<std::string, std::shared_ptr<Texture2D>> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    if (name == "clouds") {
        auto t = cloudNoise();
        t->name = name;
        return made[name] = t;
    }
    Color c;
    if (name == "white") c = Color::white;
    else if (name == "black") c = Color::black;
    else if (name == "gray" || name == "grey") c = Color(0.5f, 0.5f, 0.5f, 1);
    else if (name == "bump") c = Color(0.5f, 0.5f, 1, 1);
    else return nullptr;
    auto t = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    t->SetPixels(std::vector<Color>(16, c));
    t->name = name;
    made[name] = t;
    return t;
}

// ---------------------------------------------------------------- RenderTexture

RenderTexture::RenderTexture(int w, int h, int depthBits) : depth_(depthBits) {
    width_ = std::max(1, w);
    height_ = std::max(1, h);
    wrapMode = TextureWrapMode::Clamp;
}

// An unchanged size returns early and keeps the GPU copy, so calling this every frame with the
// same size costs no new target.
void RenderTexture::SetSize(int w, int h) {
    w = std::max(1, w);
    h = std::max(1, h);
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    SetGpu(nullptr);
    ++version_;
}

namespace {
// idleFrames counts collections since the release and goes back to 0 when the target is reused.
struct TempEntry {
    std::shared_ptr<RenderTexture> rt;
    bool inUse = false;
    int idleFrames = 0;
};
std::vector<TempEntry>& temporaries() {
    static std::vector<TempEntry> t;
    return t;
}
RenderTexture* g_active = nullptr;
}  // namespace

RenderTexture* RenderTexture::active() { return g_active; }
void RenderTexture::setActive(RenderTexture* rt) { g_active = rt; }

// Matches on exact size and on whether there is a depth buffer, not on its bit count, so a request
// for 16 bits may get a 24-bit target. A reused target isn't cleared here. The pointer survives
// growth of the pool, since the vector holds shared pointers, but it must not be used after
// release.
RenderTexture* RenderTexture::GetTemporary(int w, int h, int depthBits) {
    w = std::max(1, w);
    h = std::max(1, h);
    for (auto& e : temporaries())
        if (!e.inUse && e.rt->width() == w && e.rt->height() == h && (e.rt->depth() > 0) == (depthBits > 0)) {
            e.inUse = true;
            e.idleFrames = 0;
            return e.rt.get();
        }
    temporaries().push_back({std::make_shared<RenderTexture>(w, h, depthBits), true, 0});
    return temporaries().back().rt.get();
}

// Only marks the entry free; the target stays for reuse. It also stops being the active one, so
// later drawing doesn't go to a target that may be destroyed.
void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
    for (auto& e : temporaries())
        if (e.rt.get() == rt) e.inUse = false;
    if (g_active == rt) g_active = nullptr;
}

void RenderTexture::CollectTemporaries() {
    auto& t = temporaries();
    for (auto& e : t)
        if (!e.inUse) ++e.idleFrames;
    // A released target survives three collections and is dropped at the fourth, when idleFrames
    // reaches 4.
    t.erase(std::remove_if(t.begin(), t.end(), [](const TempEntry& e) { return !e.inUse && e.idleFrames > 3; }),
            t.end());
}

size_t RenderTexture::temporaryCount() { return temporaries().size(); }

std::shared_ptr<RenderTexture> RenderTexture::Load(const std::string& path) {
    static std::map<std::string, std::weak_ptr<RenderTexture>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto t = it->second.lock()) return t;
    std::string text;
    if (!Assets::ReadText(path, text)) return nullptr;
    std::string err;
    Value v = Value::Parse(text, &err);
    const Value* w = v.isObject() ? v.find("width") : nullptr;
    const Value* h = v.isObject() ? v.find("height") : nullptr;
    // A parse error or a non-object leaves w and h null, so this one test covers bad JSON, missing
    // fields and sizes out of range; err then picks the message.
    if (!w || !h || !w->isNumber() || !h->isNumber() || w->asNumber() < 1 || h->asNumber() < 1 ||
        w->asNumber() > 8192 || h->asNumber() > 8192) {
        Debug::LogError(Str("Render texture ", path, ": ", err.empty() ? "needs a width and a height from 1 to 8192" : err));
        return nullptr;
    }
    // Depth is optional: when absent or not a number it falls back to 24.
    const Value* d = v.find("depth");
    auto rt = std::make_shared<RenderTexture>(static_cast<int>(w->asNumber()), static_cast<int>(h->asNumber()),
                                              d && d->isNumber() ? static_cast<int>(d->asNumber()) : 24);
    rt->path = path;
    rt->name = path;
    cache[path] = rt;
    return rt;
}

}  // namespace th
