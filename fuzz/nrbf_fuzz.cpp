// Fuzzes the save stream reader and the mapping of a stream onto the
// player's data (see SaveChecks.hpp for what every input must satisfy).
#include <cstdio>
#include <cstdlib>

#include "SaveChecks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = th::fuzz::CheckSaveStream(std::span<const std::uint8_t>(data, size));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
