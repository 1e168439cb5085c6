/*
 * Parses a serialised byte stream into a Graph in one forward pass. The top-level loop in run()
 * dispatches on record codes, and class and array records fill their slots through readSlot(),
 * which can recurse into inline class records. References by id may point forward, so their slots
 * hold Null and a fixup is queued. At the message end, resolve() patches those slots, the root is
 * looked up, and validate() checks each slot against its declared type, in that order. Lengths are
 * checked against the bytes left or the slot limit before storage is sized from them, and bad
 * input ends in an Error.
 */
#include "engine/save/nrbf_reader.hpp"

#include "engine/save/internal/nrbf_wire.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace th::nrbf {

namespace {

using wire::UnsignedOf;

// Builds the value byte by byte, so it gives the same result on any host byte order: bytes 01 02
// become 0x0201, or 513, as an int16. The bits are assembled unsigned and then reinterpreted,
// which also serves float and double. The caller must have checked that sizeof(T) bytes are there.
template <class T>
T loadLE(const std::uint8_t* p) {
    using U = typename UnsignedOf<sizeof(T)>::type;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(p[i]) << (8 * i)));
    }
    return std::bit_cast<T>(bits);
}

// Kept as 64 bits so that element totals can be compared with it without wrapping.
constexpr auto int32Max = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Codes 0 to 17, 21 and 22. It only decides which error a misplaced record gets: unknown, or known
// but not allowed there.
bool isKnownRecord(std::uint8_t record) {
    return record <= wire::ArraySingleString || record == wire::MethodCall ||
           record == wire::MethodReturn;
}

std::string recordText(std::uint8_t record) {
    return std::to_string(static_cast<unsigned>(record));
}

// A cursor over the input with the tables built while reading. p_ stays between begin_ and end_:
// code that advances it checks the bytes left first. One Parser serves one run(), which moves the
// graph out at the end.
class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, const ReadLimits& limits)
        : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()),
          limits_(limits) {}

    Graph run();

private:
    // A MemberReference waiting for the whole stream: its target may come later.
    struct Fixup {
        // The graph index of the class instance or array whose slot is to be patched, not an id
        // from the stream.
        std::uint32_t owner;
        std::uint32_t slot;
        std::int32_t id;
        // Where the id stood, kept so that a missing target can still be reported at its place.
        std::size_t offset;
    };

    // One member or element value; a null run fills `count` slots.
    struct Slot {
        Value value;
        std::uint32_t count = 1;
    };

    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

    // Used with an offset saved before a read, so that the error points at the start of the bad
    // field and not at the byte after it.
    [[noreturn]] void failAt(const std::string& what, std::size_t at) const {
        throw Error(what, at);
    }
    [[noreturn]] void fail(const std::string& what) const { failAt(what, offset()); }

    void need(std::size_t n) const {
        if (left() < n) {
            fail("stream ends early");
        }
    }

    std::uint8_t u8() {
        need(1);
        return *p_++;
    }

    template <class T>
    T fixed() {
        need(sizeof(T));
        const T value = loadLE<T>(p_);
        p_ += sizeof(T);
        return value;
    }

    std::int32_t i32() { return fixed<std::int32_t>(); }

    // Counts are stored as signed 32-bit integers. Refusing negatives here lets callers treat the
    // result as unsigned and still cast it back to int32 without loss.
    std::uint32_t count(const char* what) {
        const std::size_t at = offset();
        const std::int32_t value = i32();
        if (value < 0) {
            failAt(std::string("negative ") + what, at);
        }
        return static_cast<std::uint32_t>(value);
    }

    // Charges slots to a total shared by the whole stream. The check subtracts instead of adding
    // so it cannot wrap: slots_ never exceeds maxSlots. With a limit of 100 and 90 used, 10 more
    // pass and 11 fail.
    void spendSlots(std::size_t n) {
        if (n > limits_.maxSlots - slots_) {
            fail("more member values and array elements than allowed");
        }
        slots_ += n;
    }

    std::string string();
    PrimitiveType primitiveCode();
    Value primitive(PrimitiveType type);
    char16_t character();
    BinaryType binaryType();
    MemberType typeInfo(BinaryType kind);
    const std::string& library(std::int32_t id, std::size_t at) const;
    std::uint32_t addObject(std::int32_t id, Object object, std::size_t at);

    void readLibrary();
    std::uint32_t readString();
    std::uint32_t readClass(std::uint8_t record, std::size_t depth);
    Slot readSlot(const MemberType& type, bool inArray, std::uint32_t owner, std::uint32_t slot,
                  std::size_t depth);
    void readBinaryArray();
    void readArraySinglePrimitive();
    void readArraySingle(MemberType elementType);
    void readElements(std::uint32_t index, const MemberType& elementType, std::size_t total);
    PrimitiveArrayData readPrimitiveArray(PrimitiveType type, std::size_t length);
    template <class T>
    std::vector<T> readFixedArray(std::size_t length);
    void resolve();
    void validate() const;

    const std::uint8_t* begin_;
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    ReadLimits limits_;
    Graph graph_;
    // Ordered maps: ids are chosen by the file, and a hash of them can be made to collide.
    std::map<std::int32_t, std::uint32_t> objects_;
    // Library ids have a table of their own, so a library and an object may carry the same number.
    std::map<std::int32_t, std::string> libraries_;
    // Class layouts by the id of the record that carried them, for later ClassWithId records.
    std::map<std::int32_t, ClassInfoPtr> metadata_;
    std::vector<Fixup> fixups_;
    std::size_t slots_ = 0;
};

