/*
 * Implements a tagged value: type_ says which payload member counts, and the scalar conversions
 * switch on it. Narrower conversions build on wider ones, asInt() on asInt64() and asFloat() on
 * asDouble(), while description() hands plain scalars to asString(). Copying, comparing and
 * describing recurse through nested maps and vectors. The const container accessors leave the
 * value alone; the non-const ones may change its type.
 */
#include "engine/base/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace engine {

Value::Value(ValueVector v) : type_(Type::VECTOR), vec_(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : type_(Type::MAP), map_(std::make_unique<ValueMap>(std::move(v))) {}

// Boxed containers are cloned, nested Values included, so a copy never shares a map or vector with
// its source.
Value::Value(const Value& o) : type_(o.type_), i_(o.i_), d_(o.d_), b_(o.b_), s_(o.s_) {
    if (o.vec_) vec_ = std::make_unique<ValueVector>(*o.vec_);
    if (o.map_) map_ = std::make_unique<ValueMap>(*o.map_);
}

Value& Value::operator=(const Value& o) {
    if (this != &o) {
        // The full copy exists before the old content goes, so a value can be assigned from an
        // element of its own map or vector.
        Value copy(o);
        *this = std::move(copy);
    }
    return *this;
}

int64_t Value::asInt64() const {
    switch (type_) {
        case Type::INTEGER: return i_;
        case Type::FLOAT:
        case Type::DOUBLE: {
            // Saturate: converting a double beyond the int64 range is undefined behaviour.
            if (!std::isfinite(d_)) return 0;
            // 2^63 is one above the int64 maximum, which a double cannot hold exactly, hence >=
            // here. -2^63 is exact and fits, hence the strict < below.
            if (d_ >= 0x1p63) return std::numeric_limits<int64_t>::max();
            if (d_ < -0x1p63) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(d_);
        }
        case Type::BOOLEAN: return b_ ? 1 : 0;
        // Parsing stops at the first character that does not fit: "12px" gives 12, "1.5" gives 1,
        // "abc" gives 0.
        case Type::STRING: return std::strtoll(s_.c_str(), nullptr, 10);
        default: return 0;
    }
}

int Value::asInt() const {
    // Saturate rather than wrap, so 2^32 + 3 never reads as 3.
    return static_cast<int>(std::clamp<int64_t>(asInt64(), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

double Value::asDouble() const {
    switch (type_) {
        case Type::INTEGER: return static_cast<double>(i_);
        case Type::FLOAT:
        case Type::DOUBLE: return d_;
        case Type::BOOLEAN: return b_ ? 1.0 : 0.0;
        case Type::STRING: return std::strtod(s_.c_str(), nullptr);
        default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (type_) {
        case Type::INTEGER: return i_ != 0;
        case Type::FLOAT:
        case Type::DOUBLE: return d_ != 0.0;
        case Type::BOOLEAN: return b_;
        // The match is exact and case-sensitive: "TRUE" and "2" are false, although the integer 2
        // is true.
        case Type::STRING: return s_ == "true" || s_ == "1" || s_ == "yes" || s_ == "YES";
        default: return false;
    }
}

std::string Value::asString() const {
    switch (type_) {
        case Type::INTEGER: return std::to_string(i_);
        case Type::FLOAT:
        case Type::DOUBLE: {
            std::ostringstream os;
            // Default stream formatting keeps six significant digits: 1.5 gives "1.5", 1234567.0
            // gives "1.23457e+06".
            os << d_;
            return os.str();
        }
        case Type::BOOLEAN: return b_ ? "true" : "false";
        case Type::STRING: return s_;
        default: return {};
    }
}

const ValueMap& Value::asValueMap() const {
    static const ValueMap kEmpty;
    return map_ ? *map_ : kEmpty;
}

ValueMap& Value::asValueMap() {
    // Any other type is replaced by an empty map and its old content is lost, so read through the
    // const overload when the value must survive.
    if (type_ != Type::MAP) *this = Value(ValueMap{});
    return *map_;
}

const ValueVector& Value::asValueVector() const {
    static const ValueVector kEmpty;
    return vec_ ? *vec_ : kEmpty;
}

ValueVector& Value::asValueVector() {
    if (type_ != Type::VECTOR) *this = Value(ValueVector{});
    return *vec_;
}

bool Value::operator==(const Value& o) const {
    // No conversion takes place: the integer 1 differs from the double 1.0, and a FLOAT 0.5 from a
    // DOUBLE 0.5.
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::NONE: return true;
        case Type::INTEGER: return i_ == o.i_;
        case Type::FLOAT:
        case Type::DOUBLE: return d_ == o.d_;
        case Type::BOOLEAN: return b_ == o.b_;
        case Type::STRING: return s_ == o.s_;
        case Type::VECTOR: return *vec_ == *o.vec_;
        case Type::MAP: return *map_ == *o.map_;
    }
    return false;
}

std::string Value::description() const {
    switch (type_) {
        case Type::NONE: return "null";
        case Type::STRING: return "\"" + s_ + "\"";
        case Type::VECTOR: {
            std::string s = "[";
            for (size_t i = 0; i < vec_->size(); ++i) s += (i ? ", " : "") + (*vec_)[i].description();
            return s + "]";
        }
        case Type::MAP: {
            std::string s = "{";
            bool first = true;
            // Entries come in the hash map's unspecified order, so equal maps may render
            // differently.
            for (const auto& [k, v] : *map_) {
                s += (first ? "" : ", ") + k + ": " + v.description();
                first = false;
            }
            return s + "}";
        }
        default: return asString();
    }
}

}  // namespace engine
