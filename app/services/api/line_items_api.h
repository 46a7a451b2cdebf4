#pragma once

// Reads, creates and deletes line items, creates them in batches and settles
// their "last change" marks.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}  // namespace vondi

namespace quillory {

using vondi::Json;

class LineItemsApi {
public:
    explicit LineItemsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<vondi::LineItemPtr> get(std::string lineItemId);
    // `fields` as the caller builds them: line-item keys, related records as {"id": …}.
    engine::Future<vondi::LineItemPtr> create(Json fields);
    engine::Future<void> del(std::string lineItemId);
    engine::Future<std::vector<vondi::LineItemPtr>> batchCreate(std::vector<Json> items);
    engine::Future<vondi::LineItemPtr> undoLastChangeLink(std::string assessmentId, std::string lineItemId);
    engine::Future<vondi::LineItemPtr> markLastChangeSeen(std::string assessmentId, std::string lineItemId);

    // The batch-create reply: "items" must be a list of objects.
    static std::vector<vondi::LineItemPtr> decodeBatchCreate(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
