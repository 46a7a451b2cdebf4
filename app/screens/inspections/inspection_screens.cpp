#include "app/screens/inspections/inspection_screens.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

namespace quillory {

InspectionsScreen::InspectionsScreen() : vondi::PageFrame("InspectionsScreen", {}) {}

InspectionScreen::InspectionScreen(InspectionTarget target, std::optional<std::string> entryId)
    : vondi::PageFrame("InspectionScreen", {{"record", vondi::frameText(target.record)},
                                            {"assessment", vondi::frameText(target.assessment)},
                                            {"entry", vondi::frameText(entryId)}}),
      target_(std::move(target)),
      entryId_(std::move(entryId)) {}

engine::Future<std::any> openInspectionScreen(Gtk::Widget& context, InspectionTarget target,
                                             std::optional<std::string> entryId) {
    using Complete = std::function<void(std::optional<bool>)>;
    Gtk::Widget* page = nullptr;
    auto closed = vondi::showOverlayDialog<bool>(
        context,
        [&](Complete complete) -> Gtk::Widget* {
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            box->set_name("inspection_page");
            const auto& scheme = vondi::appThemeOf(context).colorScheme;
            vondi::setOwnStylesheet(*box, "inspection-page",
                                    "* { background-color: " + vondi::cssColor(scheme.surface) + "; }");
            auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            bar->set_border_width(8);
            auto* close = Gtk::manage(new Gtk::Button("Close"));
            close->set_name("inspection_page_close");
            close->set_relief(Gtk::RELIEF_NONE);
            close->signal_clicked().connect([complete] { complete(std::nullopt); });
            bar->pack_start(*close, false, false);
            box->pack_start(*bar, false, false);
            auto* screen = Gtk::manage(new InspectionScreen(std::move(target), std::move(entryId)));
            screen->set_vexpand(true);
            box->pack_start(*screen, true, true);
            box->show_all();
            page = box;
            return box;
        },
        {.barrierDismissible = false, .name = "inspection_page_overlay"});
    // A page fills the layer rather than sitting centred on it.
    if (page && !closed.isDone()) {
        if (Gtk::Widget* holder = page->get_parent()) {
            holder->set_halign(Gtk::ALIGN_FILL);
            holder->set_valign(Gtk::ALIGN_FILL);
        }
    }
    co_await closed;
    co_return std::any();
}

}  // namespace quillory
