#pragma once

// The "**Key:** value" records of an explanation, the assumption block built
// from them, and the class of a rate source text.

#include "vondi_common/utils/ordered_map.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

using ExplanationRecords = vondi::OrderedMap<std::string, std::string>;

// Keys trimmed and lower-cased, values trimmed, the first of a key kept. A
// key ending its line takes the next line as its value.
ExplanationRecords parseExplanationRecords(const std::optional<std::string>& text);

struct AssumptionBlock {
    std::string assumption;
    std::optional<std::string> basedOn;
    std::optional<std::string> method;
    std::optional<std::string> confidence;
    bool operator==(const AssumptionBlock&) const = default;
};

// None unless the records hold a non-empty "assumption".
std::optional<AssumptionBlock> parseAssumptionBlock(const std::optional<std::string>& text);

enum class RateSourceClass { unsupported, companyRates, userRates, memory, publicWeb, unknown };

// "Unpriced", "Company rates", "Your rates", "From memory", "Web / public"; empty for unknown.
std::string_view rateSourceLabel(RateSourceClass rateClass);
// "RateSourceClass.userRates".
std::string toString(RateSourceClass rateClass);
// By the first word the trimmed, lower-cased text contains.
RateSourceClass classifyRateSource(const std::optional<std::string>& text);

}  // namespace quillory
