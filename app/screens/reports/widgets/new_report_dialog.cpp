/*
 * Runs the modal that collects a report's name and an optional assessment, and hands back a
 * ReportCreationChoice through a future. showNewReportDialog finds the overlay layer, works out a
 * width and has showOverlayDialog build a NewReportDialogView with a completion callback. The view
 * builds its whole widget tree once, in the constructor; after that the link area is the part its
 * handlers update, through showLink. The chosen assessment lives in assessment_, and showLink has
 * to run after each change to it. The view's own close, Cancel and Create buttons all end in
 * finish, which calls the callback with a choice or with nothing.
 */
#include "app/screens/reports/widgets/new_report_dialog.h"

#include "app/screens/reports/widgets/assessment_picker_dialog.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace quillory {

namespace {

// Bounds for the width worked out in showNewReportDialog: the cap, and the total space kept free
// beside the dialog on a narrow layer.
constexpr int kDialogMaxWidth = 520;
constexpr int kDialogLayerMargin = 48;

// Glib::wrap turns the C widget into a gtkmm one and manage leaves its lifetime to the container
// it is packed into, so a caller must pack the result.
Gtk::Widget* tintedIcon(const char* name, int size, vondi::Argb color) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::setDocInk(*icon, color);
    icon->set_valign(Gtk::ALIGN_CENTER);
    return icon;
}

// A section's heading: an icon in the primary colour and a semi-bold label.
Gtk::Widget* sectionLabel(const char* icon, const std::string& text, const std::string& name,
                          const vondi::AppThemeData& theme) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->pack_start(*tintedIcon(icon, 18, theme.colorScheme.primary), false, false);
    auto* label = vondi::plainLabel(text, name);
    vondi::setLabelTextStyle(*label, theme.textTheme.titleSmall.withWeight(600), theme.colorScheme.onSurface);
    row->pack_start(*label, false, false);
    return row;
}

// The dialog's content. It never closes itself: it reports through complete_, and whoever supplied
// that callback ends the dialog.
class NewReportDialogView : public engine::ui::View<vondi::DocBox> {
public:
    using Complete = std::function<void(std::optional<ReportCreationChoice>)>;

    NewReportDialogView(engine::Ref ref, const vondi::AppThemeData& theme, std::optional<ReportStarterOption> startFrom,
                        Complete complete)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          theme_(theme),
          startFrom_(std::move(startFrom)),
          complete_(std::move(complete)) {
        // Runs last because build reads theme_ and startFrom_ and fills the widget pointers, whose
        // null initialisers have been applied by now.
        build();
    }

private:
    void build();
    void showLink();
    engine::Future<void> pickAssessment();
    void finish(bool create);

    // A copy, so the view does not depend on the lifetime of the caller's theme object.
    const vondi::AppThemeData theme_;
    std::optional<ReportStarterOption> startFrom_;
    Complete complete_;
    // Null means no link. The button, the chip and its label mirror this field but are not bound
    // to it.
    vondi::AssessmentPtr assessment_;

    // These four point at widgets owned by the widget tree. They are null until build sets them,
    // so showLink and finish must not run earlier.
    Gtk::Entry* name_ = nullptr;
    Gtk::Button* choose_ = nullptr;
    Gtk::Widget* chip_ = nullptr;
    Gtk::Label* chipLabel_ = nullptr;
};

