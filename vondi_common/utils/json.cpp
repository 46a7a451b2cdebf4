#include "vondi_common/utils/json.h"
#include "vondi_common/utils/json_tape.h"
#include "vondi_common/utils/json_text_writer.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>

#include <pthread.h>

namespace vondi {

// --- Errors ---

Json::exception::exception(int id, const std::string& message) : id(id), message_(message) {}

namespace {

const char* kindName(Json::value_t type) {
    switch (type) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "object";
        case Json::value_t::array: return "array";
        case Json::value_t::string: return "string";
        case Json::value_t::boolean: return "boolean";
        case Json::value_t::binary: return "binary";
        case Json::value_t::discarded: return "discarded";
        default: return "number";
    }
}

const Json& nullValue() {
    static const Json null;
    return null;
}

}  // namespace

const char* Json::type_name() const noexcept { return kindName(type_); }

void Json::wrongType(const char* wanted) const {
    throw type_error(302, std::string("[json.exception.type_error.302] type must be ") + wanted + ", but is " +
                              type_name());
}

// --- Construction and copies ---

Json::Json(value_t type) : type_(type) {
    v_.u = 0;
    switch (type) {
        case value_t::object: v_.o = new object_t(); break;
        case value_t::array: v_.a = new array_t(); break;
        case value_t::string: v_.s = new std::string(); break;
        case value_t::binary: v_.bin = new std::vector<std::uint8_t>(); break;
        default: break;
    }
}

Json::Json(const char* text) : type_(value_t::string) { v_.s = new std::string(text); }
Json::Json(std::string_view text) : type_(value_t::string) { v_.s = new std::string(text); }
Json::Json(const std::string& text) : type_(value_t::string) { v_.s = new std::string(text); }
Json::Json(std::string&& text) : type_(value_t::string) { v_.s = new std::string(std::move(text)); }
Json::Json(array_t array) : type_(value_t::array) { v_.a = new array_t(std::move(array)); }
Json::Json(object_t object) : type_(value_t::object) { v_.o = new object_t(std::move(object)); }

namespace {

bool isPair(const json_detail::InitRef& element) {
    const Json& value = element.get();
    return value.is_array() && value.size() == 2 && value.arrayRef()[0].is_string();
}

// The key and value of a pair, moved out when the list holds a temporary.
std::pair<std::string, Json> takePair(const json_detail::InitRef& element) {
    Json pair = element.take();
    Json::array_t& kv = pair.arrayRef();
    return {kv[0].stringRef(), std::move(kv[1])};
}

}  // namespace

Json::Json(std::initializer_list<json_detail::InitRef> init) {
    v_.u = 0;
    const bool isObject = std::all_of(init.begin(), init.end(), [](const auto& e) { return isPair(e); });
    if (isObject) {
        type_ = value_t::object;
        v_.o = new object_t();
        for (const auto& element : init) {
            auto [key, value] = takePair(element);
            (*this)[key] = std::move(value);
        }
    } else {
        type_ = value_t::array;
        v_.a = new array_t();
        v_.a->reserve(init.size());
        for (const auto& element : init) v_.a->push_back(element.take());
    }
}

Json Json::object(std::initializer_list<json_detail::InitRef> init) {
    Json out = object();
    for (const auto& element : init) {
        if (!isPair(element)) throw type_error(301, "[json.exception.type_error.301] cannot create object from initializer list");
        auto [key, value] = takePair(element);
        out[key] = std::move(value);
    }
    return out;
}

Json Json::array(std::initializer_list<json_detail::InitRef> init) {
    Json out = array();
    out.v_.a->reserve(init.size());
    for (const auto& element : init) out.v_.a->push_back(element.take());
    return out;
}

void Json::push_back(std::initializer_list<json_detail::InitRef> init) { push_back(Json(init)); }

Json Json::bigInteger(double value, std::string digits) {
    Json out;
    out.type_ = value_t::number_float;
    out.big_ = true;
    out.v_.big = new BigInteger{value, std::move(digits)};
    return out;
}

namespace {

// Values nested deeper than this are freed from a list instead of by
// recursion, so that a value of any depth can be dropped.
constexpr int kRecursiveFreeDepth = 200;
thread_local int freeDepth = 0;

void moveOutChildren(Json& value, std::vector<Json>& pending) {
    if (value.is_array()) {
        for (Json& element : value.arrayRef()) {
            if (element.is_structured()) pending.push_back(std::move(element));
        }
    } else if (value.is_object()) {
        for (auto& member : value.objectRef()) {
            if (member.second.is_structured()) pending.push_back(std::move(member.second));
        }
    }
}

}  // namespace

void Json::destroy() noexcept {
    if (big_) {
        delete v_.big;
        big_ = false;
        return;
    }
    if ((type_ == value_t::object || type_ == value_t::array) && freeDepth >= kRecursiveFreeDepth) {
        std::vector<Json> pending;
        moveOutChildren(*this, pending);
        const int saved = freeDepth;
        freeDepth = 0;
        while (!pending.empty()) {
            Json current = std::move(pending.back());
            pending.pop_back();
            moveOutChildren(current, pending);
        }
        freeDepth = saved;
    }
    switch (type_) {
        case value_t::object:
            ++freeDepth;
            delete v_.o;
            --freeDepth;
            break;
        case value_t::array:
            ++freeDepth;
            delete v_.a;
            --freeDepth;
            break;
        case value_t::string: delete v_.s; break;
        case value_t::binary: delete v_.bin; break;
        default: break;
    }
}

void Json::copyFrom(const Json& other) {
    type_ = other.type_;
    big_ = other.big_;
    if (big_) {
        v_.big = new BigInteger(*other.v_.big);
        return;
    }
    switch (type_) {
        case value_t::object: v_.o = new object_t(*other.v_.o); break;
        case value_t::array: v_.a = new array_t(*other.v_.a); break;
        case value_t::string: v_.s = new std::string(*other.v_.s); break;
        case value_t::binary: v_.bin = new std::vector<std::uint8_t>(*other.v_.bin); break;
        default: v_ = other.v_; break;
    }
}

Json::Json(const Json& other) : type_(value_t::null) { copyFrom(other); }

Json& Json::operator=(const Json& other) {
    if (this != &other) {
        Json copy(other);
        swap(copy);
    }
    return *this;
}

Json& Json::operator=(Json&& other) noexcept {
    if (this != &other) {
        // Other may live inside this value: take it out before freeing.
        Json taken(std::move(other));
        swap(taken);
    }
    return *this;
}

const std::vector<std::uint8_t>& Json::get_binary() const {
    if (!is_binary()) wrongType("binary");
    return *v_.bin;
}

double Json::number() const {
    switch (type_) {
        case value_t::number_integer: return static_cast<double>(v_.i);
        case value_t::number_unsigned: return static_cast<double>(v_.u);
        case value_t::number_float: return real();
        default: wrongType("number");
    }
}

std::string Json::value(std::string_view key, const char* fallback) const {
    const Json* found = findMember(key);
    return found ? found->get<std::string>() : std::string(fallback);
}

std::string Json::value(std::string_view key, const std::string& fallback) const {
    const Json* found = findMember(key);
    return found ? found->get<std::string>() : fallback;
}

Json Json::value(std::string_view key, const Json& fallback) const {
    const Json* found = findMember(key);
    return found ? *found : fallback;
}

// --- Members and elements ---

Json& Json::operator[](std::string_view key) {
    if (is_null()) *this = object();
    if (!is_object()) {
        throw type_error(305, std::string("[json.exception.type_error.305] cannot use operator[] with a string argument with ") +
                                  type_name());
    }
    return (*v_.o)[v_.o->findOrAdd(key).first].second;
}

const Json& Json::operator[](std::string_view key) const {
    const Json* found = findMember(key);
    return found ? *found : nullValue();
}

Json& Json::element(std::size_t index) {
    if (is_null()) *this = array();
    if (!is_array()) {
        throw type_error(305, std::string("[json.exception.type_error.305] cannot use operator[] with a numeric argument with ") +
                                  type_name());
    }
    if (index >= v_.a->size()) v_.a->resize(index + 1);
    return (*v_.a)[index];
}

const Json& Json::element(std::size_t index) const {
    if (!is_array() || index >= v_.a->size()) return nullValue();
    return (*v_.a)[index];
}

Json& Json::at(std::string_view key) { return const_cast<Json&>(std::as_const(*this).at(key)); }

