/*
 * Hands out one shared sprite per path under a lock, reading just a picture's size at load and
 * leaving the costly decoding to the first pixels() call.
 */
#include "platform/ui/Sprite.hpp"

#include <stb_image.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/app/Log.hpp"

namespace th {

void Sprite::ReleasePixels() const {
    pixels_.clear();
    pixels_.shrink_to_fit();
}

const std::vector<uint8_t>& Sprite::pixels() const {
    if (!decoded_ && !isBuiltin()) {
        // Set before the attempt, so a file that fails is tried and logged once. It stays set
        // after ReleasePixels(), and pixels() then returns an empty vector.
        decoded_ = true;
        int w = 0, h = 0, n = 0;
        if (unsigned char* data = stbi_load(file_.c_str(), &w, &h, &n, 4)) {
            // Taken only if the file still has the size read in Load(). Four channels were asked
            // for, so 2 x 3 pixels fill 24 bytes.
            if (w == width && h == height) pixels_.assign(data, data + static_cast<size_t>(w) * h * 4);
            stbi_image_free(data);
        }
        if (pixels_.empty()) Debug::LogError("Sprite " + path + ": the picture could not be decoded");
    }
    return pixels_;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& path) {
    static std::mutex mutex;
    // Kept for the whole run: a picture is uploaded to the GPU once, however often scenes reload.
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto s = std::make_shared<Sprite>();
    s->path = path;
    if (path.rfind("builtin:", 0) == 0) {
        s->builtin = path.substr(8);
        const auto& names = BuiltinNames();
        // Failures return before the cache is filled, so the same path is looked up afresh next
        // time.
        if (std::find(names.begin(), names.end(), s->builtin) == names.end()) return nullptr;
        s->width = s->height = 128;
    } else {
        std::string full = Assets::Resolve(path);
        int n = 0;
        if (full.empty() || !stbi_info(full.c_str(), &s->width, &s->height, &n)) return nullptr;
        if (s->width <= 0 || s->height <= 0 || s->width > 8192 || s->height > 8192) return nullptr;
        s->file_ = full;
    }
    cache[path] = s;
    return s;
}

}  // namespace th
