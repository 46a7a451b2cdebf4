#pragma once

// The calendar's enumerations and their wire words. `name()` is the member's
// own name; readers that take a wire value accept any JSON value and give the
// default for whatever they do not recognise.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vondi {

class Json;

class CalendarProviderKind {
public:
    enum Value : std::uint8_t { google, microsoft };
    constexpr CalendarProviderKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // The provider word of the sign-in request.
    std::string_view name() const;
    // "Google", "Outlook".
    std::string_view displayName() const;
    // "microsoft" gives microsoft; any other value (null included) google.
    static CalendarProviderKind fromJson(const Json* value);
    static CalendarProviderKind fromJson(const Json& value) { return fromJson(&value); }
    // fromJson of a JSON text's characters; empty stands for any other value.
    static CalendarProviderKind fromText(std::string_view text);

private:
    Value v_;
};

class CalendarEventStatus {
public:
    enum Value : std::uint8_t { confirmed, tentative, cancelled };
    constexpr CalendarEventStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // "tentative", "cancelled"; anything else confirmed.
    static CalendarEventStatus fromJson(const Json* value);
    static CalendarEventStatus fromText(std::string_view text);

private:
    Value v_;
};

class CalendarEntryStatus {
public:
    enum Value : std::uint8_t { confirmed, tentative, cancelled };
    constexpr CalendarEntryStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

class CalendarResponse {
public:
    enum Value : std::uint8_t { accepted, tentative, declined, needsAction, organizer, none };
    constexpr CalendarResponse(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // The answer as sent: accepted, tentative and declined only; the others
    // raise StateError, since no user gives them as an answer.
    std::string_view wireValue() const;
    // "accepted", "tentative", "declined", "needsAction"; anything else none.
    static CalendarResponse fromJson(const Json* value);
    static CalendarResponse fromText(std::string_view text);

private:
    Value v_;
};

class CalendarLinkedType {
public:
    enum Value : std::uint8_t { contact, assessment, project };
    constexpr CalendarLinkedType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

// In this order the palette hands out colour roles.
class CalendarSourceKind {
public:
    enum Value : std::uint8_t { providerAccount, task, milestone, followUp };
    constexpr CalendarSourceKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

class CalendarViewMode {
public:
    enum Value : std::uint8_t { day, week, month, agenda };
    constexpr CalendarViewMode(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // The member whose name equals the text exactly.
    static std::optional<CalendarViewMode> fromName(std::string_view name);

private:
    Value v_;
};

class CalendarDraftIssue {
public:
    enum Value : std::uint8_t { accountRequired, titleRequired, endBeforeStart, invalidGuestEmail };
    constexpr CalendarDraftIssue(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

class CalendarToastLevel {
public:
    enum Value : std::uint8_t { success, error, warning, info };
    constexpr CalendarToastLevel(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

class CalendarErrorKind {
public:
    enum Value : std::uint8_t { reauthRequired, throttled, notOrganizer, other };
    constexpr CalendarErrorKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

class CalendarSyncStatus {
public:
    enum Value : std::uint8_t { notSynced, syncing, active, failedReauth, failedUnknown };
    constexpr CalendarSyncStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // "SYNCING", "ACTIVE", "FAILED_REAUTH", "FAILED_UNKNOWN"; anything else notSynced.
    static CalendarSyncStatus fromJson(const Json* value);

private:
    Value v_;
};

}  // namespace vondi
