// The section view's header (where it is, its title, its progress) and its tools.
#include "app/screens/inspections/sections/inspection_section_ops.h"
#include "app/screens/inspections/sections/room_gaps_guide.h"
#include "app/screens/inspections/sections/section_view.h"
#include "app/screens/inspections/sections/section_view_parts.h"
#include "app/screens/inspections/sections/section_view_rules.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

// Builds the section's header, tools row and room guide, and runs the title edit that swaps the
// header between a button and a text field. startTitleEdit copies the title and raises a flag, the
// next relist draws the field, and endTitleEdit lowers the flag and sends the rename to the
// controller. The typed text and the guide's state live in the view, not in the widgets, so they
// outlast a redraw. These builders read the record and theme without checking them, so relist must
// have set both.
Gtk::Widget* SectionView::buildHeader() {
    const vondi::AppThemeData& theme = *theme_;
    const auto& s = theme.colorScheme;
    const SectionHeaderTexts texts = sectionHeaderTexts(*record_, inputs_.sectionId);
    const bool editable = sectionViewEditable(*record_, inputs_.sectionId);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->set_name("section-view-header");
    box->set_margin_top(16);
    box->set_margin_bottom(4);
    Gtk::Label* label = sectionLabel(texts.label, "section-view-label", theme, theme.textTheme.labelSmall, true);
    vondi::setLabelTextStyle(*label, theme.textTheme.labelSmall.withWeight(700),
                             s.primary);
    box->pack_start(*label, false, false);

    // Both are needed: if the section stops being editable during an edit, the next redraw shows
    // the plain title instead of the field.
    if (editingTitle_ && editable) {
        auto* field = Gtk::make_managed<Gtk::Entry>();
        field->set_name("section-view-title-field");
        field->set_placeholder_text("Section name");
        field->set_tooltip_text("Section name");
        // Set before the change handler is connected, so filling the field does not call it. If
        // the header is drawn again during an edit, the new field starts with what had been typed.
        field->set_text(titleText_);
        field->set_activates_default(false);
        field->signal_changed().connect([this, field] { titleText_ = field->get_text(); });
        field->signal_activate().connect([this, field] { endTitleEdit(field->get_text()); });
        // A tap outside the field ends editing as a submit does.
        field->signal_focus_out_event().connect([this, field](GdkEventFocus*) {
            // Enter has already cleared the flag when the field later loses focus as it is
            // removed, so the same edit is not submitted twice.
            if (editingTitle_) endTitleEdit(field->get_text());
            // Returning false lets the entry's own focus handling run as well.
            return false;
        }, false);
        // The field is not in a window while it is being built, so taking the focus waits until it
        // is mapped.
        field->signal_map().connect([field] { field->grab_focus(); });
        box->pack_start(*field, false, false);
    } else {
        auto* title = Gtk::make_managed<Gtk::Button>();
        title->set_name("section-view-title");
        title->set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        Gtk::Label* text = sectionLabel(texts.title, "section-view-title-text", theme, theme.textTheme.titleLarge, true);
        vondi::setLabelTextStyle(*text, theme.textTheme.titleLarge.withWeight(700),
                                 s.onSurface);
        row->pack_start(*text, false, true);
        if (editable) {
            Gtk::Widget* edit = sectionIcon("edit", 18);
            edit->set_name("section-view-rename");
            edit->set_tooltip_text("Rename section");
            // The icon carries no readable text, so assistive tools are given the name here.
            if (auto* accessible = edit->get_accessible().get()) accessible->set_name("Rename section");
            vondi::setDocInk(*edit, s.onSurfaceVariant);
            row->pack_start(*edit, false, false);
        }
        title->add(*row);
        if (editable) {
            title->signal_clicked().connect([this] { startTitleEdit(); });
        } else {
            // Nothing to tap: the title is only text.
            title->set_can_focus(false);
        }
        title->set_halign(Gtk::ALIGN_START);
        box->pack_start(*title, false, false);
    }

    auto* status = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    Gtk::Label* line = sectionLabel(texts.status, "section-view-status", theme, theme.textTheme.bodyMedium);
    vondi::setLabelTextStyle(*line, theme.textTheme.bodyMedium, s.onSurfaceVariant);
    if (texts.sensitive) {
        auto* chip = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 4);
        chip->set_name("section-view-sensitive");
        chip->set_border_width(4);
        chip->setLook({.fill = s.tertiaryContainer, .radius = vondi::AppShape::sm});
        Gtk::Widget* eye = sectionIcon("visibility_off", 14);
        vondi::setDocInk(*eye, s.onTertiaryContainer);
        chip->pack_start(*eye, false, false);
        Gtk::Label* word = sectionLabel("Sensitive", "section-view-sensitive-text", theme, theme.textTheme.labelSmall, true);
        vondi::setLabelTextStyle(*word, theme.textTheme.labelSmall, s.onTertiaryContainer);
        chip->pack_start(*word, false, false);
        chip->set_valign(Gtk::ALIGN_CENTER);
        status->pack_start(*chip, false, false);
    }
    // Packed after the chip, so "Sensitive" comes before the progress text and the line takes the
    // remaining width.
    status->pack_start(*line, true, true);
    box->pack_start(*status, false, false);
    return box;
}

