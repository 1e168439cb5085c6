#pragma once

#include "engine/save/nrbf_model.hpp"

#include <cstdint>
#include <vector>

namespace th::nrbf {

// Serialises the graph from its root, laid out record for record as .NET's BinaryFormatter
// lays out the same object graph: the root gets id 1, ids (libraries' included) come from one
// counter in the order .NET hands them out, referenced objects follow in first-queued order,
// structs and enums go inline with negative ids, a class already written is repeated through
// ClassWithId, and runs of nulls in single-dimension arrays are merged. A struct held by
// several class-typed slots is copied into each, as a value.
//
// Throws Error for a graph that has no valid encoding: a value that does not fit its declared
// type, a member count that does not match the class, a dangling reference, text that is not
// UTF-8, a struct that contains itself, structs nested deeper than defaultMaxDepth.
std::vector<std::uint8_t> write(const Graph& graph);

// Appends to out (reusing its capacity). On Error, out holds a partial stream.
void write(const Graph& graph, std::vector<std::uint8_t>& out);

}  // namespace th::nrbf
