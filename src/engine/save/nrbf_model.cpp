/*
 * Implements the object arena and the value, type and error helpers around it. Objects enter
 * through Graph::add, which the other add functions wrap, and are reached afterwards by index
 * through an ObjectRef. A member lookup asks the shared ClassInfo for the member's position, then
 * takes the object's own value at that position, so both lists must keep the same order. Failures
 * are thrown as Error, whose text names a byte offset when one is given.
 */
#include "engine/save/nrbf_model.hpp"

namespace th::nrbf {

namespace {

// With an offset the text reads "nrbf: stream ends early (at byte 12)"; with noOffset the
// bracketed part is left out.
std::string withOffset(const std::string& message, std::size_t offset) {
    std::string text = "nrbf: " + message;
    if (offset != Error::noOffset) {
        text += " (at byte " + std::to_string(offset) + ")";
    }
    return text;
}

}  // namespace

Error::Error(const std::string& message, std::size_t offset)
    : std::runtime_error(withOffset(message, offset)), offset_(offset) {}

// Depends on the order of the Value variant: Null is alternative 0 and ObjectRef 16, so 1 to 15
// are the primitives. An int32 sits at index 7, and primitiveAt(6) gives code 8, Int32.
std::optional<PrimitiveType> primitiveType(const Value& value) {
    const std::size_t index = value.index();
    if (index >= 1 && index <= primitiveCount) {
        return primitiveAt(index - 1);
    }
    return std::nullopt;
}

const char* primitiveName(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return "unknown";
}

MemberType MemberType::primitive(PrimitiveType type) {
    MemberType t;
    t.kind = BinaryType::Primitive;
    t.primitiveType = type;
    return t;
}

MemberType MemberType::string() {
    MemberType t;
    t.kind = BinaryType::String;
    return t;
}

MemberType MemberType::object() {
    // The default kind is already Object.
    return MemberType{};
}

MemberType MemberType::systemClass(std::string name) {
    MemberType t;
    t.kind = BinaryType::SystemClass;
    t.className = std::move(name);
    return t;
}

MemberType MemberType::classType(std::string name, std::string library) {
    MemberType t;
    t.kind = BinaryType::Class;
    t.className = std::move(name);
    t.libraryName = std::move(library);
    return t;
}

MemberType MemberType::primitiveArray(PrimitiveType type) {
    MemberType t;
    t.kind = BinaryType::PrimitiveArray;
    t.primitiveType = type;
    return t;
}

MemberType MemberType::stringArray() {
    MemberType t;
    t.kind = BinaryType::StringArray;
    return t;
}

MemberType MemberType::objectArray() {
    MemberType t;
    t.kind = BinaryType::ObjectArray;
    return t;
}

bool operator==(const MemberType& a, const MemberType& b) {
    if (a.kind != b.kind) {
        return false;
    }
    switch (a.kind) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray:
        return a.primitiveType == b.primitiveType;
    case BinaryType::SystemClass:
        return a.className == b.className;
    case BinaryType::Class:
        return a.className == b.className && a.libraryName == b.libraryName;
    // The remaining kinds carry no name or primitive code, so an equal kind is enough.
    default:
        return true;
    }
}

std::optional<std::size_t> ClassInfo::indexOf(std::string_view member) const {
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == member) {
            return i;
        }
    }
    return std::nullopt;
}

ClassInfoPtr makeClassInfo(std::string name, std::string library, std::vector<Member> members) {
    return std::make_shared<const ClassInfo>(
        ClassInfo{std::move(name), std::move(library), std::move(members)});
}

const Value* ClassObject::find(std::string_view member) const {
    if (!info) {
        return nullptr;
    }
    const auto index = info->indexOf(member);
    // The values may be shorter than the member list, as when an object was added before its
    // values were filled in.
    if (!index || *index >= values.size()) {
        return nullptr;
    }
    return &values[*index];
}

Value* ClassObject::find(std::string_view member) {
    // Casting const away is sound here because this overload runs on a non-const object.
    return const_cast<Value*>(std::as_const(*this).find(member));
}

void ClassObject::throwMissing(std::string_view member) const {
    throw Error("class '" + (info ? info->name : std::string()) + "' has no member '" +
                std::string(member) + "'");
}

// Reads info without a null check: get() calls this after find() returned a value, which needs an
// info.
void ClassObject::throwWrongType(std::string_view member, const char* wanted) const {
    throw Error("member '" + std::string(member) + "' of class '" + info->name +
                "' is not of type " + wanted);
}

std::size_t PrimitiveArray::size() const {
    return std::visit([](const auto& values) { return values.size(); }, data);
}

// Objects are only appended, so an ObjectRef keeps naming the same object. A C++ reference or
// pointer into the graph does not last: growth of the vector can move every object.
ObjectRef Graph::add(Object object) {
    objects_.push_back(std::move(object));
    return ObjectRef{static_cast<std::uint32_t>(objects_.size() - 1)};
}

ObjectRef Graph::addString(std::string text) {
    return add(StringObject{std::move(text)});
}

ObjectRef Graph::addObject(ClassInfoPtr info, std::vector<Value> values) {
    return add(ClassObject{std::move(info), false, std::move(values)});
}

// Differs from addObject only in the valueType flag.
ObjectRef Graph::addStruct(ClassInfoPtr info, std::vector<Value> values) {
    return add(ClassObject{std::move(info), true, std::move(values)});
}

ObjectRef Graph::addArray(MemberType elementType, std::vector<Value> elements) {
    ArrayObject array;
    array.kind = ArrayKind::Single;
    array.elementType = std::move(elementType);
    // The length is taken before the elements are moved away on the next line.
    array.lengths = {static_cast<std::int32_t>(elements.size())};
    array.elements = std::move(elements);
    return add(std::move(array));
}

Object& Graph::operator[](ObjectRef ref) {
    return const_cast<Object&>(std::as_const(*this)[ref]);
}

// Throws where get() would return nullptr, so use get() when a bad reference is an expected case.
const Object& Graph::operator[](ObjectRef ref) const {
    if (!contains(ref)) {
        throw Error("reference to object " + std::to_string(ref.index) + " outside the graph");
    }
    return objects_[ref.index];
}

}  // namespace th::nrbf