// The length comes first, seven bits per byte, lowest group first, with the top bit set while more
// follow. Bytes AC 02 give 44 + (2 << 7) = 300. The length counts UTF-8 bytes, not characters.
std::string Parser::string() {
    const std::size_t at = offset();
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
        const std::uint8_t byte = u8();
        // The fifth byte holds bits 28..30: anything more is past Int32 or a sixth byte.
        if (i == 4 && byte > 0x07) {
            // A fifth byte of at most 7 has no continuation bit either, so the loop ends here at
            // the latest and the length stays within Int32.
            failAt("string length overflows", at);
        }
        length |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    if (length > left()) {
        failAt("string runs past the end of the stream", at);
    }
    const std::string_view text(reinterpret_cast<const char*>(p_), length);
    if (!wire::validUtf8(text)) {
        failAt("string is not valid UTF-8", at);
    }
    p_ += length;
    return std::string(text);
}

PrimitiveType Parser::primitiveCode() {
    const std::size_t at = offset();
    const std::uint8_t code = u8();
    if (!isPrimitiveCode(code)) {
        failAt("unknown primitive type " + recordText(code), at);
    }
    return static_cast<PrimitiveType>(code);
}

// One char is one UTF-16 unit, so a code point above U+FFFF cannot fit. Only char arrays may hold
// such characters, as two units; see readPrimitiveArray().
char16_t Parser::character() {
    char32_t cp = 0;
    const std::size_t n = wire::decodeUtf8(p_, left(), cp);
    if (n == 0 || cp > 0xFFFF) {
        fail("invalid or truncated character");
    }
    p_ += n;
    return static_cast<char16_t>(cp);
}

