#include "vondi_common/models/activity.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/user.h"

#include "vondi_common/utils/text.h"

#include <glib.h>

#include <utility>

namespace vondi {

namespace {

constexpr std::array<WireName, ActivityAction::count> kActivityActionNames = {{
    {"USER_REGISTERED", "userRegistered"},
    {"USER_UPDATED_PROFILE", "userUpdatedProfile"},
    {"USER_CHANGED_PASSWORD", "userChangedPassword"},
    {"USER_EMAIL_VERIFIED", "userEmailVerified"},
    {"USER_ACCOUNT_DELETED", "userAccountDeleted"},
    {"USER_PREFERENCES_UPDATED", "userPreferencesUpdated"},
    {"USER_LOGGED_IN", "userLoggedIn"},
    {"USER_LOGGED_OUT", "userLoggedOut"},
    {"USER_PASSWORD_RESET_REQUESTED", "userPasswordResetRequested"},
    {"USER_MFA_ENABLED", "userMfaEnabled"},
    {"USER_MFA_DISABLED", "userMfaDisabled"},
    {"USER_LOGIN_FAILED", "userLoginFailed"},
    {"USER_LOCKED_OUT", "userLockedOut"},
    {"PROPERTY_CREATED", "propertyCreated"},
    {"PROPERTY_UPDATED", "propertyUpdated"},
    {"PROPERTY_DELETED", "propertyDeleted"},
    {"PROPERTY_DOCUMENT_ADDED", "propertyDocumentAdded"},
    {"PROPERTY_DOCUMENT_REMOVED", "propertyDocumentRemoved"},
    {"PROPERTY_SHARED", "propertyShared"},
    {"CASE_CREATED", "caseCreated"},
    {"CASE_UPDATED", "caseUpdated"},
    {"CASE_CLOSED", "caseClosed"},
    {"CASE_REOPENED", "caseReopened"},
    {"CASE_ASSIGNED", "caseAssigned"},
    {"CASE_PRIORITY_CHANGED", "casePriorityChanged"},
    {"EVENT_CREATED", "eventCreated"},
    {"EVENT_UPDATED", "eventUpdated"},
    {"EVENT_DELETED", "eventDeleted"},
    {"EVENT_STATUS_CHANGED", "eventStatusChanged"},
    {"EVENT_ASSIGNED", "eventAssigned"},
    {"UPLOADED_PHOTOS", "uploadedPhotos"},
    {"DELETED_PHOTOS", "deletedPhotos"},
    {"PHOTOS_ANALYZED", "photosAnalyzed"},
    {"PHOTOS_TAGGED", "photosTagged"},
    {"PHOTOS_SHARED", "photosShared"},
    {"SCHEDULED_ASSESSMENT", "scheduledAssessment"},
    {"CANCELLED_ASSESSMENT", "cancelledAssessment"},
    {"RESCHEDULED_ASSESSMENT", "rescheduledAssessment"},
    {"COMPLETED_ASSESSMENT", "completedAssessment"},
    {"ASSESSMENT_FEEDBACK_PROVIDED", "assessmentFeedbackProvided"},
    {"ASSESSMENT_EXPORTED", "assessmentExported"},
    {"DAMAGE_ITEM_CREATED", "damageItemCreated"},
    {"DAMAGE_ITEM_UPDATED", "damageItemUpdated"},
    {"DAMAGE_ITEM_DELETED", "damageItemDeleted"},
    {"DAMAGE_ITEM_CATEGORIZED", "damageItemCategorized"},
    {"DAMAGE_ITEM_SEVERITY_CHANGED", "damageItemSeverityChanged"},
    {"LINE_ITEM_CREATED", "lineItemCreated"},
    {"LINE_ITEM_UPDATED", "lineItemUpdated"},
    {"LINE_ITEM_DELETED", "lineItemDeleted"},
    {"LINE_ITEM_APPROVED", "lineItemApproved"},
    {"LINE_ITEM_REJECTED", "lineItemRejected"},
    {"GENERATED_REPORT", "generatedReport"},
    {"COMPLETED_REPORT", "completedReport"},
    {"DOWNLOADED_REPORT", "downloadedReport"},
    {"SHARED_REPORT", "sharedReport"},
    {"REPORT_COMMENTED", "reportCommented"},
    {"REPORT_APPROVED", "reportApproved"},
    {"REPORT_REJECTED", "reportRejected"},
    {"USER_ROLE_ASSIGNED", "userRoleAssigned"},
    {"USER_ROLE_REVOKED", "userRoleRevoked"},
    {"SYSTEM_SETTINGS_UPDATED", "systemSettingsUpdated"},
    {"SYSTEM_MAINTENANCE_PERFORMED", "systemMaintenancePerformed"},
    {"USER_BULK_IMPORTED", "userBulkImported"},
    {"DATA_EXPORTED", "dataExported"},
    {"MATERIAL_ITEM_CREATED", "materialItemCreated"},
    {"MATERIAL_ITEM_UPDATED", "materialItemUpdated"},
    {"MATERIAL_ITEM_DELETED", "materialItemDeleted"},
    {"MATERIAL_ITEM_PRICED", "materialItemPriced"},
    {"ENTITY_CREATED", "entityCreated"},
    {"ENTITY_UPDATED", "entityUpdated"},
    {"ENTITY_DELETED", "entityDeleted"},
    {"ENTITY_MEMBER_ADDED", "entityMemberAdded"},
    {"ENTITY_MEMBER_REMOVED", "entityMemberRemoved"},
    {"MARKETING_MARKET_SIGNAL_RECORDED", "marketingMarketSignalRecorded"},
    {"MARKETING_CAMPAIGN_MEMBERS_CHANGED", "marketingCampaignMembersChanged"},
    {"MARKETING_DRAFT_CREATED", "marketingDraftCreated"},
    {"MARKETING_SEND_VALIDATED", "marketingSendValidated"},
    {"MARKETING_EMAIL_SENT", "marketingEmailSent"},
    {"MARKETING_REPLY_RECEIVED", "marketingReplyReceived"},
    {"MARKETING_PERSONA_UPDATED", "marketingPersonaUpdated"},
    {"MARKETING_CAMPAIGN_UPDATED", "marketingCampaignUpdated"},
    {"MARKETING_EXPERIMENT_UPDATED", "marketingExperimentUpdated"},
}};

}  // namespace

std::string_view ActivityAction::wireText() const { return kActivityActionNames[v_].wire; }

std::string_view ActivityAction::name() const { return kActivityActionNames[v_].name; }

std::string ActivityAction::toString() const { return "ActivityAction." + std::string(name()); }

const std::array<ActivityAction, ActivityAction::count>& ActivityAction::values() {
    static const auto all = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<ActivityAction, count>{ActivityAction(static_cast<Value>(I))...};
    }(std::make_index_sequence<count>{});
    return all;
}

