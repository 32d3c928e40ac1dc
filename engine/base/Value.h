#pragma once
// Value: the variant that property lists read into (dictionaries, arrays, strings, numbers, booleans).
//
// Conversions are lenient in the way data files need: asInt() of the string "12" is 12, asString() of
// 1.5 is "1.5", asBool() of "true"/"1"/"yes" is true. A conversion that makes no sense yields the
// type's zero value (0, false, "", an empty map or vector), never an error.
// A number beyond the range of an integer target saturates at that type's limit.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;

class Value {
public:
    enum class Type { NONE, INTEGER, FLOAT, DOUBLE, BOOLEAN, STRING, VECTOR, MAP };

    Value() = default;
    explicit Value(int v) : type_(Type::INTEGER), i_(v) {}
    explicit Value(int64_t v) : type_(Type::INTEGER), i_(v) {}
    explicit Value(float v) : type_(Type::FLOAT), d_(v) {}
    explicit Value(double v) : type_(Type::DOUBLE), d_(v) {}
    explicit Value(bool v) : type_(Type::BOOLEAN), b_(v) {}
    explicit Value(const char* v) : type_(Type::STRING), s_(v ? v : "") {}
    explicit Value(std::string v) : type_(Type::STRING), s_(std::move(v)) {}
    explicit Value(ValueVector v);
    explicit Value(ValueMap v);

    Value(const Value& o);
    Value(Value&& o) noexcept = default;
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept = default;
    ~Value() = default;

    Type getType() const { return type_; }
    bool isNull() const { return type_ == Type::NONE; }

    int asInt() const;
    int64_t asInt64() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    /// The contained map or vector; an empty one for other types (the reference stays valid while
    /// this Value lives and is not reassigned).
    const ValueMap& asValueMap() const;
    ValueMap& asValueMap();
    const ValueVector& asValueVector() const;
    ValueVector& asValueVector();

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    /// A short human-readable rendering for logs and test failures.
    std::string description() const;

private:
    Type type_ = Type::NONE;
    int64_t i_ = 0;
    double d_ = 0;
    bool b_ = false;
    std::string s_;
    // Maps and vectors are boxed so that Value stays a complete, copyable type.
    std::unique_ptr<ValueVector> vec_;
    std::unique_ptr<ValueMap> map_;
};

}  // namespace engine
