#pragma once

// The evidence summary of a group line item: its children, the drawing
// sheets that back it and the assumptions made.

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

using vondi::Json;

struct GroupChildSummary {
    std::string id;
    std::string name;
    std::optional<double> quantity;
    std::string unit;
    double total = 0;
    double share = 0;
    std::int64_t openCount = 0;
    std::int64_t warningCount = 0;
    std::int64_t evidenceCount = 0;
    bool locked = false;

    static GroupChildSummary fromJson(const Json& json);
};

struct GroupSheetEvidence {
    std::string fileId;
    std::int64_t page = 0;
    std::string label;
    std::int64_t markCount = 0;

    static GroupSheetEvidence fromJson(const Json& json);
};

struct GroupAssumption {
    std::string text;
    std::vector<std::string> lineItemIds;

    static GroupAssumption fromJson(const Json& json);
};

struct LineItemGroupSummary {
    std::vector<GroupChildSummary> children;
    std::vector<GroupSheetEvidence> sheets;
    std::vector<GroupAssumption> assumptions;

    static LineItemGroupSummary fromJson(const Json& json);
};

class LineItemGroupSummaryApi {
public:
    explicit LineItemGroupSummaryApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<LineItemGroupSummary> get(std::string assessmentId, std::string lineItemId);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
