/*
 * Turns an object graph into a .NET binary serialisation stream. The root gets the first id and
 * follows the header; from there objects are written breadth first, each one putting out
 * references and queueing the objects it meets for the first time. Strings and struct values in
 * class-typed slots go inline instead. Ids, library numbers and class layouts are remembered
 * across records, so the order of the calls decides the bytes. Malformed graphs end in an Error,
 * which can come after part of the output has been appended.
 */
#include "engine/save/nrbf_writer.hpp"

#include "engine/save/internal/nrbf_wire.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace th::nrbf {

namespace {

using wire::UnsignedOf;

constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

// Callers find the other layout by class name, so the name itself needs no comparison here.
bool compatible(const ClassInfo& a, const ClassInfo& b) {
    return &a == &b || (a.library == b.library && a.members == b.members);
}

// Serves one run over one graph, since its tables are not reset. It borrows both the graph and the
// output buffer, which must outlive it.
class Emitter {
public:
    Emitter(const Graph& graph, std::vector<std::uint8_t>& out) : graph_(graph), out_(out) {}

    void run();

private:
    // The object id whose record spelled out a class layout, with that layout for later
    // comparison. The pointer refers into the graph.
    struct Metadata {
        std::int32_t id;
        const ClassInfo* info;
    };

    void put8(std::uint8_t byte) { out_.push_back(byte); }

    // Shifting puts the low byte first on any host: the 32-bit value 0x01020304 goes out as 04 03
    // 02 01. The bit_cast lets floating-point values take the same path.
    template <class T>
    void putLE(T value) {
        using U = typename UnsignedOf<sizeof(T)>::type;
        const U bits = std::bit_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            out_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }

    void put32(std::int32_t value) { putLE(value); }
    void putString(std::string_view text);
    void putChar(char16_t c);
    void putPrimitive(const Value& value);
    void putPrimitiveArray(const PrimitiveArray& array);
    template <class T>
    void putFixedArray(const std::vector<T>& values);
    void putTypeKinds(const std::vector<Member>& members);
    void putTypeInfo(const MemberType& type);

    // Pending nulls of a single-dimension array go out as one record before anything else.
    void record(std::uint8_t type) {
        flushNulls();
        put8(type);
    }
    void flushNulls();

    std::int32_t nextId();
    std::int32_t referenceId(std::uint32_t index, bool& isNew);
    std::int32_t libraryId(std::string_view name);
    std::string_view libraryOf(const Value& value, const MemberType& declared) const;
    void checkType(const MemberType& type) const;

    void writeTopLevel(std::uint32_t index, std::int32_t id);
    void writeClass(const ClassObject& object, std::int32_t id);
    void writeArray(const ArrayObject& array, std::int32_t id);
    void writeSlot(const MemberType& type, const Value& value, bool inArray, bool single);
    void writeString(std::uint32_t index);