const Json& Json::at(std::string_view key) const {
    if (!is_object()) {
        throw type_error(304, std::string("[json.exception.type_error.304] cannot use at() with ") + type_name());
    }
    const Json* found = findMember(key);
    if (!found) throw out_of_range(403, "[json.exception.out_of_range.403] key '" + std::string(key) + "' not found");
    return *found;
}

Json& Json::at(std::size_t index) { return const_cast<Json&>(std::as_const(*this).at(index)); }

const Json& Json::at(std::size_t index) const {
    if (!is_array()) {
        throw type_error(304, std::string("[json.exception.type_error.304] cannot use at() with ") + type_name());
    }
    if (index >= v_.a->size()) {
        throw out_of_range(401, "[json.exception.out_of_range.401] array index " + std::to_string(index) +
                                    " is out of range");
    }
    return (*v_.a)[index];
}

const Json* Json::findMember(std::string_view key) const noexcept {
    if (!is_object()) return nullptr;
    const std::size_t position = v_.o->indexOf(key);
    return position == v_.o->size() ? nullptr : &(*v_.o)[position].second;
}

Json* Json::findMember(std::string_view key) noexcept {
    return const_cast<Json*>(std::as_const(*this).findMember(key));
}

Json::iterator Json::find(std::string_view key) {
    if (!is_object()) return end();
    return iterator(this, v_.o->indexOf(key));
}

Json::const_iterator Json::find(std::string_view key) const {
    if (!is_object()) return end();
    return const_iterator(this, v_.o->indexOf(key));
}

std::size_t Json::size() const noexcept {
    switch (type_) {
        case value_t::null: return 0;
        case value_t::object: return v_.o->size();
        case value_t::array: return v_.a->size();
        case value_t::discarded: return 0;
        default: return 1;
    }
}

bool Json::empty() const noexcept { return size() == 0; }

void Json::clear() noexcept {
    switch (type_) {
        case value_t::object: v_.o->clear(); break;
        case value_t::array: v_.a->clear(); break;
        case value_t::string: v_.s->clear(); break;
        case value_t::boolean: v_.b = false; break;
        case value_t::number_integer: v_.i = 0; break;
        case value_t::number_unsigned: v_.u = 0; break;
        case value_t::number_float:
            if (big_) destroy();
            v_.d = 0;
            break;
        default: break;
    }
}

void Json::push_back(const Json& value) { push_back(Json(value)); }

void Json::push_back(Json&& value) {
    if (is_null()) *this = array();
    if (is_array()) {
        v_.a->push_back(std::move(value));
        return;
    }
    if (is_object() && isPair(value)) {
        (*this)[value.arrayRef()[0].stringRef()] = std::move(value.arrayRef()[1]);
        return;
    }
    throw type_error(308, std::string("[json.exception.type_error.308] cannot use push_back() with ") + type_name());
}

std::pair<Json::iterator, bool> Json::emplace(std::string_view key, Json value) {
    if (is_null()) *this = object();
    if (!is_object()) {
        throw type_error(311, std::string("[json.exception.type_error.311] cannot use emplace() with ") + type_name());
    }
    auto [position, added] = v_.o->findOrAdd(key);
    if (added) (*v_.o)[position].second = std::move(value);
    return {iterator(this, position), added};
}

void Json::update(const Json& other) {
    if (is_null()) *this = object();
    if (!is_object() || !other.is_object()) {
        throw type_error(312, std::string("[json.exception.type_error.312] cannot use update() with ") + type_name());
    }
    for (const auto& [key, value] : other.objectRef()) (*this)[key] = value;
}

std::size_t Json::erase(std::string_view key) {
    if (!is_object()) {
        throw type_error(307, std::string("[json.exception.type_error.307] cannot use erase() with ") + type_name());
    }
    const std::size_t position = v_.o->indexOf(key);
    if (position == v_.o->size()) return 0;
    v_.o->eraseAt(position);
    return 1;
}

void Json::erase(std::size_t index) {
    if (!is_array()) {
        throw type_error(307, std::string("[json.exception.type_error.307] cannot use erase() with ") + type_name());
    }
    if (index >= v_.a->size()) {
        throw out_of_range(401, "[json.exception.out_of_range.401] array index " + std::to_string(index) +
                                    " is out of range");
    }
    v_.a->erase(v_.a->begin() + static_cast<std::ptrdiff_t>(index));
}

Json::iterator Json::erase(iterator position) { return erase(const_iterator(position)); }

Json::iterator Json::erase(const_iterator position) {
    if (position.owner() != this) {
        throw invalid_iterator(202, "[json.exception.invalid_iterator.202] iterator does not fit current value");
    }
    if (is_object()) {
        v_.o->eraseAt(position.position());
    } else if (is_array()) {
        v_.a->erase(v_.a->begin() + static_cast<std::ptrdiff_t>(position.position()));
    } else {
        *this = Json();
        return end();
    }
    return iterator(this, position.position());
}

Json& Json::front() { return *begin(); }
const Json& Json::front() const { return *begin(); }
Json& Json::back() { return *(end() - 1); }
const Json& Json::back() const { return *(end() - 1); }

// --- Comparison ---

bool operator==(const Json& a, const Json& b) noexcept {
    using T = Json::value_t;
    if (a.type_ == b.type_) {
        switch (a.type_) {
            case T::null: return true;
            case T::boolean: return a.v_.b == b.v_.b;
            case T::number_integer: return a.v_.i == b.v_.i;
            case T::number_unsigned: return a.v_.u == b.v_.u;
            case T::number_float:
                if (a.big_ && b.big_) return a.v_.big->digits == b.v_.big->digits;
                return a.real() == b.real();
            case T::string: return *a.v_.s == *b.v_.s;
            case T::array: return *a.v_.a == *b.v_.a;
            case T::object: {
                const JsonObject& x = *a.v_.o;
                const JsonObject& y = *b.v_.o;
                if (x.size() != y.size()) return false;
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (x[i].first != y[i].first || !(x[i].second == y[i].second)) return false;
                }
                return true;
            }
            case T::binary: return *a.v_.bin == *b.v_.bin;
            case T::discarded: return false;
        }
    }
    if (a.is_number() && b.is_number()) {
        if (a.type_ == T::number_integer && b.type_ == T::number_unsigned) {
            return a.v_.i >= 0 && static_cast<std::uint64_t>(a.v_.i) == b.v_.u;
        }
        if (a.type_ == T::number_unsigned && b.type_ == T::number_integer) return b == a;
        return a.number() == b.number();
    }
    return false;
}

bool operator<(const Json& a, const Json& b) noexcept {
    using T = Json::value_t;
    if (a.is_number() && b.is_number()) return a.number() < b.number();
    if (a.type_ != b.type_) return a.type_ < b.type_;
    switch (a.type_) {
        case T::boolean: return a.v_.b < b.v_.b;
        case T::string: return *a.v_.s < *b.v_.s;
        case T::array: return *a.v_.a < *b.v_.a;
        case T::object: return a.dump(-1, ' ', false, Json::error_handler_t::replace) <
                               b.dump(-1, ' ', false, Json::error_handler_t::replace);
        default: return false;
    }
}

// --- Objects ---

namespace {

constexpr std::size_t kIndexFrom = 9;

std::size_t hashKey(std::string_view key) noexcept {
    // FNV-1a: keys are short.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

std::size_t JsonObject::indexOf(std::string_view key) const noexcept {
    if (index_.empty()) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].first == key) return i;
        }
        return members_.size();
    }
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hashKey(key) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = index_[slot];
        if (entry == 0) return members_.size();
        if (members_[entry - 1].first == key) return entry - 1;
    }
}

void JsonObject::addToIndex(std::size_t position) {
    if (members_.size() < kIndexFrom) return;
    if (index_.empty() || members_.size() * 2 > index_.size()) {
        rebuildIndex();
        return;
    }
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hashKey(members_[position].first) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(position + 1);
}

