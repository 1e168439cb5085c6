#pragma once
#include <memory>
#include <string>

namespace th {

// Base of data loaded from assets/ (meshes, materials, textures, clips, sprites).
// A field of type std::shared_ptr<SomeAsset> is written in scene files as the
// asset's path relative to assets/, and loaded through SomeAsset::Load(path),
// which returns null when the file is missing or bad.
class Asset {
public:
    virtual ~Asset() = default;
    std::string path;  // relative to the assets folder; empty for assets made at run time
};

namespace Assets {
// The assets folder: $TH_ASSETS, else the repository's assets/.
const std::string& Root();
void SetRoot(std::string dir);
// Full path of an asset path; refuses absolute paths and ".." so scene data
// cannot reach outside the assets folder.
std::string Resolve(const std::string& relative);
bool ReadText(const std::string& relative, std::string& out);
}  // namespace Assets

}  // namespace th
