#include "app/screens/inspections/assessment/site_visit_card.h"

#include "app/screens/inspections/assessment/site_visit_card_rules.h"
#include "app/screens/inspections/jobs/inspection_job_actions.h"
#include "app/screens/inspections/list/inspection_list_rules.h"
#include "app/services/api/inspection_api.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>

namespace quillory {

namespace {

constexpr char32_t kObservationGlyph = 0xE106;  // list
constexpr char32_t kPhotoGlyph = 0xE0F6;        // image
constexpr char32_t kClipGlyph = 0xE118;         // mic
constexpr char32_t kLinkGlyph = 0xE102;         // link
constexpr char32_t kChevronGlyph = 0xE06F;      // chevron-right
constexpr char32_t kMoreGlyph = 0xE0B7;         // ellipsis-vertical

char32_t factGlyph(InspectionFactKind kind) {
    switch (kind) {
    case InspectionFactKind::observations: return kObservationGlyph;
    case InspectionFactKind::photos: return kPhotoGlyph;
    case InspectionFactKind::clips: return kClipGlyph;
    }
    return kObservationGlyph;
}

Gtk::Widget* glyph(char32_t codePoint, int size) { return Gtk::manage(Glib::wrap(vondi::lucideIcon(codePoint, size))); }

}  // namespace

SiteVisitCard::SiteVisitCard(const InspectionSummary& summary, std::string assessmentId, bool editable,
                             Callbacks callbacks)
    : assessmentId_(std::move(assessmentId)), editable_(editable), callbacks_(std::move(callbacks)) {
    set_name("site-visit-" + summary.id);
    add_events(Gdk::BUTTON_RELEASE_MASK);
    signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1) return false;
        // The menu's own press and release reach the card too: they open the menu, not the visit.
        GtkWidget* source = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
        if (menuButton_ && source &&
            (source == GTK_WIDGET(menuButton_->gobj()) || gtk_widget_is_ancestor(source, GTK_WIDGET(menuButton_->gobj())))) {
            return false;
        }
        if (callbacks_.onOpen) callbacks_.onOpen();
        return true;
    });
    vondi::setOwnStylesheet(*this, "site-visit-card",
                            "eventbox { border: 1px solid alpha(@theme_fg_color, 0.15); border-radius: 12px; "
                            "padding: 12px; }");
    update(summary);
}

void SiteVisitCard::update(const InspectionSummary& summary) {
    if (body_) remove();
    menuButton_ = nullptr;
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    body_->set_margin_start(12);
    body_->set_margin_end(12);
    body_->set_margin_top(10);
    body_->set_margin_bottom(10);
    const vondi::AppSemanticColors colors = vondi::semanticColors(*this);

    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    // Titles and names come from the server: plain text.
    Gtk::Label* title = vondi::plainLabel(summary.displayTitle(), "site-visit-title-" + summary.id);
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->set_lines(2);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::setOwnStylesheet(*title, "site-visit-card-title", "label { font-weight: 700; }");
    top->pack_start(*title, true, true);
    if (editable_) {
        auto* menuButton = menuButton_ = Gtk::manage(new Gtk::MenuButton());
        menuButton->set_name("site-visit-menu-" + summary.id);
        menuButton->set_tooltip_text("Site visit actions");
        menuButton->set_relief(Gtk::RELIEF_NONE);
        menuButton->set_valign(Gtk::ALIGN_START);
        menuButton->add(*glyph(kMoreGlyph, 16));
        auto* menu = Gtk::manage(new Gtk::Menu());
        for (InspectionJobAction action : {InspectionJobAction::move, InspectionJobAction::detach}) {
            const char* label =
                action == InspectionJobAction::move ? "Move to another assessment" : "Detach from assessment";
            auto* item = Gtk::manage(new Gtk::MenuItem(label));
            item->set_name(std::string(action == InspectionJobAction::move ? "site-visit-move-" : "site-visit-detach-") +
                           summary.id);
            item->signal_activate().connect([this, action] {
                if (callbacks_.onAction) callbacks_.onAction(action);
            });
            menu->append(*item);
        }
        menu->show_all();
        menuButton->set_popup(*menu);
        top->pack_end(*menuButton, false, false);
    } else {
        top->pack_end(*glyph(kChevronGlyph, 16), false, false);
    }
    body_->pack_start(*top, false, false);

    auto* facts = Gtk::manage(new Gtk::FlowBox());
    facts->set_selection_mode(Gtk::SELECTION_NONE);
    facts->set_column_spacing(8);
    facts->set_row_spacing(4);
    facts->set_max_children_per_line(16);
    facts->set_homogeneous(false);
    const bool signedOff = inspectionSignedOff(summary);
    facts->add(*Gtk::manage(
        new vondi::EntityCardPill(inspectionStatusText(summary), inspectionStatusColor(signedOff, colors))));
    if (std::optional<std::string> date = siteVisitCardDate(summary)) {
        Gtk::Label* dateLabel = vondi::plainLabel(*date, "site-visit-date-" + summary.id);
        dateLabel->get_style_context()->add_class("dim-label");
        facts->add(*dateLabel);
    }
    if (std::optional<std::string> alsoOn = siteVisitAlsoOnText(summary, assessmentId_)) {
        auto* shared = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        shared->set_name("site-visit-shared-" + summary.id);
        shared->pack_start(*glyph(kLinkGlyph, 14), false, false);
        shared->pack_start(*vondi::plainLabel("Shared", ""), false, false);
        shared->set_tooltip_text(*alsoOn);
        facts->add(*shared);
    }
    for (const InspectionFact& fact : inspectionFacts(summary)) {
        facts->add(*Gtk::manage(new vondi::EntityCardFact(factGlyph(fact.kind), fact.number, fact.text)));
    }
    for (Gtk::Widget* child : facts->get_children()) {
        if (auto* flowChild = dynamic_cast<Gtk::FlowBoxChild*>(child)) flowChild->set_halign(Gtk::ALIGN_START);
    }
    body_->pack_start(*facts, false, false);

    const std::string inspector = inspectionInspectorName(summary);
    if (!inspector.empty()) {
        Gtk::Label* name = vondi::plainLabel(inspector, "site-visit-inspector-" + summary.id);
        name->set_xalign(0);
        name->get_style_context()->add_class("dim-label");
        body_->pack_start(*name, false, false);
    }
    add(*body_);
    body_->show_all();
}

}  // namespace quillory