Value Parser::primitive(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean: {
        const std::uint8_t byte = u8();
        if (byte > 1) {
            // u8() has already stepped past the byte, hence the minus one.
            failAt("boolean is neither 0 nor 1", offset() - 1);
        }
        // The alternative is named outright, here and below, because its position in the variant
        // is what later tells the value's primitive type.
        return Value(std::in_place_type<bool>, byte == 1);
    }
    case PrimitiveType::Byte:
        return Value(std::in_place_type<std::uint8_t>, u8());
    case PrimitiveType::Char:
        return Value(std::in_place_type<char16_t>, character());
    case PrimitiveType::Decimal: {
        const std::size_t at = offset();
        std::string text = string();
        if (!wire::validDecimal(text)) {
            failAt("malformed decimal", at);
        }
        return Value(std::in_place_type<Decimal>, Decimal{std::move(text)});
    }
    case PrimitiveType::Double:
        return Value(std::in_place_type<double>, fixed<double>());
    case PrimitiveType::Int16:
        return Value(std::in_place_type<std::int16_t>, fixed<std::int16_t>());
    case PrimitiveType::Int32:
        return Value(std::in_place_type<std::int32_t>, fixed<std::int32_t>());
    case PrimitiveType::Int64:
        return Value(std::in_place_type<std::int64_t>, fixed<std::int64_t>());
    case PrimitiveType::SByte:
        return Value(std::in_place_type<std::int8_t>, fixed<std::int8_t>());
    case PrimitiveType::Single:
        return Value(std::in_place_type<float>, fixed<float>());
    case PrimitiveType::TimeSpan:
        return Value(std::in_place_type<TimeSpan>, TimeSpan{fixed<std::int64_t>()});
    case PrimitiveType::DateTime:
        return Value(std::in_place_type<DateTime>, DateTime{fixed<std::uint64_t>()});
    case PrimitiveType::UInt16:
        return Value(std::in_place_type<std::uint16_t>, fixed<std::uint16_t>());
    case PrimitiveType::UInt32:
        return Value(std::in_place_type<std::uint32_t>, fixed<std::uint32_t>());
    case PrimitiveType::UInt64:
        return Value(std::in_place_type<std::uint64_t>, fixed<std::uint64_t>());
    }
    // Codes from the stream have passed primitiveCode() and so match a case above; this covers any
    // other enum value.
    fail("unknown primitive type");
}

BinaryType Parser::binaryType() {
    const std::size_t at = offset();
    const std::uint8_t code = u8();
    if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
        failAt("unknown member type kind " + recordText(code), at);
    }
    return static_cast<BinaryType>(code);
}

// Reads what follows the kind byte: a primitive code, a class name, a class name with a library
// id, or nothing at all.
MemberType Parser::typeInfo(BinaryType kind) {
    switch (kind) {
    case BinaryType::Primitive:
        return MemberType::primitive(primitiveCode());
    case BinaryType::String:
        return MemberType::string();
    case BinaryType::Object:
        return MemberType::object();
    case BinaryType::SystemClass:
        return MemberType::systemClass(string());
    case BinaryType::Class: {
        std::string name = string();
        const std::size_t at = offset();
        // The library record must have come earlier in the stream, or the lookup fails.
        const std::int32_t libraryId = i32();
        return MemberType::classType(std::move(name), library(libraryId, at));
    }
    case BinaryType::ObjectArray:
        return MemberType::objectArray();
    case BinaryType::StringArray:
        return MemberType::stringArray();
    case BinaryType::PrimitiveArray:
        return MemberType::primitiveArray(primitiveCode());
    }
    fail("unknown member type kind");
}

const std::string& Parser::library(std::int32_t id, std::size_t at) const {
    const auto it = libraries_.find(id);
    if (it == libraries_.end()) {
        failAt("unknown library id " + std::to_string(id), at);
    }
    return it->second;
}

// Registers an object under its stream id and returns its graph index. The size before the add is
// the index the object gets. Ids must be unique and not 0; negative ones are allowed.
std::uint32_t Parser::addObject(std::int32_t id, Object object, std::size_t at) {
    if (id == 0) {
        failAt("object id 0", at);
    }
    const auto index = static_cast<std::uint32_t>(graph_.size());
    if (!objects_.emplace(id, index).second) {
        failAt("duplicate object id " + std::to_string(id), at);
    }
    graph_.add(std::move(object));
    return index;
}

void Parser::readLibrary() {
    const std::size_t at = offset();
    const std::int32_t id = i32();
    std::string name = string();
    // An empty library name in ClassInfo means a system class, so a real library may not have one.
    if (name.empty()) {
        failAt("library with an empty name", at);
    }
    if (!libraries_.emplace(id, std::move(name)).second) {
        failAt("duplicate library id " + std::to_string(id), at);
    }
}

