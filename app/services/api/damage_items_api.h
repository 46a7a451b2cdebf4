#pragma once

// The damage items of an assessment, optionally of one of its photos.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}  // namespace vondi

namespace quillory {

using vondi::Json;

class DamageItemsApi {
public:
    explicit DamageItemsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<vondi::DamageItemPtr>> listAssessmentDamageItems(
        std::string assessmentId, std::optional<std::string> imageId = std::nullopt);
    engine::Future<vondi::DamageItemPtr> create(Json fields);
    engine::Future<vondi::DamageItemPtr> update(std::string damageItemId, Json fields);
    engine::Future<void> del(std::string damageItemId);

    // The list reply: "damageItems", lenient.
    static std::vector<vondi::DamageItemPtr> decodeList(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