void NewReportDialogView::build() {
    const auto& scheme = theme_.colorScheme;
    const auto& text = theme_.textTheme;
    set_name("new_report_dialog");
    setLook({.fill = scheme.surfaceContainerHigh, .radius = 28});

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_margin_start(24);
    header->set_margin_end(12);
    header->set_margin_top(20);
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* title = vondi::plainLabel("New report", "new_report_title");
    vondi::setLabelTextStyle(*title, text.titleLarge.withWeight(600), scheme.onSurface);
    titles->pack_start(*title, false, false);
    auto* subtitle = vondi::plainLabel(newReportDialogSubtitle(startFrom_), "new_report_subtitle");
    subtitle->set_line_wrap(true);
    subtitle->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // A wrapping label asks for its full text on one line as natural width, which would widen the
    // dialog. A limit of one character makes that request tiny, while the expand and fill settings
    // below let the label take the width it is really given.
    subtitle->set_max_width_chars(1);
    subtitle->set_hexpand(true);
    subtitle->set_halign(Gtk::ALIGN_FILL);
    vondi::setLabelTextStyle(*subtitle, text.bodyMedium, scheme.onSurfaceVariant);
    titles->pack_start(*subtitle, false, false);
    header->pack_start(*titles, true, true);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("new_report_close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->get_style_context()->add_class("circular");
    close->set_tooltip_text("Close");
    close->set_valign(Gtk::ALIGN_START);
    close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 20))));
    close->signal_clicked().connect([this] { finish(false); });
    header->pack_end(*close, false, false);
    pack_start(*header, false, false);

    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    content->set_margin_start(24);
    content->set_margin_end(24);
    content->set_margin_top(20);
    content->pack_start(*sectionLabel("drive_file_rename_outline", "Name", "new_report_name_label", theme_), false, false);
    name_ = Gtk::manage(new Gtk::Entry());
    name_->set_name("new_report_name");
    name_->set_placeholder_text("e.g. Roof damage \u2014 14 Marine Parade");
    // Enter in the field does not trigger a default button, so typing a name cannot create the
    // report by accident.
    name_->set_activates_default(false);
    // The field has the focus as soon as the dialog shows.
    name_->signal_map().connect([this] { name_->grab_focus(); });
    content->pack_start(*name_, false, false);

    auto* assessmentHeading = sectionLabel("assignment", "Assessment (optional)", "new_report_assessment_label", theme_);
    assessmentHeading->set_margin_top(12);
    content->pack_start(*assessmentHeading, false, false);
    auto* explanation =
        vondi::plainLabel("Link an assessment so the report can draw on its schedule, evidence, and pricing.",
                          "new_report_assessment_hint");
    explanation->set_line_wrap(true);
    explanation->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // Same technique as for the subtitle: the hint wraps to the dialog's width and does not set
    // it.
    explanation->set_max_width_chars(1);
    explanation->set_hexpand(true);
    explanation->set_halign(Gtk::ALIGN_FILL);
    vondi::setLabelTextStyle(*explanation, text.bodySmall, scheme.onSurfaceVariant);
    content->pack_start(*explanation, false, false);

    // The link: a button while none is chosen, else a chip. Both stay built and swap.
    auto* link = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    link->set_margin_top(4);
    choose_ = Gtk::manage(new Gtk::Button());
    choose_->set_name("new_report_choose_assessment");
    choose_->get_style_context()->add_class("outlined");
    auto* chooseRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    chooseRow->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("link", 18))), false, false);
    chooseRow->pack_start(*Gtk::manage(new Gtk::Label("Choose an assessment")), false, false);
    choose_->add(*chooseRow);
    // A signal handler cannot await, so the coroutine is handed to spawn, which the view provides.
    choose_->signal_clicked().connect([this] { spawn(pickAssessment()); });
    // The order matters. show_all returns at once on a widget marked no-show-all, so the button's
    // icon and text have to be shown before the mark is set. With the mark in place, the show_all
    // on the whole view later leaves this button's visibility as showLink set it.
    choose_->show_all();
    choose_->set_no_show_all(true);
    link->pack_start(*choose_, false, false);

    auto* chip = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 0));
    chip->set_name("new_report_assessment_chip_box");
    chip->setLook({.fill = scheme.surfaceContainerLow, .border = scheme.outlineVariant, .borderWidth = 1, .radius = 8});
    auto* chipBody = Gtk::manage(new vondi::DocFlatButton());
    chipBody->set_name("new_report_assessment_chip");
    auto* chipRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    chipRow->set_margin_start(10);
    chipRow->set_margin_top(6);
    chipRow->set_margin_bottom(6);
    chipRow->pack_start(*tintedIcon("assignment", 16, scheme.primary), false, false);
    chipLabel_ = vondi::plainLabel("", "new_report_assessment_chip_label");
    // A long assessment name is cut with an ellipsis at about 40 characters, so the clear button
    // beside it stays in reach.
    chipLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    chipLabel_->set_max_width_chars(40);
    chipLabel_->set_valign(Gtk::ALIGN_CENTER);
    vondi::setLabelTextStyle(*chipLabel_, text.labelLarge, scheme.onSurface);
    chipRow->pack_start(*chipLabel_, false, false);
    chipBody->add(*chipRow);
    // Clicking the chip opens the picker again, so a link can be replaced without clearing it
    // first.
    chipBody->signal_clicked().connect([this] { spawn(pickAssessment()); });
    chip->pack_start(*chipBody, false, false);
    auto* clear = Gtk::manage(new vondi::DocFlatButton());
    clear->set_name("new_report_assessment_clear");
    clear->set_tooltip_text("Delete");
    auto* clearIcon = tintedIcon("cancel", 18, scheme.onSurfaceVariant);
    clearIcon->set_margin_start(6);
    clearIcon->set_margin_end(8);
    clear->add(*clearIcon);
    clear->signal_clicked().connect([this] {
        assessment_ = nullptr;
        showLink();
    });
    chip->pack_start(*clear, false, false);
    // Shown before being marked no-show-all, for the same reason as the choose button.
    chip->show_all();
    chip->set_no_show_all(true);
    chip_ = chip;
    link->pack_start(*chip, false, false);
    content->pack_start(*link, false, false);
    pack_start(*content, false, false);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    footer->set_margin_start(24);
    footer->set_margin_end(24);
    footer->set_margin_top(24);
    footer->set_margin_bottom(20);
    // pack_end fills from the right, so packing this button first puts it at the far edge with
    // Cancel to its left.
    auto* create = Gtk::manage(new Gtk::Button("Create report"));
    create->set_name("new_report_create");
    create->get_style_context()->add_class("filled");
    create->signal_clicked().connect([this] { finish(true); });
    footer->pack_end(*create, false, false);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("new_report_cancel");
    cancel->get_style_context()->add_class("flat");
    cancel->signal_clicked().connect([this] { finish(false); });
    footer->pack_end(*cancel, false, false);
    pack_start(*footer, false, false);
    // Has to follow the creation of the button, the chip and the chip's label, since showLink
    // dereferences all three.
    showLink();
}

