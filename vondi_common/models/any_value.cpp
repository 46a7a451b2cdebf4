/*
 * Holds JSON-like values in memory and turns them to and from Json. A map is a flat vector of
 * entries searched from the front, and set and operator[] look a key up through find before
 * adding, which keeps keys unique. Reading and writing recurse through lists and maps, so nested
 * data is handled by the same two functions at each level. Pointers and references given out by
 * the lookups point into the vector, so adding or erasing an entry can invalidate them.
 */
#include "vondi_common/models/any_value.h"

#include "vondi_common/models/skeleton_model.h"

#include <algorithm>

namespace vondi {

AnyMap::AnyMap(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    // Going through set means a repeated key keeps its first position but takes the last value:
    // {a:1, b:2, a:3} becomes a:3, b:2.
    for (const auto& entry : entries) set(entry.first, entry.second);
}

const AnyValue* AnyMap::find(std::string_view key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

AnyValue* AnyMap::find(std::string_view key) {
    for (auto& entry : entries_) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

AnyValue& AnyMap::operator[](std::string_view key) {
    if (AnyValue* found = find(key)) return *found;
    // Adding may reallocate the vector, so a reference kept from an earlier call must not be used
    // after a new key goes in.
    entries_.emplace_back(std::string(key), AnyValue());
    return entries_.back().second;
}

void AnyMap::set(std::string key, AnyValue value) {
    if (AnyValue* found = find(key)) {
        *found = std::move(value);
    } else {
        entries_.emplace_back(std::move(key), std::move(value));
    }
}

bool AnyMap::erase(std::string_view key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    // Later entries move down one place, which keeps their order.
    entries_.erase(it);
    return true;
}

std::vector<std::string> AnyMap::keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) keys.push_back(entry.first);
    return keys;
}

// Order matters, as for the insertion-ordered maps the records build.
bool AnyMap::operator==(const AnyMap& other) const { return entries_ == other.entries_; }

Json AnyMap::toJson() const {
    Json json = Json::object();
    for (const auto& [key, value] : entries_) json[key] = value.toJson();
    return json;
}

AnyValue AnyValue::fromJson(const Json& json) {
    switch (json.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return AnyValue();
        case Json::value_t::boolean:
            return AnyValue(json.get<bool>());
        case Json::value_t::number_integer:
            return AnyValue(json.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            const auto u = json.get<std::uint64_t>();
            // Integers are held signed, so a value past INT64_MAX becomes a real and may lose low
            // digits: 18446744073709551615 is kept as 18446744073709551616.0, while 5 stays the
            // integer 5.
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return AnyValue(static_cast<double>(u));
            return AnyValue(static_cast<std::int64_t>(u));
        }
        case Json::value_t::number_float:
            return AnyValue(json.get<double>());
        case Json::value_t::string:
            return AnyValue(json.get<std::string>());
        case Json::value_t::array: {
            AnyList list;
            list.reserve(json.size());
            for (const auto& item : json) list.push_back(fromJson(item));
            return AnyValue(std::move(list));
        }
        case Json::value_t::object: {
            AnyMap map;
            for (const auto& [key, value] : json.items()) map.set(key, fromJson(value));
            return AnyValue(std::move(map));
        }
        case Json::value_t::binary: {
            AnyList list;
            // Bytes become plain integers, so a 0xFF byte reads as 255.
            for (auto byte : json.get_binary()) list.push_back(AnyValue(static_cast<std::int64_t>(byte)));
            return AnyValue(std::move(list));
        }
    }
    return AnyValue();
}

Json AnyValue::toJson() const {
    // The kind is the variant's index cast to Kind, so the enumerators and the variant's
    // alternatives must stay in the same order; otherwise std::get throws here.
    switch (kind()) {
        case Kind::null: return nullptr;
        case Kind::boolean: return std::get<bool>(v_);
        case Kind::integer: return std::get<std::int64_t>(v_);
        case Kind::real: return std::get<double>(v_);
        case Kind::text: return std::get<std::string>(v_);
        // Times and enumeration values leave as text, so reading the result back with fromJson
        // gives text values, not the original kinds.
        case Kind::dateTime: return std::get<DateTime>(v_).toUtc().toIso8601String();
        case Kind::enumeration: return std::string(std::get<EnumValue>(v_).text());
        case Kind::record: return std::get<Record>(v_)->toJson();
        case Kind::list: {
            Json array = Json::array();
            for (const auto& item : std::get<AnyList>(v_)) array.push_back(item.toJson());
            return array;
        }
        case Kind::map: return std::get<AnyMap>(v_).toJson();
    }
    return nullptr;
}

const char* AnyValue::kindName() const {
    switch (kind()) {
        case Kind::null: return "Null";
        case Kind::boolean: return "bool";
        case Kind::integer: return "int";
        case Kind::real: return "double";
        case Kind::text: return "String";
        case Kind::dateTime: return "DateTime";
        case Kind::enumeration: return "enum";
        case Kind::record: return "record";
        case Kind::list: return "List";
        case Kind::map: return "Map";
    }
    return "unknown";
}

bool AnyValue::operator==(const AnyValue& other) const {
    // There is no numeric conversion: integer 1 and real 1.0 differ.
    if (kind() != other.kind()) return false;
    if (isRecord()) {
        const auto& a = std::get<Record>(v_);
        const auto& b = std::get<Record>(other.v_);
        // One shared record equals itself without a deep comparison; two separate records are
        // compared by content.
        return a == b || *a == *b;
    }
    // Lists and maps come back to this operator for their elements, so nested records are compared
    // by content too.
    return v_ == other.v_;
}

}  // namespace vondi
