#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// What an account activity records. The wire text is the name in upper-case
// words joined by underscores ("USER_LOGGED_IN").
class ActivityAction {
public:
    static constexpr std::size_t count = 82;

    enum Value : std::uint8_t {
        userRegistered,
        userUpdatedProfile,
        userChangedPassword,
        userEmailVerified,
        userAccountDeleted,
        userPreferencesUpdated,
        userLoggedIn,
        userLoggedOut,
        userPasswordResetRequested,
        userMfaEnabled,
        userMfaDisabled,
        userLoginFailed,
        userLockedOut,
        propertyCreated,
        propertyUpdated,
        propertyDeleted,
        propertyDocumentAdded,
        propertyDocumentRemoved,
        propertyShared,
        caseCreated,
        caseUpdated,
        caseClosed,
        caseReopened,
        caseAssigned,
        casePriorityChanged,
        eventCreated,
        eventUpdated,
        eventDeleted,
        eventStatusChanged,
        eventAssigned,
        uploadedPhotos,
        deletedPhotos,
        photosAnalyzed,
        photosTagged,
        photosShared,
        scheduledAssessment,
        cancelledAssessment,
        rescheduledAssessment,
        completedAssessment,
        assessmentFeedbackProvided,
        assessmentExported,
        damageItemCreated,
        damageItemUpdated,
        damageItemDeleted,
        damageItemCategorized,
        damageItemSeverityChanged,
        lineItemCreated,
        lineItemUpdated,
        lineItemDeleted,
        lineItemApproved,
        lineItemRejected,
        generatedReport,
        completedReport,
        downloadedReport,
        sharedReport,
        reportCommented,
        reportApproved,
        reportRejected,
        userRoleAssigned,
        userRoleRevoked,
        systemSettingsUpdated,
        systemMaintenancePerformed,
        userBulkImported,
        dataExported,
        materialItemCreated,
        materialItemUpdated,
        materialItemDeleted,
        materialItemPriced,
        entityCreated,
        entityUpdated,
        entityDeleted,
        entityMemberAdded,
        entityMemberRemoved,
        marketingMarketSignalRecorded,
        marketingCampaignMembersChanged,
        marketingDraftCreated,
        marketingSendValidated,
        marketingEmailSent,
        marketingReplyReceived,
        marketingPersonaUpdated,
        marketingCampaignUpdated,
        marketingExperimentUpdated,
    };

    constexpr ActivityAction(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give userRegistered.
    static ActivityAction fromString(const std::optional<std::string>& text);
    static const std::array<ActivityAction, count>& values();

private:
    Value v_;
};

// One entry of an account's activity log.
class Activity : public BaseModel {
public:
    UserPtr user;
    ActivityAction action = ActivityAction::userRegistered;
    std::optional<std::string> description;
    std::optional<std::string> relatedEntityId;
    std::optional<std::string> relatedEntityType;
    // A text as the server sends it, not a JSON object.
    std::optional<std::string> metadata;

    using BaseModel::BaseModel;

    static ActivityPtr fromJson(const Json& json);
    // "user" is written as {"id": …} alone.
    Json toJson() const override;
    // All ten keys, unset ones as null.
    AnyMap toMap() const override;
};

}  // namespace vondi
