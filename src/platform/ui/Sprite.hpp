#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Asset.hpp"

namespace th {

// A picture for an Image: a PNG under assets/ (e.g. "textures/ui/map.png"),
// or a shape drawn by the UI itself ("builtin:circle", "builtin:wheel"...),
// which scales to any size without blurring and takes the image's colour.
class Sprite : public Asset {
public:
    std::string builtin;  // the built-in shape, empty for a picture
    int width = 0, height = 0;

    bool isBuiltin() const { return !builtin.empty(); }
    // A picture's pixels, RGBA, rows from the top; decoded on first use.
    const std::vector<uint8_t>& pixels() const;
    // Frees the decoded pixels once the renderer holds them.
    void ReleasePixels() const;

    static std::shared_ptr<Sprite> Load(const std::string& path);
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
