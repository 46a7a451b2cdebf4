#pragma once

// The route table: every location the product shows and the page each builds.

#include "engine/router/route.h"
#include "vondi_common/models/contact.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// "/reports/templates" for the old places of the template library ("/settings?tab=Templates",
// "/settings/templates", "/reports?view=templates"); none otherwise.
std::optional<std::string> reportTemplatesLegacyRedirect(std::string_view uri);

// A contact opened by location alone: the id, the name "Contact", a new lead.
vondi::Contact placeholderContact(const std::optional<std::string>& contactId);

// The top-level routes, the shell with its thirteen branches and the pages covering it.
std::vector<engine::RouteNode> buildAppRoutes();

// The page of a location that matches no route: "404", its path and a way back to the dashboard.
Gtk::Widget* buildNotFoundPage(const engine::PageContext& context);

}  // namespace quillory
