#pragma once

// What an assessment was exported to: one link per account of an
// integration, and the Fergus job (and quote) it is linked to.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct AssessmentExportLink {
    std::string integrationId;
    std::string instanceId;

    // "integrationId", "instanceId" and "recordId" are required texts.
    static AssessmentExportLink fromJson(const Json& json);
};

// The reply's "links" (empty when absent); TypeError for a reply that is no object.
std::vector<AssessmentExportLink> assessmentExportLinksFromReply(const Json& reply);

struct FergusExportLink {
    // None for 0 or below.
    std::optional<std::int64_t> jobId;
    // None for "".
    std::optional<std::string> jobNumber;
    bool quoteEditable = false;

    static FergusExportLink fromJson(const Json& json);
};

}  // namespace vondi