std::uint32_t Parser::readString() {
    const std::size_t at = offset();
    const std::int32_t id = i32();
    return addObject(id, StringObject{string()}, at);
}

// Reads a class record after its code byte, and with it any records nested in its members. The
// layout is either looked up by the id of an earlier class record or read in full here. The result
// is the graph index of the new object.
std::uint32_t Parser::readClass(std::uint8_t record, std::size_t depth) {
    // A top-level or array-element limit on recursion: with maxDepth 2, a record at depth 2 is
    // read and one at depth 3 is refused.
    if (depth > limits_.maxDepth) {
        fail("records nested too deeply");
    }
    const std::size_t at = offset();
    const std::int32_t id = i32();
    ClassInfoPtr info;
    if (record == wire::ClassWithId) {
        const std::size_t metadataAt = offset();
        const std::int32_t metadataId = i32();
        const auto it = metadata_.find(metadataId);
        if (it == metadata_.end()) {
            failAt("class record reuses unknown metadata id " + std::to_string(metadataId),
                   metadataAt);
        }
        info = it->second;
    } else {
        auto built = std::make_shared<ClassInfo>();
        built->name = string();
        const std::uint32_t memberCount = count("member count");
        // Without types in the record, members keep the default type Object, so each value is read
        // as a record of its own.
        const bool typed = record == wire::SystemClassWithMembersAndTypes ||
                           record == wire::ClassWithMembersAndTypes;
        // Each member costs a name length byte at least, and a type byte when typed.
        if (memberCount > left() / (typed ? 2 : 1)) {
            fail("member count exceeds the data left");
        }
        built->members.resize(memberCount);
        for (Member& member : built->members) {
            member.name = string();
        }
        if (typed) {
            // The stream holds all names, then all kind bytes, then the extra data for each kind
            // in the same order. The kinds must therefore be collected before any typeInfo() call.
            std::vector<BinaryType> kinds(memberCount);
            for (BinaryType& kind : kinds) {
                kind = binaryType();
            }
            for (std::uint32_t i = 0; i < memberCount; ++i) {
                built->members[i].type = typeInfo(kinds[i]);
            }
        }
        // The library id follows the type data. System class records have none and leave the
        // library name empty.
        if (record == wire::ClassWithMembers || record == wire::ClassWithMembersAndTypes) {
            const std::size_t libraryAt = offset();
            built->library = library(i32(), libraryAt);
        }
        info = std::move(built);
    }

    const std::size_t memberCount = info->members.size();
    // Every member value takes a byte at least; this also bounds metadata reuse.
    if (memberCount > left()) {
        fail("member values exceed the data left");
    }
    spendSlots(memberCount);
    // Negative ids are how .NET marks structs and enums (see resolve() for the exception).
    const std::uint32_t index = addObject(id, ClassObject{info, id < 0, {}}, at);
    // Each class record is registered, ClassWithId ones too, so a later record can name any of
    // them. This comes before the members are read so that a nested record can reuse the layout.
    // The insert cannot clash, since addObject() has already refused a repeated id.
    metadata_.emplace(id, info);

    // Values are gathered locally and stored by index afterwards: nested records add objects to
    // the graph, which can move the one being built.
    std::vector<Value> values;
    values.reserve(memberCount);
    for (std::size_t i = 0; i < memberCount; ++i) {
        // Outside arrays null runs are refused, so each call fills exactly one member and the
        // count can be ignored.
        Slot slot = readSlot(info->members[i].type, false, index, static_cast<std::uint32_t>(i),
                             depth);
        values.push_back(std::move(slot.value));
    }
    std::get<ClassObject>(graph_[ObjectRef{index}]).values = std::move(values);
    return index;
}

