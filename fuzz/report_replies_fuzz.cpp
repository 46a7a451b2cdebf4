// Arbitrary reply bodies through the decoders of the report, template,
// snippet, record sharing, site-visit, rate library and company clients. A
// decoder may reject a body only with the failure kinds of the records; any
// other exception, a crash or a sanitizer report is a finding.
#include "app/screens/reports/report_snippet_kinds.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/dashboard_api.h"
#include "app/services/api/file_process_service.h"
#include "app/services/api/inspection_api.h"
#include "app/services/api/records_share_api.h"
#include "app/services/api/report_snippets_api.h"
#include "app/services/api/report_templates_api.h"
#include "app/services/api/reports_api.h"
#include "app/services/inspection/cache/inspection_record_cache.h"
#include "app/services/report_renderer/render_payloads.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/settings/api/company_account_api.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>
#include <memory>
#include <string>

namespace {

using quillory::HttpResponse;
using quillory::Json;
using quillory::ListStyle;

struct Decoder {
    const char* name;
    void (*decode)(const HttpResponse& reply);
};

void templates(const HttpResponse& reply) {
    for (const auto& t : quillory::ReportTemplatesApi::decodeTemplates(reply)) {
        for (const auto& binding : t.contentBindings) (void)binding.toJson().dump();
        for (const auto& section : t.sections) (void)section.toJson().dump();
    }
}
void oneTemplate(const HttpResponse& reply) { (void)quillory::ReportTemplate::fromJson(quillory::replyObject(reply)); }
void renderTemplates(const HttpResponse& reply) { (void)quillory::ReportTemplatesApi::decodeRenderTemplates(reply); }
void snippets(const HttpResponse& reply) { (void)quillory::ReportSnippetsApi::decodeLibrary(reply); }
void media(const HttpResponse& reply) { (void)quillory::ReportLibraryMediaApi::decodeList(reply); }
void siteVisitRows(const HttpResponse& reply) {
    for (const auto& row : quillory::InspectionApi::decodeSummaries(reply)) {
        (void)row.displayTitle();
        (void)row.attached();
    }
}
void siteVisitRecord(const HttpResponse& reply) {
    auto record = vondi::InspectionRecord::fromJson(quillory::replyObject(reply));
    try {
        (void)quillory::capturedEntry(record, "k1");
    } catch (const vondi::StateError&) {
    }
}
void siteVisitRoles(const HttpResponse& reply) { (void)quillory::InspectionApi::decodeRoles(reply); }
void siteVisitExport(const HttpResponse& reply) { (void)quillory::InspectionApi::decodeExport(reply); }
void savedSections(const HttpResponse& reply) {
    (void)quillory::replyEnvelope(reply, "sections", ListStyle::strict, quillory::SavedSection::fromJson);
}
void roomGaps(const HttpResponse& reply) {
    (void)quillory::replyEnvelope(reply, "items", ListStyle::strict, quillory::RoomGap::fromJson);
}
// The body as the fields of a filed capture.
void actionBody(const HttpResponse& reply) {
    (void)quillory::InspectionApi::actionBody("file_entry", quillory::replyJson(reply)).dump();
}
// The body as the text of a 409 error.
void conflicts(const HttpResponse& reply) {
    vondi::ApiError error("conflict", std::string("HTTP_409"), reply.body);
    if (auto entry = quillory::EntryConflict::from(error)) (void)entry->what();
    if (auto cited = quillory::CitedLineItemsConflict::from(error)) (void)cited->what();
}
void publicRecord(const HttpResponse& reply) { (void)quillory::PublicRecord::fromJson(quillory::replyObject(reply)); }
void speakerLabels(const HttpResponse& reply) {
    (void)quillory::RecordsSpeakerLabelsApi::decodeLabels(quillory::replyObject(reply));
}
void companyRoles(const HttpResponse& reply) { (void)vondi::CompanyAccountApi::decodeUserRoles(reply); }
void reportPayload(const HttpResponse& reply) { (void)quillory::ReportsApi::decodePayload(reply); }
void reportStyles(const HttpResponse& reply) {
    (void)quillory::replyEnvelope(reply, "styles", ListStyle::lenient, quillory::ReportStyle::fromJson);
}
void shareLinkState(const HttpResponse& reply) {
    (void)quillory::PublicShareLinkState::fromJson(quillory::replyObject(reply));
}
void productPage(const HttpResponse& reply) { (void)quillory::FileProcessService::decodePage(reply); }
void distribution(const HttpResponse& reply) { (void)quillory::DashboardApi::decodeDistribution(reply); }
// The body as a header, a snippet kind and a record id.
void texts(const HttpResponse& reply) {
    (void)quillory::ReportsApi::pdfFileName(reply.body);
    (void)quillory::ReportSnippetKinds::normalize(reply.body);
    (void)quillory::InspectionRecordCache::fileNameFor(reply.body);
}

// The factories fail only with a FormatException carrying one of their messages.
bool knownPayloadMessage(std::string_view message) {
    static constexpr std::string_view known[] = {
        "HTML render payload has unsupported fields",
        "HTML render payload metadata is invalid",
        "HTML render payload body hash is invalid",
        "Programme stale flag must be a boolean",
        "Summary HTML render payload has unsupported fields",
        "Summary HTML render payload metadata is invalid",
        "Summary HTML render payload edit metadata is invalid",
        "Report template HTML payload metadata is invalid",
        "Report template HTML payload edit metadata is invalid",
        "Calibration HTML render payload has unsupported fields",
        "Calibration HTML render payload metadata is invalid",
        "HTML render payload is missing anchors",
        "HTML render payload anchors are invalid",
        "Non-empty HTML payload requires anchors",
        "HTML render payload anchor is invalid",
        "HTML render payload anchor splits a UTF-8 sequence",
        "HTML render payload anchor does not match its body range",
        "HTML render payload media is invalid",
    };
    for (std::string_view k : known) {
        if (message == k) return true;
    }
    // With its optional lists of unexpected and missing keys.
    return message.starts_with("Report template HTML payload has unsupported fields");
}

template <typename Make>
void payloadFactory(const char* what, Make&& make) {
    try {
        make();
    } catch (const vondi::FormatException& e) {
        if (!knownPayloadMessage(e.what())) {
            std::fprintf(stderr, "%s: unknown message: %s\n", what, e.what());
            std::abort();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: unexpected %s: %s\n", what, typeid(e).name(), e.what());
        std::abort();
    }
}

// The four factories on the decoded body, and each accepted payload asked for
// the anchors the body names.
void renderPayloadFactories(const vondi::Json& json) {
    std::vector<std::string> anchors;
    if (const vondi::Json* list = json.is_object() ? json.findMember("anchors") : nullptr; list && list->is_array()) {
        for (const auto& entry : *list) {
            const vondi::Json* anchor = entry.is_object() ? entry.findMember("anchor") : nullptr;
            if (anchor && anchor->is_string()) anchors.push_back(anchor->get<std::string>());
        }
    }
    payloadFactory("ReportRenderPayload", [&] {
        const auto payload = quillory::ReportRenderPayload::fromJson(json);
        for (const auto& anchor : anchors) (void)payload.constraintForAnchor(anchor);
        (void)quillory::reportRendererPayloadJsonWithColorScheme(payload, "dark");
    });
    payloadFactory("SummaryHtmlRenderPayload", [&] {
        const auto payload = quillory::SummaryHtmlRenderPayload::fromJson(json);
        for (const auto& anchor : anchors) (void)payload.constraintForAnchor(anchor);
    });
    payloadFactory("ReportTemplateHtmlRenderPayload", [&] {
        const auto payload = quillory::ReportTemplateHtmlRenderPayload::fromJson(json);
        for (const auto& anchor : anchors) (void)payload.constraintForAnchor(anchor);
    });
    payloadFactory("CalibrationHtmlRenderPayload", [&] { (void)quillory::CalibrationHtmlRenderPayload::fromJson(json); });
}

const Decoder kDecoders[] = {
    {"ReportTemplatesApi.listReportTemplates", templates},
    {"ReportTemplate", oneTemplate},
    {"ReportTemplatesApi.listRenderTemplates", renderTemplates},
    {"ReportSnippetsApi.listReportSnippets", snippets},
    {"ReportLibraryMediaApi.list", media},
    {"InspectionApi.list", siteVisitRows},
    {"InspectionRecord", siteVisitRecord},
    {"InspectionApi.shares", siteVisitRoles},
    {"InspectionApi.exportRecord", siteVisitExport},
    {"InspectionApi.savedSections", savedSections},
    {"InspectionApi.roomGaps", roomGaps},
    {"InspectionApi file_entry body", actionBody},
    {"site-visit conflicts", conflicts},
    {"PublicRecord", publicRecord},
    {"RecordsSpeakerLabelsApi.updateSpeakerLabels", speakerLabels},
    {"CompanyAccountApi roles", companyRoles},
    {"ReportsApi render payload", reportPayload},
    {"ReportsApi.listReportStyles", reportStyles},
    {"PublicShareLinkState", shareLinkState},
    {"FileProcessService.getUserProducts", productPage},
    {"DashboardApi.getDamageTypeDistribution", distribution},
    {"texts", texts},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    // Every JSON decoder parses by the one rule: a body that does not parse
    // goes through one of them and the text readers only, which spares the
    // run twenty identical throws (unwinding dominates its cost).
    bool parses = true;
    fuzzing::guarded("reply JSON", [&] {
        try {
            (void)reply.json();
        } catch (const vondi::FormatException&) {
            parses = false;
        }
    });
    // The body as an address the renderer page might open.
    fuzzing::mustNotThrow("isAllowedNativeReportRendererNavigation", [&] {
        (void)quillory::isAllowedNativeReportRendererNavigation(
            reply.body, "http://127.0.0.1:4000/html-host.html?assetRev=20260830-1&embedded=1&nativeHost=1");
    });
    if (!parses) {
        for (auto decode : {templates, conflicts, texts}) fuzzing::guarded("unparsed body", [&] { decode(reply); });
        return 0;
    }
    for (const auto& decoder : kDecoders) fuzzing::guarded(decoder.name, [&] { decoder.decode(reply); });
    renderPayloadFactories(reply.json());
    return 0;
}
