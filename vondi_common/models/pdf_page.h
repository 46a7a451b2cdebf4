#pragma once

#include "vondi_common/models/base_model.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// One page extracted from a drawing or document file.
class PDFPage : public BaseModelWithStatus {
public:
    std::int64_t pageNumber = 0;
    std::optional<std::string> fileName;
    std::optional<S3Object> pageImage;
    std::optional<double> pageWidth;
    std::optional<double> pageHeight;
    std::optional<std::int64_t> dpi;
    std::vector<ImageMeasurementResultPtr> imageMeasurementResults;
    std::vector<LineItemPtr> lineItems;
    std::optional<std::string> summary;
    std::optional<std::string> extractedText;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    std::optional<std::int64_t> scaleConfidence;
    // The owning file, when the server embeds it.
    AssessmentFilePtr assessmentFile;

    explicit PDFPage(std::string id, std::int64_t pageNumber = 0);

    static PDFPagePtr fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;
};

// One AI measurement run on a photo or a page.
class ImageMeasurementResult : public BaseModelWithStatus {
public:
    static constexpr const char* defaultMethod = "AI analysis";

    std::string method = defaultMethod;
    std::optional<std::int64_t> overallConfidence;
    std::optional<std::int64_t> totalMeasurements;
    std::optional<std::string> analysisSummary;
    std::optional<bool> scaleReferenceDetected;
    std::optional<std::string> scaleReferenceType;
    std::optional<std::string> scaleReferenceValue;
    std::optional<std::int64_t> scaleReferenceConfidence;
    std::optional<std::string> scaleReferenceDescription;
    std::vector<AnnotationPtr> annotations;
    std::optional<std::string> rawAIResponse;
    std::optional<std::string> pdfPageId;
    PDFPagePtr pdfPage;
    std::optional<std::string> source;

    explicit ImageMeasurementResult(std::string id, std::string method = defaultMethod);

    // Reads the camel-case keys, falling back to the service's snake-case
    // ones ("overall_confidence", a "scale_reference" object…) when a key is
    // missing or null. Without "id" the id is the current time in
    // milliseconds since the epoch. Malformed annotations are skipped.
    static ImageMeasurementResultPtr fromJson(const Json& json);
    // Camel-case keys only.
    Json toJson() const override;
    AnyMap toMap() const override;
};

}  // namespace vondi
