#pragma once

// One assessment page record (a drawing page or a model page) with its page
// image, scale and measurement results.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

class AssessmentPageKind {
public:
    enum Value : std::uint8_t { pdfPage, bimPage };
    constexpr AssessmentPageKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "PDF_PAGE", "BIM_PAGE".
    std::string_view wireValue() const;
    // Exact match; anything else gives none.
    static std::optional<AssessmentPageKind> fromApi(std::string_view text);

private:
    Value v_;
};

struct AssessmentPage {
    std::string id;
    std::optional<vondi::S3Object> pageImage;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    std::optional<double> pageWidth;
    std::optional<double> pageHeight;
    std::vector<vondi::ImageMeasurementResultPtr> imageMeasurementResults;

    // ArgumentError "assessment page response is missing id or kind: ..."
    // unless "id" is a text and "kind" one of the two wire values.
    static AssessmentPage fromJson(const vondi::Json& json);
};

class AssessmentPagesApi {
public:
    explicit AssessmentPagesApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    // None when the backend answers 404 or 403.
    engine::Future<std::optional<AssessmentPage>> getById(std::string pageId) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