    const Graph& graph_;
    std::vector<std::uint8_t>& out_;
    // Wider than the ids it hands out, so it can step past the largest 32-bit id without overflow
    // and nextId can notice.
    std::int64_t counter_ = 1;
    // .NET skips the id lookup, and so the counter, when the same object comes twice running.
    std::optional<std::uint32_t> previous_;
    // Graph index to stream id. Writing a struct inline adds no entry.
    std::unordered_map<std::uint32_t, std::int32_t> ids_;
    // Library numbers come from the same counter as object ids. The transparent comparator allows
    // a lookup by string_view without building a string.
    std::map<std::string, std::int32_t, std::less<>> libraries_;
    // Keeps the first layout written under each class name; a later, different layout does not
    // replace it.
    std::map<std::string, Metadata, std::less<>> metadata_;
    // Objects that have an id but no record yet. An index enters only when its id is first given
    // out, so it is written here at most once, even in a cyclic graph.
    std::deque<std::uint32_t> queue_;
    // Nulls counted by writeSlot but not yet written.
    std::uint32_t pendingNulls_ = 0;
    // Graph indices of the structs now being written inside one another, outermost first.
    std::vector<std::uint32_t> inlineStack_;
};

// The length counts bytes, not characters, and goes out seven bits at a time, lowest first, with
// the high bit set while more follow. A length of 300 becomes AC 02: its low seven bits are 0x2C,
// plus 0x80, and 300 >> 7 is 2. Both checks come before the first byte is put out.
void Emitter::putString(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(int32Max)) {
        throw Error("string too long");
    }
    if (!wire::validUtf8(text)) {
        throw Error("string is not valid UTF-8");
    }
    auto length = static_cast<std::uint32_t>(text.size());
    while (length >= 0x80) {
        put8(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    put8(static_cast<std::uint8_t>(length));
    out_.insert(out_.end(), text.begin(), text.end());
}

// Writes one to three bytes with no length in front; U+20AC becomes E2 82 AC. Paired surrogates in
// an array are joined by putPrimitiveArray and do not come here.
void Emitter::putChar(char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
        throw Error("a lone surrogate has no UTF-8 form");
    }
    if (c < 0x80) {
        put8(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        put8(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
        put8(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        put8(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
        put8(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        put8(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

// Writes the bare value. Where the slot does not already declare the type, the caller puts the
// type code first.
void Emitter::putPrimitive(const Value& value) {
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // bool and char16_t are arithmetic types too, so they must be picked out before the
            // general arithmetic branch or they would go through putLE.
            if constexpr (std::is_same_v<T, bool>) {
                put8(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, char16_t>) {
                putChar(v);
            } else if constexpr (std::is_same_v<T, Decimal>) {
                if (!wire::validDecimal(v.text)) {
                    throw Error("malformed decimal '" + v.text + "'");
                }
                putString(v.text);
            } else if constexpr (std::is_same_v<T, TimeSpan>) {
                putLE(v.ticks);
            } else if constexpr (std::is_same_v<T, DateTime>) {
                putLE(v.raw);
            } else if constexpr (std::is_arithmetic_v<T>) {
                putLE(v);
            } else {
                // Null and object references end up here.
                throw Error("a primitive slot holds no primitive");
            }
        },
        value);
}

template <class T>
void Emitter::putFixedArray(const std::vector<T>& values) {
    // On a little-endian host the numbers in memory already have the stream's layout and can be
    // copied as one block. Other hosts go element by element and produce the same bytes.
    if constexpr (std::endian::native == std::endian::little && std::is_arithmetic_v<T>) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
        out_.insert(out_.end(), bytes, bytes + values.size() * sizeof(T));
    } else {
        for (const T& value : values) {
            putPrimitive(Value(value));
        }
    }
}

// Writes only the elements; writeTopLevel has already put out the id, count and type code.
void Emitter::putPrimitiveArray(const PrimitiveArray& array) {
    std::visit(
        [this](const auto& values) {
            using T = typename std::decay_t<decltype(values)>::value_type;
            if constexpr (std::is_same_v<T, bool>) {
                for (const bool value : values) {
                    put8(value ? 1 : 0);
                }
            } else if constexpr (std::is_same_v<T, char16_t>) {
                // One UTF-8 run, as .NET writes char[]: surrogate pairs become one sequence.
                for (std::size_t i = 0; i < values.size(); ++i) {
                    const char16_t c = values[i];
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F
                    // 98 80. A half without its partner, also at the end of the array, falls
                    // through to putChar and is refused there.
                    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < values.size() &&
                        values[i + 1] >= 0xDC00 && values[i + 1] <= 0xDFFF) {
                        const char32_t cp =
                            0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                            (static_cast<char32_t>(values[i + 1]) - 0xDC00);
                        put8(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
                        put8(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
                        put8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
                        put8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
                        // The second half of the pair has been used up as well.
                        ++i;
                    } else {
                        putChar(c);
                    }
                }
            } else if constexpr (std::is_same_v<T, Decimal> || std::is_same_v<T, TimeSpan> ||
                                 std::is_same_v<T, DateTime>) {
                for (const T& value : values) {
                    putPrimitive(Value(value));
                }
            } else {
                putFixedArray(values);
            }
        },
        array.data);
}

// The format wants the kinds of all members first and their details after, so the two loops cannot
// be merged. An Int32 member followed by a string member gives two kind bytes, then the Int32
// code, and nothing more for the string.
void Emitter::putTypeKinds(const std::vector<Member>& members) {
    for (const Member& member : members) {
        put8(static_cast<std::uint8_t>(member.type.kind));
    }
    for (const Member& member : members) {
        putTypeInfo(member.type);
    }
}

void Emitter::putTypeInfo(const MemberType& type) {
    switch (type.kind) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray:
        put8(static_cast<std::uint8_t>(type.primitiveType));
        break;
    case BinaryType::SystemClass:
        putString(type.className);
        break;
    case BinaryType::Class:
        putString(type.className);
        // Relies on the library having been registered: writeClass and writeArray call libraryId
        // for Class types before they put out type details.
        put32(libraries_.find(type.libraryName)->second);
        break;
    default:
        break;
    }
}

// Picks the shortest form: one null takes one byte, 200 take two and 300 take five. It uses put8
// directly, because record would call back into this method.
void Emitter::flushNulls() {
    if (pendingNulls_ == 0) {
        return;
    }
    const std::uint32_t n = pendingNulls_;
    pendingNulls_ = 0;
    if (n == 1) {
        put8(wire::ObjectNull);
    } else if (n < 256) {
        put8(wire::ObjectNullMultiple256);
        put8(static_cast<std::uint8_t>(n));
    } else {
        put8(wire::ObjectNullMultiple);
        // The count fits, because writeArray limits an array to int32Max elements and flushes at
        // its end.
        put32(static_cast<std::int32_t>(n));
    }
}

// Objects, libraries and inline structs all draw from this one sequence.
std::int32_t Emitter::nextId() {
    if (counter_ > int32Max) {
        throw Error("graph needs more object ids than the format has");
    }
    return static_cast<std::int32_t>(counter_++);
}

// Returns the object's id and gives it one on first sight. If B, B, C, B are referenced when the
// counter stands at 2, B gets 2, the repeat uses no number, C gets 3, and the last B uses up 4 but
// still returns 2, so the next new object gets 5.
std::int32_t Emitter::referenceId(std::uint32_t index, bool& isNew) {
    // previous_ is set only after the index has been entered in ids_, so at() finds it.
    if (previous_ == index) {
        isNew = false;
        return ids_.at(index);
    }
    // A lookup of a known object still uses up a number, as in .NET.
    const std::int32_t candidate = nextId();
    // For a known object try_emplace leaves the old id in place and the candidate is dropped,
    // which leaves a gap in the numbering.
    const auto [it, inserted] = ids_.try_emplace(index, candidate);
    isNew = inserted;
    previous_ = index;
    return it->second;
}

// Writes a library record the first time a name is seen. Most callers want only this effect and
// ignore the result, so it must be called between records, not in the middle of one.
std::int32_t Emitter::libraryId(std::string_view name) {
    if (const auto it = libraries_.find(name); it != libraries_.end()) {
        return it->second;
    }
    const std::int32_t id = nextId();
    // The next reference then goes through the full lookup and uses a number, even when it names
    // the same object as the last one.
    previous_.reset();
    libraries_.emplace(std::string(name), id);
    record(wire::BinaryLibrary);
    put32(id);
    putString(name);
    return id;
}

// An empty result means there is no library to announce, as for strings, primitives and system
// classes. The view points into the graph or the declared type.
std::string_view Emitter::libraryOf(const Value& value, const MemberType& declared) const {
    if (const auto* ref = std::get_if<ObjectRef>(&value)) {
        const Object& object = graph_[*ref];
        if (const auto* instance = std::get_if<ClassObject>(&object)) {
            return instance->info ? std::string_view(instance->info->library) : std::string_view();
        }
        if (const auto* array = std::get_if<ArrayObject>(&object)) {
            // An array type lives in its element type's library.
            return array->elementType.kind == BinaryType::Class
                       ? std::string_view(array->elementType.libraryName)
                       : std::string_view();
        }
        return {};
    }
    // A null has no object to ask, so the declared type supplies the library.
    if (std::holds_alternative<Null>(value) && declared.kind == BinaryType::Class) {
        return declared.libraryName;
    }
    return {};
}

// Guards the type details that putTypeInfo writes without checks of its own; whether the value
// fits the type is left to slotMismatch.
void Emitter::checkType(const MemberType& type) const {
    // The enum can carry a number outside its named values, so the raw code is compared with the
    // last kind.
    if (static_cast<std::uint8_t>(type.kind) > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
        throw Error("unknown member type kind");
    }
    if ((type.kind == BinaryType::Primitive || type.kind == BinaryType::PrimitiveArray) &&
        !isPrimitiveCode(static_cast<std::uint8_t>(type.primitiveType))) {
        throw Error("unknown primitive type");
    }
    if (type.kind == BinaryType::Class && type.libraryName.empty()) {
        throw Error("class type '" + type.className +
                    "' has no library (a system class is SystemClass)");
    }
}

// The text goes out where the string is first met, and later uses refer back to its id. Strings
// found in slots therefore do not enter the queue.
void Emitter::writeString(std::uint32_t index) {
    bool isNew = false;
    const std::int32_t id = referenceId(index, isNew);
    if (isNew) {
        record(wire::BinaryObjectString);
        put32(id);
        putString(std::get<StringObject>(graph_[ObjectRef{index}]).value);
    } else {
        record(wire::MemberReference);
        put32(id);
    }
}

// The declared type decides the form as much as the value does: the same struct is inlined in a
// class-typed slot but referenced from an Object slot.
void Emitter::writeSlot(const MemberType& type, const Value& value, bool inArray, bool single) {
    // The type is already declared, so no record byte precedes the value. No nulls can be pending
    // here: primitive arrays hold none, and a class record flushes them before its members.
    if (type.kind == BinaryType::Primitive) {
        putPrimitive(value);
        return;
    }
    if (std::holds_alternative<Null>(value)) {
        // Only one-dimensional arrays of kind Single gather nulls into runs; class members and
        // other arrays write one record for each.
        if (inArray && single) {
            ++pendingNulls_;
        } else {
            record(wire::ObjectNull);
        }
        return;
    }
    // The slot is not declared primitive, so the value carries its own type code.
    if (const auto held = primitiveType(value)) {
        record(wire::MemberPrimitiveTyped);
        put8(static_cast<std::uint8_t>(*held));
        putPrimitive(value);
        return;
    }
    const ObjectRef ref = std::get<ObjectRef>(value);
    const Object& object = graph_[ref];
    if (std::holds_alternative<StringObject>(object)) {
        writeString(ref.index);
        return;
    }
    const auto* instance = std::get_if<ClassObject>(&object);
    if (instance != nullptr && instance->valueType &&
        (type.kind == BinaryType::Class || type.kind == BinaryType::SystemClass)) {
        // Inlining such a struct would recurse without end. Only the open chain is searched, so
        // one struct used in two sibling slots is allowed and written twice.
        if (std::find(inlineStack_.begin(), inlineStack_.end(), ref.index) != inlineStack_.end()) {
            throw Error("struct '" + instance->className() + "' contains itself");
        }
        // The same constant is the reader's default maxDepth.
        if (inlineStack_.size() >= defaultMaxDepth) {
            throw Error("structs nested too deeply");
        }
        // Inline structs take a negated number, for instance -7 when the counter stands at 7. It
        // is not entered in ids_, so nothing later refers to this copy.
        const std::int32_t id = -nextId();
        inlineStack_.push_back(ref.index);
        writeClass(*instance, id);
        inlineStack_.pop_back();
        return;
    }
    bool isNew = false;
    const std::int32_t id = referenceId(ref.index, isNew);
    if (isNew) {
        // Only the reference is written now; the object follows when its turn in the queue comes,
        // under the id fixed here.
        queue_.push_back(ref.index);
    }
    record(wire::MemberReference);
    put32(id);
}

// Serves queued objects and inline structs alike. All members are checked first, then libraries
// are announced, then the class record and the values follow.
void Emitter::writeClass(const ClassObject& object, std::int32_t id) {
    if (!object.info) {
        throw Error("class object without class metadata");
    }
    const ClassInfo& info = *object.info;
    // The loops below index members and values in step, so the two counts must agree.
    if (object.values.size() != info.members.size()) {
        throw Error("class '" + info.name + "' has " + std::to_string(info.members.size()) +
                    " members but " + std::to_string(object.values.size()) + " values");
    }
    for (std::size_t i = 0; i < info.members.size(); ++i) {
        const Member& member = info.members[i];
        checkType(member.type);
        if (const char* why = wire::slotMismatch(graph_, member.type, object.values[i])) {
            throw Error("member '" + member.name + "' of class '" + info.name + "' " + why);
        }
    }

    // Libraries go out before the first record that names them: the class's own, then those
    // of its members' types (.NET looks up a member's library by the value it holds).
    if (!info.library.empty()) {
        libraryId(info.library);
    }
    for (std::size_t i = 0; i < info.members.size(); ++i) {
        const MemberType& type = info.members[i].type;
        if (type.kind == BinaryType::Primitive || type.kind == BinaryType::String) {
            continue;
        }
        // The held value's library comes before the declared one, which fixes their numbering. The
        // declared one is still needed, because putTypeInfo looks it up; when both are the same
        // the second call writes nothing.
        const std::string_view library = libraryOf(object.values[i], type);
        if (!library.empty()) {
            libraryId(library);
        }
        if (type.kind == BinaryType::Class) {
            libraryId(type.libraryName);
        }
    }

    const auto known = metadata_.find(info.name);
    // A known layout is referred to by the id of the object that carried it, which is negative if
    // that was an inline struct. A class of the same name with another library or member list is
    // spelled out in full.
    if (known != metadata_.end() && compatible(*known->second.info, info)) {
        record(wire::ClassWithId);
        put32(id);
        put32(known->second.id);
    } else {
        const bool system = info.library.empty();
        record(system ? wire::SystemClassWithMembersAndTypes : wire::ClassWithMembersAndTypes);
        put32(id);
        putString(info.name);
        put32(static_cast<std::int32_t>(info.members.size()));
        for (const Member& member : info.members) {
            putString(member.name);
        }
        putTypeKinds(info.members);
        if (!system) {
            put32(libraries_.find(info.library)->second);
        }
        // Entered before the values are written, so a struct of the same layout nested inside can
        // already use the short form.
        if (known == metadata_.end()) {
            metadata_.emplace(info.name, Metadata{id, &info});
        }
    }

    for (std::size_t i = 0; i < info.members.size(); ++i) {
        writeSlot(info.members[i].type, object.values[i], false, false);
    }
}

// Checks shape and elements, picks the most compact record that can express the array, then writes
// the elements in their stored order.
void Emitter::writeArray(const ArrayObject& array, std::int32_t id) {
    const std::size_t rank = array.lengths.size();
    if (rank < 1 || rank > static_cast<std::size_t>(wire::maxRank) ||
        (array.kind != ArrayKind::Rectangular && rank != 1)) {
        throw Error("array of rank " + std::to_string(rank) + " cannot be of its kind");
    }
    if (!array.lowerBounds.empty() && array.lowerBounds.size() != rank) {
        throw Error("array lower bounds do not match its rank");
    }
    std::int64_t total = 1;
    bool zeroBased = true;
    for (std::size_t r = 0; r < rank; ++r) {
        const std::int32_t length = array.lengths[r];
        const std::int32_t bound = array.lowerBounds.empty() ? 0 : array.lowerBounds[r];
        // The sum is one past the last index, so a lower bound of int32Max with one element is
        // still allowed. The 64-bit arithmetic keeps the sum from overflowing.
        if (length < 0 || static_cast<std::int64_t>(bound) + length > int32Max + 1) {
            throw Error("array bounds out of range");
        }
        total *= length;
        // Tested after each factor: both operands are then below 2^31, so the product cannot
        // overflow 64 bits.
        if (total > int32Max) {
            throw Error("array has too many elements");
        }
        zeroBased = zeroBased && bound == 0;
    }
    if (static_cast<std::size_t>(total) != array.elements.size()) {
        throw Error("array holds " + std::to_string(array.elements.size()) +
                    " elements but its lengths say " + std::to_string(total));
    }
    const MemberType& element = array.elementType;
    checkType(element);
    for (std::size_t e = 0; e < array.elements.size(); ++e) {
        if (const char* why = wire::slotMismatch(graph_, element, array.elements[e])) {
            throw Error("element " + std::to_string(e) + " of an array " + why);
        }
    }

    // Must come before the array's own record, which names this library by number.
    if (element.kind == BinaryType::Class) {
        libraryId(element.libraryName);
    }
    const bool single = array.kind == ArrayKind::Single;
    const auto length = static_cast<std::int32_t>(total);
    // The three short records have no room for lower bounds or a general element type, so any
    // other combination needs BinaryArray.
    if (single && zeroBased && element.kind == BinaryType::Primitive) {
        record(wire::ArraySinglePrimitive);
        put32(id);
        put32(length);
        put8(static_cast<std::uint8_t>(element.primitiveType));
    } else if (single && zeroBased && element.kind == BinaryType::String) {
        record(wire::ArraySingleString);
        put32(id);
        put32(length);
    } else if (single && zeroBased && element.kind == BinaryType::Object) {
        record(wire::ArraySingleObject);
        put32(id);
        put32(length);
    } else {
        record(wire::BinaryArray);
        put32(id);
        // Adding 3 selects the variant of the kind that carries lower bounds. Bounds that are
        // given but all zero count as none and are left out.
        put8(static_cast<std::uint8_t>(static_cast<std::uint8_t>(array.kind) + (zeroBased ? 0 : 3)));
        put32(static_cast<std::int32_t>(rank));
        for (const std::int32_t n : array.lengths) {
            put32(n);
        }
        if (!zeroBased) {
            for (const std::int32_t bound : array.lowerBounds) {
                put32(bound);
            }
        }
        put8(static_cast<std::uint8_t>(element.kind));
        putTypeInfo(element);
    }
    // The elements null, null, a new string, null become a run of two, the string record and a
    // single null.
    for (const Value& value : array.elements) {
        writeSlot(element, value, true, single);
    }
    flushNulls();
}

// The id was given out when the object was first referenced and must be used unchanged.
void Emitter::writeTopLevel(std::uint32_t index, std::int32_t id) {
    const Object& object = graph_[ObjectRef{index}];
    if (const auto* text = std::get_if<StringObject>(&object)) {
        record(wire::BinaryObjectString);
        put32(id);
        putString(text->value);
    } else if (const auto* instance = std::get_if<ClassObject>(&object)) {
        writeClass(*instance, id);
    } else if (const auto* array = std::get_if<ArrayObject>(&object)) {
        writeArray(*array, id);
    } else {
        const auto& primitives = std::get<PrimitiveArray>(object);
        // Checked here because the count is narrowed to 32 bits below; other arrays are checked in
        // writeArray.
        if (primitives.size() > static_cast<std::size_t>(int32Max)) {
            throw Error("array has too many elements");
        }
        record(wire::ArraySinglePrimitive);
        put32(id);
        put32(static_cast<std::int32_t>(primitives.size()));
        put8(static_cast<std::uint8_t>(primitives.type()));
        putPrimitiveArray(primitives);
    }
}

// Writes the header, the objects and the end marker.
void Emitter::run() {
    if (!graph_.contains(graph_.root)) {
        throw Error("graph has no root object");
    }
    bool isNew = false;
    // Taking the root's id before anything else makes it 1, the counter's starting value.
    const std::int32_t rootId = referenceId(graph_.root.index, isNew);
    put8(wire::SerializationHeader);
    put32(rootId);
    put32(-1);  // header id
    put32(1);   // major version
    put32(0);   // minor version
    // Queued by hand because its id was not given out by writeSlot. Later references to the root
    // find it known and do not queue it again.
    queue_.push_back(graph_.root.index);
    // Writing an object can add to the queue, so the loop ends once no object brings up a new one.
    while (!queue_.empty()) {
        const std::uint32_t index = queue_.front();
        queue_.pop_front();
        writeTopLevel(index, ids_.at(index));
    }
    record(wire::MessageEnd);
}

}  // namespace

// Appends to whatever the buffer already holds. If it throws, the bytes written so far stay there.
void write(const Graph& graph, std::vector<std::uint8_t>& out) {
    Emitter(graph, out).run();
}

// On an Error the partial bytes are discarded with the local buffer.
std::vector<std::uint8_t> write(const Graph& graph) {
    std::vector<std::uint8_t> out;
    write(graph, out);
    return out;
}

}  // namespace th::nrbf
