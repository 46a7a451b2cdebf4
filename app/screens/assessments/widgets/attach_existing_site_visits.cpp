#include "app/screens/assessments/widgets/attach_existing_site_visits.h"

#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/view_context.h"
#include "app/widgets/shared/components/inspection_attach_section.h"
#include "app/widgets/shared/view_context.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr int kAttachDialogWidth = 480;

// The dialog's card: 480 wide, narrower only where the window is. Its wrapped
// texts would otherwise ask for their whole line.
class AttachDialogCard : public Gtk::Box {
public:
    AttachDialogCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {}

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_width_vfunc(minimum, natural);
        minimum = std::min(minimum, kAttachDialogWidth);
        natural = kAttachDialogWidth;
    }
};

}  // namespace

std::string siteVisitsAttachedText(std::size_t count) {
    return count == 1 ? std::string("Site visit attached") : std::to_string(count) + " site visits attached";
}

engine::Future<std::optional<std::vector<std::string>>> showSiteVisitAttachDialog(Gtk::Widget& opener,
                                                                                  engine::Ref ref,
                                                                                  std::string assessmentId) {
    using Result = std::optional<std::vector<std::string>>;
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) return engine::makeReadyFuture(Result());
    engine::Completer<Result> done;
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    auto* card = Gtk::manage(new AttachDialogCard());
    card->set_name("site_visit_attach_dialog");
    vondi::setOwnStylesheet(*card, "site-visit-attach-card",
                            "box#site_visit_attach_dialog { padding: 24px; border-radius: 16px; background-color: " +
                                vondi::cssColor(scheme.surfaceContainerHigh) + "; }");
    auto chosen = std::make_shared<std::vector<std::string>>();
    auto* confirm = Gtk::manage(new Gtk::Button("Attach"));
    confirm->set_name("site_visit_attach_confirm");
    confirm->set_sensitive(false);
    auto* section = Gtk::manage(new InspectionAttachSection(
        std::move(ref), {.assessmentId = std::move(assessmentId),
                         .chosen = {},
                         .onChanged =
                             [chosen, confirm](std::vector<std::string> next, const std::vector<InspectionSummary>&) {
                                 *chosen = std::move(next);
                                 confirm->set_sensitive(!chosen->empty());
                             },
                         .enabled = true}));
    // Long lists scroll inside the section; the buttons stay in view.
    card->pack_start(*section, true, true);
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
    confirm->signal_clicked().connect([layer, entry, done, chosen] {
        if (chosen->empty()) return;
        layer->closeEntry(*entry);
        if (!done.isCompleted()) done.complete(*chosen);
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
        auto* opener = viewContextWidget(*context);
        if (!opener) co_return;
        auto chosen = co_await showSiteVisitAttachDialog(*opener, ref, assessmentId);
        if (!chosen || chosen->empty() || !context->mounted()) co_return;
        auto api = co_await ref.read(inspectionApiProvider.future());
        const std::size_t count = chosen->size();
        co_await api->attach(assessmentId, std::move(*chosen));
        ref.invalidate(assessmentInspectionsProvider(assessmentId));
        ref.invalidate(inspectionListProvider);
        if (context->mounted()) context->showToast(ViewToastLevel::success, siteVisitsAttachedText(count));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::string text = vondi::errorText(failure);
    vondi::logWarning("Attach inspections failed: " + text);
    if (context->mounted()) context->showToast(ViewToastLevel::error, "Could not attach site visits: " + text);
}

}  // namespace quillory
