#pragma once

// The HTML render payloads that reports, templates, record summaries and
// calibration reports carry, checked whole before anything shows them, and
// the report styles.

#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The one block an anchored edit may change.
struct ReportEditConstraint {
    std::string reportUid;
    std::string blockId;
    vondi::Json toJson() const;
    bool operator==(const ReportEditConstraint&) const = default;
};

struct AssessmentSummaryEditConstraint {
    std::string assessmentUid;
    std::string blockId;
    vondi::Json toJson() const;
    bool operator==(const AssessmentSummaryEditConstraint&) const = default;
};

struct ReportTemplateEditConstraint {
    std::string templateId;
    std::string blockId;
    vondi::Json toJson() const;
    bool operator==(const ReportTemplateEditConstraint&) const = default;
};

// A payload that passed every rule of its kind. Only the kinds' factories
// make one; copies share the one validated copy of the JSON.
class HtmlRenderPayload {
public:
    virtual ~HtmlRenderPayload() = default;
    const vondi::Json& json() const { return *json_; }
    // Payloads have no equality: only copies of one fetch are the same.
    static bool sameObject(const HtmlRenderPayload& a, const HtmlRenderPayload& b) { return a.json_ == b.json_; }

protected:
    explicit HtmlRenderPayload(std::shared_ptr<const vondi::Json> json) : json_(std::move(json)) {}
    // "html", or the empty text when absent or null.
    std::string htmlText() const;
    bool htmlBlank() const;
    std::optional<std::string> anchorIn(std::string_view anchor) const;

private:
    std::shared_ptr<const vondi::Json> json_;
};

struct ReportRenderPayload : HtmlRenderPayload {
    // A vondi::FormatException naming the failed rule.
    static ReportRenderPayload fromJson(const vondi::Json& json);
    // The same rules; the payload keeps the given value rather than a copy of it.
    static ReportRenderPayload fromJson(vondi::Json&& json);
    std::string html() const { return htmlText(); }
    bool isEmpty() const { return htmlBlank(); }
    std::string reportUid() const;
    // Only the JSON value true counts; the text "true" does not.
    bool programmeStale() const;
    bool htmlIsEmpty() const { return isEmpty(); }
    std::optional<ReportEditConstraint> constraintForAnchor(std::string_view anchor) const;

private:
    using HtmlRenderPayload::HtmlRenderPayload;
};

struct SummaryHtmlRenderPayload : HtmlRenderPayload {
    static SummaryHtmlRenderPayload fromJson(const vondi::Json& json);
    std::string html() const { return htmlText(); }
    bool isEmpty() const { return htmlBlank(); }
    std::string assessmentUid() const;
    bool isEditable() const;
    std::optional<AssessmentSummaryEditConstraint> constraintForAnchor(std::string_view anchor) const;

private:
    using HtmlRenderPayload::HtmlRenderPayload;
};

struct ReportTemplateHtmlRenderPayload : HtmlRenderPayload {
    static ReportTemplateHtmlRenderPayload fromJson(const vondi::Json& json);
    std::string html() const { return htmlText(); }
    bool isEmpty() const { return htmlBlank(); }
    std::string templateUid() const;
    bool isEditable() const;
    std::optional<ReportTemplateEditConstraint> constraintForAnchor(std::string_view anchor) const;

private:
    using HtmlRenderPayload::HtmlRenderPayload;
};

struct CalibrationHtmlRenderPayload : HtmlRenderPayload {
    static CalibrationHtmlRenderPayload fromJson(const vondi::Json& json);
    // The payload of a calibration report's HTML, checked as one from the server.
    static CalibrationHtmlRenderPayload fromDocument(const std::string& documentUid, const std::string& html);

private:
    using HtmlRenderPayload::HtmlRenderPayload;
};

// The payload's keys in order, then "colorScheme".
vondi::Json reportRendererPayloadJsonWithColorScheme(const HtmlRenderPayload& payload, const std::string& colorScheme);

// The page may open about:blank and about:srcdoc, or its own document with
// another query or fragment; nothing else.
bool isAllowedNativeReportRendererNavigation(std::string_view target, std::string_view rendererUri);

// Whether a key names a credential ("accessToken", "X-Auth-Token", ...).
bool isCredentialLikeKey(std::string_view key);
// No credential-like key at any depth.
bool isCredentialFree(const vondi::Json& value);

// The 64 lower-case hex digits of SHA-256 over the text's bytes.
std::string renderPayloadDigest(std::string_view text);

struct ReportStyleSection {
    vondi::Json json;
    std::string key;
    std::string title;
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

}  // namespace quillory
