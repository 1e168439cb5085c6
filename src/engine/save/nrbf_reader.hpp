#pragma once

#include "engine/save/nrbf_model.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace th::nrbf {

// Bounds for untrusted input beyond "no more than the bytes present".
struct ReadLimits {
    // Inline records nested inside member or element slots.
    std::size_t maxDepth = defaultMaxDepth;
    // Member values plus array elements over the whole stream, nulls included: a null run
    // record fills millions of slots from five bytes, so the byte count alone bounds nothing.
    std::size_t maxSlots = std::size_t{1} << 20;
};

// Reads one serialised object graph (header to message end, nothing after it). The graph's
// root is the header's root object. Throws Error for anything that is not a well-formed
// stream: truncation, unknown records, duplicate ids, dangling references, type mismatches,
// limits exceeded.
Graph read(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});

}  // namespace th::nrbf
