#pragma once

// Asks the agent why a line item is there and how its quantity was reached.

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

using vondi::Json;

struct LineItemExplanation {
    std::vector<std::string> why;
    std::vector<std::string> how;
    std::string factsHash;
    bool isStale = false;

    // "why" and "how" are bullet lists (a text is one bullet); "explainedAt"
    // and "currentBasisHash" must be texts when present.
    static LineItemExplanation fromJson(const Json& json);
};

class LineItemExplainApi {
public:
    explicit LineItemExplainApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<LineItemExplanation> explain(std::string assessmentId, std::string lineItemId);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
