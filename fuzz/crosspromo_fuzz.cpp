// Fuzzes the promotion list parser, which reads whatever the promotion server
// (or anyone between it and the player) sends. Beyond "no crash, no leak": every
// entry has a picture address and a package, no field holds a separator or a
// line break, and no field is longer than the input.

#include "services/CrossPromoList.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const th::CrossGame& g : th::ParseCrossPromoList(text)) {
        if (g.img.empty() || g.bundle.empty()) {
            std::fprintf(stderr, "an entry without a picture or a package\n");
            std::abort();
        }
        for (const std::string* f : {&g.img, &g.bundle, &g.iosId}) {
            if (f->find_first_of(";,\r\n") != std::string::npos || f->size() > size) {
                std::fprintf(stderr, "a field holds a separator or more than the input\n");
                std::abort();
            }
        }
    }
    return 0;
}
