/*
 * Answers questions about single values of the stream format: how many bytes a primitive takes,
 * whether text is valid UTF-8 or a well-formed decimal, and whether a value fits the declared type
 * of its slot. The functions keep no state and report failure through their results: 0, false or a
 * message.
 */
#include "engine/save/internal/nrbf_wire.hpp"

namespace th::nrbf::wire {

// A result of 0 means that the width depends on the value, not that nothing is stored. Codes
// outside the enum also end in 0.
std::size_t fixedSize(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
        return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
        return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
        return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        return 8;
    case PrimitiveType::Char:
    case PrimitiveType::Decimal:
        return 0;
    }
    return 0;
}

std::size_t minSize(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Char:
        return 1;
    case PrimitiveType::Decimal:
        return 2;  // length byte and at least one digit
    default:
        return fixedSize(type);
    }
}

// Returns the number of bytes used, or 0 for empty or malformed input, and sets codePoint only on
// success. For E2 82 AC the lead gives 2, the next byte makes it 0x82 and the last 0x20AC, so the
// result is 3.
std::size_t decodeUtf8(const unsigned char* p, std::size_t left, char32_t& codePoint) {
    if (left == 0) {
        return 0;
    }
    const unsigned lead = p[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop so that p[i] stays inside the input.
    if (left < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = p[i];
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; F4 90 80 80 gives 0x110000
    // and ED A0 80 the surrogate 0xD800.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    codePoint = cp;
    return length;
}

bool validUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        if (*p < 0x80) {
            ++p;
            --left;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = decodeUtf8(p, left, cp);
        if (n == 0) {
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Accepts an optional minus, digits, and optionally a point with more digits: -0.5 passes, while
// .5, 5. and +1 fail.
bool validDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i > start;
    };
    if (!digits()) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) {
            return false;
        }
    }
    // 29 significant digits at most, plus sign, point and leading zero.
    return i == text.size() && text.size() <= 40;
}

// Returns null when the value fits, otherwise a phrase that the caller puts after the name of the
// slot.
const char* slotMismatch(const Graph& graph, const MemberType& type, const Value& value) {
    if (const ObjectRef* ref = std::get_if<ObjectRef>(&value); ref != nullptr && !graph.contains(*ref)) {
        return "refers to an object outside the graph";
    }
    const bool isNull = std::holds_alternative<Null>(value);
    switch (type.kind) {
    case BinaryType::Primitive: {
        // The types must be equal, with no widening: an Int32 in an Int64 slot is a mismatch.
        const auto held = primitiveType(value);
        if (!held || *held != type.primitiveType) {
            return "does not hold a value of its primitive type";
        }
        return nullptr;
    }
    case BinaryType::String:
        if (isNull || graph.get<StringObject>(value) != nullptr) {
            return nullptr;
        }
        return "is declared a string but holds something else";
    case BinaryType::Object:
    case BinaryType::SystemClass:
    case BinaryType::Class:
        // Anything: a field of a base class, an interface or object can hold any value.
        return nullptr;
    case BinaryType::PrimitiveArray: {
        if (isNull) {
            return nullptr;
        }
        const auto* array = graph.get<PrimitiveArray>(value);
        if (array != nullptr && array->type() == type.primitiveType) {
            return nullptr;
        }
        return "is declared a primitive array but holds something else";
    }
    case BinaryType::StringArray:
    case BinaryType::ObjectArray: {
        if (isNull) {
            return nullptr;
        }
        const auto* array = graph.get<ArrayObject>(value);
        // Element kinds are compared exactly, so an array declared with Class elements does not
        // pass as an object array.
        const BinaryType element =
            type.kind == BinaryType::StringArray ? BinaryType::String : BinaryType::Object;
        if (array != nullptr && array->elementType.kind == element) {
            return nullptr;
        }
        return type.kind == BinaryType::StringArray
                   ? "is declared a string array but holds something else"
                   : "is declared an object array but holds something else";
    }
    }
    return "has an unknown declared type";
}

}  // namespace th::nrbf::wire