void JsonObject::rebuildIndex() {
    index_.clear();
    if (members_.size() < kIndexFrom) return;
    std::size_t capacity = 16;
    while (capacity < members_.size() * 3) capacity *= 2;
    index_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        std::size_t slot = hashKey(members_[i].first) & mask;
        while (index_[slot] != 0) slot = (slot + 1) & mask;
        index_[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

void JsonObject::emplace_back(std::string key, Json value) {
    members_.emplace_back(std::move(key), std::move(value));
    addToIndex(members_.size() - 1);
}

std::pair<std::size_t, bool> JsonObject::findOrAdd(std::string_view key) {
    const std::size_t position = indexOf(key);
    if (position != members_.size()) return {position, false};
    members_.emplace_back(std::string(key), Json());
    addToIndex(position);
    return {position, true};
}

void JsonObject::assignFrom(value_type* first, value_type* last) {
    clear();
    const std::size_t n = static_cast<std::size_t>(last - first);
    members_.reserve(n);
    if (n >= kIndexFrom) {
        std::size_t capacity = 16;
        while (capacity < n * 3) capacity *= 2;
        index_.assign(capacity, 0);
    }
    const std::size_t mask = index_.empty() ? 0 : index_.size() - 1;
    for (value_type* member = first; member != last; ++member) {
        // A repeated key keeps its first position and takes the last value.
        if (index_.empty()) {
            const std::size_t position = indexOf(member->first);
            if (position < members_.size()) {
                members_[position].second = std::move(member->second);
            } else {
                members_.push_back(std::move(*member));
            }
            continue;
        }
        std::size_t slot = hashKey(member->first) & mask;
        while (index_[slot] != 0 && members_[index_[slot] - 1].first != member->first) slot = (slot + 1) & mask;
        if (index_[slot] != 0) {
            members_[index_[slot] - 1].second = std::move(member->second);
        } else {
            members_.push_back(std::move(*member));
            index_[slot] = static_cast<std::uint32_t>(members_.size());
        }
    }
}

void JsonObject::eraseAt(std::size_t position) {
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(position));
    if (!index_.empty()) rebuildIndex();
}

// --- Writing ---

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr const char* kReplacement = "\xEF\xBF\xBD";

std::string hexByte(unsigned char byte) {
    return {kHexUpper[byte >> 4], kHexUpper[byte & 0x0F]};
}

void appendEscapedAscii(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
            out.append(escape, 6);
        }
    }
}

void appendCodeUnit(std::string& out, unsigned unit) {
    const char escape[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                            kHex[unit & 0xF]};
    out.append(escape, 6);
}

// One well-formed sequence starting at lead: its length and the bounds of its
// second byte; 0 when lead starts none.
int sequenceLength(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead == 0xE0) {
        low = 0xA0;
        return 3;
    }
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) return 3;
    if (lead == 0xED) {
        high = 0x9F;
        return 3;
    }
    if (lead == 0xF0) {
        low = 0x90;
        return 4;
    }
    if (lead >= 0xF1 && lead <= 0xF3) return 4;
    if (lead == 0xF4) {
        high = 0x8F;
        return 4;
    }
    return 0;
}

bool plainByte(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c < 0x80; }

// The end of the run of bytes written as they are, from i: eight bytes at a
// time while none of them is a control, a quote, a backslash, non-ASCII (or
// DEL when escaping to ASCII), then byte by byte.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Whether any of the eight bytes in x needs care.
bool specialInBlock(std::uint64_t x, bool ensureAscii) {
    // A high bit where a byte of y is zero (exact as to whether there is one).
    auto zeroByte = [](std::uint64_t y) { return (y - kOnes) & ~y; };
    std::uint64_t special = x | ((x - kOnes * 0x20) & ~x) | zeroByte(x ^ (kOnes * '"')) | zeroByte(x ^ (kOnes * '\\'));
    if (ensureAscii) special |= zeroByte(x ^ (kOnes * 0x7F));
    return (special & (kOnes * 0x80)) != 0;
}

std::size_t plainRunEnd(const unsigned char* s, std::size_t i, std::size_t n, bool ensureAscii) {
    while (i + 8 <= n) {
        std::uint64_t x;
        std::memcpy(&x, s + i, 8);
        if (specialInBlock(x, ensureAscii)) break;
        i += 8;
    }
    while (i < n && plainByte(s[i]) && !(ensureAscii && s[i] == 0x7F)) ++i;
    return i;
}

// Whether text goes out as it is; the last bytes are read as one block too
// (overlapping, or padded with blanks when the text is short).
bool plainText(std::string_view text, bool ensureAscii) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::uint64_t x;
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!plainByte(s[i]) || (ensureAscii && s[i] == 0x7F)) return false;
        }
        return true;
    }
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&x, s + i, 8);
        if (specialInBlock(x, ensureAscii)) return false;
    }
    std::memcpy(&x, s + n - 8, 8);
    return !specialInBlock(x, ensureAscii);
}

// lead (when not 0), the quoted text and trail (when not 0), in one piece: the
// text must be plain.
void appendPlainString(std::string& out, std::string_view text, char lead, char trail) {
    const std::size_t at = out.size();
    out.resize(at + text.size() + 2 + (lead != 0) + (trail != 0));
    char* p = out.data() + at;
    if (lead) *p++ = lead;
    *p++ = '"';
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p += text.size();
    *p++ = '"';
    if (trail) *p = trail;
}

// Ill-formed UTF-8: each rejected run becomes one U+FFFD (or nothing, or an
// error), and the byte that ended a broken sequence is read again.
void appendString(std::string& out, std::string_view text, bool ensureAscii, Json::error_handler_t errors) {
    if (plainText(text, ensureAscii)) {
        appendPlainString(out, text, 0, 0);
        return;
    }
    out += '"';
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto invalid = [&](std::size_t at) {
        if (errors == Json::error_handler_t::strict) {
            throw Json::type_error(316, "[json.exception.type_error.316] invalid UTF-8 byte at index " +
                                            std::to_string(at) + ": 0x" + hexByte(s[at]));
        }
        if (errors == Json::error_handler_t::replace) {
            if (ensureAscii) {
                out += "\\ufffd";
            } else {
                out += kReplacement;
            }
        }
    };
    while (i < n) {
        const std::size_t run = plainRunEnd(s, i, n, ensureAscii);
        out.append(text.data() + i, run - i);
        i = run;
        if (i == n) break;
        const unsigned char c = s[i];
        if (c == 0x7F) {
            out += "\\u007f";
            ++i;
            continue;
        }
        if (c < 0x80) {
            appendEscapedAscii(out, c);
            ++i;
            continue;
        }
        unsigned char low;
        unsigned char high;
        const int length = sequenceLength(c, low, high);
        if (length == 0) {
            invalid(i);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool broken = false;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) {
                if (errors == Json::error_handler_t::strict) {
                    throw Json::type_error(316, "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0x" +
                                                    hexByte(s[n - 1]));
                }
                if (errors == Json::error_handler_t::replace) out += ensureAscii ? "\\ufffd" : kReplacement;
                out += '"';
                return;
            }
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (s[j] < lo || s[j] > hi) {
                broken = true;
                break;
            }
        }
        if (broken) {
            invalid(j);
            i = j;
            continue;
        }
        if (ensureAscii) {
            unsigned codepoint = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            for (std::size_t k = i + 1; k < j; ++k) codepoint = (codepoint << 6) | (s[k] & 0x3F);
            if (codepoint <= 0xFFFF) {
                appendCodeUnit(out, codepoint);
            } else {
                appendCodeUnit(out, 0xD7C0 + (codepoint >> 10));
                appendCodeUnit(out, 0xDC00 + (codepoint & 0x3FF));
            }
        } else {
            out.append(text.data() + i, j - i);
        }
        i = j;
    }
    out += '"';
}

// The shortest digits that read back to the same real, laid out as
// 5.0, 0.001, 123456789.123, 1e+21, 1e-07. Laid out on the stack and
// appended once.
void appendReal(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[48];
    char* p = text;
    if (std::signbit(value)) {
        *p++ = '-';
        value = -value;
    }
    if (value == 0) {
        out.append(text, p);
        out += "0.0";
        return;
    }
    char scientific[32];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const char* e = std::find(scientific, result.ptr, 'e');
    char digits[24];
    int k = 0;
    for (const char* q = scientific; q < e; ++q) {
        if (*q != '.') digits[k++] = *q;
    }
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), result.ptr, exponent);
    const int n = exponent + 1;  // position of the decimal point after the first digit
    constexpr int kMinExp = -4;
    constexpr int kMaxExp = 15;
    auto put = [&p](const char* from, int count) {
        std::memcpy(p, from, static_cast<std::size_t>(count));
        p += count;
    };
    auto zeros = [&p](int count) {
        std::memset(p, '0', static_cast<std::size_t>(count));
        p += count;
    };
    if (k <= n && n <= kMaxExp) {
        put(digits, k);
        zeros(n - k);
        put(".0", 2);
    } else if (0 < n && n <= kMaxExp) {
        put(digits, n);
        *p++ = '.';
        put(digits + n, k - n);
    } else if (kMinExp < n && n <= 0) {
        put("0.", 2);
        zeros(-n);
        put(digits, k);
    } else {
        *p++ = digits[0];
        if (k > 1) {
            *p++ = '.';
            put(digits + 1, k - 1);
        }
        *p++ = 'e';
        int power = n - 1;
        *p++ = power < 0 ? '-' : '+';
        if (power < 0) power = -power;
        if (power < 10) *p++ = '0';
        p = std::to_chars(p, text + sizeof text, power).ptr;
    }
    out.append(text, p);
}

