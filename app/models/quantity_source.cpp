#include "app/models/quantity_source.h"

#include <array>

namespace quillory {

namespace {

struct QuantitySourceNames {
    std::string_view wire;
    std::string_view label;
};

constexpr std::array<QuantitySourceNames, 5> kQuantitySourceNames{{
    {"formula", "Formula"},
    {"placed", "Placed"},
    {"document", "Document"},
    {"allowance", "Allowance"},
    {"none", "No source"},
}};

}  // namespace

std::string_view QuantitySource::wireValue() const { return kQuantitySourceNames[v_].wire; }
std::string_view QuantitySource::label() const { return kQuantitySourceNames[v_].label; }
// The value's name in code is its wire value.
std::string QuantitySource::toString() const { return "QuantitySource." + std::string(wireValue()); }

std::optional<QuantitySource> QuantitySource::fromWire(std::string_view text) {
    for (std::size_t i = 0; i < kQuantitySourceNames.size(); ++i) {
        if (kQuantitySourceNames[i].wire == text) return QuantitySource(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::map<std::string, QuantitySource> QuantitySource::mapFromJson(const vondi::Json& value) {
    std::map<std::string, QuantitySource> out;
    if (!value.is_object()) return out;
    for (const auto& [id, wire] : value.get_ref<const vondi::Json::object_t&>()) {
        if (!wire.is_string()) continue;
        if (auto source = fromWire(wire.get_ref<const std::string&>())) out.emplace(std::string(id), *source);
    }
    return out;
}

}  // namespace quillory