// Reads one value for a slot. A primitive-typed slot holds the bare value with no record code; any
// other slot starts with a code. owner and slot say where a reference must be patched in later.
Parser::Slot Parser::readSlot(const MemberType& type, bool inArray, std::uint32_t owner,
                              std::uint32_t slot, std::size_t depth) {
    if (type.kind == BinaryType::Primitive) {
        return {primitive(type.primitiveType), 1};
    }
    // Loops because a library record may stand before the value it is needed for; it fills no
    // slot, so reading goes on.
    for (;;) {
        const std::size_t at = offset();
        const std::uint8_t record = u8();
        switch (record) {
        case wire::BinaryLibrary:
            readLibrary();
            continue;
        case wire::BinaryObjectString:
            return {ObjectRef{readString()}, 1};
        case wire::MemberPrimitiveTyped:
            return {primitive(primitiveCode()), 1};
        case wire::MemberReference: {
            const std::size_t idAt = offset();
            // The target may not have been read yet, so the slot gets Null until resolve()
            // replaces it.
            fixups_.push_back({owner, slot, i32(), idAt});
            return {Null{}, 1};
        }
        case wire::ObjectNull:
            return {Null{}, 1};
        case wire::ObjectNullMultiple256:
        case wire::ObjectNullMultiple: {
            if (!inArray) {
                failAt("null run outside an array", at);
            }
            // The short form stores its length in one byte, the long form in an int32.
            const std::uint32_t n =
                record == wire::ObjectNullMultiple256 ? u8() : count("null run length");
            // Each accepted run thus fills at least one slot, and the loop in readElements()
            // always moves forward.
            if (n == 0) {
                failAt("empty null run", at);
            }
            return {Null{}, n};
        }
        case wire::ClassWithId:
        case wire::SystemClassWithMembers:
        case wire::ClassWithMembers:
        case wire::SystemClassWithMembersAndTypes:
        case wire::ClassWithMembersAndTypes:
            return {ObjectRef{readClass(record, depth + 1)}, 1};
        default:
            if (!isKnownRecord(record)) {
                failAt("unknown record type " + recordText(record), at);
            }
            // Array records end up here: they stand at the top level, and slots refer to them by
            // id.
            failAt("record type " + recordText(record) + " cannot stand in a member slot", at);
        }
    }
}

// Does no bounds check itself: the caller must have made sure that length * sizeof(T) bytes are
// left.
template <class T>
std::vector<T> Parser::readFixedArray(std::size_t length) {
    std::vector<T> values(length);
    // On a little-endian host the stream already has the memory layout of plain numbers, so they
    // are copied in one go; otherwise each element is assembled by loadLE().
    if constexpr (std::endian::native == std::endian::little && std::is_arithmetic_v<T>) {
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (length > 0) {
            std::memcpy(values.data(), p_, length * sizeof(T));
        }
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            values[i] = loadLE<T>(p_ + i * sizeof(T));
        }
    }
    p_ += length * sizeof(T);
    return values;
}

