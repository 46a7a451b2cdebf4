#pragma once

// One photo of an assessment: read, create, update, delete (cascading to
// what it backs once the user agreed) and the background metadata analysis.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

using vondi::Json;

class AssessmentImagesApi {
public:
    explicit AssessmentImagesApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<vondi::AssessmentImagePtr> getById(std::string imageId);
    engine::Future<vondi::AssessmentImagePtr> create(Json fields);
    engine::Future<vondi::AssessmentImagePtr> update(std::string imageId, Json fields);
    // A 409 naming what the image still backs raises ImageDeleteConflictException;
    // `cascade` removes those with it.
    engine::Future<void> del(std::string imageId, bool cascade = false);
    // exifAuthenticity: a score from 0 to 100.
    engine::Future<void> triggerMetadataAnalysis(std::string imageId, std::optional<double> exifAuthenticity,
                                                 std::optional<std::string> exifMetadata, std::string fileName,
                                                 std::optional<std::string> assessmentContext = std::nullopt);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
