#pragma once

// A named, prioritised set of rates of the company's rate book, with the
// customers and assessments it is attached to.

#include "vondi_common/api/api_url.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// Whether a list's prices are cost or sell prices.
class PriceBasis {
public:
    enum Value : std::uint8_t { cost, sell };

    constexpr PriceBasis(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "COST", "SELL"
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "PriceBasis.sell"
    std::string toString() const;

    // Exact wire text, case-sensitive and untrimmed; none or no match gives cost.
    static PriceBasis fromString(const std::optional<std::string>& text);
    static const std::array<PriceBasis, 2>& values();

private:
    Value v_;
};

// Whether using a list is preferred or required.
class PriceEnforcement {
public:
    enum Value : std::uint8_t { preferred, required };

    constexpr PriceEnforcement(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "PREFERRED", "REQUIRED"
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "PriceEnforcement.required"
    std::string toString() const;

    // Exact wire text, case-sensitive and untrimmed; none or no match gives preferred.
    static PriceEnforcement fromString(const std::optional<std::string>& text);
    static const std::array<PriceEnforcement, 2>& values();

private:
    Value v_;
};

// A customer or assessment a list is attached to.
struct PriceListRef {
    std::string id;
    std::string name;

    PriceListRef() = default;
    PriceListRef(std::string id, std::string name) : id(std::move(id)), name(std::move(name)) {}

    // "id" and "name" texts, empty when absent; another type raises TypeError.
    static PriceListRef fromJson(const Json& json);
    Json toJson() const;
};

// A plain record; compares by identity only.
struct PriceList {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    // Higher lists are searched first.
    std::int64_t priority = 0;
    PriceBasis priceBasis = PriceBasis::cost;
    PriceEnforcement enforcement = PriceEnforcement::preferred;
    // Inclusive calendar-day bounds; none is unbounded.
    std::optional<DateTime> validFrom;
    std::optional<DateTime> validTo;
    std::vector<PriceListRef> customers;
    std::vector<PriceListRef> assessments;
    std::int64_t assessmentCount = 0;
    std::int64_t rateCount = 0;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<DateTime> deletedAt;
    bool deleted = false;

    PriceList() = default;
    explicit PriceList(std::string id) : id(std::move(id)) {}

    // Wrongly typed members raise TypeError, malformed dates FormatException;
    // references that are not objects are skipped.
    static PriceList fromJson(const Json& json);
    Json toJson() const;

    // Whether the moment's calendar day (in the moment's own zone) lies
    // within the list's days, both ends included.
    bool isValidOn(const DateTime& moment) const;
    // Whether the moment's calendar day lies after the last day.
    bool isExpiredOn(const DateTime& moment) const;

    // A list value's object elements as references, in order; anything
    // that is not a list gives none.
    static std::vector<PriceListRef> refs(const Json& value);
};

// The filter of a list query.
struct PriceListFilters {
    std::optional<std::string> customer;

    // "customer" when the customer is set and not empty; otherwise nothing.
    QueryParameters toQueryParams() const;
    using OwnsItsData = void;  // a family key
    bool operator==(const PriceListFilters& other) const = default;
    // Agrees with ==, so equal filters share one family member.
    std::size_t hash() const;
    // "PriceListFilters(customer: c-1)", null when there is no customer.
    std::string toString() const;
};

}  // namespace vondi
