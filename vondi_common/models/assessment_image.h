#pragma once

#include "engine/async/future.h"
#include "vondi_common/models/base_model.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/usage.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;

// One photo of an assessment with the damage and line items found on it, its
// AI measurement results and the states of its two analyses.
class AssessmentImage : public BaseModelWithStatus {
public:
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> location;
    std::optional<std::string> summary;
    std::optional<S3Object> image;
    std::optional<bool> isChecked;
    std::vector<DamageItemPtr> damageItems;
    std::vector<LineItemPtr> lineItems;
    AssessmentPtr assessment;
    std::vector<Usage> usages;
    std::vector<ImageMeasurementResultPtr> imageMeasurementResults;
    std::optional<double> authenticity;
    std::optional<double> relevanceScore;
    std::optional<std::string> suggestions;
    std::optional<std::string> metadataAnalysisStatus;
    std::optional<std::string> metadataAnalysisError;
    std::optional<std::string> measurementAnalysisStatus;
    std::optional<std::string> measurementAnalysisError;

    // Stamps the id as the image scope on `image`.
    explicit AssessmentImage(std::string id, std::optional<S3Object> image = std::nullopt);

    static AssessmentImagePtr fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;

    // Marks `image` as owned by this photo. Call again after replacing it.
    void stampObjectScopes();

    // POST /go-api/assessment-images with the caller's body through the shared
    // HTTP client; the reply must be a JSON object (else TypeError). HTTP
    // failures pass through unchanged; without a registered global container
    // it fails with StateError and sends nothing.
    static engine::Future<AssessmentImagePtr> create(Json body);

private:
    static engine::Future<std::shared_ptr<HttpClientWrapper>> getSharedHttpClient();
};

}  // namespace vondi
