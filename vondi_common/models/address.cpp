#include "vondi_common/models/address.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

namespace {

// A number, or text holding one; text that is not a number gives none.
std::optional<double> lenientDouble(const Json& json, const char* key) {
    try {
        return optionalDoubleOrText(json, key);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

template <typename T>
void put(Json& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}

}  // namespace

Address Address::fromJson(const Json& json) {
    requireObject(json);
    Address a(requiredText(json, "id"));
    a.sourceId = optionalText(json, "sourceId");
    a.houseNumber = optionalText(json, "houseNumber");
    a.unitNumber = optionalText(json, "unitNumber");
    a.houseName = optionalText(json, "houseName");
    a.streetName = optionalText(json, "streetName");
    a.suburb = optionalText(json, "suburb");
    a.city = optionalText(json, "city");
    a.state = optionalText(json, "state");
    a.postcode = optionalText(json, "postcode");
    a.country = optionalText(json, "country");
    a.fullAddress = optionalText(json, "fullAddress");
    a.displayAddress = optionalText(json, "displayAddress");
    a.location = optionalDoubleList(json, "location");
    a.building = optionalText(json, "building");
    a.buildingLevels = optionalInt(json, "buildingLevels");
    a.buildingMaterial = optionalText(json, "buildingMaterial");
    a.buildingColour = optionalText(json, "buildingColour");
    a.buildingHeight = lenientDouble(json, "buildingHeight");
    a.buildingMinLevel = optionalInt(json, "buildingMinLevel");
    a.buildingUse = optionalText(json, "buildingUse");
    a.roofMaterial = optionalText(json, "roofMaterial");
    a.roofShape = optionalText(json, "roofShape");
    a.roofColour = optionalText(json, "roofColour");
    a.levels = optionalInt(json, "levels");
    a.apartments = optionalInt(json, "apartments");
    a.constructionDate = optionalText(json, "constructionDate");
    a.height = lenientDouble(json, "height");
    a.maxLevel = optionalInt(json, "maxLevel");
    a.entrance = optionalText(json, "entrance");
    a.buildingArchitecture = optionalText(json, "buildingArchitecture");
    a.buildingFireproof = optionalBool(json, "buildingFireproof");
    a.buildingFlats = optionalInt(json, "buildingFlats");
    a.dataSource = optionalText(json, "dataSource");
    return a;
}

Json Address::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    put(json, "sourceId", sourceId);
    put(json, "houseNumber", houseNumber);
    put(json, "unitNumber", unitNumber);
    put(json, "houseName", houseName);
    put(json, "streetName", streetName);
    put(json, "suburb", suburb);
    put(json, "city", city);
    put(json, "state", state);
    put(json, "postcode", postcode);
    put(json, "country", country);
    put(json, "fullAddress", fullAddress);
    put(json, "displayAddress", displayAddress);
    put(json, "location", location);
    put(json, "building", building);
    put(json, "buildingLevels", buildingLevels);
    put(json, "buildingMaterial", buildingMaterial);
    put(json, "buildingColour", buildingColour);
    put(json, "buildingHeight", buildingHeight);
    put(json, "buildingMinLevel", buildingMinLevel);
    put(json, "buildingUse", buildingUse);
    put(json, "roofMaterial", roofMaterial);
    put(json, "roofShape", roofShape);
    put(json, "roofColour", roofColour);
    put(json, "levels", levels);
    put(json, "apartments", apartments);
    put(json, "constructionDate", constructionDate);
    put(json, "height", height);
    put(json, "maxLevel", maxLevel);
    put(json, "entrance", entrance);
    put(json, "buildingArchitecture", buildingArchitecture);
    put(json, "buildingFireproof", buildingFireproof);
    put(json, "buildingFlats", buildingFlats);
    put(json, "dataSource", dataSource);
    return json;
}

}  // namespace vondi