template <typename Int>
void appendInteger(std::string& out, Int value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

struct Writer {
    std::string& out;
    int indent;
    char indentChar;
    bool ensureAscii;
    Json::error_handler_t errors;

    void newline(int level) {
        out += '\n';
        out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), indentChar);
    }

    void write(const Json& value, int level) {
        using T = Json::value_t;
        switch (value.type()) {
            case T::null:
            case T::discarded: out += value.is_null() ? "null" : "<discarded>"; return;
            case T::boolean: out += value.boolean() ? "true" : "false"; return;
            case T::number_integer: appendInteger(out, value.int64()); return;
            case T::number_unsigned: appendInteger(out, value.uint64()); return;
            case T::number_float:
                if (const std::string* digits = value.bigIntegerDigits()) {
                    out += *digits;
                } else {
                    appendReal(out, value.real());
                }
                return;
            case T::string: appendString(out, value.stringRef(), ensureAscii, errors); return;
            case T::binary: {
                // Binary values do not occur on the wire; written as a list of bytes.
                out += '[';
                bool first = true;
                for (std::uint8_t byte : value.get_binary()) {
                    if (!first) out += ',';
                    first = false;
                    appendInteger(out, static_cast<unsigned>(byte));
                }
                out += ']';
                return;
            }
            case T::array: {
                const Json::array_t& elements = value.arrayRef();
                if (elements.empty()) {
                    out += "[]";
                    return;
                }
                out += '[';
                for (std::size_t i = 0; i < elements.size(); ++i) {
                    if (i > 0) out += ',';
                    if (indent >= 0) newline(level + 1);
                    write(elements[i], level + 1);
                }
                if (indent >= 0) newline(level);
                out += ']';
                return;
            }
            case T::object: {
                const JsonObject& members = value.objectRef();
                if (members.empty()) {
                    out += "{}";
                    return;
                }
                out += '{';
                for (std::size_t i = 0; i < members.size(); ++i) {
                    if (i > 0) out += ',';
                    if (indent >= 0) newline(level + 1);
                    appendString(out, members[i].first, ensureAscii, errors);
                    out += indent >= 0 ? ": " : ":";
                    write(members[i].second, level + 1);
                }
                if (indent >= 0) newline(level);
                out += '}';
                return;
            }
        }
    }
};

}  // namespace

std::string Json::dump(int indent, char indentChar, bool ensureAscii, error_handler_t errors) const {
    std::string out;
    Writer{out, indent, indentChar, ensureAscii, errors}.write(*this, 0);
    return out;
}

void Json::writeTo(std::string& out) const { Writer{out, -1, ' ', false, error_handler_t::replace}.write(*this, 0); }

std::ostream& operator<<(std::ostream& out, const Json& value) {
    return out << value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// --- Writing without a value tree: the same forms as writeTo ---

void JsonTextWriter::beginObject() {
    separate();
    out_ += '{';
    comma_ = false;
}

void JsonTextWriter::endObject() {
    out_ += '}';
    comma_ = true;
}

void JsonTextWriter::beginArray() {
    separate();
    out_ += '[';
    comma_ = false;
}

void JsonTextWriter::endArray() {
    out_ += ']';
    comma_ = true;
}

void JsonTextWriter::key(JsonName name) {
    if (name.plain() || plainText(name.view(), false)) {
        appendPlainString(out_, name.view(), comma_ ? ',' : 0, ':');
    } else {
        separate();
        appendString(out_, name.view(), false, Json::error_handler_t::replace);
        out_ += ':';
    }
    comma_ = false;
}

void JsonTextWriter::textMember(JsonName name, std::string_view text) {
    if (!(name.plain() || plainText(name.view(), false)) || !plainText(text, false)) {
        key(name);
        value(text);
        return;
    }
    // ,"name":"text"
    const std::string_view n = name.view();
    const std::size_t at = out_.size();
    out_.resize(at + comma_ + n.size() + text.size() + 5);
    char* p = out_.data() + at;
    if (comma_) *p++ = ',';
    *p++ = '"';
    if (!n.empty()) std::memcpy(p, n.data(), n.size());
    p += n.size();
    *p++ = '"';
    *p++ = ':';
    *p++ = '"';
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p += text.size();
    *p = '"';
    comma_ = true;
}

void JsonTextWriter::null() {
    separate();
    out_ += "null";
    comma_ = true;
}

void JsonTextWriter::value(bool value) {
    separate();
    out_ += value ? "true" : "false";
    comma_ = true;
}

void JsonTextWriter::value(std::int64_t value) {
    separate();
    appendInteger(out_, value);
    comma_ = true;
}

void JsonTextWriter::value(std::uint64_t value) {
    separate();
    appendInteger(out_, value);
    comma_ = true;
}

void JsonTextWriter::value(double value) {
    separate();
    appendReal(out_, value);
    comma_ = true;
}

void JsonTextWriter::value(std::string_view text) {
    if (plainText(text, false)) {
        appendPlainString(out_, text, comma_ ? ',' : 0, 0);
    } else {
        separate();
        appendString(out_, text, false, Json::error_handler_t::replace);
    }
    comma_ = true;
}

void JsonTextWriter::value(const Json& json) {
    separate();
    json.writeTo(out_);
    comma_ = true;
}

// --- Parsing ---

namespace bj = boost::json;

// Builds the value from the parser's events; containers are filled in place.
namespace {

// The real a number's whole text names. Boost.JSON 1.81 may miss the nearest
// real by a unit in the last place; from_chars rounds correctly (and leaves
// underflow to it). False when it is not finite.
bool jsonNearestFinite(std::string_view number, double& value) {
    double nearest;
    const auto read = std::from_chars(number.data(), number.data() + number.size(), nearest);
    if (read.ec == std::errc() && read.ptr == number.data() + number.size()) value = nearest;
    return std::isfinite(value);
}

}  // namespace

namespace {

// A real written with a point or an exponent whose digits fit 53 bits and
// whose power of ten is at most 22 either way: one multiplication or division
// of two exact doubles, so rounded once, to the nearest real, as from_chars
// rounds it. False for every other text, left to from_chars.
bool exactShortReal(std::string_view text, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int counted = 0;
    int exponent = 0;
    bool marked = false;
    const auto digit = [&](bool fraction) {
        const unsigned d = static_cast<unsigned>(*p - '0');
        if (digits != 0 || d != 0) {
            if (++counted > 19) return false;
            digits = digits * 10 + d;
        }
        exponent -= fraction;
        ++p;
        return true;
    };
    while (p != end && *p >= '0' && *p <= '9') {
        if (!digit(false)) return false;
    }
    if (p != end && *p == '.') {
        marked = true;
        ++p;
        while (p != end && *p >= '0' && *p <= '9') {
            if (!digit(true)) return false;
        }
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        marked = true;
        ++p;
        const bool down = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        int written = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            if (written > 1000) return false;
            written = written * 10 + (*p - '0');
        }
        exponent += down ? -written : written;
    }
    if (p != end || !marked || digits > (std::uint64_t{1} << 53)) return false;
    double real = static_cast<double>(digits);
    if (digits != 0) {
        if (exponent > 22 || exponent < -22) return false;
        real = exponent >= 0 ? real * kPowers[exponent] : real / kPowers[-exponent];
    }
    value = negative ? -real : real;
    return true;
}

// A real in one piece, written with a point, no exponent and at most 15
// digits: Boost.JSON keeps every digit (below 2^53) and divides once by an
// exact power of ten, so its value is already the nearest.
bool nearestAsParsed(bj::string_view text) {
    if (text.size() > 16) return false;
    bool point = false;
    for (const char c : text) {
        if (c == 'e' || c == 'E') return false;
        point = point || c == '.';
    }
    return point;
}

// Past this length a real seldom fits the exact short form, and from_chars
// reads it for less than trying first.
constexpr std::size_t kShortRealText = 16;

// A real's text completed with its last part: its nearest value, and whether
// it is written as an integer (digits past 64 bits, left in number). False,
// with the text cleared, when it is not finite. A real in one piece is read
// where it lies, once.
bool completeReal(std::string& number, bj::string_view last, double& value, bool& integral) {
    if (number.empty()) {
        const std::string_view text(last.data(), last.size());
        integral = false;
        if (nearestAsParsed(last)) return true;
        if (text.size() <= kShortRealText && exactShortReal(text, value)) return true;
        // The parser hands over integers as reals only past 64 bits: 20 characters or more.
        integral = text.size() >= 20 && text.find_first_of(".eE") == std::string_view::npos;
        if (integral) number.assign(text);
        if (!jsonNearestFinite(text, value)) {
            number.clear();
            return false;
        }
        return true;
    }
    number.append(last.data(), last.size());
    if (!jsonNearestFinite(number, value)) {
        number.clear();
        return false;
    }
    integral = number.find_first_of(".eE") == std::string::npos;
    return true;
}

}  // namespace

