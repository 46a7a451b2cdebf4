#include "vondi_common/models/pdf_page.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"

namespace vondi {

namespace {

// The member of an object-valued key that is consulted only as a fallback;
// the key must then hold an object (or be missing or null).
const Json* nestedMember(const Json& json, const std::string& objectKey, const std::string& memberKey) {
    const Json* object = presentMember(json, objectKey);
    if (!object) return nullptr;
    if (!object->is_object()) throwWrongType(*object, "Map<String, dynamic>?", objectKey);
    return presentMember(*object, memberKey) ? object : nullptr;
}

// Reads `key`, or when it is missing or null the fallback member `memberKey`
// of the object under `objectKey` (or of the map itself when objectKey is empty).
template <typename T>
std::optional<T> withFallback(const Json& json, const std::string& key, const std::string& objectKey,
                              const std::string& memberKey, std::optional<T> (*read)(const Json&, std::string_view)) {
    if (presentMember(json, key)) return read(json, key);
    if (objectKey.empty()) return read(json, memberKey);
    if (const Json* object = nestedMember(json, objectKey, memberKey)) return read(*object, memberKey);
    return {};
}

}  // namespace

PDFPage::PDFPage(std::string id, std::int64_t pageNumber) : BaseModelWithStatus(std::move(id)), pageNumber(pageNumber) {}

PDFPagePtr PDFPage::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json, "PDFPage");
    auto record = std::make_shared<PDFPage>(optionalText(json, "id").value_or(""), optionalInt(json, "pageNumber").value_or(0));
    PDFPage& page = *record;
    page.fileName = optionalText(json, "fileName");
    page.pageImage = readObject(json, "pageImage", S3Object::fromJson);
    page.pageWidth = optionalDouble(json, "pageWidth");
    page.pageHeight = optionalDouble(json, "pageHeight");
    page.dpi = optionalTruncatedInt(json, "dpi");
    page.imageMeasurementResults = readObjectList(json, "imageMeasurementResults", ImageMeasurementResult::fromJson);
    page.lineItems = readObjectList(json, "lineItems", LineItem::fromJson);
    page.summary = optionalText(json, "summary");
    page.extractedText = optionalText(json, "extractedText");
    page.scaleDenominator = optionalDouble(json, "scaleDenominator");
    page.paperFormat = optionalText(json, "paperFormat");
    page.scaleConfidence = optionalInt(json, "scaleConfidence");
    if (const Json* file = presentMember(json, "assessmentFile")) {
        if (!file->is_object()) throwWrongType(*file, "Map<String, dynamic>?", "assessmentFile");
        page.assessmentFile = AssessmentFile::fromJson(*file);
    }
    if (auto text = optionalText(json, "status")) page.status = ProcessingStatus::fromString(text);
    page.errorMessage = optionalText(json, "errorMessage");
    page.createdAt = optionalDateTime(json, "createdAt");
    page.updatedAt = optionalDateTime(json, "updatedAt");
    page.deletedAt = optionalDateTime(json, "deletedAt");
    return record;
}

Json PDFPage::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    json["pageNumber"] = pageNumber;
    if (fileName) json["fileName"] = *fileName;
    if (assessmentFile) json["assessmentFile"] = assessmentFile->toJson();
    if (pageImage) json["pageImage"] = pageImage->toJson();
    if (pageWidth) json["pageWidth"] = *pageWidth;
    if (pageHeight) json["pageHeight"] = *pageHeight;
    if (dpi) json["dpi"] = *dpi;
    if (!imageMeasurementResults.empty()) json["imageMeasurementResults"] = toJsonList(imageMeasurementResults);
    if (!lineItems.empty()) json["lineItems"] = toJsonList(lineItems);
    if (summary) json["summary"] = *summary;
    if (extractedText) json["extractedText"] = *extractedText;
    if (scaleDenominator) json["scaleDenominator"] = *scaleDenominator;
    if (paperFormat) json["paperFormat"] = *paperFormat;
    if (scaleConfidence) json["scaleConfidence"] = *scaleConfidence;
    return json;
}

AnyMap PDFPage::toMap() const {
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("pageNumber", pageNumber);
    map.set("fileName", fileName);
    map.set("pageImage", pageImage);
    map.set("pageWidth", pageWidth);
    map.set("pageHeight", pageHeight);
    map.set("dpi", dpi);
    map.set("imageMeasurementResults", imageMeasurementResults);
    map.set("lineItems", lineItems);
    map.set("summary", summary);
    map.set("extractedText", extractedText);
    if (scaleDenominator) map.set("scaleDenominator", *scaleDenominator);
    if (paperFormat) map.set("paperFormat", *paperFormat);
    if (scaleConfidence) map.set("scaleConfidence", *scaleConfidence);
    map.set("assessmentFile", assessmentFile);
    return map;
}

