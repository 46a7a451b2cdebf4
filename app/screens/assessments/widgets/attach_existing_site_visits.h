#pragma once

// Attaching site visits the user already has to an assessment: a dialog with
// the attach section (the visits not on it yet), "Cancel" and "Attach"; the
// chosen ones are attached through the site-visit client and both visit lists
// are loaded again.
//
// Named "site_visit_attach_dialog" holding "inspection_attach_section",
// "site_visit_attach_cancel" and "site_visit_attach_confirm".

#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

class ViewContext;

// "Site visit attached" for one, else "<n> site visits attached".
std::string siteVisitsAttachedText(std::size_t count);

// The chosen ids in order of choice, or none when the dialog was cancelled or closed.
engine::Future<std::optional<std::vector<std::string>>> showSiteVisitAttachDialog(Gtk::Widget& opener,
                                                                                  engine::Ref ref,
                                                                                  std::string assessmentId);

// Completes when the visits are attached, or at once when nothing was chosen
// or the view has gone. A failure is logged and shown as an error toast.
engine::Future<void> attachExistingSiteVisits(std::shared_ptr<ViewContext> context, engine::Ref ref,
                                              std::string assessmentId);

}  // namespace quillory
