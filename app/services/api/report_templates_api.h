/*
 * Declares the value types for stored templates and for what the editor sends back, the client
 * that moves them over HTTP, and the providers that expose the results. ReportTemplateFields goes
 * out through the create and update calls, and a ReportTemplate comes back as the result of both.
 * The calls that need the network are const members returning futures, while the static decode and
 * body functions work on a reply or on fields alone and need no client. The fromJson functions
 * turn wire data into these types.
 */
#pragma once

// The report template library: templates, their preview payloads, the render
// templates the backend offers, and the providers the library screens watch.

#include "app/screens/reports/report_template_content_binding.h"
#include "app/services/api/report_snippets_api.h"
#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/brand_logo.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

// Converts in both directions, unlike ReportTemplate, which here only reads from JSON. An order
// that is never set stays 0.
struct ReportTemplateSection {
    std::string key;
    std::string title;
    std::int64_t order = 0;
    std::string description;

    static ReportTemplateSection fromJson(const vondi::Json& json);
    vondi::Json toJson() const;
};

struct ReportTemplateSourceFile {
    std::string id;
    std::string name;
};

struct ReportTemplateReviewFinding {
    std::vector<std::int64_t> sourcePages;
    std::string description;
};

struct ReportTemplate {
    std::string id;
    std::string name;
    std::string title;
    std::string description;
    std::string body;
    // A template built without fromJson counts as markdown until this is changed.
    vondi::ContentFormat contentFormat = vondi::ContentFormat::markdown;
    // Sorted by order.
    std::vector<ReportTemplateSection> sections;
    std::string styleGuide;
    std::string renderTemplate;
    std::string renderTheme;
    std::string renderLayout;
    // Empty optionals mean the template has no such object, which differs from one present with
    // blank members.
    std::optional<vondi::S3Object> templateObject;
    std::optional<ReportTemplateSourceFile> sourceFile;
    std::optional<vondi::BrandLogo> brandLogo;
    std::vector<ReportSnippet> reportSnippets;
    std::vector<ReportTemplateContentBinding> contentBindings;
    std::vector<ReportTemplateReviewFinding> reviewFindings;
    std::optional<vondi::DateTime> createdAt;
    std::optional<vondi::DateTime> updatedAt;
    // Starts as an empty JSON object rather than null, so a default template still holds an object
    // here.
    vondi::Json metadata = vondi::Json::object();
    std::string scope = "user";

    static ReportTemplate fromJson(const vondi::Json& json);
};

struct RenderTemplateInfo {
    std::string id;
    std::string label;
    std::string description;
};

// What the editor saves; sections, theme and metadata travel as JSON texts.
struct ReportTemplateFields {
    // Carries no id: updateReportTemplate takes it as a separate argument, and
    // createReportTemplate has none to give.
    std::string name;
    std::string title;
    std::string description;
    std::string sections;
    std::string styleGuide;
    std::string renderTemplate;
    std::string renderTheme;
    std::string renderLayout;
    std::string metadata;
    // A plain string, so an unset logo and an empty id look the same in this struct.
    std::string brandLogoId;
    std::vector<ReportTemplateContentBinding> contentBindings;
};

// The shared client handle is the only state, so copies of this object are cheap and use the same
// client.
class ReportTemplatesApi {
public:
    explicit ReportTemplatesApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<ReportTemplate>> listReportTemplates() const;
    engine::Future<std::vector<RenderTemplateInfo>> listRenderTemplates() const;
    engine::Future<ReportTemplate> getReportTemplate(std::string templateId) const;
    engine::Future<ReportTemplate> createReportTemplate(ReportTemplateFields fields) const;
    engine::Future<ReportTemplate> updateReportTemplate(std::string templateId, ReportTemplateFields fields) const;
    engine::Future<void> deleteReportTemplate(std::string templateId) const;
    engine::Future<ReportTemplateHtmlRenderPayload> getHtmlRenderPayload(std::string templateId) const;

    static std::vector<ReportTemplate> decodeTemplates(const vondi::HttpResponse& reply);
    static std::vector<RenderTemplateInfo> decodeRenderTemplates(const vondi::HttpResponse& reply);
    static vondi::Json createBody(const ReportTemplateFields& fields);
    static vondi::Json updateBody(const ReportTemplateFields& fields);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

// Declared extern, so each provider is one object shared by all who include this header, with its
// definition in a single source file.
extern const engine::CounterProvider reportTemplatesVersionProvider;
extern const engine::FutureProvider<std::vector<ReportTemplate>> reportTemplatesProvider;
extern const engine::FutureProvider<std::vector<RenderTemplateInfo>> renderTemplatesProvider;
// Keyed by a string, so each key has its own future.
extern const engine::FutureProviderFamily<ReportTemplate, std::string> reportTemplateProvider;

}  // namespace quillory