// Does nothing without a record or for the entries that have no section, as there is no title to
// edit.
void SectionView::startTitleEdit() {
    if (!record_) return;
    const vondi::RecordSection* section = sectionViewSection(*record_, inputs_.sectionId);
    if (!section) return;
    titleText_ = section->title;
    editingTitle_ = true;
    // With its signature gone, the header counts as stale and is drawn again at the next relist,
    // this time with the field.
    drawn_.erase("header");
    relistSoon();
}

// Reached from both Enter and loss of focus. The flag is cleared first, so whichever comes second
// returns at once and one edit leads to one rename.
void SectionView::endTitleEdit(std::string text) {
    if (!editingTitle_) return;
    editingTitle_ = false;
    drawn_.erase("header");
    // Queued before the checks below, so the field closes even if the record or the section has
    // gone in the meantime.
    relistSoon();
    if (!record_) return;
    const vondi::RecordSection* section = sectionViewSection(*record_, inputs_.sectionId);
    if (!section) return;
    // The coroutine captures nothing and takes its values as parameters, which are kept in its own
    // frame; captures would end with the temporary lambda. The section is copied because the
    // pointer leads into record_, which the next session replaces.
    spawn([](InspectionSectionOps ops, vondi::RecordSection section, std::string title) -> engine::Future<void> {
        co_await ops.rename(std::move(section), std::move(title));
    }, InspectionSectionOps(controller()), *section, std::move(text));
}

Gtk::Widget* SectionView::buildTools() {
    const vondi::AppThemeData& theme = *theme_;
    // The same call with the same arguments as in signatureOf, so the row is rebuilt exactly when
    // the set of buttons changes. The two have to stay alike.
    const SectionTools tools = sectionTools(sectionViewSection(*record_, inputs_.sectionId) != nullptr,
                                            sectionViewEditable(*record_, inputs_.sectionId), entries_.size(),
                                            inputs_.focusEntryId.has_value(), guideOpen_);
    auto* row = Gtk::make_managed<Gtk::FlowBox>();
    row->set_name("section-view-tools");
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_homogeneous(false);
    row->set_column_spacing(8);
    row->set_row_spacing(8);
    row->set_margin_top(4);
    row->set_margin_bottom(4);
    if (tools.whatsMissing) {
        // update finds this button by its name to enable or disable it, so the name has to match
        // the one used there.
        Gtk::Button* missing =
            sectionButton("section-view-whats-missing", "What's missing?", SectionButtonLook::tonal, theme, "checklist");
        missing->set_sensitive(!busy_);
        missing->signal_clicked().connect([this] { openGuide(true); });
        row->add(*missing);
    }
    if (tools.showAll) {
        Gtk::Button* all =
            sectionButton("section-view-show-all", "Show all observations", SectionButtonLook::text, theme, "unfold_more");
        all->signal_clicked().connect([this] {
            // The callback is looked up at the click, and an unset one makes the button do
            // nothing.
            if (inputs_.onShowAll) inputs_.onShowAll();
        });
        row->add(*all);
    }
    // The flow box wraps each added button in a child of its own, so these are the wrappers, kept
    // at the start of their cells rather than stretched.
    for (Gtk::Widget* child : row->get_children()) child->set_halign(Gtk::ALIGN_START);
    return row;
}

// Without a section it gives null and the row stays empty. The guide shares guide_ with the view,
// so one rebuilt because the voice capture moved continues with the same state, while openGuide
// replaces it each time the guide opens or closes.
Gtk::Widget* SectionView::buildGuide() {
    const vondi::RecordSection* section = sectionViewSection(*record_, inputs_.sectionId);
    if (!section) return nullptr;
    return Gtk::make_managed<RoomGapsGuide>(ref(), RoomGapsGuideInputs{
        .target = inputs_.target, .section = *section, .captureActions = inputs_.captureActions,
        .onClose = [this] { openGuide(false); }, .state = guide_});
}

}  // namespace quillory
