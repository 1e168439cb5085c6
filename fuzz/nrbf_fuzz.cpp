// Fuzzes the save stream reader. Beyond "no crash, no leak, no unbounded allocation", every
// graph the reader accepts and the writer can write must read back and rewrite to the same
// bytes: that catches the reader and writer disagreeing about the format.

#include "platform/save/nrbf_reader.hpp"
#include "platform/save/nrbf_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace th::nrbf;
    // A smaller slot budget than the game's keeps each run fast; the checks are the same.
    ReadLimits limits;
    limits.maxSlots = std::size_t{1} << 16;

    Graph graph;
    try {
        graph = read(std::span<const std::uint8_t>(data, size), limits);
    } catch (const Error&) {
        return 0;
    }
    std::vector<std::uint8_t> first;
    try {
        first = write(graph);
    } catch (const Error&) {
        return 0;  // readable but not writable, such as a struct that contains itself
    }
    std::vector<std::uint8_t> second;
    try {
        second = write(read(first));
    } catch (const Error& e) {
        std::fprintf(stderr, "own stream rejected: %s\n", e.what());
        std::abort();
    }
    if (first != second) {
        std::fprintf(stderr, "rewriting changed the stream\n");
        std::abort();
    }
    return 0;
}
