#pragma once

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// One result of the address search: a postal address, its position and what
// the data source knows of the building there. No base: no times, no status.
class Address {
public:
    std::string id;
    std::optional<std::string> sourceId;
    std::optional<std::string> houseNumber;
    std::optional<std::string> unitNumber;
    std::optional<std::string> houseName;
    std::optional<std::string> streetName;
    std::optional<std::string> suburb;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> postcode;
    std::optional<std::string> country;
    std::optional<std::string> fullAddress;
    std::optional<std::string> displayAddress;
    // Latitude then longitude; 0, 0 stands for no position.
    std::optional<std::vector<double>> location;
    std::optional<std::string> building;
    std::optional<std::int64_t> buildingLevels;
    std::optional<std::string> buildingMaterial;
    std::optional<std::string> buildingColour;
    std::optional<double> buildingHeight;
    std::optional<std::int64_t> buildingMinLevel;
    std::optional<std::string> buildingUse;
    std::optional<std::string> roofMaterial;
    std::optional<std::string> roofShape;
    std::optional<std::string> roofColour;
    std::optional<std::int64_t> levels;
    std::optional<std::int64_t> apartments;
    std::optional<std::string> constructionDate;
    std::optional<double> height;
    std::optional<std::int64_t> maxLevel;
    std::optional<std::string> entrance;
    std::optional<std::string> buildingArchitecture;
    std::optional<bool> buildingFireproof;
    std::optional<std::int64_t> buildingFlats;
    std::optional<std::string> dataSource;

    Address() = default;
    explicit Address(std::string id) : id(std::move(id)) {}

    // "id" must be text. Wrong JSON types raise TypeError; height texts that
    // are not numbers give none.
    static Address fromJson(const Json& json);
    // "id", then every set field in declaration order.
    Json toJson() const;

    // The matches of an address search reply: an object whose "addresses"
    // list holds them. Another shape raises TypeError.
    static std::vector<Address> listFromSearchReply(const Json& reply);
};

}  // namespace vondi
