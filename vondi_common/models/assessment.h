#pragma once

// The central business record: one assessment, tender or project as the
// backend returns it, with its embedded children, and the list state that the
// assessment list holder keeps.

#include "engine/async/future.h"
#include "vondi_common/models/any_value.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/base_model.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/models/custom_field_definition.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/price_list.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/models/usage.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The summary format that marks a compiled structured document, as the
// service's summary replies and the summary views name it.
inline constexpr std::string_view kStructuredSummaryFormat = "REMOTE_UI";

class Assessment : public BaseModelWithStatus {
public:
    // The service's revision token; the "updatedAt" text as received when the
    // reply has none. Never written.
    std::optional<std::string> revision;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> summary;
    std::optional<RemoteUiDocument> summaryDocument;
    std::optional<std::string> summaryContentFormat;
    // The kind's wire value; see AssessmentType::fromString.
    std::optional<std::string> category;
    std::vector<AssessmentImagePtr> images;
    std::vector<AssessmentFilePtr> files;
    std::optional<DateTime> dateInspected;
    std::optional<std::string> weather;
    // One text, not a list.
    std::optional<std::string> tags;
    EventPtr event;
    PropertyPtr property;
    std::optional<Contact> client;
    std::vector<PriceList> priceLists;
    std::optional<std::string> metadata;
    std::vector<ReportPtr> reports;
    std::vector<LineItemPtr> lineItems;
    std::optional<double> labourRate;
    std::optional<double> materialRate;
    std::optional<double> marginRate;
    std::optional<double> taxRate;
    std::optional<std::string> taxName;
    // Computed when read from the photos' priced line items; never written.
    std::optional<double> damageValue;
    std::optional<std::string> currency;
    std::optional<std::string> currencySymbol;
    std::optional<std::string> country;
    std::optional<std::string> unitSystem;
    std::optional<DateTime> commencementDate;
    std::optional<DateTime> contractCompletionDate;
    std::optional<DateTime> forecastCompletionDate;
    std::optional<DateTime> actualCompletionDate;
    std::optional<std::int64_t> contractSumCents;
    std::optional<std::string> projectCode;
    std::optional<std::string> operatingType;
    std::vector<Usage> usages;
    std::vector<UserRolePtr> userRoles;
    // Never written.
    std::optional<std::string> slug;
    std::vector<AssessmentPtr> snapshots;
    std::vector<QuoteRequestSummary> quoteRequests;
    std::vector<CustomFieldDefinition> customFieldDefinitions;
    std::optional<DateTime> submittedAt;
    std::optional<DateTime> reviewedAt;
    std::optional<DateTime> archivedAt;
    std::optional<std::string> warningMessage;
    std::optional<std::string> batchJobId;
    std::optional<bool> starred;
    std::optional<DateTime> starredAt;

    using BaseModelWithStatus::BaseModelWithStatus;

    // "id" must be a text. A wrongly typed member raises TypeError, a
    // malformed date FormatException; the rates, "damageValue", "client",
    // "priceLists" and "summary" are read leniently.
    static AssessmentPtr fromJson(const Json& json);
    // Base keys, then the record's own; unset values and empty lists left out.
    Json toJson() const override;
    // Base entries, then every field from name to starredAt (null when unset),
    // without revision, slug and damageValue.
    AnyMap toMap() const override;

    // The user of every owner or admin role, in order; null where a role has no user.
    std::vector<UserPtr> adminUsers() const;
    bool isAdmin(const User& user) const;
    // The first owner role's user when that role has one, else the first admin
    // role's user, else null.
    UserPtr ownerUser() const;
    const std::vector<UserRolePtr>& getAssessmentUsers() const { return userRoles; }

    // Asks the service to copy this assessment into the target user's account,
    // with the caller's access token and one attempt. A 200 reply gives its
    // decoded JSON body; any other status fails with
    // "Failed to duplicate assessment: <body>".
    engine::Future<Json> duplicateAssessment(std::string accessToken, bool copyLineItems,
                                             std::string targetUserId) const;
};

// The assessment list holder's state. Immutable.
class AssessmentState {
public:
    // At most 20 in-progress or succeeded assessments.
    std::vector<AssessmentPtr> recentAssessments;
    // At most 20 drafts.
    std::vector<AssessmentPtr> upcomingAssessments;
    // The reports of every recent assessment, beyond the first 20 too.
    std::vector<ReportPtr> recentReports;
    bool isLoading = false;

    AssessmentState() = default;
    AssessmentState(std::vector<AssessmentPtr> recentAssessments, std::vector<AssessmentPtr> upcomingAssessments,
                    std::vector<ReportPtr> recentReports, bool isLoading)
        : recentAssessments(std::move(recentAssessments)),
          upcomingAssessments(std::move(upcomingAssessments)),
          recentReports(std::move(recentReports)),
          isLoading(isLoading) {}

    // Lists not given are kept; loading is always off in the copy.
    AssessmentState copyWith(std::optional<std::vector<AssessmentPtr>> recentAssessments = std::nullopt,
                             std::optional<std::vector<AssessmentPtr>> upcomingAssessments = std::nullopt,
                             std::optional<std::vector<ReportPtr>> recentReports = std::nullopt) const;
};

}  // namespace vondi
