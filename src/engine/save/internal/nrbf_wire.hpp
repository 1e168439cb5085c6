#pragma once

// Internal to the reader and writer: record codes and the rules both sides must agree on.

#include "engine/save/nrbf_model.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace th::nrbf::wire {

// The unsigned integer of a value's width, for little-endian loads and stores.
template <std::size_t N>
struct UnsignedOf;
template <>
struct UnsignedOf<1> { using type = std::uint8_t; };
template <>
struct UnsignedOf<2> { using type = std::uint16_t; };
template <>
struct UnsignedOf<4> { using type = std::uint32_t; };
template <>
struct UnsignedOf<8> { using type = std::uint64_t; };

enum Record : std::uint8_t {
    SerializationHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// The runtime refuses arrays of more dimensions than this.
inline constexpr std::int32_t maxRank = 32;

// Bytes one value of the type takes in the stream, or 0 when it varies (Char, Decimal).
std::size_t fixedSize(PrimitiveType type);

// Fewest bytes one value of the type can take in the stream.
std::size_t minSize(PrimitiveType type);

// Decodes one UTF-8 sequence (shortest form, no surrogates, at most U+10FFFF). Returns its
// length, or 0 when the bytes are not a valid sequence.
std::size_t decodeUtf8(const unsigned char* p, std::size_t left, char32_t& codePoint);

bool validUtf8(std::string_view text);

// The text decimal.ToString(CultureInfo.InvariantCulture) produces: -?digits(.digits)?
bool validDecimal(std::string_view text);

// Why a value may not fill a slot of the declared type, or nullptr when it may.
const char* slotMismatch(const Graph& graph, const MemberType& type, const Value& value);

}  // namespace th::nrbf::wire