PrimitiveArrayData Parser::readPrimitiveArray(PrimitiveType type, std::size_t length) {
    // Dividing the bytes left avoids a product that could overflow, and bounds the allocation by
    // the input. For types of varying size this is only a lower bound, so Char and Decimal are
    // checked again as each element is read.
    if (length > left() / wire::minSize(type)) {
        fail("array elements exceed the data left");
    }
    switch (type) {
    case PrimitiveType::Boolean: {
        std::vector<bool> values(length);
        for (std::size_t i = 0; i < length; ++i) {
            if (p_[i] > 1) {
                // p_ has not moved yet, so the index is added to get the byte's place.
                failAt("boolean is neither 0 nor 1", offset() + i);
            }
            values[i] = p_[i] == 1;
        }
        p_ += length;
        return values;
    }
    case PrimitiveType::Byte:
        return readFixedArray<std::uint8_t>(length);
    case PrimitiveType::Char: {
        // .NET writes char[] as one UTF-8 run: a character outside the BMP is a surrogate pair.
        std::vector<char16_t> values;
        values.reserve(length);
        // length counts UTF-16 units, not characters, so one decoded sequence can fill two places.
        while (values.size() < length) {
            char32_t cp = 0;
            const std::size_t n = wire::decodeUtf8(p_, left(), cp);
            if (n == 0) {
                fail("invalid or truncated character");
            }
            if (cp > 0xFFFF) {
                if (length - values.size() < 2) {
                    fail("surrogate pair split by the end of the array");
                }
                // U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give 0xD83D and its lower
                // ten, 0x200, give 0xDE00.
                cp -= 0x10000;
                values.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                values.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                values.push_back(static_cast<char16_t>(cp));
            }
            p_ += n;
        }
        return values;
    }
    case PrimitiveType::Decimal: {
        std::vector<Decimal> values;
        values.reserve(length);
        for (std::size_t i = 0; i < length; ++i) {
            values.push_back(std::get<Decimal>(primitive(PrimitiveType::Decimal)));
        }
        return values;
    }
    case PrimitiveType::Double:
        return readFixedArray<double>(length);
    case PrimitiveType::Int16:
        return readFixedArray<std::int16_t>(length);
    case PrimitiveType::Int32:
        return readFixedArray<std::int32_t>(length);
    case PrimitiveType::Int64:
        return readFixedArray<std::int64_t>(length);
    case PrimitiveType::SByte:
        return readFixedArray<std::int8_t>(length);
    case PrimitiveType::Single:
        return readFixedArray<float>(length);
    case PrimitiveType::TimeSpan: {
        std::vector<TimeSpan> values(length);
        for (TimeSpan& value : values) {
            value.ticks = fixed<std::int64_t>();
        }
        return values;
    }
    case PrimitiveType::DateTime: {
        std::vector<DateTime> values(length);
        for (DateTime& value : values) {
            value.raw = fixed<std::uint64_t>();
        }
        return values;
    }
    case PrimitiveType::UInt16:
        return readFixedArray<std::uint16_t>(length);
    case PrimitiveType::UInt32:
        return readFixedArray<std::uint32_t>(length);
    case PrimitiveType::UInt64:
        return readFixedArray<std::uint64_t>(length);
    }
    fail("unknown primitive type");
}

// Fills an array already in the graph. It must be there first because references among its
// elements record its index as their owner.
void Parser::readElements(std::uint32_t index, const MemberType& elementType, std::size_t total) {
    spendSlots(total);
    std::vector<Value> elements;
    if (elementType.kind == BinaryType::Primitive) {
        if (total > left() / wire::minSize(elementType.primitiveType)) {
            fail("array elements exceed the data left");
        }
        elements.reserve(total);
        for (std::size_t i = 0; i < total; ++i) {
            elements.push_back(primitive(elementType.primitiveType));
        }
    } else {
        // A null run can cover many elements in a few bytes, so total may far exceed the bytes
        // left. Reserving the smaller of the two keeps a short stream from asking for a huge
        // block.
        elements.reserve(std::min(total, left()));
        while (elements.size() < total) {
            // The current size is the number of the element about to be filled, which a fixup
            // needs. Depth starts again at 0, since arrays are not nested inline.
            Slot slot = readSlot(elementType, true, index,
                                 static_cast<std::uint32_t>(elements.size()), 0);
            // With 5 elements in all and 3 filled, a run of 2 fits and a run of 3 is refused.
            if (slot.count > total - elements.size()) {
                fail("null run goes past the end of the array");
            }
            if (slot.count == 1) {
                elements.push_back(std::move(slot.value));
            } else {
                // New elements are default-made, and the default Value is Null.
                elements.resize(elements.size() + slot.count);
            }
        }
    }
    std::get<ArrayObject>(graph_[ObjectRef{index}]).elements = std::move(elements);
}

