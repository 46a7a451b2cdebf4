#include "app/screens/assessments/widgets/line_items/line_item_explanation_records.h"

#include "app/screens/assessments/widgets/line_items/line_item_text_patterns.h"
#include "vondi_common/utils/es_space.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace quillory {

using namespace line_item_patterns;

namespace {

GRegex* recordPattern() {
    static GRegex* const pattern = compile("\\*\\*([^*:\\n]+):\\*\\*" VONDI_ES_SPACE "*([^\\n]*)");
    return pattern;
}

std::optional<std::string> nonEmpty(const ExplanationRecords& records, std::string_view key) {
    auto found = records.find(key);
    if (found == records.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

constexpr std::string_view kRateNames[] = {"unsupported", "companyRates", "userRates", "memory", "publicWeb", "unknown"};
constexpr std::string_view kRateLabels[] = {"Unpriced", "Company rates", "Your rates", "From memory", "Web / public", ""};

}  // namespace

ExplanationRecords parseExplanationRecords(const std::optional<std::string>& text) {
    ExplanationRecords records;
    if (!text || text->empty()) return records;
    forEachMatch(recordPattern(), validUtf8(*text), [&](const std::vector<std::string>& groups) {
        records.emplace(vondi::lowerCaseForMatching(vondi::trimWhitespace(groups[1])),
                        std::string(vondi::trimWhitespace(groups[2])));
    });
    return records;
}

std::optional<AssumptionBlock> parseAssumptionBlock(const std::optional<std::string>& text) {
    const ExplanationRecords records = parseExplanationRecords(text);
    auto assumption = nonEmpty(records, "assumption");
    if (!assumption) return std::nullopt;
    return AssumptionBlock{std::move(*assumption), nonEmpty(records, "based on"), nonEmpty(records, "method"),
                           nonEmpty(records, "confidence")};
}

std::string_view rateSourceLabel(RateSourceClass rateClass) { return kRateLabels[static_cast<int>(rateClass)]; }

std::string toString(RateSourceClass rateClass) {
    return "RateSourceClass." + std::string(kRateNames[static_cast<int>(rateClass)]);
}

RateSourceClass classifyRateSource(const std::optional<std::string>& text) {
    const std::string value = vondi::lowerCaseForMatching(vondi::trimWhitespace(text.value_or("")));
    if (value.empty()) return RateSourceClass::unknown;
    static constexpr std::pair<std::string_view, RateSourceClass> kWords[] = {
        {"unsupported", RateSourceClass::unsupported}, {"unpriced", RateSourceClass::unsupported},
        {"company", RateSourceClass::companyRates},    {"user_provided", RateSourceClass::userRates},
        {"user rate", RateSourceClass::userRates},     {"memory", RateSourceClass::memory},
        {"web", RateSourceClass::publicWeb},           {"supplier", RateSourceClass::publicWeb},
        {"public", RateSourceClass::publicWeb}};
    for (const auto& [word, rateClass] : kWords) {
        if (value.find(word) != std::string::npos) return rateClass;
    }
    return RateSourceClass::unknown;
}

}  // namespace quillory