struct JsonBuilder {
    static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);

    // Containers are collected on shared stacks and built once complete, at
    // their final size.
    struct Frame {
        bool object;
        std::size_t start;
        std::size_t keys;
        std::string key;  // the member's key in the enclosing object
    };

    explicit JsonBuilder(const JsonLimits& limits) : limits(limits) {}

    JsonLimits limits;
    Json root;
    std::vector<Frame> stack;
    std::vector<Json> elements;
    std::vector<JsonObject::value_type> members;
    std::string key;
    std::string text;
    std::string number;
    const char* failure = nullptr;
    // Set by forEachElement: the root array's elements go to `each` instead.
    void (*each)(void*, Json&) = nullptr;
    void* context = nullptr;
    std::size_t delivered = 0;
    bool rootIsObject = false;
    // An element's blocks, emptied once it has been handed over, build the
    // next one: list elements mostly share their shape, so after the first
    // few the builder hardly allocates.
    std::vector<std::string*> spareTexts;
    std::vector<Json::array_t*> spareLists;
    std::vector<JsonObject*> spareObjects;

    JsonBuilder(const JsonBuilder&) = delete;
    JsonBuilder& operator=(const JsonBuilder&) = delete;
    ~JsonBuilder() {
        for (std::string* text : spareTexts) delete text;
        for (Json::array_t* list : spareLists) delete list;
        for (JsonObject* object : spareObjects) delete object;
    }

    template <typename T>
    static void keep(std::vector<T*>& spares, T* block) noexcept {
        try {
            spares.push_back(block);
        } catch (...) {
            delete block;
        }
    }

    // Takes value's blocks apart into the spares; value is left null. What the
    // receiver moved out is simply not there any more.
    void recycle(Json& value) noexcept {
        if (value.big_) return;
        switch (value.type_) {
            case Json::value_t::string:
                value.v_.s->clear();
                keep(spareTexts, value.v_.s);
                break;
            case Json::value_t::array:
                for (Json& element : *value.v_.a) recycle(element);
                value.v_.a->clear();
                keep(spareLists, value.v_.a);
                break;
            case Json::value_t::object:
                for (auto& member : *value.v_.o) recycle(member.second);
                value.v_.o->clear();
                keep(spareObjects, value.v_.o);
                break;
            default: return;
        }
        value.type_ = Json::value_t::null;
        value.v_.u = 0;
    }

    Json textValue(std::string_view s) {
        if (spareTexts.empty()) return Json(s);
        Json out;
        std::string* block = spareTexts.back();
        block->assign(s.data(), s.size());
        spareTexts.pop_back();
        out.type_ = Json::value_t::string;
        out.v_.s = block;
        return out;
    }

    Json container(bool object) {
        if (object ? spareObjects.empty() : spareLists.empty()) {
            return Json(object ? Json::value_t::object : Json::value_t::array);
        }
        Json out;
        if (object) {
            out.type_ = Json::value_t::object;
            out.v_.o = spareObjects.back();
            spareObjects.pop_back();
        } else {
            out.type_ = Json::value_t::array;
            out.v_.a = spareLists.back();
            spareLists.pop_back();
        }
        return out;
    }

    void add(Json&& value) {
        if (stack.empty()) {
            root = std::move(value);
        } else if (!stack.back().object) {
            if (each && stack.size() == 1) {
                ++delivered;
                each(context, value);
                recycle(value);
                return;
            }
            elements.push_back(std::move(value));
        } else {
            members.emplace_back(std::move(key), std::move(value));
            key.clear();
        }
    }

    bool fail(const char* why, bj::error_code& ec) {
        failure = why;
        ec = bj::error::syntax;
        return false;
    }

    bool begin(bool object, bj::error_code& ec) {
        const int depth = static_cast<int>(stack.size());
        if (depth >= limits.maxDepth) return fail("nested too deeply", ec);
        if (each && depth == 0 && object) {
            rootIsObject = true;
            return fail("not an array", ec);
        }
        stack.push_back({object, object ? members.size() : elements.size(), 0, std::move(key)});
        key.clear();
        return true;
    }

    bool end() {
        Frame frame = std::move(stack.back());
        stack.pop_back();
        Json value;
        if (frame.object) {
            value = container(true);
            value.objectRef().assignFrom(members.data() + frame.start, members.data() + members.size());
            members.erase(members.begin() + static_cast<std::ptrdiff_t>(frame.start), members.end());
        } else {
            value = container(false);
            Json::array_t& out = value.arrayRef();
            out.reserve(elements.size() - frame.start);
            for (std::size_t i = frame.start; i < elements.size(); ++i) out.push_back(std::move(elements[i]));
            elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(frame.start), elements.end());
        }
        key = std::move(frame.key);
        add(std::move(value));
        return true;
    }

    bool scalar(Json&& value) {
        add(std::move(value));
        return true;
    }

    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }
    bool on_array_begin(bj::error_code& ec) { return begin(false, ec); }
    bool on_array_end(std::size_t, bj::error_code&) { return end(); }
    bool on_object_begin(bj::error_code& ec) { return begin(true, ec); }
    bool on_object_end(std::size_t, bj::error_code&) { return end(); }
    bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
        text.append(s.data(), s.size());
        return true;
    }
    bool on_string(bj::string_view s, std::size_t, bj::error_code&) {
        if (text.empty()) return scalar(textValue(std::string_view(s.data(), s.size())));
        text.append(s.data(), s.size());
        scalar(Json(std::move(text)));
        text.clear();
        return true;
    }
    bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
        key.append(s.data(), s.size());
        return true;
    }
    bool on_key(bj::string_view s, std::size_t, bj::error_code& ec) {
        if (++stack.back().keys > limits.maxKeys) {
            key.clear();
            return fail("an object with too many keys", ec);
        }
        if (key.empty()) {
            key.assign(s.data(), s.size());
        } else {
            key.append(s.data(), s.size());
        }
        return true;
    }
    bool on_number_part(bj::string_view s, bj::error_code&) {
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t value, bj::string_view, bj::error_code&) {
        number.clear();
        return scalar(Json(value));
    }
    bool on_uint64(std::uint64_t value, bj::string_view, bj::error_code&) {
        number.clear();
        return scalar(Json(value));
    }
    bool on_double(double value, bj::string_view s, bj::error_code& ec) {
        bool integral = false;
        if (!completeReal(number, s, value, integral)) return fail("number overflow", ec);
        if (integral) {
            scalar(Json::bigInteger(value, std::move(number)));
        } else {
            scalar(Json(value));
        }
        number.clear();
        return true;
    }
    bool on_bool(bool value, bj::error_code&) { return scalar(Json(value)); }
    bool on_null(bj::error_code&) { return scalar(Json()); }
    bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
    bool on_comment(bj::string_view, bj::error_code&) { return true; }

};

