#include "app/screens/assessments/widgets/attach_existing_site_visits.h"

#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/view_context.h"
#include "app/widgets/shared/view_context.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <set>

namespace quillory {

std::string siteVisitsAttachedText(std::size_t count) {
    return count == 1 ? std::string("Site visit attached") : std::to_string(count) + " site visits attached";
}

engine::Future<std::optional<std::vector<std::string>>> showSiteVisitAttachDialog(
    Gtk::Widget& opener, std::vector<InspectionSummary> visits) {
    using Result = std::optional<std::vector<std::string>>;
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) return engine::makeReadyFuture(Result());
    engine::Completer<Result> done;
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    card->set_name("site_visit_attach_dialog");
    card->set_size_request(480, -1);
    vondi::setOwnStylesheet(*card, "site-visit-attach-card",
                            "box#site_visit_attach_dialog { padding: 24px; border-radius: 16px; background-color: " +
                                vondi::cssColor(scheme.surfaceContainerHigh) + "; }");
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_name("site_visit_attach_title");
    title->set_text("Attach site visits");
    title->set_halign(Gtk::ALIGN_START);
    card->pack_start(*title, false, false);
    auto ticked = std::make_shared<std::vector<std::string>>();
    auto* confirm = Gtk::manage(new Gtk::Button("Attach"));
    confirm->set_name("site_visit_attach_confirm");
    confirm->set_sensitive(false);
    if (visits.empty()) {
        auto* none = Gtk::manage(new Gtk::Label());
        none->set_name("site_visit_attach_empty");
        none->set_text("No other site visits to attach");
        card->pack_start(*none, false, false);
    }
    // Long lists scroll inside the card; the buttons stay in view.
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(360);
    auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    scroller->add(*rows);
    card->pack_start(*scroller, true, true);
    for (const auto& visit : visits) {
        // Titles come from the server: plain text only.
        auto* row = Gtk::manage(new Gtk::CheckButton(visit.displayTitle()));
        row->set_name("site_visit_attach_" + visit.id);
        row->signal_toggled().connect([row, ticked, confirm, id = visit.id] {
            auto at = std::find(ticked->begin(), ticked->end(), id);
            if (row->get_active() && at == ticked->end()) ticked->push_back(id);
            if (!row->get_active() && at != ticked->end()) ticked->erase(at);
            confirm->set_sensitive(!ticked->empty());
        });
        rows->pack_start(*row, false, false);
    }
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("site_visit_attach_cancel");
    buttons->pack_start(*cancel, false, false);
    buttons->pack_start(*confirm, false, false);
    card->pack_start(*buttons, false, false);
    card->show_all();
    auto entry = std::make_shared<std::uint64_t>(0);
    cancel->signal_clicked().connect([layer, entry, done] {
        layer->closeEntry(*entry);
        if (!done.isCompleted()) done.complete(Result());
    });
    confirm->signal_clicked().connect([layer, entry, done, ticked] {
        layer->closeEntry(*entry);
        if (!done.isCompleted()) done.complete(*ticked);
    });
    *entry = layer->openEntry(opener, *card, {.name = "site_visit_attach_frame"}, [done] {
        if (!done.isCompleted()) done.complete(Result());
    });
    return done.future();
}

engine::Future<void> attachExistingSiteVisits(std::shared_ptr<ViewContext> context, engine::Ref ref,
                                              std::string assessmentId) {
    if (!context || !context->mounted() || assessmentId.empty()) co_return;
    std::exception_ptr failure;
    try {
        auto api = co_await ref.read(inspectionApiProvider.future());
        auto offered = co_await api->list(assessmentId);
        auto* opener = viewContextWidget(*context);
        if (!opener) co_return;
        auto chosen = co_await showSiteVisitAttachDialog(*opener, std::move(offered));
        if (!chosen || chosen->empty() || !context->mounted()) co_return;
        const std::size_t count = chosen->size();
        co_await api->attach(assessmentId, std::move(*chosen));
        ref.invalidate(assessmentInspectionsProvider(assessmentId));
        ref.invalidate(inspectionListProvider);
        context->showToast(ViewToastLevel::success, siteVisitsAttachedText(count));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::string text = vondi::errorText(failure);
    vondi::logWarning("Attach inspections failed: " + text);
    context->showToast(ViewToastLevel::error, "Could not attach site visits: " + text);
}

}  // namespace quillory
