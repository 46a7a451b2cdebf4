#pragma once

// The batch edit through which every change to existing line items is saved:
// field edits, reorders, re-parenting, approvals and merchant assignments.

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}  // namespace vondi

namespace quillory {

using vondi::Json;

class LineItemEditService {
public:
    explicit LineItemEditService(std::shared_ptr<vondi::HttpClientWrapper> http);

    // Each item names a line item by "uid" and carries only what changes.
    // Returns the edited line items as the backend sent them. Logs the call;
    // a failure goes to the error handler and then to the caller.
    engine::Future<std::vector<Json>> batchEditLineItems(std::vector<Json> items);

    // The reply: "items" of an object (absent or null: none); any other
    // value gives an empty list.
    static std::vector<Json> decodeBatchEdit(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
