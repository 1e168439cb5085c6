#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.hpp"
#include "engine/scene/Asset.hpp"

namespace th {

namespace detail {
struct GpuTexture;  // the GPU side, owned by the renderer's device
struct GpuTextureDeleter {
    void operator()(GpuTexture* t) const;
};
}  // namespace detail

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };
enum class TextureFormat { Alpha8, RGB24, RGBA32 };

// Pixels live on the CPU; the renderer uploads them when the texture is drawn
// after a change. A headless run never touches the GPU.
class Texture : public Asset, public std::enable_shared_from_this<Texture> {
public:
    ~Texture() override;
    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    std::string name;

    // Bumped whenever the GPU copy must be refreshed.
    uint64_t version() const { return version_; }
    detail::GpuTexture* gpu() const { return gpu_.get(); }
    void SetGpu(detail::GpuTexture* g) { gpu_.reset(g); }

protected:
    Texture() = default;
    int width_ = 0, height_ = 0;
    uint64_t version_ = 1;

private:
    std::unique_ptr<detail::GpuTexture, detail::GpuTextureDeleter> gpu_;
};

// A 2D image. Row 0 is the bottom row of the picture (texture coordinate v = 0).
class Texture2D : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true);

    TextureFormat format() const { return format_; }
    bool mipmaps() const { return mipmaps_; }
    int bytesPerPixel() const;
    const std::vector<uint8_t>& rawData() const { return pixels_; }

    // Replaces every texel with `bytes` laid out in the texture's format, row 0
    // first. Refused (with a logged error) when the size does not match.
    bool LoadRawTextureData(const uint8_t* bytes, size_t size);
    bool LoadRawTextureData(const std::vector<uint8_t>& bytes) { return LoadRawTextureData(bytes.data(), bytes.size()); }
    // Decodes a PNG or JPG; the texture takes the image's size (RGB24 or RGBA32).
    bool LoadImage(const uint8_t* bytes, size_t size);
    Color GetPixel(int x, int y) const;  // clamped to the edges
    void SetPixel(int x, int y, Color c);
    void SetPixels(const std::vector<Color>& colors);
    std::vector<Color> GetPixels() const;
    void Resize(int width, int height);
    // Sends the pixels to the GPU on the next draw.
    void Apply() { ++version_; }
    // Copies pixels of the active render target (RenderTexture::active, or the
    // screen) from `source` (in pixels, from the bottom left) to (destX, destY).
    void ReadPixels(Rect source, int destX, int destY);

    // assets/PATH.png or .jpg; null when missing or unreadable.
    static std::shared_ptr<Texture2D> Load(const std::string& path);
    // Built-in 4x4 textures: "white", "black", "gray", "bump" (flat normal); and
    // "clouds", tiling noise of four octaves in red (256 x 256).
    static std::shared_ptr<Texture2D> Builtin(const std::string& name);

private:
    TextureFormat format_;
    bool mipmaps_;
    std::vector<uint8_t> pixels_;
};

// A colour target with an optional depth buffer that cameras and blits draw
// into; its depth is readable as a texture (a camera's depth texture).
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depthBits = 24);
    int depth() const { return depth_; }
    // Changing the size drops the GPU copy; the next draw makes a new one.
    void SetSize(int width, int height);
    bool IsCreated() const { return gpu() != nullptr; }
    void Create() {}  // made on first use
    void Release() { SetGpu(nullptr); }

    // Where GL-style drawing (GL, Graphics::Blit with no target, ReadPixels) goes; null is the screen.
    static RenderTexture* active();
    static void setActive(RenderTexture* rt);
    // Pooled targets for image effects: give them back with ReleaseTemporary.
    static RenderTexture* GetTemporary(int width, int height, int depthBits = 0);
    static void ReleaseTemporary(RenderTexture* rt);
    // Drops pooled targets not used for a few frames (the renderer calls it each frame).
    static void CollectTemporaries();
    static size_t temporaryCount();

    // assets/PATH.json: {"width": 512, "height": 512, "depth": 24}; shared by path.
    static std::shared_ptr<RenderTexture> Load(const std::string& path);

private:
    int depth_;
};

}  // namespace th
