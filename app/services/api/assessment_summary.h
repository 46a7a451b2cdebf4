#pragma once

// An assessment's summary: its text, the structured document that renders it
// with that document's data, the validated HTML render payload and the
// bookkeeping around them.

#include "engine/async/future.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}  // namespace vondi

namespace quillory {

// Validates a summary's HTML render payload and gives it back; a payload that
// breaks the renderer's rules is a FormatException. The report renderer owns
// the rules, so callers hand its validator in.
using SummaryPayloadValidator = std::function<vondi::Json(const vondi::Json& payload)>;

struct AssessmentSummaryResponse {
    std::string summary;
    std::optional<vondi::Json> htmlRenderPayload;
    std::optional<vondi::RemoteUiDocument> document;
    std::optional<vondi::Json> data;
    std::optional<std::string> contentFormat;
    std::optional<std::string> bodySHA256;
    std::optional<vondi::DateTime> updatedAt;
    std::optional<std::string> boundProgrammeProjectId;

    // None when "summary" is missing or null. A broken document gives no
    // document; a payload the validator refuses fails the read.
    static std::optional<AssessmentSummaryResponse> fromReply(const vondi::HttpResponse& reply,
                                                              const SummaryPayloadValidator& validate);
};

// GET the summary: none for a status other than 200 or a reply without one.
engine::Future<std::optional<AssessmentSummaryResponse>> fetchAssessmentSummary(
    std::shared_ptr<vondi::HttpClientWrapper> http, std::string assessmentId, SummaryPayloadValidator validate);

}  // namespace quillory