// Reads text as JsonBuilder does, failing where it fails, and keeps only the
// root's kind and how many elements of a root array are objects.
struct JsonChecker {
    static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);

    struct Level {
        bool object;
        std::size_t keys;
    };

    explicit JsonChecker(const JsonLimits& limits) : limits(limits) {}
    JsonChecker(const JsonChecker&) = delete;
    JsonChecker& operator=(const JsonChecker&) = delete;

    JsonLimits limits;
    std::vector<Level> levels;
    std::string number;
    const char* failure = nullptr;
    Json::CheckedText found;

    bool fail(const char* why, bj::error_code& ec) {
        failure = why;
        ec = bj::error::syntax;
        return false;
    }
    bool value(Json::value_t type) {
        if (levels.empty()) found.type = type;
        return true;
    }
    bool begin(bool object, bj::error_code& ec) {
        if (static_cast<int>(levels.size()) >= limits.maxDepth) return fail("nested too deeply", ec);
        if (object && levels.size() == 1 && !levels.front().object) ++found.objectElements;
        value(object ? Json::value_t::object : Json::value_t::array);
        levels.push_back({object, 0});
        return true;
    }

    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }
    bool on_array_begin(bj::error_code& ec) { return begin(false, ec); }
    bool on_array_end(std::size_t, bj::error_code&) {
        levels.pop_back();
        return true;
    }
    bool on_object_begin(bj::error_code& ec) { return begin(true, ec); }
    bool on_object_end(std::size_t, bj::error_code&) {
        levels.pop_back();
        return true;
    }
    bool on_string_part(bj::string_view, std::size_t, bj::error_code&) { return true; }
    bool on_string(bj::string_view, std::size_t, bj::error_code&) { return value(Json::value_t::string); }
    bool on_key_part(bj::string_view, std::size_t, bj::error_code&) { return true; }
    bool on_key(bj::string_view, std::size_t, bj::error_code& ec) {
        if (++levels.back().keys > limits.maxKeys) return fail("an object with too many keys", ec);
        return true;
    }
    bool on_number_part(bj::string_view s, bj::error_code&) {
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t, bj::string_view, bj::error_code&) {
        number.clear();
        return value(Json::value_t::number_integer);
    }
    bool on_uint64(std::uint64_t, bj::string_view, bj::error_code&) {
        number.clear();
        return value(Json::value_t::number_unsigned);
    }
    bool on_double(double real, bj::string_view s, bj::error_code& ec) {
        number.append(s.data(), s.size());
        const bool finite = jsonNearestFinite(number, real);
        number.clear();
        if (!finite) return fail("number overflow", ec);
        return value(Json::value_t::number_float);
    }
    bool on_bool(bool, bj::error_code&) { return value(Json::value_t::boolean); }
    bool on_null(bj::error_code&) { return value(Json::value_t::null); }
    bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
    bool on_comment(bj::string_view, bj::error_code&) { return true; }
};

namespace {

// The text with every container at depth or deeper cut out: dropped from an
// array (with one comma), null in an object. The parser recurses, so deep
// containers are removed before it sees them.
std::string withoutDeepContainers(std::string_view text, int depth) {
    std::string out;
    out.reserve(text.size());
    std::vector<char> open;  // the enclosing containers' brackets
    bool dropComma = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipString = [&](std::size_t from) {
        std::size_t j = from + 1;
        while (j < n && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
        return std::min(j + 1, n);
    };
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t end = skipString(i);
            out.append(text.substr(i, end - i));
            i = end;
            dropComma = false;
            continue;
        }
        if (dropComma && c == ',') {
            dropComma = false;
            ++i;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') dropComma = false;
        if ((c == '[' || c == '{') && static_cast<int>(open.size()) >= depth) {
            int level = 0;
            std::size_t j = i;
            while (j < n) {
                if (text[j] == '"') {
                    j = skipString(j);
                    continue;
                }
                if (text[j] == '[' || text[j] == '{') ++level;
                if ((text[j] == ']' || text[j] == '}') && --level == 0) break;
                ++j;
            }
            i = std::min(j + 1, n);
            if (!open.empty() && open.back() == '[') {
                while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r')) {
                    out.pop_back();
                }
                if (!out.empty() && out.back() == ',') {
                    out.pop_back();
                } else {
                    dropComma = true;
                }
            } else {
                out += "null";
            }
            continue;
        }
        if (c == '[' || c == '{') open.push_back(c);
        if ((c == ']' || c == '}') && !open.empty()) open.pop_back();
        out += c;
        ++i;
    }
    return out;
}

// Boost.JSON's parser recurses once per level: this many levels are read on
// the caller's stack, deeper text on a thread with a stack to match.
constexpr std::size_t kShallowLevels = 400;
constexpr std::size_t kStackPerLevel = 1024;

Json::type_error notAnArray(const char* kind) {
    return Json::type_error(302, std::string("[json.exception.type_error.302] type must be array, but is ") + kind);
}

struct ElementSink {
    void (*each)(void*, Json&);
    void* context;
    std::size_t delivered = 0;
};

Json parseOnce(std::string_view text, const JsonLimits& limits, std::size_t levels, bool& tooDeep,
               ElementSink* sink = nullptr) {
    bj::parse_options options;
    options.max_depth = levels;
    bj::basic_parser<JsonBuilder> parser(options, limits);
    auto& builder = const_cast<JsonBuilder&>(parser.handler());
    if (sink) {
        builder.each = sink->each;
        builder.context = sink->context;
    }
    bj::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used < text.size()) ec = bj::error::extra_data;
    if (ec == bj::error::too_deep) {
        // The caller reads the rest elsewhere, after what was handed over.
        if (sink) sink->delivered = builder.delivered;
        tooDeep = true;
        return Json();
    }
    if (ec && builder.rootIsObject) throw notAnArray("object");
    if (ec) {
        const char* why = parser.handler().failure;
        const std::string reason = why ? std::string(why) : ec.message();
        throw Json::parse_error(101, "[json.exception.parse_error.101] parse error at byte " + std::to_string(used + 1) +
                                         ": " + reason);
    }
    return std::move(builder.root);
}

struct DeepParse {
    std::string_view text;
    const JsonLimits* limits;
    std::size_t levels;
    Json result;
    std::exception_ptr error;
};

void* runDeepParse(void* argument) {
    auto* job = static_cast<DeepParse*>(argument);
    try {
        bool tooDeep = false;
        job->result = parseOnce(job->text, *job->limits, job->levels, tooDeep);
        if (tooDeep) throw Json::parse_error(101, "[json.exception.parse_error.101] nested too deeply");
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

// A byte order mark at the start is not part of the value.
std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    return text;
}

// One more level than the limit, so that the builder's own check reports it.
std::size_t allowedLevels(const JsonLimits& limits) {
    return static_cast<std::size_t>(std::max(limits.maxDepth, 0)) + 1;
}

Json parseWith(std::string_view text, const JsonLimits& limits) {
    if (limits.skipDepth >= 0) {
        JsonLimits rest = limits;
        rest.skipDepth = -1;
        return parseWith(withoutDeepContainers(text, limits.skipDepth), rest);
    }
    text = withoutByteOrderMark(text);
    const std::size_t allowed = allowedLevels(limits);
    bool tooDeep = false;
    Json shallow = parseOnce(text, limits, std::min(allowed, kShallowLevels), tooDeep);
    if (!tooDeep) return shallow;
    if (allowed <= kShallowLevels) {
        throw Json::parse_error(101, "[json.exception.parse_error.101] nested too deeply");
    }
    // No text nests deeper than it has brackets.
    const std::size_t levels = std::min(allowed, text.size() + 1);
    DeepParse job{text, &limits, levels, Json(), nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, (1u << 20) + levels * kStackPerLevel);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, runDeepParse, &job);
    pthread_attr_destroy(&attributes);
    if (failed) throw Json::parse_error(101, "[json.exception.parse_error.101] nested too deeply to read");
    pthread_join(thread, nullptr);
    if (job.error) std::rethrow_exception(job.error);
    return std::move(job.result);
}

}  // namespace

Json Json::parse(std::string_view text) { return parseWith(text, JsonLimits{}); }

