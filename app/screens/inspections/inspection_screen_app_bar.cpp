// The site-visit screen's app bar: the step back, the title with the job
// label, "Finish" and the options menu.
#include "app/screens/inspections/inspection_screen.h"

#include "app/screens/inspections/capture/capture_actions.h"
#include "app/screens/inspections/jobs/inspection_options_menu.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

// The icon from the C widget is wrapped as a managed object without a parent, so it must be added
// to a container, which then owns it. The ink is set on the glyph itself, so each caller passes
// the colour that fits the surface behind it.
Gtk::Widget* barIcon(const char* name, int size, vondi::Argb ink) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::setDocInk(*glyph, ink);
    return glyph;
}

// Builds a label that stays on one line and ends in an ellipsis when the bar is too narrow for the
// text. Markup is off because titles and job names are free text: a name such as "Roof & attic"
// has to show as typed.
Gtk::Label* oneLine(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    return label;
}

}  // namespace

// Collects everything that decides the bar's make-up into one key and rebuilds the widgets only
// when that key differs from the one last drawn. The lock stays out of the key, since it changes
// only whether the controls can be used. Anything new that alters which widgets appear, or their
// text, has to join the key, or the bar keeps its old look.
void InspectionScreen::renderAppBar() {
    const vondi::InspectionRecord* current = record();
    const bool isLocked = locked();
    // The record's own label wins. The label passed in with the screen fills in before the record
    // has loaded, and also when the record yields none.
    std::optional<std::string> job = current ? inspectionJobLabel(*current, inputs_.target.assessment) : std::nullopt;
    if (!job) job = inputs_.jobLabel;
    // Only the presence of a result matters here: it decides whether the arrow shows. The click
    // handler goes through stepBack().
    const auto back = inspectionStepBack(state_, current != nullptr, width_);
    const bool signedOff = current && current->status == vondi::InspectionStatus::signedOff;
    // The back field has three values: nullopt for no arrow, true for the "Sections" tooltip and
    // false for "Back". The options field packs two facts into one number, so a signed-off visit
    // with assessments gives 2 + 1 = 3 and an open visit without them gives 0.
    AppBarKey key{.back = back ? std::optional<bool>(state_.step == InspectionStep::working) : std::nullopt,
                  .title = inspectionTitle(state_, current),
                  .job = job,
                  .tappable = current && state_.step == InspectionStep::working,
                  .finish = current && !signedOff && state_.step != InspectionStep::finish,
                  .options = current ? std::optional<int>((signedOff ? 2 : 0) + (current->assessments.empty() ? 0 : 1))
                                     : std::nullopt};
    if (shownAppBar_ == key) {
        // Only the lock changed, if anything: the controls stay.
        for (Gtk::Widget* child : appBarControls_) child->set_sensitive(!isLocked);
        return;
    }
    shownAppBar_ = key;
    // The list holds plain pointers to children of the bar, so it is emptied before those children
    // are deleted and filled again as the new controls are made.
    appBarControls_.clear();
    for (Gtk::Widget* child : appBar_.get_children()) delete child;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;

    if (back) {
        auto* back = Gtk::make_managed<Gtk::Button>();
        back->set_name("inspection_back");
        back->set_relief(Gtk::RELIEF_NONE);
        back->set_tooltip_text(state_.step == InspectionStep::working ? "Sections" : "Back");
        back->add(*barIcon("arrow_back", 22, scheme.onSurface));
        back->set_sensitive(!isLocked);
        appBarControls_.push_back(back);
        back->set_valign(Gtk::ALIGN_CENTER);
        back->signal_clicked().connect([this] { stepBack(); });
        appBar_.pack_start(*back, false, false);
    }

    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    titles->set_valign(Gtk::ALIGN_CENTER);
    auto* title = oneLine(inspectionTitle(state_, current), "inspection_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleLarge, scheme.onSurface);
    // Its own ink, so the lock's disabled state changes no colour the label lays out with.
    vondi::setDocInk(*title, scheme.onSurface);
    titles->pack_start(*title, false, false);
    if (job && !job->empty()) {
        auto* label = oneLine(*job, "inspection_job_label");
        vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
        vondi::setDocInk(*label, scheme.onSurfaceVariant);
        titles->pack_start(*label, false, false);
    }
    // On the sections step the titles sit inside a button that opens the details; on the other
    // steps, and before there is a record, they are plain text.
    if (current && state_.step == InspectionStep::working) {
        auto* tap = Gtk::make_managed<Gtk::Button>();
        tap->set_name("inspection_title_button");
        tap->set_relief(Gtk::RELIEF_NONE);
        tap->set_tooltip_text("Site visit details");
        tap->set_sensitive(!isLocked);
        appBarControls_.push_back(tap);
        tap->add(*titles);
        tap->signal_clicked().connect([this] { setStep(InspectionStep::details); });
        appBar_.pack_start(*tap, true, true);
        // Only as wide as the title, so the rest of the bar is not one big button.
        tap->set_halign(Gtk::ALIGN_START);
    } else {
        // Only the back arrow can be in the bar by now. Without it the title needs its own 12
        // pixels from the edge, as on the start page, where no record means no step back.
        titles->set_margin_start(appBar_.get_children().empty() ? 12 : 0);
        appBar_.pack_start(*titles, true, true);
    }

    if (current) {
        // The import handler reads the selected section when it is clicked, so a change of
        // selection needs no new menu.
        auto* options = Gtk::make_managed<InspectionOptionsMenu>(InspectionOptionsMenuInputs{
            .signedOff = signedOff,
            .ink = scheme.onSurface,
            .actions = inspectionJobActions(*current),
            .onImportAudio = [this] { spawn(importInspectionAudio(ref(), state_.selectedSectionId, inputs_.target)); },
            .onAction = [this](InspectionJobAction action) {
                spawn(runInspectionJobAction(*this, ref(), inputs_.target, action));
            }});
        options->set_sensitive(!isLocked);
        appBarControls_.push_back(options);
        // Packed from the end first: the menu sits at the edge, "Finish" before it.
        appBar_.pack_end(*options, false, false);
    }
    // Uses the value stored in the key, so the button that is drawn and the state that is compared
    // next time cannot disagree.
    if (key.finish) {
        auto* finish = Gtk::make_managed<Gtk::Button>();
        finish->set_name("inspection_finish");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*barIcon("flag", 18, scheme.onSecondaryContainer), false, false);
        auto* text = oneLine("Finish", "inspection_finish_label");
        vondi::setLabelTextStyle(*text, theme.textTheme.labelLarge, scheme.onSecondaryContainer);
        row->pack_start(*text, false, false);
        finish->add(*row);
        vondi::setOwnStylesheet(*finish, "inspection-finish",
                                "button { background: " + vondi::cssColor(scheme.secondaryContainer) +
                                    "; border: none; border-radius: 20px; padding: 6px 16px; box-shadow: none; }");
        finish->set_valign(Gtk::ALIGN_CENTER);
        finish->set_sensitive(!isLocked);
        appBarControls_.push_back(finish);
        finish->signal_clicked().connect([this] { setStep(InspectionStep::finish); });
        appBar_.pack_end(*finish, false, false);
    }
    appBar_.show_all();
}

}  // namespace quillory
