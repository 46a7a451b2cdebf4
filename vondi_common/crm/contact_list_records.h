#pragma once

// The records of the CRM's list and summary replies: a page of contacts, the
// funnel with its counts and priority contacts, the organisation's tags, a
// contact's contractor quote history and its supplier rates. Readers take a
// JSON object; the client checks the page and funnel replies first.

#include "vondi_common/models/contact.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/product.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct ContactPage {
    std::vector<Contact> items;
    // "items" absent gives an empty page; a non-object item raises TypeError.
    static ContactPage fromJson(const Json& json);
};

struct ContactStageCount {
    ContactStage stage;
    std::int64_t count = 0;
    static ContactStageCount fromJson(const Json& json);
};

struct ContactStatusCount {
    std::optional<std::string> status;
    std::optional<std::int64_t> count;
    static ContactStatusCount fromJson(const Json& json);
};

struct PriorityContact {
    std::string id;
    std::optional<std::string> displayName;
    std::optional<std::string> companyName;
    ContactStage stage;
    std::optional<double> icpScore;
    // A present value must be a text; one that does not read as a date gives none.
    std::optional<DateTime> nextFollowUpAt;
    std::optional<std::string> reason;
    static PriorityContact fromJson(const Json& json);
};

struct ContactFunnelSummary {
    std::int64_t total = 0;
    std::vector<ContactStageCount> byStage;
    std::vector<ContactStatusCount> byStatus;
    std::int64_t overdueFollowUps = 0;
    // Elements of the two lists that are not objects are skipped.
    static ContactFunnelSummary fromJson(const Json& json);
};

struct ContactFunnel {
    ContactFunnelSummary summary;
    std::vector<PriorityContact> topPriority;
    // "summary" absent reads as an empty one; non-object priority elements are skipped.
    static ContactFunnel fromJson(const Json& json);
};

struct OwnerContactTags {
    // Each element's text form, blank ones dropped, the rest kept as given.
    std::vector<std::string> tags;
    std::optional<std::string> scope;
    static OwnerContactTags fromJson(const Json& json);
};

struct ContactQuoteHistoryEntry {
    std::optional<std::string> contractorQuoteUID;
    std::string contractorName;
    std::optional<std::string> quoteRequestUID;
    std::string quoteRequestTitle;
    std::optional<std::string> assessmentUID;
    std::string assessmentName;
    std::string status;
    std::optional<double> totalAmount;
    // A non-empty text read as a date; anything else (an empty text, a number) gives none.
    std::optional<DateTime> submittedAt;
    std::optional<DateTime> appliedAt;
    std::optional<DateTime> createdAt;
    std::optional<std::string> inclusions;
    std::optional<std::string> exclusions;
    std::vector<QuoteLine> quoteLines;
    // Texts must be texts or null and the amount a number or null (else TypeError).
    static ContactQuoteHistoryEntry fromJson(const Json& json);
};

// A supplier's rates, one page of them, and how many there are in all.
struct ContactRatesResult {
    std::vector<Product> rates;
    std::int64_t total = 0;
};

// A tag as lists show it: trimmed, "hvac" as "HVAC", otherwise each word's
// first letter upper-cased and the words joined by one space.
std::string contactTagDisplayLabel(const std::string& tag);

}  // namespace vondi
