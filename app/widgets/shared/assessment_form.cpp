#include "app/widgets/shared/assessment_form.h"

#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/countries.h"
#include "vondi_common/utils/percent.h"
#include "vondi_common/utils/text.h"

#include <charconv>
#include <cmath>

namespace quillory {

using vondi::Json;

namespace {

// Metadata is typed by users and comes back from the server: bounded like any
// reply, so a hostile text costs neither stack nor memory.
vondi::JsonLimits metadataLimits() {
    vondi::JsonLimits limits;
    limits.maxDepth = 512;
    limits.maxKeys = 20000;
    return limits;
}

std::string trimmed(const std::string& text) { return std::string(vondi::trimWhitespace(text)); }

}  // namespace

std::string decimalText(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return std::string();
    return std::string(buffer, end);
}

MetadataRowsResult metadataRowsFromText(const std::optional<std::string>& text) {
    MetadataRowsResult result;
    if (text && !text->empty()) {
        try {
            const Json decoded = Json::parse(*text, metadataLimits());
            if (!decoded.is_object()) {
                result.error = "metadata is not a JSON object";
            } else {
                for (const auto& item : decoded.items()) {
                    const Json& value = item.value();
                    std::string shown;
                    if (value.is_string()) {
                        shown = value.get<std::string>();
                    } else if (!value.is_null()) {
                        shown = value.dump();
                    }
                    result.rows.push_back({item.key(), std::move(shown)});
                }
            }
        } catch (const Json::exception& error) {
            result.error = error.what();
        }
    }
    if (result.rows.empty()) result.rows.push_back({});
    return result;
}

std::string metadataText(const std::vector<MetadataFieldRow>& rows) {
    Json map = Json::object();
    for (const auto& row : rows) {
        const std::string key = trimmed(row.key);
        if (key.empty()) continue;
        // Assigning keeps a key's first position.
        map[key] = row.value;
    }
    return map.dump();
}

PropertyFieldTexts PropertyFieldTexts::of(const vondi::Property& property) {
    PropertyFieldTexts texts;
    texts.name = property.name.value_or("");
    texts.address = property.address.value_or("");
    texts.owner = property.propertyOwner.value_or("");
    texts.squareMeter = property.squareMeter ? decimalText(*property.squareMeter) : "";
    texts.bedrooms = property.bedrooms ? std::to_string(*property.bedrooms) : "";
    texts.bathrooms = property.bathrooms ? std::to_string(*property.bathrooms) : "";
    texts.yearBuilt = property.yearBuilt ? std::to_string(*property.yearBuilt) : "";
    texts.roomHeight = property.roomHeight ? decimalText(*property.roomHeight) : "2.4";
    return texts;
}

std::optional<double> numberOfText(const std::string& text) {
    const std::string_view view = vondi::trimWhitespace(text);
    if (view.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> integerOfText(const std::string& text) { return vondi::parseWholeNumber(text); }

void appendLocaleKeys(Json& body, const LocaleChoice& locale) {
    if (locale.country) body["country"] = *locale.country;
    if (locale.unitSystem) body["unitSystem"] = *locale.unitSystem;
    if (locale.currency) {
        body["currency"] = *locale.currency;
        body["currencySymbol"] = locale.currencySymbol
                                     ? *locale.currencySymbol
                                     : std::string(vondi::Currency::fromString(*locale.currency).symbol());
    }
}

std::string defaultAssessmentName(vondi::AssessmentType type) {
    if (type == vondi::AssessmentType::projectManagement) return "Project Management";
    return std::string(type.displayName());
}

Json assessmentCreateBody(const AssessmentFormValues& values) {
    Json body = Json::object();
    body["name"] = values.name.empty() ? defaultAssessmentName(values.type) : values.name;
    body["category"] = std::string(values.type.wireText());
    body["dateInspected"] = vondi::SkeletonModel::formatDateTime(values.dateInspected).value_or("");
    body["description"] = values.description;
    if (!values.weather.empty()) body["weather"] = values.weather;
    const std::string taxName = trimmed(values.taxName);
    if (!taxName.empty()) body["taxName"] = taxName;
    if (auto rate = vondi::parsePercent(values.taxRateText)) body["taxRate"] = *rate;
    appendLocaleKeys(body, values.locale);
    if (!values.clientId.empty()) body["clientId"] = values.clientId;
    Json lists = Json::array();
    for (const auto& id : values.priceListIds) lists.push_back(id);
    body["priceListIds"] = std::move(lists);
    body["status"] = "DRAFT";
    return body;
}

std::optional<Json> propertyUpdatePayload(const std::string& id, const PropertyFieldTexts& fields,
                                          const std::string& address, const std::optional<std::string>& country,
                                          vondi::PropertyType type) {
    if (id.empty() && trimmed(fields.name).empty() && trimmed(address).empty() && trimmed(fields.owner).empty()) {
        return std::nullopt;
    }
    Json property = Json::object();
    if (!id.empty()) property["id"] = id;
    property["name"] = fields.name;
    property["address"] = address;
    property["propertyOwner"] = fields.owner;
    property["country"] = country ? Json(*country) : Json();
    property["propertyType"] = std::string(type.wireText());
    if (auto size = numberOfText(fields.squareMeter)) property["squareMeter"] = *size;
    if (auto bedrooms = integerOfText(fields.bedrooms)) property["bedrooms"] = *bedrooms;
    if (auto bathrooms = integerOfText(fields.bathrooms)) property["bathrooms"] = *bathrooms;
    if (auto year = integerOfText(fields.yearBuilt)) property["yearBuilt"] = *year;
    if (auto height = numberOfText(fields.roomHeight)) property["roomHeight"] = *height;
    return property;
}

Json assessmentEditBody(const AssessmentFormValues& values, const std::optional<Json>& property,
                        const std::vector<MetadataFieldRow>& metadata) {
    Json body = Json::object();
    body["name"] = values.name;
    body["description"] = values.description;
    if (!values.weather.empty()) body["weather"] = values.weather;
    body["dateInspected"] = vondi::SkeletonModel::formatDateTime(values.dateInspected).value_or("");
    body["category"] = std::string(values.type.wireText());
    body["taxName"] = trimmed(values.taxName);
    if (auto rate = vondi::parsePercent(values.taxRateText)) body["taxRate"] = *rate;
    appendLocaleKeys(body, values.locale);
    body["clientId"] = values.clientId;
    Json lists = Json::array();
    for (const auto& id : values.priceListIds) lists.push_back(id);
    body["priceListIds"] = std::move(lists);
    if (property) body["property"] = *property;
    body["metadata"] = metadataText(metadata);
    return body;
}

}  // namespace quillory