void Json::forEachElement(std::string_view text, const JsonLimits& limits, void (*each)(void*, Json&), void* context) {
    if (limits.skipDepth >= 0) {
        JsonLimits rest = limits;
        rest.skipDepth = -1;
        forEachElement(withoutDeepContainers(text, limits.skipDepth), rest, each, context);
        return;
    }
    text = withoutByteOrderMark(text);
    ElementSink sink{each, context};
    bool tooDeep = false;
    Json root = parseOnce(text, limits, std::min(allowedLevels(limits), kShallowLevels), tooDeep, &sink);
    if (tooDeep) {
        // Too deep for the caller's stack: the rest is read whole, elsewhere.
        root = parseWith(text, limits);
        if (!root.is_array()) throw notAnArray(root.type_name());
        auto& elements = root.arrayRef();
        for (std::size_t i = sink.delivered; i < elements.size(); ++i) each(context, elements[i]);
        return;
    }
    if (!root.is_array()) throw notAnArray(root.type_name());
}

Json Json::parse(std::string_view text, const JsonLimits& limits) { return parseWith(text, limits); }

// --- Tapes ---

JsonTapeValue JsonTapeValue::find(std::string_view key) const {
    JsonTapeValue found;
    if (!isObject()) return found;
    forEachMember([&](std::string_view name, const JsonTapeValue& value) {
        if (name == key) found = value;
    });
    return found;
}

std::size_t JsonTapeValue::objectCount() const {
    std::size_t count = 0;
    forEachElement([&](const JsonTapeValue& element) { count += element.isObject(); });
    return count;
}

Json JsonTapeValue::toJson() const {
    const JsonTape::Token& t = token();
    switch (t.kind) {
        case Kind::null: return Json();
        case Kind::boolean: return Json(t.b);
        case Kind::int64: return Json(t.i);
        case Kind::uint64: return Json(t.u);
        case Kind::real: return Json(t.d);
        case Kind::bigInteger:
            return Json::bigInteger(t.d, std::string(tape_->chars.data() + t.aux, t.size));
        case Kind::string: return Json(std::string(text()));
        case Kind::array: {
            Json out = Json::array();
            auto& elements = out.get_ref<Json::array_t&>();
            elements.reserve(t.size);
            forEachElement([&](const JsonTapeValue& element) { elements.push_back(element.toJson()); });
            return out;
        }
        case Kind::object: {
            std::vector<JsonObject::value_type> members;
            members.reserve(t.size);
            forEachMember([&](std::string_view key, const JsonTapeValue& value) {
                members.emplace_back(std::string(key), value.toJson());
            });
            Json out = Json::object();
            out.get_ref<Json::object_t&>().assignFrom(members.data(), members.data() + members.size());
            return out;
        }
    }
    return Json();
}

// Records the parser's events on a tape, failing where JsonBuilder fails.
// Elements of the target list, and of the list its sink names inside each of
// them, are handed over as they complete and cut from the tape, so the tape
// holds little more than one element at a time.
struct JsonTapeBuilder {
    static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
    using Kind = JsonTape::Kind;

    struct Level {
        std::size_t token;
        std::size_t keys;
        // Members or elements so far, written to the container's token at its end.
        std::size_t count;
        // A list whose elements go to this sink, each cut from the tape once
        // handed over, from where it started.
        JsonElementSink* sink;
        std::size_t elementToken;
        std::size_t elementChars;
        // An object whose member watchKey, when a list, goes to watchSink.
        JsonElementSink* watchSink;
        std::string_view watchKey;
        bool nextIsWatched;
    };

    explicit JsonTapeBuilder(const JsonLimits& limits) : limits(limits) {}

    JsonLimits limits;
    JsonTape tape;
    std::vector<Level> stack;
    // The innermost open container (stack's last), none at the root.
    Level* top = nullptr;
    std::string number;
    std::size_t partStart = static_cast<std::size_t>(-1);
    const char* failure = nullptr;
    JsonElementSink* sink = nullptr;
    // The list inside each of the target's elements that the sink takes apart.
    JsonElementSink::NestedList nested;
    // Without a member key the root list is the target, else that member of a root object.
    bool memberMode = false;
    std::string_view memberKey;
    bool lastTargetRead = false;
    bool rootIsObject = false;
    std::size_t delivered = 0;
    // Tokens in use: the tape's vector only grows, so that a push is a store.
    std::size_t used = 0;
    const char* sourceBegin = nullptr;
    const char* sourceEnd = nullptr;

    bool fail(const char* why, bj::error_code& ec) {
        failure = why;
        ec = bj::error::syntax;
        return false;
    }

    // Where a value starts: an element of a list handed over is cut from here.
    [[gnu::always_inline]] void startValue() {
        if (top && top->sink) [[unlikely]] {
            top->elementToken = used;
            top->elementChars = tape.chars.size();
        }
    }

    [[gnu::always_inline]] JsonTape::Token& push(Kind kind) {
        if (used == tape.tokens.size()) [[unlikely]] growTokens();
        JsonTape::Token& token = tape.tokens[used++];
        token.kind = kind;
        token.size = 0;
        token.aux = 0;
        token.u = 0;
        return token;
    }

    [[gnu::noinline]] void growTokens() { tape.tokens.resize(std::max<std::size_t>(64, tape.tokens.size() * 2)); }

    // A value is complete: counted in its container, or handed over.
    [[gnu::always_inline]] void done() {
        if (!top) [[unlikely]] return;
        Level& parent = *top;
        if (parent.sink) [[unlikely]] {
            if (parent.sink == sink) ++delivered;
            parent.sink->element(JsonTapeValue(&tape, parent.elementToken));
            used = parent.elementToken;
            tape.chars.resize(parent.elementChars);
            return;
        }
        ++parent.count;
    }

    [[gnu::always_inline]] bool begin(bool object, bj::error_code& ec) {
        const int depth = static_cast<int>(stack.size());
        if (depth >= limits.maxDepth) return fail("nested too deeply", ec);
        if (!memberMode && depth == 0 && object) {
            rootIsObject = true;
            return fail("not an array", ec);
        }
        JsonElementSink* listSink = nullptr;
        JsonElementSink* watchSink = nullptr;
        std::string_view watchKey;
        if (depth == 0) {
            if (!memberMode) listSink = sink;
            if (memberMode && object) {
                watchSink = sink;
                watchKey = memberKey;
            }
        } else if (top->nextIsWatched) {
            top->nextIsWatched = false;
            if (!object) listSink = top->watchSink;
            if (listSink == sink) lastTargetRead = true;
        } else if (object && top->sink == sink && nested.sink) [[unlikely]] {
            // An element of the target list: its nested list starts afresh.
            watchSink = nested.sink;
            watchKey = nested.key;
            nested.sink->restart();
        }
        startValue();
        const std::size_t index = used;
        push(object ? Kind::object : Kind::array);
        stack.push_back({index, 0, 0, listSink, 0, 0, watchSink, watchKey, false});
        top = &stack.back();
        return true;
    }

    [[gnu::always_inline]] bool end() {
        const Level level = stack.back();
        stack.pop_back();
        top = stack.empty() ? nullptr : &stack.back();
        JsonTape::Token& token = tape.tokens[level.token];
        token.aux = used;
        token.size = static_cast<std::uint32_t>(level.count);
        done();
        return true;
    }

