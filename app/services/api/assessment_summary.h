#pragma once

// An assessment's summary: its text, the structured document that renders it
// with that document's data, the validated HTML render payload and the
// bookkeeping around them.

#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/future.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}  // namespace vondi

namespace quillory {

struct AssessmentSummaryResponse {
    std::string summary;
    std::optional<SummaryHtmlRenderPayload> htmlRenderPayload;
    std::optional<vondi::RemoteUiDocument> document;
    std::optional<vondi::Json> data;
    std::optional<std::string> contentFormat;
    std::optional<std::string> bodySHA256;
    std::optional<vondi::DateTime> updatedAt;
    std::optional<std::string> boundProgrammeProjectId;

    // None when "summary" is missing or null. A broken document gives no
    // document; a payload the renderer's rules refuse fails the read.
    static std::optional<AssessmentSummaryResponse> fromReply(const vondi::HttpResponse& reply);
};

// GET the summary: none for a status other than 200 or a reply without one.
engine::Future<std::optional<AssessmentSummaryResponse>> fetchAssessmentSummary(
    std::shared_ptr<vondi::HttpClientWrapper> http, std::string assessmentId);

}  // namespace quillory
