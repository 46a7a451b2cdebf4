#pragma once

// Renderer rules for tests: a payload passes when each of its keys is one the
// stand-in knows; any other key is refused as the renderer refuses it.

#include "app/services/report_renderer/render_payloads.h"
#include "vondi_common/utils/errors.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace quillory::render_testing {

class StandInRules : public RenderPayloadRules {
public:
    vondi::Json checkSummary(const vondi::Json& json) const override {
        return onlyKnown(json, "Summary HTML render payload");
    }
    vondi::Json checkReport(const vondi::Json& json) const override { return onlyKnown(json, "HTML render payload"); }
    vondi::Json checkTemplate(const vondi::Json& json) const override {
        return onlyKnown(json, "Report template HTML render payload");
    }

private:
    static vondi::Json onlyKnown(const vondi::Json& json, const std::string& what) {
        static constexpr std::string_view known[] = {"html",     "css",   "title",         "metadata",
                                                     "sections", "media", "programmeStale"};
        for (const auto& [key, value] : json.items()) {
            bool found = false;
            for (std::string_view k : known) found = found || key == k;
            if (!found) throw vondi::FormatException(what + " has unsupported fields");
        }
        return json;
    }
};

// Installs the stand-in for one scope.
class ScopedStandInRules {
public:
    ScopedStandInRules() : previous_(setRenderPayloadRules(std::make_shared<StandInRules>())) {}
    ~ScopedStandInRules() { setRenderPayloadRules(previous_); }
    ScopedStandInRules(const ScopedStandInRules&) = delete;
    ScopedStandInRules& operator=(const ScopedStandInRules&) = delete;

private:
    std::shared_ptr<const RenderPayloadRules> previous_;
};

}  // namespace quillory::render_testing
