#include "vondi_common/models/address.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

namespace {

// A number, or text holding one; text that is not a number gives none.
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
    putIfSet(json, "sourceId", sourceId);
    putIfSet(json, "houseNumber", houseNumber);
    putIfSet(json, "unitNumber", unitNumber);
    putIfSet(json, "houseName", houseName);
    putIfSet(json, "streetName", streetName);
    putIfSet(json, "suburb", suburb);
    putIfSet(json, "city", city);
    putIfSet(json, "state", state);
    putIfSet(json, "postcode", postcode);
    putIfSet(json, "country", country);
    putIfSet(json, "fullAddress", fullAddress);
    putIfSet(json, "displayAddress", displayAddress);
    putIfSet(json, "location", location);
    putIfSet(json, "building", building);
    putIfSet(json, "buildingLevels", buildingLevels);
    putIfSet(json, "buildingMaterial", buildingMaterial);
    putIfSet(json, "buildingColour", buildingColour);
    putIfSet(json, "buildingHeight", buildingHeight);
    putIfSet(json, "buildingMinLevel", buildingMinLevel);
    putIfSet(json, "buildingUse", buildingUse);
    putIfSet(json, "roofMaterial", roofMaterial);
    putIfSet(json, "roofShape", roofShape);
    putIfSet(json, "roofColour", roofColour);
    putIfSet(json, "levels", levels);
    putIfSet(json, "apartments", apartments);
    putIfSet(json, "constructionDate", constructionDate);
    putIfSet(json, "height", height);
    putIfSet(json, "maxLevel", maxLevel);
    putIfSet(json, "entrance", entrance);
    putIfSet(json, "buildingArchitecture", buildingArchitecture);
    putIfSet(json, "buildingFireproof", buildingFireproof);
    putIfSet(json, "buildingFlats", buildingFlats);
    putIfSet(json, "dataSource", dataSource);
    return json;
}

std::vector<Address> Address::listFromSearchReply(const Json& reply) {
    requireObject(reply);
    return readObjectList(reply, "addresses", &Address::fromJson);
}

}  // namespace vondi
