/*
 * Converts a photo of an assessment from JSON to a typed record and back to JSON or an in-memory
 * map, and creates such a photo on the server. create is a coroutine: it awaits the shared HTTP
 * client, posts the caller's body and decodes the reply with fromJson, so a new photo follows the
 * same reading rules as any other. The S3 image carries the id of its photo, and both the
 * constructor and fromJson set it through stampObjectScopes once the image is in place.
 */
#include "vondi_common/models/assessment_image.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/api/shared_http_client.h"

namespace vondi {

namespace {

}  // namespace

// The stamp needs the id from the base class and the image, so it runs in the body, after both are
// initialised.
AssessmentImage::AssessmentImage(std::string id, std::optional<S3Object> image)
    : BaseModelWithStatus(std::move(id)), image(std::move(image)) {
    stampObjectScopes();
}

void AssessmentImage::stampObjectScopes() {
    if (image) image->assessmentImageId = id;
}

AssessmentImagePtr AssessmentImage::fromJson(const Json& json) {
    // Lives until the return and so spans the nested damage items, line items and assessment read
    // below.
    ReadDepthGuard guard;
    if (!json.is_object()) throwWrongType(json, "Map<String, dynamic>", "AssessmentImage");
    // A missing id becomes an empty text, not an error.
    auto record = std::make_shared<AssessmentImage>(optionalText(json, "id").value_or(""));
    AssessmentImage& p = *record;
    p.name = optionalText(json, "name");
    p.description = optionalText(json, "description");
    p.image = readObject(json, "image", S3Object::fromJson);
    p.isChecked = optionalBool(json, "isChecked");
    p.location = optionalText(json, "location");
    p.summary = optionalText(json, "summary");
    p.damageItems = readObjectList(json, "damageItems", DamageItem::fromJson);
    p.lineItems = readObjectList(json, "lineItems", LineItem::fromJson);
    p.assessment = readIfIdPresent(json, "assessment", Assessment::fromJson);
    p.usages = readObjectList(json, "usages", Usage::fromJson);
    p.imageMeasurementResults = readObjectList(json, "imageMeasurementResults", ImageMeasurementResult::fromJson);
    p.authenticity = optionalDouble(json, "authenticity");
    p.relevanceScore = optionalDouble(json, "relevanceScore");
    p.suggestions = optionalText(json, "suggestions");
    p.metadataAnalysisStatus = optionalText(json, "metadataAnalysisStatus");
    p.metadataAnalysisError = optionalText(json, "metadataAnalysisError");
    p.measurementAnalysisStatus = optionalText(json, "measurementAnalysisStatus");
    p.measurementAnalysisError = optionalText(json, "measurementAnalysisError");
    // The status is assigned only when a text is there; otherwise the one the constructor left
    // stays in place.
    if (auto text = optionalText(json, "status")) p.status = ProcessingStatus::fromString(text);
    p.errorMessage = optionalText(json, "errorMessage");
    p.createdAt = optionalDateTime(json, "createdAt");
    p.updatedAt = optionalDateTime(json, "updatedAt");
    p.deletedAt = optionalDateTime(json, "deletedAt");
    // The record was constructed without an image, so the constructor's stamp marked nothing. This
    // one has to follow the assignment of p.image.
    p.stampObjectScopes();
    return record;
}

Json AssessmentImage::toJson() const {
    // Adds to the base class's object, which is also where the status, error message and dates are
    // left. Absent values and empty lists get no key.
    Json json = BaseModelWithStatus::toJson();
    if (name) json["name"] = *name;
    if (location) json["location"] = *location;
    if (description) json["description"] = *description;
    if (summary) json["summary"] = *summary;
    if (image) json["image"] = image->toJson();
    // Written as null when unset, while the other optional members are left out.
    json["isChecked"] = isChecked ? Json(*isChecked) : Json();
    if (!damageItems.empty()) json["damageItems"] = toJsonList(damageItems);
    if (!lineItems.empty()) json["lineItems"] = toJsonList(lineItems);
    if (assessment) json["assessment"] = assessment->toJson();
    if (!usages.empty()) json["usages"] = toJsonList(usages);
    if (!imageMeasurementResults.empty()) json["imageMeasurementResults"] = toJsonList(imageMeasurementResults);
    if (authenticity) json["authenticity"] = *authenticity;
    if (relevanceScore) json["relevanceScore"] = *relevanceScore;
    if (suggestions) json["suggestions"] = *suggestions;
    if (metadataAnalysisStatus) json["metadataAnalysisStatus"] = *metadataAnalysisStatus;
    if (metadataAnalysisError) json["metadataAnalysisError"] = *metadataAnalysisError;
    if (measurementAnalysisStatus) json["measurementAnalysisStatus"] = *measurementAnalysisStatus;
    if (measurementAnalysisError) json["measurementAnalysisError"] = *measurementAnalysisError;
    return json;
}

AnyMap AssessmentImage::toMap() const {
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("name", name);
    map.set("description", description);
    map.set("image", image);
    map.set("summary", summary);
    map.set("location", location);
    map.set("isChecked", isChecked);
    map.set("damageItems", damageItems);
    map.set("lineItems", lineItems);
    map.set("assessment", assessment);
    map.set("usages", usages);
    map.set("imageMeasurementResults", imageMeasurementResults);
    map.set("authenticity", authenticity);
    // From here on a key is set only when there is a value, while the members above are handed
    // over even when unset. Code that reads the map has to allow for these six keys being absent.
    if (relevanceScore) map.set("relevanceScore", *relevanceScore);
    if (suggestions) map.set("suggestions", *suggestions);
    if (metadataAnalysisStatus) map.set("metadataAnalysisStatus", *metadataAnalysisStatus);
    if (metadataAnalysisError) map.set("metadataAnalysisError", *metadataAnalysisError);
    if (measurementAnalysisStatus) map.set("measurementAnalysisStatus", *measurementAnalysisStatus);
    if (measurementAnalysisError) map.set("measurementAnalysisError", *measurementAnalysisError);
    return map;
}

// create awaits this before it builds the request, so a failure to get the client ends create at
// that point.
engine::Future<std::shared_ptr<HttpClientWrapper>> AssessmentImage::getSharedHttpClient() {
    return sharedHttpClient();
}

// The body is taken by value so that it lives in the coroutine's frame across the awaits. A
// reference could outlast the caller's object.
engine::Future<AssessmentImagePtr> AssessmentImage::create(Json body) {
    std::shared_ptr<HttpClientWrapper> http = co_await getSharedHttpClient();
    PostOptions options;
    options.body = std::move(body);
    options.operationName = std::string("createAssessmentImage");
    std::string url = apiUrl({std::string("assessment-images")});
    // The address and the options are moved into the call and must not be used after it.
    HttpResponse reply = co_await http->post(std::move(url), std::move(options));
    Json json = reply.json();
    // fromJson tests for an object as well, but this test comes first and so decides the error for
    // a reply that is, say, a list or null.
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    co_return fromJson(json);
}

}  // namespace vondi
