/*
 * Sends the old addresses of the report templates page to "/reports/templates" and answers
 * nullopt, for no redirect, to anything else, an address that fails to parse included.
 */
#include "app/core/routing/route_table.h"

#include "engine/router/location.h"

#include <map>
#include <stdexcept>

// The route table's redirects that need no page or widget (also fuzzed alone).

namespace quillory {

std::optional<std::string> reportTemplatesLegacyRedirect(std::string_view uri) {
    engine::Location location;
    try {
        location = engine::Location::parse(uri);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    const std::string& path = location.path;
    if (path == "/settings/templates") return std::string("/reports/templates");
    if (path != "/settings" && path != "/reports") return std::nullopt;
    std::map<std::string, std::string> query;
    try {
        query = location.queryParameters();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    // Name and value are compared with case: "/settings?tab=Templates" is redirected,
    // "/settings?tab=templates" is not. The target path matches none of the cases, so it is not
    // redirected again.
    auto has = [&](const char* name, const char* value) {
        auto it = query.find(name);
        return it != query.end() && it->second == value;
    };
    if ((path == "/settings" && has("tab", "Templates")) || (path == "/reports" && has("view", "templates"))) {
        return std::string("/reports/templates");
    }
    return std::nullopt;
}

}  // namespace quillory
