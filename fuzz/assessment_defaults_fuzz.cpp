// Arbitrary JSON as the company, the user and the per-country defaults (three
// documents split at NUL bytes) through the dialog's lookup and merge: a record
// may be rejected as a record, but every merged value comes out set.
#include "app/widgets/shared/components/assessment_defaults_rules.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/default_configs.h"
#include "vondi_common/models/user.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::Json;

template <typename Read>
std::optional<TaxDefaultsSource> sourceOf(const std::string& text, const char* what, Read read) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (...) {
        return std::nullopt;
    }
    std::optional<TaxDefaultsSource> source;
    fuzzing::guarded(what, [&] { source = read(json); });
    return source;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(3);
    std::size_t at = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && at < 2) {
            ++at;
        } else {
            parts[at].push_back(static_cast<char>(data[i]));
        }
    }
    auto account = [](const Json& json) -> std::optional<TaxDefaultsSource> {
        auto user = vondi::User::fromJson(json);
        if (!user) return std::nullopt;
        return taxDefaultsSourceOf(*user);
    };
    const auto company = sourceOf(parts[0], "company", account);
    const auto user = sourceOf(parts[1], "user", account);
    const auto record = sourceOf(parts[2], "defaults", [](const Json& json) -> std::optional<TaxDefaultsSource> {
        return taxDefaultsSourceOf(vondi::DefaultConfigs::fromJson(json));
    });
    fuzzing::mustNotThrow("merge", [&] {
        const std::string lookup = taxDefaultsLookupCountry(record ? record->country : std::nullopt, company, user,
                                                            std::nullopt, "", false, std::nullopt);
        if (lookup.empty()) std::abort();
        const MergedTaxDefaults merged = mergeTaxDefaults(company, user, record, lookup);
        if (merged.taxName.empty() || merged.currency.empty() || merged.currencySymbol.empty() ||
            merged.unitSystem.empty()) {
            std::abort();
        }
        const TaxDefaultsChange change = taxDefaultsChange(merged, lookup, {}, false);
        if (!change.country || change.country->empty() || !change.unitSystem || !change.taxNameText ||
            !change.taxRateText || !change.currency || !change.currencySymbol) {
            std::abort();
        }
    });
    return 0;
}