ActivityAction ActivityAction::fromString(const std::optional<std::string>& text) {
    if (!text) return userRegistered;
    const std::string upper = upperCaseForMatching(*text);
    for (std::size_t i = 0; i < kActivityActionNames.size(); ++i) {
        if (kActivityActionNames[i].wire == upper) return ActivityAction(static_cast<Value>(i));
    }
    return userRegistered;
}

ActivityPtr Activity::fromJson(const Json& json) {
    ReadDepthGuard guard;
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    auto activity = std::make_shared<Activity>(requiredText(json, "id"));
    if (const Json* user = presentMember(json, "user")) {
        if (!user->is_object()) throwWrongType(*user, "Map<String, dynamic>?", "user");
        activity->user = User::fromJson(*user);
    }
    activity->action = ActivityAction::fromString(optionalText(json, "action"));
    activity->description = optionalText(json, "description");
    activity->relatedEntityId = optionalText(json, "relatedEntityId");
    activity->relatedEntityType = optionalText(json, "relatedEntityType");
    activity->metadata = optionalText(json, "metadata");
    activity->createdAt = optionalDateTime(json, "createdAt");
    activity->updatedAt = optionalDateTime(json, "updatedAt");
    activity->deletedAt = optionalDateTime(json, "deletedAt");
    return activity;
}

Json Activity::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    // Only the reference: the whole user would nest the user's activities again.
    if (user) json["user"] = Json{{"id", user->id}};
    json["action"] = action.toJson();
    auto put = [&json](const char* key, const std::optional<std::string>& value) {
        if (value) json[key] = *value;
    };
    put("description", description);
    put("relatedEntityId", relatedEntityId);
    put("relatedEntityType", relatedEntityType);
    put("metadata", metadata);
    put("createdAt", formatDateTime(createdAt));
    put("updatedAt", formatDateTime(updatedAt));
    put("deletedAt", formatDateTime(deletedAt));
    return json;
}

AnyMap Activity::toMap() const {
    return AnyMap{
        {"id", id},
        {"user", user},
        {"action", action},
        {"description", description},
        {"relatedEntityId", relatedEntityId},
        {"relatedEntityType", relatedEntityType},
        {"metadata", metadata},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"deletedAt", deletedAt},
    };
}

}  // namespace vondi
