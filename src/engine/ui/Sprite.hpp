#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Asset.hpp"

namespace th {

// A picture for an Image: a PNG under assets/ (e.g. "textures/ui/map.png"),
// or a shape drawn by the UI itself ("builtin:circle", "builtin:wheel"...),
// which scales to any size without blurring and takes the image's colour.
class Sprite : public Asset {
public:
    ~Sprite() override;
    std::string builtin;  // the built-in shape, empty for a picture
    int width = 0, height = 0;

    bool isBuiltin() const { return !builtin.empty(); }
    // A picture's pixels, RGBA, rows from the top; decoded on first use.
    const std::vector<uint8_t>& pixels() const;
    // Frees the decoded pixels once the renderer holds them.
    void ReleasePixels() const;

    static std::shared_ptr<Sprite> Load(const std::string& path);
    // A PNG or JPG held in memory (a downloaded picture), not shared or cached.
    // Null, with the reason in `error`, when the bytes are not such a picture or
    // its header gives it more than maxWidth x maxHeight pixels; the size is
    // checked before any pixel is decoded.
    static std::shared_ptr<Sprite> Decode(const uint8_t* bytes, size_t size, int maxWidth, int maxHeight,
                                          std::string* error = nullptr);
    // GPU textures of decoded pictures that have gone, for the interface's
    // renderer to delete while its context is current.
    static std::vector<uint32_t> TakeRetiredTextures();
    // Every built-in shape name ("circle", "wheel", "horn"...).
    static const std::vector<std::string>& BuiltinNames();

    // The renderer's texture for a picture, made when it is first drawn.
    mutable uint32_t texture = 0;

private:
    std::string file_;  // resolved when loaded
    mutable std::vector<uint8_t> pixels_;
    mutable bool decoded_ = false;
};

}  // namespace th
