/*
 * Turns the calendar's enumeration values into fixed words and, for the kinds that arrive as JSON,
 * turns wire words back into values. Reading takes one path: fromJson sends its value through
 * wireText, which reduces anything but a string to an empty text, and the comparisons that follow
 * end in a default member, so unexpected input raises nothing. The comparisons are exact and
 * case-sensitive. The words that name() returns are views of string literals and stay valid for
 * the whole run.
 */
#include "vondi_common/calendar/models/calendar_enums.h"

#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <string>

namespace vondi {

namespace {

// The JSON text, or empty for any other value: no wire word is empty.
std::string_view wireText(const Json* value) {
    // The view points into the JSON value's own string, so it has to be used while that value
    // lives; the readers here compare it at once.
    if (value && value->is_string()) return value->stringRef();
    return {};
}

}  // namespace

std::string_view CalendarProviderKind::name() const { return v_ == microsoft ? "microsoft" : "google"; }

// Text for people, not for the wire: "Outlook" given to fromText would come back as google.
std::string_view CalendarProviderKind::displayName() const { return v_ == microsoft ? "Outlook" : "Google"; }

CalendarProviderKind CalendarProviderKind::fromJson(const Json* value) { return fromText(wireText(value)); }

CalendarProviderKind CalendarProviderKind::fromText(std::string_view text) {
    return text == "microsoft" ? microsoft : google;
}

std::string_view CalendarEventStatus::name() const {
    switch (v_) {
        case tentative: return "tentative";
        case cancelled: return "cancelled";
        // confirmed lands here along with any value that has no case, so a new member added
        // without one would be named "confirmed".
        default: return "confirmed";
    }
}

CalendarEventStatus CalendarEventStatus::fromJson(const Json* value) { return fromText(wireText(value)); }

CalendarEventStatus CalendarEventStatus::fromText(std::string_view text) {
    if (text == "tentative") return tentative;
    if (text == "cancelled") return cancelled;
    return confirmed;
}

std::string_view CalendarEntryStatus::name() const {
    switch (v_) {
        case tentative: return "tentative";
        case cancelled: return "cancelled";
        default: return "confirmed";
    }
}

std::string_view CalendarResponse::name() const {
    switch (v_) {
        case accepted: return "accepted";
        case tentative: return "tentative";
        case declined: return "declined";
        case needsAction: return "needsAction";
        case organizer: return "organizer";
        default: return "none";
    }
}

// The three answers use name() as their wire word, so changing one of those names also changes
// what is sent and has to be matched in fromText.
std::string_view CalendarResponse::wireValue() const {
    switch (v_) {
        case accepted:
        case tentative:
        case declined: return name();
        // Reached by needsAction, organizer and none; for organizer the message reads "organizer
        // is not an answer a user can give".
        default: throw StateError(std::string(name()) + " is not an answer a user can give");
    }
}

CalendarResponse CalendarResponse::fromJson(const Json* value) { return fromText(wireText(value)); }

// organizer has no branch, so the text "organizer" reads as none and that member does not survive
// a trip through name() and back.
CalendarResponse CalendarResponse::fromText(std::string_view text) {
    if (text == "accepted") return accepted;
    if (text == "tentative") return tentative;
    if (text == "declined") return declined;
    if (text == "needsAction") return needsAction;
    return none;
}

std::string_view CalendarLinkedType::name() const {
    switch (v_) {
        case contact: return "contact";
        case assessment: return "assessment";
        default: return "project";
    }
}

std::string_view CalendarSourceKind::name() const {
    switch (v_) {
        case providerAccount: return "providerAccount";
        case task: return "task";
        case milestone: return "milestone";
        default: return "followUp";
    }
}

std::string_view CalendarViewMode::name() const {
    switch (v_) {
        case day: return "day";
        case week: return "week";
        case month: return "month";
        default: return "agenda";
    }
}

std::optional<CalendarViewMode> CalendarViewMode::fromName(std::string_view name) {
    // The members are listed by hand: one added to the enum but not here could never be found by
    // its name. Comparing with name() keeps both directions in step; "week" fails against day,
    // then matches week.
    for (Value v : {day, week, month, agenda}) {
        if (CalendarViewMode(v).name() == name) return CalendarViewMode(v);
    }
    // Unlike the wire readers this has no default member, so the caller decides what "Week" or an
    // empty text means.
    return std::nullopt;
}

std::string_view CalendarDraftIssue::name() const {
    switch (v_) {
        case accountRequired: return "accountRequired";
        case titleRequired: return "titleRequired";
        case endBeforeStart: return "endBeforeStart";
        default: return "invalidGuestEmail";
    }
}

std::string_view CalendarToastLevel::name() const {
    switch (v_) {
        case success: return "success";
        case error: return "error";
        case warning: return "warning";
        default: return "info";
    }
}

std::string_view CalendarErrorKind::name() const {
    switch (v_) {
        case reauthRequired: return "reauthRequired";
        case throttled: return "throttled";
        case notOrganizer: return "notOrganizer";
        default: return "other";
    }
}

std::string_view CalendarSyncStatus::name() const {
    switch (v_) {
        case syncing: return "syncing";
        case active: return "active";
        case failedReauth: return "failedReauth";
        case failedUnknown: return "failedUnknown";
        default: return "notSynced";
    }
}

// The wire words are upper case and differ from name(): "active" is not "ACTIVE" and reads as
// notSynced.
CalendarSyncStatus CalendarSyncStatus::fromJson(const Json* value) {
    const std::string_view text = wireText(value);
    if (text == "SYNCING") return syncing;
    if (text == "ACTIVE") return active;
    if (text == "FAILED_REAUTH") return failedReauth;
    if (text == "FAILED_UNKNOWN") return failedUnknown;
    return notSynced;
}

}  // namespace vondi
