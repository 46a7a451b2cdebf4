#pragma once

// The HTML render payloads that reports, templates and record summaries
// carry, and the report styles. Their rules belong to the renderer: the
// clients read them through RenderPayloadRules, which the renderer installs.

#include "vondi_common/utils/json.h"

#include <memory>
#include <string>
#include <vector>

namespace quillory {

// Each payload keeps the object that passed its rules.
struct SummaryHtmlRenderPayload {
    vondi::Json json;
    // A FormatException when the object breaks the rules.
    static SummaryHtmlRenderPayload fromJson(const vondi::Json& json);
};

struct ReportRenderPayload {
    vondi::Json json;
    static ReportRenderPayload fromJson(const vondi::Json& json);
    // Only the JSON value true counts; the text "true" does not.
    bool programmeStale() const;
    // No "html" text, or one of only white space.
    bool htmlIsEmpty() const;
};

struct ReportTemplateHtmlRenderPayload {
    vondi::Json json;
    static ReportTemplateHtmlRenderPayload fromJson(const vondi::Json& json);
};

struct ReportStyleSection {
    vondi::Json json;
};

struct ReportStyle {
    std::string id;
    std::string name;
    std::string title;
    std::string description;
    std::string renderTemplate;
    std::string source;
    std::vector<ReportStyleSection> sections;

    // Texts default to empty; "sections" keeps its objects; "scope" must be text when present.
    static ReportStyle fromJson(const vondi::Json& json);
};

// The checks each payload must pass; each returns the object it accepted or
// throws vondi::FormatException.
class RenderPayloadRules {
public:
    virtual ~RenderPayloadRules() = default;
    virtual vondi::Json checkSummary(const vondi::Json& json) const = 0;
    virtual vondi::Json checkReport(const vondi::Json& json) const = 0;
    virtual vondi::Json checkTemplate(const vondi::Json& json) const = 0;
};

// The rules in use. Until the renderer installs its own, every payload is
// refused: an unchecked payload must never reach a view.
const RenderPayloadRules& renderPayloadRules();
// Installs rules (none restores the refusing default); returns the previous ones.
std::shared_ptr<const RenderPayloadRules> setRenderPayloadRules(std::shared_ptr<const RenderPayloadRules> rules);

}  // namespace quillory