// Reads the general array record, in stream order: id, kind, rank, one length per dimension, lower
// bounds for the offset kinds, then the element type and the elements.
void Parser::readBinaryArray() {
    const std::size_t at = offset();
    const std::int32_t id = i32();
    const std::size_t kindAt = offset();
    const std::uint8_t arrayType = u8();
    if (arrayType > wire::RectangularOffset) {
        failAt("unknown array kind " + recordText(arrayType), kindAt);
    }
    const bool offsetForm = arrayType >= wire::SingleOffset;
    // Codes 3 to 5 are the offset forms of 0 to 2 in the same order, so the remainder drops the
    // offset: 4 becomes 1, Jagged.
    const auto kind = static_cast<ArrayKind>(arrayType % 3);
    const std::size_t rankAt = offset();
    const std::int32_t rank = i32();
    if (rank < 1 || rank > wire::maxRank || (kind != ArrayKind::Rectangular && rank != 1)) {
        failAt("bad array rank " + std::to_string(rank), rankAt);
    }

    ArrayObject array;
    array.kind = kind;
    std::uint64_t total = 1;
    for (std::int32_t r = 0; r < rank; ++r) {
        const std::uint32_t length = count("array length");
        array.lengths.push_back(static_cast<std::int32_t>(length));
        // Checked after each dimension, so total is at most Int32's maximum before the next
        // multiplication and the 64-bit product cannot wrap. Lengths 70000 and 70000 give
        // 4900000000 and are refused.
        total *= length;
        if (total > int32Max) {
            fail("array has too many elements");
        }
    }
    bool zeroBased = true;
    if (offsetForm) {
        for (std::int32_t r = 0; r < rank; ++r) {
            const std::int32_t bound = i32();
            // The last index, bound + length - 1, must still fit an int32. A bound of 2147483647
            // is allowed with length 1 but not with length 2. The sum is made in 64 bits so that
            // it cannot overflow.
            if (static_cast<std::int64_t>(bound) + array.lengths[static_cast<std::size_t>(r)] >
                static_cast<std::int64_t>(int32Max) + 1) {
                fail("array bounds overflow");
            }
            array.lowerBounds.push_back(bound);
            zeroBased = zeroBased && bound == 0;
        }
        // Bounds that are all zero are dropped, so the array looks the same as one written without
        // them.
        if (zeroBased) {
            array.lowerBounds.clear();
        }
    }
    array.elementType = typeInfo(binaryType());

    // A zero-based single primitive array is the same object however it was written.
    if (kind == ArrayKind::Single && zeroBased &&
        array.elementType.kind == BinaryType::Primitive) {
        // Primitive elements hold no references, so nothing needs the array's index while they are
        // read and it can be added once complete.
        PrimitiveArrayData data = readPrimitiveArray(array.elementType.primitiveType, total);
        addObject(id, PrimitiveArray{std::move(data)}, at);
        return;
    }
    // A copy is needed: the array is moved into the graph next, and the graph may move it again
    // while elements are read.
    const MemberType elementType = array.elementType;
    const std::uint32_t index = addObject(id, std::move(array), at);
    readElements(index, elementType, total);
}

void Parser::readArraySinglePrimitive() {
    const std::size_t at = offset();
    const std::int32_t id = i32();
    const std::uint32_t length = count("array length");
    const PrimitiveType type = primitiveCode();
    PrimitiveArrayData data = readPrimitiveArray(type, length);
    addObject(id, PrimitiveArray{std::move(data)}, at);
}

// Covers the object and string array records, which differ only in the element type the caller
// passes.
void Parser::readArraySingle(MemberType elementType) {
    const std::size_t at = offset();
    const std::int32_t id = i32();
    const std::uint32_t length = count("array length");
    ArrayObject array;
    array.kind = ArrayKind::Single;
    array.elementType = elementType;
    array.lengths = {static_cast<std::int32_t>(length)};
    const std::uint32_t index = addObject(id, std::move(array), at);
    readElements(index, elementType, length);
}

// Patches the queued references. It runs after the whole stream is read, when every id is known
// and the owners' values have been stored, so the slot numbers are valid.
void Parser::resolve() {
    for (const Fixup& fixup : fixups_) {
        const auto it = objects_.find(fixup.id);
        if (it == objects_.end()) {
            failAt("reference to missing object id " + std::to_string(fixup.id), fixup.offset);
        }
        const ObjectRef target{it->second};
        // A record referred to by id has an identity: an object, whatever the sign of its id.
        // Left a struct, the writer would copy it into every slot that refers to it.
        if (auto* referenced = std::get_if<ClassObject>(&graph_[target])) {
            referenced->valueType = false;
        }
        Object& owner = graph_[ObjectRef{fixup.owner}];
        if (auto* object = std::get_if<ClassObject>(&owner)) {
            object->values[fixup.slot] = target;
        } else {
            // Only class instances and arrays read slots, so an owner that is not a class instance
            // is an ArrayObject.
            std::get<ArrayObject>(owner).elements[fixup.slot] = target;
        }
    }
}

