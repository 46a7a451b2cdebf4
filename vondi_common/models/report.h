#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/base_model.h"
#include "vondi_common/models/brand_logo.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/usage.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The form of a report's body.
class ContentFormat {
public:
    enum Value : std::uint8_t { markdown, html, pdf, docx, xlsx };

    constexpr ContentFormat(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "MARKDOWN", "HTML", …
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "ContentFormat.html"
    std::string toString() const;

    // Upper-cased match on the wire texts; none and anything else give markdown.
    static ContentFormat fromString(const std::optional<std::string>& text);
    static const std::array<ContentFormat, 5>& values();

private:
    Value v_;
};

// Where a section stands: in the body's flow, or as the footer of the
// line-item schedule.
class ReportSectionPlacement {
public:
    enum Value : std::uint8_t { flow, scheduleFooter };

    constexpr ReportSectionPlacement(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "flow", "schedule-footer"
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "ReportSectionPlacement.scheduleFooter"
    std::string toString() const;

    // Trimmed, case-insensitive match on the wire texts; anything else gives flow.
    static ReportSectionPlacement fromWire(const std::optional<std::string>& text);
    static const std::array<ReportSectionPlacement, 2>& values();

private:
    Value v_;
};

// One section of a report body.
struct ReportSection {
    std::string key;
    std::string title;
    std::int64_t order = 0;
    std::string markdown;
    ReportSectionPlacement placement = ReportSectionPlacement::flow;
    bool pageBreakBefore = false;
    // The reusable snippet the section was inserted from, and its version.
    std::optional<std::string> sourceSnippetId;
    std::optional<std::string> sourceSnippetVersion;

    // Wrongly typed members raise TypeError ("order" must be a whole number).
    static ReportSection fromJson(const Json& json);
    // "key", "title", "order", "markdown" always; "placement" unless flow,
    // "pageBreakBefore" when set, the snippet keys when not empty.
    Json toJson() const;
    // Every field, as held.
    AnyMap toMap() const;

    bool operator==(const ReportSection&) const = default;
};

// One report, produced from an assessment or a site-visit record.
class Report : public BaseModelWithStatus {
public:
    std::optional<std::string> name;
    std::optional<std::string> inspectionRecordId;
    // HTML for HTML reports, markdown otherwise.
    std::optional<std::string> reportContent;
    std::optional<std::string> renderedMarkdown;
    // The stored file of a PDF, DOCX or XLSX report; scoped to this report.
    std::optional<S3Object> reportObject;
    std::optional<ContentFormat> contentFormat;
    std::vector<AssessmentImagePtr> images;
    std::vector<AssessmentFilePtr> files;
    std::vector<LineItemPtr> lineItems;
    std::vector<Usage> usages;
    std::vector<UserRolePtr> userRoles;
    // Fixed text blocks of older reports.
    std::optional<std::string> overview;
    std::optional<std::string> details;
    std::optional<std::string> risks;
    std::optional<std::string> recommendations;
    std::optional<std::string> exclusions;
    std::optional<std::string> conclusion;
    // Which line-item fields and totals the report shows (a JSON object).
    std::optional<Json> hideItems;
    AssessmentPtr assessment;
    // From the nested assessment's event and category.
    std::optional<std::string> eventCode;
    std::optional<std::string> category;
    std::vector<ReportSection> sections;
    std::optional<std::string> reportStyle;
    std::optional<std::string> renderTemplate;
    std::string renderTheme;
    std::string renderLayout;
    // Free metadata (a JSON object).
    std::optional<Json> metadata;
    std::optional<BrandLogo> brandLogo;
    std::optional<std::string> derivedFromId;

    Report() = default;
    // Stamps the id as the report scope on `reportObject`.
    explicit Report(std::string id, std::optional<S3Object> reportObject = std::nullopt);

    // "id" must be a text; wrongly typed members and list elements raise
    // TypeError, malformed times FormatException, and nested readers' errors
    // pass through. hideItems, metadata and sections never fail the read.
    static ReportPtr fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;

    // Marks `reportObject` as owned by this report. Call again after replacing it.
    void stampObjectScopes();

    bool hasContent() const;
    // The stored status, else notStarted while the first generation is
    // pending, else succeeded when there is content.
    ProcessingStatus displayStatus() const;
    std::string displayTitle() const;
    bool isInspectionRecord() const;
    // The users of owner and admin roles, in list order; null where a role has no user.
    std::vector<UserPtr> adminUsers() const;
    bool isAdmin(const User& user) const;
};

// The state of the report list.
struct ReportState {
    static constexpr std::int64_t pageSize = 20;

    std::vector<ReportPtr> reports;
    // Sorted by updatedAt, newest first.
    std::vector<ReportPtr> filteredReports;
    bool isLoading = false;
    std::optional<std::string> error;
    std::int64_t currentOffset = 0;
    // The last page was full.
    bool hasMore = true;

    // The fields of copyWith; `error` is always taken, so leaving it out clears it.
    struct Changes {
        std::optional<std::vector<ReportPtr>> reports{};
        std::optional<std::vector<ReportPtr>> filteredReports{};
        std::optional<bool> isLoading{};
        std::optional<std::string> error{};
        std::optional<std::int64_t> currentOffset{};
        std::optional<bool> hasMore{};
    };
    ReportState copyWith(Changes changes) const;
};

}  // namespace vondi