ImageMeasurementResult::ImageMeasurementResult(std::string id, std::string method)
    : BaseModelWithStatus(std::move(id)), method(std::move(method)) {}

ImageMeasurementResultPtr ImageMeasurementResult::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json, "ImageMeasurementResult");
    std::optional<std::string> id = optionalText(json, "id");
    if (!id) id = std::to_string(DateTime::now().millisecondsSinceEpoch());
    auto record = std::make_shared<ImageMeasurementResult>(std::move(*id),
                                                           optionalText(json, "method").value_or(defaultMethod));
    ImageMeasurementResult& r = *record;
    r.overallConfidence = withFallback(json, "overallConfidence", "", "overall_confidence", optionalInt);
    r.totalMeasurements = withFallback(json, "totalMeasurements", "", "total_measurements", optionalInt);
    r.analysisSummary = withFallback(json, "analysisSummary", "", "analysis_summary", optionalText);
    r.scaleReferenceDetected = withFallback(json, "scaleReferenceDetected", "scale_reference", "detected", optionalBool);
    r.scaleReferenceType = withFallback(json, "scaleReferenceType", "scale_reference", "type", optionalText);
    r.scaleReferenceValue = withFallback(json, "scaleReferenceValue", "scale_reference", "value", optionalText);
    r.scaleReferenceConfidence =
        withFallback(json, "scaleReferenceConfidence", "scale_reference", "confidence", optionalInt);
    r.scaleReferenceDescription =
        withFallback(json, "scaleReferenceDescription", "scale_reference", "description", optionalText);
    if (const Json* annotations = presentMember(json, "annotations")) {
        r.annotations = Annotation::listFromStoredJson(*annotations);
    }
    r.rawAIResponse = optionalText(json, "rawAIResponse");
    r.pdfPageId = withFallback(json, "pdfPageId", "pdfPage", "id", optionalText);
    r.pdfPage = readIfIdPresent(json, "pdfPage", PDFPage::fromJson);
    r.source = optionalText(json, "source");
    if (auto text = optionalText(json, "status")) r.status = ProcessingStatus::fromString(text);
    r.errorMessage = optionalText(json, "errorMessage");
    r.createdAt = optionalDateTime(json, "createdAt");
    r.updatedAt = optionalDateTime(json, "updatedAt");
    r.deletedAt = optionalDateTime(json, "deletedAt");
    return record;
}

Json ImageMeasurementResult::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    json["method"] = method;
    if (overallConfidence) json["overallConfidence"] = *overallConfidence;
    if (totalMeasurements) json["totalMeasurements"] = *totalMeasurements;
    if (analysisSummary) json["analysisSummary"] = *analysisSummary;
    if (scaleReferenceDetected) json["scaleReferenceDetected"] = *scaleReferenceDetected;
    if (scaleReferenceType) json["scaleReferenceType"] = *scaleReferenceType;
    if (scaleReferenceValue) json["scaleReferenceValue"] = *scaleReferenceValue;
    if (scaleReferenceConfidence) json["scaleReferenceConfidence"] = *scaleReferenceConfidence;
    if (scaleReferenceDescription) json["scaleReferenceDescription"] = *scaleReferenceDescription;
    if (!annotations.empty()) json["annotations"] = toJsonList(annotations);
    if (rawAIResponse) json["rawAIResponse"] = *rawAIResponse;
    if (pdfPageId) json["pdfPageId"] = *pdfPageId;
    if (pdfPage) json["pdfPage"] = pdfPage->toJson();
    if (source) json["source"] = *source;
    return json;
}

AnyMap ImageMeasurementResult::toMap() const {
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("method", method);
    map.set("overallConfidence", overallConfidence);
    map.set("totalMeasurements", totalMeasurements);
    map.set("analysisSummary", analysisSummary);
    map.set("scaleReferenceDetected", scaleReferenceDetected);
    map.set("scaleReferenceType", scaleReferenceType);
    map.set("scaleReferenceValue", scaleReferenceValue);
    map.set("scaleReferenceConfidence", scaleReferenceConfidence);
    map.set("scaleReferenceDescription", scaleReferenceDescription);
    map.set("annotations", annotations);
    map.set("rawAIResponse", rawAIResponse);
    map.set("pdfPageId", pdfPageId);
    map.set("pdfPage", pdfPage);
    map.set("source", source);
    return map;
}

}  // namespace vondi
