#pragma once

// The CRM entry for a person or company the organisation deals with, with
// its deals, tasks and logged activities. Plain values, held by value.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// Where the contact stands in the sales funnel; declaration order is the
// funnel's order.
class ContactStage {
public:
    static constexpr std::size_t count = 7;
    enum Value : std::uint8_t {
        lead,
        marketingQualified,
        salesQualified,
        opportunity,
        customer,
        evangelist,
        other,
    };

    constexpr ContactStage(Value v = lead) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "LEAD", "MARKETING_QUALIFIED", …
    std::string_view wireText() const;
    // "lead", "marketingQualified", …
    std::string_view name() const;
    // "Lead", "Marketing Qualified", …
    std::string_view label() const;
    Json toJson() const { return std::string(wireText()); }

    // Exact wire text; none or anything unknown gives lead.
    static ContactStage fromString(const std::optional<std::string>& text);
    static const std::array<ContactStage, count>& values();

private:
    Value v_;
};

class ContactStatus {
public:
    static constexpr std::size_t count = 8;
    enum Value : std::uint8_t {
        newStatus,
        open,
        inProgress,
        openDeal,
        unqualified,
        attemptedToContact,
        connected,
        badTiming,
    };

    constexpr ContactStatus(Value v = newStatus) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    std::string_view label() const;
    Json toJson() const { return std::string(wireText()); }

    // Exact wire text; none or anything unknown gives newStatus.
    static ContactStatus fromString(const std::optional<std::string>& text);
    static const std::array<ContactStatus, count>& values();

private:
    Value v_;
};

class ContactCategory {
public:
    static constexpr std::size_t count = 3;
    enum Value : std::uint8_t {
        supplier,
        subcontractor,
        client,
    };

    constexpr ContactCategory(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    std::string_view label() const;
    Json toJson() const { return std::string(wireText()); }

    // The trimmed text matched exactly; none, blank or unknown gives none.
    static std::optional<ContactCategory> fromString(const std::optional<std::string>& text);
    static const std::array<ContactCategory, count>& values();

private:
    Value v_;
};

class DealStage {
public:
    static constexpr std::size_t count = 7;
    enum Value : std::uint8_t {
        appointmentScheduled,
        qualifiedToBuy,
        presentationScheduled,
        decisionMakerBoughtIn,
        contractSent,
        closedWon,
        closedLost,
    };

    constexpr DealStage(Value v = appointmentScheduled) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }

    // Exact wire text; none or anything unknown gives appointmentScheduled.
    static DealStage fromString(const std::optional<std::string>& text);
    static const std::array<DealStage, count>& values();

private:
    Value v_;
};

class TaskStatus {
public:
    static constexpr std::size_t count = 5;
    enum Value : std::uint8_t {
        notStarted,
        inProgress,
        waiting,
        completed,
        deferred,
    };

    constexpr TaskStatus(Value v = notStarted) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }

    // Exact wire text; none or anything unknown gives notStarted.
    static TaskStatus fromString(const std::optional<std::string>& text);
    static const std::array<TaskStatus, count>& values();

private:
    Value v_;
};

class ActivityType {
public:
    static constexpr std::size_t count = 9;
    enum Value : std::uint8_t {
        note,
        emailInbound,
        emailOutbound,
        call,
        meeting,
        task,
        linkedin,
        stageChange,
        other,
    };

    constexpr ActivityType(Value v = other) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }

    // Exact wire text; none or anything unknown gives other.
    static ActivityType fromString(const std::optional<std::string>& text);
    static const std::array<ActivityType, count>& values();

private:
    Value v_;
};

// A stored document evidencing an insurance or licence.
struct ContactCertification {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> url;
    std::optional<std::string> contentType;

    static ContactCertification fromJson(const Json& json);
    Json toJson() const;
};

struct ContactInsurance {
    std::optional<std::string> category;
    std::optional<DateTime> startDate;
    std::optional<DateTime> endDate;
    std::optional<double> amount;
    std::vector<ContactCertification> certifications;

    // None for anything but an object, and for an object with nothing set.
    static std::optional<ContactInsurance> tryFromJson(const Json& json);
    Json toJson() const;
};

struct ContactLicense {
    std::optional<std::string> legalName;
    std::optional<DateTime> startDate;
    std::optional<DateTime> endDate;
    std::vector<ContactCertification> certifications;

    static std::optional<ContactLicense> tryFromJson(const Json& json);
    Json toJson() const;
};

struct ContactDeal {
    std::optional<std::string> id;
    std::string name;
    DealStage stage;
    std::optional<double> amount;
    std::optional<std::string> currency;
    std::optional<DateTime> expectedCloseAt;
    std::optional<DateTime> closedAt;
    DateTime createdAt = DateTime::now();
    DateTime updatedAt = DateTime::now();

    static ContactDeal fromJson(const Json& json);
    Json toJson() const;
};

struct ContactTask {
    std::optional<std::string> id;
    std::string title;
    std::optional<std::string> description;
    TaskStatus status;
    std::optional<DateTime> dueAt;
    std::optional<DateTime> completedAt;
    DateTime createdAt = DateTime::now();
    DateTime updatedAt = DateTime::now();

    static ContactTask fromJson(const Json& json);
    Json toJson() const;
};

struct ContactActivity {
    std::optional<std::string> id;
    ActivityType activityType;
    std::optional<std::string> subject;
    std::optional<std::string> body;
    std::optional<std::string> direction;
    std::optional<std::string> transitionId;
    std::optional<std::string> fromStage;
    std::optional<std::string> toStage;
    std::optional<DateTime> occurredAt;
    DateTime createdAt = DateTime::now();

    static ContactActivity fromJson(const Json& json);
    Json toJson() const;
};

struct Contact {
    std::string uid;
    std::string displayName;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> companyName;
    std::optional<std::string> title;
    std::optional<std::string> country;
    std::optional<std::string> marketingPersonUid;
    std::optional<std::string> marketingCompanyUid;
    ContactStage stage;
    ContactStatus status;
    std::optional<std::string> legalName;
    std::optional<ContactCategory> category;
    std::optional<std::string> taxName;
    std::optional<std::string> taxNumber;
    std::optional<std::string> account;
    std::optional<std::string> paymentPeriod;
    std::optional<std::string> areaOfService;
    std::optional<std::string> website;
    std::optional<ContactInsurance> insurance;
    std::optional<ContactLicense> license;
    std::optional<std::int64_t> supplierPreferenceRank;
    std::vector<std::string> supplierPreferenceScope;
    std::optional<std::string> supplierPreferenceNote;
    std::optional<std::string> source;
    std::optional<std::string> ownerNotes;
    std::optional<double> icpScore;
    std::optional<std::string> icpTier;
    bool doNotContact = false;
    std::optional<DateTime> lastContactedAt;
    std::optional<DateTime> nextFollowUpAt;
    std::vector<std::string> tags;
    DateTime createdAt = DateTime::now();
    DateTime updatedAt = DateTime::now();
    std::vector<ContactActivity> activities;
    std::vector<ContactTask> tasks;
    std::vector<ContactDeal> deals;

    Contact() = default;
    explicit Contact(std::string uid, std::string displayName = {})
        : uid(std::move(uid)), displayName(std::move(displayName)) {}

    // A JSON object (TypeError otherwise).
    static Contact fromJson(const Json& json);
    // Without uid, times of creation and update, activities, tasks and deals.
    Json toJson() const;
};

// A member value's text form as the contact readers take it (a tag, a list
// element): a string as itself, anything else written out; nesting deeper than
// the readers go raises FormatException.
std::string contactTextForm(const Json& value);

}  // namespace vondi
