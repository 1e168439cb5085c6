// Fuzzes the JSON reader of scenes, prefabs and settings (see JsonChecks.hpp).
#include <cstdio>
#include <cstdlib>

#include "JsonChecks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = th::fuzz::CheckJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
