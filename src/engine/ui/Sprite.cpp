/*
 * Loads pictures through stb_image and looks after their pixels and textures. Load shares one
 * sprite per path and reads just the picture's size; pixels() decodes the file when first asked.
 * Decode instead turns bytes in memory into an unshared sprite at once, and when that sprite dies
 * its texture id waits in a queue until TakeRetiredTextures collects it. The cache and the queue
 * each have their own mutex, but pixels() and ReleasePixels take no lock.
 */
#include "engine/ui/Sprite.hpp"

#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include "engine/base/Log.hpp"

namespace th {

namespace {
// Left to the end of the process on purpose: sprites may go during static destruction.
std::mutex& retiredMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<uint32_t>& retired() {
    static auto* list = new std::vector<uint32_t>;
    return *list;
}
}  // namespace

Sprite::~Sprite() {
    // Pictures from assets/ stay cached for the whole run; a decoded one gives its texture back.
    if (!texture || !file_.empty() || isBuiltin()) return;
    std::lock_guard<std::mutex> lock(retiredMutex());
    retired().push_back(texture);
}

std::vector<uint32_t> Sprite::TakeRetiredTextures() {
    std::lock_guard<std::mutex> lock(retiredMutex());
    std::vector<uint32_t> out;
    // The swap empties the queue under the lock, so each id is handed out once.
    out.swap(retired());
    return out;
}

std::shared_ptr<Sprite> Sprite::Decode(const uint8_t* bytes, size_t size, int maxWidth, int maxHeight,
                                       std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    if (!bytes || size == 0) return fail("no data");
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (size > static_cast<size_t>(INT32_MAX)) return fail("too many bytes");
    // Only the two formats a picture is shipped in: the decoder's other readers never see outside data.
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const uint8_t jpg[] = {0xff, 0xd8, 0xff};
    // The length is tested first, so short input is not read past its end.
    bool isPng = size >= sizeof png && std::equal(png, png + sizeof png, bytes);
    bool isJpg = size >= sizeof jpg && std::equal(jpg, jpg + sizeof jpg, bytes);
    if (!isPng && !isJpg) return fail("not a PNG or JPG picture");
    int len = static_cast<int>(size);
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes, len, &w, &h, &n)) return fail("not a picture");
    if (w <= 0 || h <= 0 || w > maxWidth || h > maxHeight)
        return fail(std::to_string(w) + " x " + std::to_string(h) + " pixels is over the " +
                    std::to_string(maxWidth) + " x " + std::to_string(maxHeight) + " limit");
    // The final 4 asks for RGBA whatever the file holds, which the copy below counts on.
    unsigned char* data = stbi_load_from_memory(bytes, len, &w, &h, &n, 4);
    if (!data) return fail(std::string("could not be decoded: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > maxWidth || h > maxHeight) {
        stbi_image_free(data);
        return fail("the decoded size differs from its header");
    }
    auto s = std::make_shared<Sprite>();
    s->width = w;
    s->height = h;
    s->pixels_.assign(data, data + static_cast<size_t>(w) * h * 4);
    // There is no file to go back to, so this keeps pixels() from trying to load one.
    s->decoded_ = true;
    stbi_image_free(data);
    return s;
}

void Sprite::ReleasePixels() const {
    // `decoded_` stays true, so pixels() returns an empty list from now on instead of decoding
    // again.
    pixels_.clear();
    pixels_.shrink_to_fit();
}

const std::vector<uint8_t>& Sprite::pixels() const {
    if (!decoded_ && !isBuiltin()) {
        // Set before the attempt, so a broken file is tried and logged once.
        decoded_ = true;
        int w = 0, h = 0, n = 0;
        if (unsigned char* data = stbi_load(file_.c_str(), &w, &h, &n, 4)) {
            // A file whose size changed since Load is refused, as width and height would no longer
            // describe the pixels.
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
        // Skips the 8 characters of the prefix: "builtin:circle" gives "circle".
        s->builtin = path.substr(8);
        const auto& names = BuiltinNames();
        if (std::find(names.begin(), names.end(), s->builtin) == names.end()) return nullptr;
        s->width = s->height = 128;
    } else {
        std::string full = Assets::Resolve(path);
        int n = 0;
        // Failures return before the cache is written, so the same path is tried afresh next time.
        if (full.empty() || !stbi_info(full.c_str(), &s->width, &s->height, &n)) return nullptr;
        if (s->width <= 0 || s->height <= 0 || s->width > 8192 || s->height > 8192) return nullptr;
        s->file_ = full;
    }
    cache[path] = s;
    return s;
}

}  // namespace th