// Exactly one of the button and the chip is visible afterwards. The label is emptied when nothing
// is linked, so the hidden chip keeps no old name.
void NewReportDialogView::showLink() {
    choose_->set_visible(!assessment_);
    chip_->set_visible(assessment_ != nullptr);
    chipLabel_->set_text(assessment_ ? assessmentPickerLabel(*assessment_) : std::string());
}

engine::Future<void> NewReportDialogView::pickAssessment() {
    vondi::AssessmentPtr picked = co_await showAssessmentPickerDialog(*this, ref(), "Link an assessment");
    // A picker closed without a pick keeps the choice there was.
    if (!picked) co_return;
    assessment_ = std::move(picked);
    showLink();
}

// With an empty callback this does nothing. Creating does not require a name: "  Roof  " is passed
// on as "Roof", and a field of blanks as an empty string. When the dialog was opened without a
// starting option, the choice carries the blank one.
void NewReportDialogView::finish(bool create) {
    if (!complete_) return;
    if (!create) return complete_(std::nullopt);
    complete_(ReportCreationChoice{.option = startFrom_.value_or(ReportStarterOption::blank()),
                                   .name = std::string(vondi::trimWhitespace(name_->get_text().raw())),
                                   .assessment = assessment_});
}

}  // namespace

std::string newReportDialogSubtitle(const std::optional<ReportStarterOption>& startFrom) {
    // No option and the blank option read differently here, although finish returns a blank option
    // for both. An explicit blank one gives "Starting from Custom HTML report. You can change its
    // layout and wording afterwards."
    if (!startFrom) return "Once created, the report guides you through a starting point, its material, and a first draft.";
    return "Starting from " + startFrom->title() + ". You can change its layout and wording afterwards.";
}

engine::Future<std::optional<ReportCreationChoice>> showNewReportDialog(Gtk::Widget& context, engine::Ref ref,
                                                                        std::optional<ReportStarterOption> startFrom) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    // Without a layer there is nowhere to show the dialog. The caller gets a future that is
    // already complete and holds no choice, which looks the same as a cancel.
    if (!layer) return engine::makeReadyFuture(std::optional<ReportCreationChoice>());
    const int layerWidth = layer->get_allocated_width();
    // A layer 1000 wide gives 520, the cap; 400 gives 400 - 48 = 352; 200 gives 240, the floor.
    // GTK reports a width of 1 for a widget not yet allocated, so widths up to 1 count as unknown
    // and use the cap.
    const int width =
        layerWidth > 1 ? std::min(kDialogMaxWidth, std::max(240, layerWidth - kDialogLayerMargin)) : kDialogMaxWidth;
    const vondi::AppThemeData theme = vondi::appThemeOf(context);
    // The builder borrows the locals by reference and moves startFrom out, so it has to run while
    // this function is still active, and once at most.
    return vondi::showOverlayDialog<ReportCreationChoice>(
        context,
        [&](std::function<void(std::optional<ReportCreationChoice>)> complete) -> Gtk::Widget* {
            // Declared before the view so that it spans the constructor, where the widgets are
            // made, and the show_all below.
            const vondi::AppThemeForNewWidgets inTheme(theme);
            auto* view = Gtk::manage(new NewReportDialogView(ref, theme, std::move(startFrom), std::move(complete)));
            // The width is a minimum request; -1 leaves the height to the content.
            view->set_size_request(width, -1);
            view->show_all();
            return view;
        },
        {.name = "new_report"});
}

}  // namespace quillory