    // A scalar member's value is never the list watched for.
    [[gnu::always_inline]] void rootScalar() {
        if (top && top->nextIsWatched) [[unlikely]] top->nextIsWatched = false;
    }

    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }
    [[gnu::always_inline]] bool on_array_begin(bj::error_code& ec) { return begin(false, ec); }
    [[gnu::always_inline]] bool on_array_end(std::size_t, bj::error_code&) { return end(); }
    [[gnu::always_inline]] bool on_object_begin(bj::error_code& ec) { return begin(true, ec); }
    [[gnu::always_inline]] bool on_object_end(std::size_t, bj::error_code&) { return end(); }

    void part(bj::string_view s) {
        if (partStart == static_cast<std::size_t>(-1)) {
            startValue();
            partStart = tape.chars.size();
        }
        tape.chars.append(s.data(), s.size());
    }
    // The text read in parts and the last part; where it starts in chars.
    std::size_t whole(bj::string_view s, std::size_t& size) {
        const std::size_t start = partStart == static_cast<std::size_t>(-1) ? tape.chars.size() : partStart;
        tape.chars.append(s.data(), s.size());
        partStart = static_cast<std::size_t>(-1);
        size = tape.chars.size() - start;
        return start;
    }
    [[gnu::always_inline]] void textToken(std::size_t start, std::size_t size) {
        JsonTape::Token& token = push(Kind::string);
        token.offset = start;
        token.size = static_cast<std::uint32_t>(size);
    }
    // A text the parser hands over whole from the source (no escapes, one
    // piece) is recorded where it lies instead of copied.
    [[gnu::always_inline]] bool sourceText(bj::string_view s) {
        if (partStart != static_cast<std::size_t>(-1) || s.data() < sourceBegin || s.data() + s.size() > sourceEnd) {
            return false;
        }
        JsonTape::Token& token = push(Kind::string);
        token.offset = static_cast<std::uint64_t>(s.data() - sourceBegin);
        token.size = static_cast<std::uint32_t>(s.size());
        token.aux = 1;
        return true;
    }
    void setSource(std::string_view text) {
        sourceBegin = text.data();
        sourceEnd = text.data() + text.size();
        tape.source = sourceBegin;
    }

    bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
        part(s);
        return true;
    }
    [[gnu::always_inline]] bool on_string(bj::string_view s, std::size_t, bj::error_code& ec) {
        if (tape.chars.size() + s.size() > 0xFFFFFFFFu) return fail("a text too long", ec);
        if (partStart == static_cast<std::size_t>(-1)) startValue();
        if (!sourceText(s)) {
            std::size_t size = 0;
            const std::size_t start = whole(s, size);
            textToken(start, size);
        }
        rootScalar();
        done();
        return true;
    }
    bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
        part(s);
        return true;
    }
    [[gnu::always_inline]] bool on_key(bj::string_view s, std::size_t, bj::error_code& ec) {
        if (++top->keys > limits.maxKeys) [[unlikely]] {
            partStart = static_cast<std::size_t>(-1);
            return fail("an object with too many keys", ec);
        }
        if (tape.chars.size() + s.size() > 0xFFFFFFFFu) return fail("a text too long", ec);
        if (!sourceText(s)) {
            std::size_t size = 0;
            const std::size_t start = whole(s, size);
            textToken(start, size);
        }
        if (top->watchSink) [[unlikely]] {
            top->nextIsWatched = JsonTapeValue(&tape, used - 1).text() == top->watchKey;
            if (top->nextIsWatched) {
                if (top->watchSink == sink) lastTargetRead = false;
                top->watchSink->restart();
            }
        }
        return true;
    }
    bool on_number_part(bj::string_view s, bj::error_code&) {
        number.append(s.data(), s.size());
        return true;
    }
    // A scalar's token, for the caller to fill before scalarDone().
    [[gnu::always_inline]] JsonTape::Token& scalar(Kind kind) {
        startValue();
        return push(kind);
    }
    [[gnu::always_inline]] bool scalarDone() {
        rootScalar();
        done();
        return true;
    }
    [[gnu::always_inline]] bool on_int64(std::int64_t value, bj::string_view, bj::error_code&) {
        number.clear();
        scalar(Kind::int64).i = value;
        return scalarDone();
    }
    [[gnu::always_inline]] bool on_uint64(std::uint64_t value, bj::string_view, bj::error_code&) {
        number.clear();
        scalar(Kind::uint64).u = value;
        return scalarDone();
    }
    bool on_double(double value, bj::string_view s, bj::error_code& ec) {
        if (number.empty() && nearestAsParsed(s)) [[likely]] {
            scalar(Kind::real).d = value;
            return scalarDone();
        }
        bool integral = false;
        if (!completeReal(number, s, value, integral)) return fail("number overflow", ec);
        startValue();
        if (integral) {
            const std::size_t digits = tape.chars.size();
            tape.chars.append(number);
            JsonTape::Token& token = push(Kind::bigInteger);
            token.size = static_cast<std::uint32_t>(number.size());
            token.aux = digits;
            token.d = value;
        } else {
            push(Kind::real).d = value;
        }
        number.clear();
        rootScalar();
        done();
        return true;
    }
    [[gnu::always_inline]] bool on_bool(bool value, bj::error_code&) {
        scalar(Kind::boolean).b = value;
        return scalarDone();
    }
    [[gnu::always_inline]] bool on_null(bj::error_code&) {
        scalar(Kind::null);
        return scalarDone();
    }
    bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
    bool on_comment(bj::string_view, bj::error_code&) { return true; }
};

namespace {

bj::parse_options shallowOptions(const JsonLimits& limits) {
    bj::parse_options options;
    options.max_depth = std::min(allowedLevels(limits), kShallowLevels);
    return options;
}

// One pass on the caller's stack; tooDeep when the text nests deeper than it reads.
void runTape(std::string_view text, bj::basic_parser<JsonTapeBuilder>& parser, bool& tooDeep) {
    bj::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used < text.size()) ec = bj::error::extra_data;
    if (ec == bj::error::too_deep) {
        tooDeep = true;
        return;
    }
    if (ec && parser.handler().rootIsObject) throw notAnArray("object");
    if (ec) {
        const char* why = parser.handler().failure;
        const std::string reason = why ? std::string(why) : ec.message();
        throw Json::parse_error(101, "[json.exception.parse_error.101] parse error at byte " + std::to_string(used + 1) +
                                         ": " + reason);
    }
}

}  // namespace

void forEachElementTape(std::string_view text, const JsonLimits& limits, JsonElementSink& sink) {
    if (limits.skipDepth >= 0) {
        JsonLimits rest = limits;
        rest.skipDepth = -1;
        forEachElementTape(withoutDeepContainers(text, limits.skipDepth), rest, sink);
        return;
    }
    text = withoutByteOrderMark(text);
    bj::basic_parser<JsonTapeBuilder> parser(shallowOptions(limits), limits);
    auto* builder = &const_cast<JsonTapeBuilder&>(parser.handler());
    builder->sink = &sink;
    builder->nested = sink.nestedList();
    builder->setSource(text);
    bool tooDeep = false;
    runTape(text, parser, tooDeep);
    if (tooDeep) {
        // Too deep for the caller's stack: the rest is read whole, elsewhere.
        Json root = parseWith(text, limits);
        if (!root.is_array()) throw notAnArray(root.type_name());
        auto& elements = root.arrayRef();
        for (std::size_t i = builder->delivered; i < elements.size(); ++i) sink.element(elements[i]);
        return;
    }
    const JsonTapeValue root(&builder->tape, 0);
    if (!root.isArray()) throw notAnArray(root.toJson().type_name());
}

Json readWithListMember(std::string_view text, const JsonLimits& limits, std::string_view key, JsonElementSink& sink,
                        bool& listRead) {
    listRead = false;
    if (limits.skipDepth >= 0) {
        JsonLimits rest = limits;
        rest.skipDepth = -1;
        return readWithListMember(withoutDeepContainers(text, limits.skipDepth), rest, key, sink, listRead);
    }
    text = withoutByteOrderMark(text);
    bj::basic_parser<JsonTapeBuilder> parser(shallowOptions(limits), limits);
    auto* builder = &const_cast<JsonTapeBuilder&>(parser.handler());
    builder->sink = &sink;
    builder->nested = sink.nestedList();
    builder->setSource(text);
    builder->memberMode = true;
    builder->memberKey = key;
    bool tooDeep = false;
    runTape(text, parser, tooDeep);
    if (tooDeep) {
        sink.restart();
        return parseWith(text, limits);
    }
    listRead = builder->lastTargetRead;
    return JsonTapeValue(&builder->tape, 0).toJson();
}

Json::CheckedText Json::check(std::string_view text, const JsonLimits& limits) {
    if (limits.skipDepth >= 0) {
        JsonLimits rest = limits;
        rest.skipDepth = -1;
        return check(withoutDeepContainers(text, limits.skipDepth), rest);
    }
    text = withoutByteOrderMark(text);
    bj::parse_options options;
    options.max_depth = std::min(allowedLevels(limits), kShallowLevels);
    bj::basic_parser<JsonChecker> parser(options, limits);
    bj::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (!ec && used < text.size()) ec = bj::error::extra_data;
    if (ec) {
        const char* why = ec == bj::error::too_deep ? "nested too deeply" : parser.handler().failure;
        const std::string reason = why ? std::string(why) : ec.message();
        throw parse_error(101, "[json.exception.parse_error.101] parse error at byte " + std::to_string(used + 1) +
                                   ": " + reason);
    }
    return parser.handler().found;
}

Json Json::parse(std::string_view text, std::nullptr_t, bool allowExceptions) {
    try {
        return parseWith(text, JsonLimits{});
    } catch (const parse_error&) {
        if (allowExceptions) throw;
        return Json(value_t::discarded);
    }
}

}  // namespace vondi
