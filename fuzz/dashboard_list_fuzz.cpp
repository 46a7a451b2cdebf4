// Arbitrary bytes as the integrations and instances replies, read into the
// lists the integrations state holds, and as an assessment list filtered,
// searched and paged with an arbitrary query: a type or format error, never
// a crash.
#include "app/screens/dashboard/dashboard_assessment_filter.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/integrations/integration_settings.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vondi::Json;

// The input cut into count parts at its first NUL bytes.
std::vector<std::string_view> parts(std::string_view text, std::size_t count) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t cut = text.find('\0');
        if (cut == std::string_view::npos) break;
        out.push_back(text.substr(0, cut));
        text.remove_prefix(cut + 1);
    }
    out.push_back(text);
    while (out.size() < count) out.emplace_back();
    return out;
}

void integrations(std::string_view listText, std::string_view instancesText) {
    std::map<std::string, std::vector<vondi::IntegrationPtr>> lists;
    try {
        for (const auto& entry : vondi::integrationSettingsList(Json::parse(listText), "integrations", std::nullopt)) {
            const std::string id = entry->integrationId;
            try {
                lists[id] = vondi::integrationsOfInstances(
                    vondi::integrationSettingsList(Json::parse(instancesText), "instances", id));
            } catch (const std::exception&) {
                auto own = vondi::IntegrationRegistry::build(id, entry);
                lists[id] = own ? std::vector<vondi::IntegrationPtr>{own} : std::vector<vondi::IntegrationPtr>{};
            }
        }
    } catch (const std::exception&) {
    }
}

void assessments(std::string_view listText, std::string_view query) {
    std::vector<vondi::AssessmentPtr> all;
    try {
        const Json list = Json::parse(listText);
        if (!list.is_array()) return;
        for (const Json& element : list) {
            try {
                all.push_back(vondi::Assessment::fromJson(element));
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
        return;
    }
    const auto& types = quillory::dashboardTypeOptions();
    const auto& groups = quillory::dashboardStatusOptions();
    const std::size_t pick = query.empty() ? 0 : static_cast<unsigned char>(query.front());
    quillory::DashboardFilters filters{.type = types[pick % types.size()].first,
                                       .status = groups[(pick / 4) % groups.size()].first,
                                       .query = std::string(query)};
    const auto passing = quillory::filterDashboardAssessments(all, filters);
    for (std::int64_t page : {std::int64_t{-1}, std::int64_t{1}, std::int64_t{2}, INT64_MAX}) {
        const auto slice = quillory::dashboardPageOf(passing, page);
        if (slice.page < 1 || slice.page > slice.pageCount || slice.items.size() > 50) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto split = parts(std::string_view(reinterpret_cast<const char*>(data), size), 4);
    integrations(split[0], split[1]);
    assessments(split[2], split[3]);
    return 0;
}