// Checks each slot of each object, whether or not the root reaches it. It has to follow resolve(),
// or it would judge the Null placeholders instead of the real targets. Strings and primitive
// arrays have no slots to check. Errors here carry no offset, since stream positions are not kept
// with the objects.
void Parser::validate() const {
    for (std::uint32_t i = 0; i < graph_.size(); ++i) {
        const Object& object = graph_[ObjectRef{i}];
        if (const auto* instance = std::get_if<ClassObject>(&object)) {
            const auto& members = instance->info->members;
            for (std::size_t m = 0; m < members.size(); ++m) {
                if (const char* why =
                        wire::slotMismatch(graph_, members[m].type, instance->values[m])) {
                    throw Error("member '" + members[m].name + "' of class '" +
                                instance->info->name + "' " + why);
                }
            }
        } else if (const auto* array = std::get_if<ArrayObject>(&object)) {
            for (std::size_t e = 0; e < array->elements.size(); ++e) {
                if (const char* why =
                        wire::slotMismatch(graph_, array->elementType, array->elements[e])) {
                    throw Error("element " + std::to_string(e) + " of an array " + why);
                }
            }
        }
    }
}

// Reads the header, then top-level records until the message end. The root's id comes in the
// header but is looked up last, as its object can stand anywhere in the stream.
Graph Parser::run() {
    if (u8() != wire::SerializationHeader) {
        failAt("not a serialisation stream: no header record", 0);
    }
    const std::size_t rootAt = offset();
    const std::int32_t rootId = i32();
    i32();  // header id: .NET writes -1 and nobody reads it
    const std::size_t versionAt = offset();
    const std::int32_t major = i32();
    const std::int32_t minor = i32();
    if (major != 1 || minor != 0) {
        failAt("unsupported format version", versionAt);
    }

    for (;;) {
        const std::size_t at = offset();
        const std::uint8_t record = u8();
        switch (record) {
        case wire::BinaryLibrary:
            readLibrary();
            break;
        case wire::ClassWithId:
        case wire::SystemClassWithMembers:
        case wire::ClassWithMembers:
        case wire::SystemClassWithMembersAndTypes:
        case wire::ClassWithMembersAndTypes:
            // Top-level records start at depth 0. The returned index is not needed, because the
            // object is found again by its id.
            readClass(record, 0);
            break;
        case wire::BinaryObjectString:
            readString();
            break;
        case wire::BinaryArray:
            readBinaryArray();
            break;
        case wire::ArraySinglePrimitive:
            readArraySinglePrimitive();
            break;
        case wire::ArraySingleObject:
            readArraySingle(MemberType::object());
            break;
        case wire::ArraySingleString:
            readArraySingle(MemberType::string());
            break;
        case wire::MessageEnd: {
            if (left() != 0) {
                fail("data after the message end");
            }
            resolve();
            const auto root = objects_.find(rootId);
            if (root == objects_.end()) {
                failAt("root object id " + std::to_string(rootId) + " is missing", rootAt);
            }
            graph_.root = ObjectRef{root->second};
            validate();
            // The graph is a member, so without the move it would be copied.
            return std::move(graph_);
        }
        case wire::MethodCall:
        case wire::MethodReturn:
            failAt("remoting method messages are not supported", at);
        default:
            if (!isKnownRecord(record)) {
                failAt("unknown record type " + recordText(record), at);
            }
            failAt("record type " + recordText(record) + " cannot stand at the top level", at);
        }
    }
}

}  // namespace

// The graph holds its own copies of all data, so bytes need to stay valid only during the call.
Graph read(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
    return Parser(bytes, limits).run();
}

}  // namespace th::nrbf
