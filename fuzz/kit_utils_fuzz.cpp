// Arbitrary text as a typed amount, a typed tax rate, agent prose and a TZ
// value. Amounts and rates must read back from what they write; prose stays
// valid UTF-8; a zone name taken from TZ has the form of one.

#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/money.h"
#include "vondi_common/utils/percent.h"
#include "vondi_common/utils/prose.h"
#include "vondi_common/utils/time_zone.h"

#include <glib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

using fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto cents = vondi::Money::parseToCents(text)) {
        const std::string written = vondi::Money::format(*cents, std::nullopt, false);
        require(vondi::Money::parseToCents(written) == cents, "cents do not read back", text);
        (void)vondi::Money::formatCompact(*cents, text);
    }

    const auto rate = vondi::parsePercent(text);
    const auto error = vondi::validatePercent(text);
    if (rate) {
        require(std::isfinite(*rate), "a rate that is not finite", text);
        if (std::fabs(*rate) < 1e6) {
            require(vondi::parsePercent(vondi::formatPercent(rate)) == rate, "rate does not read back", text);
        }
        require(!error || *error != "Tax rate must be a number", "a read rate called no number", text);
    }

    vondi::TidyProseOptions options;
    options.measurementLabel = [](const std::string& id) -> std::optional<std::string> {
        if (id.size() % 2 == 0) return std::nullopt;
        return " label ";
    };
    const std::string tidy = vondi::tidyProse(text, options);
    const std::string kept = vondi::tidyProse(text, {.keepInternalIds = true});
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        require(g_utf8_validate(tidy.data(), static_cast<gssize>(tidy.size()), nullptr), "prose broke UTF-8", text);
        require(g_utf8_validate(kept.data(), static_cast<gssize>(kept.size()), nullptr), "prose broke UTF-8", text);
    }

    const std::string zone = vondi::normalizeTzEnvValue(text);
    require(zone.empty() || vondi::isIanaZoneName(zone), "a zone that is no zone name", text);
    return 0;
}
