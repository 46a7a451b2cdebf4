#include "vondi_common/models/event.h"
#include "vondi_common/utils/text.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/property.h"

#include <glib.h>

namespace vondi {

namespace {

struct EventTypeNames {
    std::string_view wire;
    std::string_view name;
    std::array<std::string_view, 4> aliases;  // lower case; unused slots empty
    std::string_view description;
};

constexpr std::array<EventTypeNames, 8> kEventTypeNames = {{
    {"PROPERTY", "property", {"property", "home", "house", ""},
     "Damage to residential or commercial property including buildings, contents, and structures"},
    {"VEHICLE", "vehicle", {"vehicle", "car", "auto", "motor"},
     "Damage to cars, motorcycles, trucks, or other motor vehicles"},
    {"PERSONAL", "personal", {"personal", "belongings", "", ""},
     "Loss or damage to personal belongings like electronics, jewelry, or clothing"},
    {"COMMERCIAL", "commercial", {"commercial", "business", "", ""},
     "Business-related insurance claims including liability, property, and equipment"},
    {"TRAVEL", "travel", {"travel", "", "", ""},
     "Travel-related incidents including cancellations, medical emergencies, or lost luggage"},
    {"HEALTH", "health", {"health", "medical", "", ""}, "Medical expenses and health-related insurance claims"},
    {"LIFE", "life", {"life", "", "", ""}, "Life insurance claims and beneficiary payouts"},
    {"OTHER", "other", {"", "", "", ""}, "Other types of insurance claims not covered by the main categories"},
}};

// ASCII lower case is enough: every name is ASCII, and no other character
// lower-cases to a lone ASCII letter that occurs in them. Not std::tolower,
// which follows the process locale.
}  // namespace

std::string_view EventType::wireText() const { return kEventTypeNames[v_].wire; }
std::string_view EventType::name() const { return kEventTypeNames[v_].name; }
std::string_view EventType::description() const { return kEventTypeNames[v_].description; }
std::string EventType::toString() const { return "EventType." + std::string(name()); }

EventType EventType::fromString(const std::optional<std::string>& text) {
    if (!text) return property;
    const std::string lower = lowerAscii(*text);
    for (std::size_t i = 0; i < kEventTypeNames.size(); ++i) {
        for (std::string_view alias : kEventTypeNames[i].aliases) {
            if (!alias.empty() && alias == lower) return EventType(static_cast<Value>(i));
        }
    }
    return other;
}

const std::array<EventType, 8>& EventType::values() {
    static const std::array<EventType, 8> all = {property, vehicle, personal, commercial, travel, health, life, other};
    return all;
}

EventPtr Event::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    auto event = std::make_shared<Event>(requiredText(json, "id"));
    event->name = optionalText(json, "name");
    event->claimNumber = optionalText(json, "claimNumber");
    if (auto type = optionalText(json, "eventType")) event->eventType = EventType::fromString(type);
    event->dateOfClaim = optionalDateTime(json, "dateOfClaim");
    event->dateOfLoss = optionalDateTime(json, "dateOfLoss");
    event->dateOfMakeSafe = optionalDateTime(json, "dateOfMakeSafe");
    event->isMakeSafe = optionalBool(json, "isMakeSafe");
    event->weather = optionalText(json, "weather");
    event->description = optionalText(json, "description");
    event->incidentType = optionalText(json, "incidentType");
    event->claimSummary = optionalText(json, "claimSummary");
    event->extractedDetails = optionalText(json, "extractedDetails");
    if (auto step = optionalText(json, "currentStep")) event->currentStep = ClaimStep::fromJsonString(step);
    if (const Json* property = presentMember(json, "property")) {
        if (!property->is_object()) throwWrongType(*property, "Map<String, dynamic>?", "property");
        event->property = Property::fromJson(*property);
    }
    event->assessments = readObjectList(json, "assessments", &Assessment::fromJson);
    event->images = readObjectList(json, "images", &ClaimPhoto::fromJson);
    event->documents = readObjectList(json, "documents", &S3Object::fromJson);
    if (auto status = optionalText(json, "status")) event->status = ProcessingStatus::fromString(status);
    event->errorMessage = optionalText(json, "errorMessage");
    event->createdAt = optionalDateTime(json, "createdAt");
    event->updatedAt = optionalDateTime(json, "updatedAt");
    event->deletedAt = optionalDateTime(json, "deletedAt");
    return event;
}

Json Event::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    putIfSet(json, "name", name);
    putIfSet(json, "claimNumber", claimNumber);
    if (eventType) json["eventType"] = eventType->toJson();
    putFormattedTime(json, "dateOfClaim", dateOfClaim);
    putFormattedTime(json, "dateOfLoss", dateOfLoss);
    putFormattedTime(json, "dateOfMakeSafe", dateOfMakeSafe);
    if (isMakeSafe) json["isMakeSafe"] = *isMakeSafe;
    putIfSet(json, "weather", weather);
    putIfSet(json, "description", description);
    putIfSet(json, "incidentType", incidentType);
    putIfSet(json, "claimSummary", claimSummary);
    putIfSet(json, "extractedDetails", extractedDetails);
    if (currentStep) json["currentStep"] = currentStep->toJson();
    if (property) json["property"] = property->toJson();
    if (!assessments.empty()) json["assessments"] = toJsonList(assessments);
    if (!images.empty()) json["images"] = toJsonList(images);
    if (!documents.empty()) json["documents"] = toJsonList(documents);
    return json;
}

AnyMap Event::toMap() const {
    // The base's entries keep their places; the claim's follow.
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("id", id);
    map.set("name", name);
    map.set("claimNumber", claimNumber);
    map.set("eventType", eventType);
    map.set("dateOfClaim", dateOfClaim);
    map.set("dateOfLoss", dateOfLoss);
    map.set("dateOfMakeSafe", dateOfMakeSafe);
    map.set("isMakeSafe", isMakeSafe);
    map.set("weather", weather);
    map.set("description", description);
    map.set("incidentType", incidentType);
    map.set("claimSummary", claimSummary);
    map.set("extractedDetails", extractedDetails);
    map.set("currentStep", currentStep);
    map.set("property", property);
    map.set("assessments", assessments);
    map.set("images", images);
    map.set("documents", documents);
    map.set("createdAt", createdAt);
    map.set("updatedAt", updatedAt);
    map.set("deletedAt", deletedAt);
    return map;
}

Json Event::extractedDetailsMap() const {
    if (!extractedDetails) return Json::object();
    return readJsonObjectText(*extractedDetails);
}

}  // namespace vondi
