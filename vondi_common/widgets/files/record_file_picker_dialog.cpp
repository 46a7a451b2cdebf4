/*
 * Lets the user pick one record from userRecordsProvider and completes a future with it, or with
 * nothing. show creates the dialog and stores in close_ the function that ends the card. onMount
 * then listens to the provider and refills body_ for each value with an error view, a spinner or
 * the records. showRecords fixes the filtered list in shownRecords_, which buildRow reads by
 * index. Cancelling and tapping a row both go through finish, which uses close_ up.
 */
#include "vondi_common/widgets/files/record_file_picker_dialog.h"

#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/session/user_files_providers.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/existing_file_picker_card.h"
#include "vondi_common/widgets/files/existing_file_picker_rules.h"
#include "vondi_common/widgets/files/existing_file_picker_views.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/files_panel_parts.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <utility>

namespace vondi {

// Builds the fixed frame once: header, body and footer. The body starts empty and is the one part
// the provider's values refill, so it has to exist before onMount runs. close_ is still empty
// here; show sets it later.
RecordFilePickerDialog::RecordFilePickerDialog(engine::Ref ref, std::set<std::string> excludedIds)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), excludedIds_(std::move(excludedIds)) {
    set_name("record_file_picker");
    pack_start(*Gtk::manage(new ExistingFilePickerHeader(kPanelRecordsGlyph, "From Records",
                                                         [this] { finish(std::nullopt); })),
               false, false);
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    body_->set_name("record_file_picker_body");
    body_->set_vexpand(true);
    pack_start(*body_, true, true);
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    footer->set_halign(Gtk::ALIGN_END);
    footer->set_margin_start(16);
    footer->set_margin_end(16);
    footer->set_margin_top(12);
    footer->set_margin_bottom(12);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("record_file_picker_cancel");
    cancel->get_style_context()->add_class("flat");
    cancel->signal_clicked().connect([this] { finish(std::nullopt); });
    footer->pack_start(*cancel, false, false);
    pack_start(*footer, false, false);
    show_all();
}

RecordFilePickerDialog::~RecordFilePickerDialog() = default;

void RecordFilePickerDialog::onMount() {
    // fireImmediately delivers the current value during this call, so the body is filled on mount
    // and not at the provider's next change.
    listen(
        userRecordsProvider,
        [this](const engine::AsyncValue<std::vector<AssessmentFilePtr>>& value) {
            // The error view, whose retry callback can set off this very update, is itself a child
            // of body_. The old children are therefore handed over for destruction on idle and not
            // deleted here.
            engine::ui::destroyChildrenOnIdle(*body_);
            // The order decides mixed states: an error wins over loading, and loading wins over a
            // value already held. A value that is neither an error nor present also gets the
            // spinner.
            if (value.hasError()) {
                body_->pack_start(*Gtk::manage(new ExistingFilePickerError("Could not load records",
                                                                           [this] { spawn(retry()); })),
                                  true, true);
            } else if (value.isLoading() || !value.hasValue()) {
                auto* spinner = Gtk::manage(new Gtk::Spinner());
                spinner->set_name("record_file_picker_loading");
                spinner->set_size_request(28, 28);
                spinner->set_halign(Gtk::ALIGN_CENTER);
                spinner->set_valign(Gtk::ALIGN_CENTER);
                spinner->start();
                body_->pack_start(*spinner, true, true);
            } else {
                showRecords(value.value());
            }
            // GTK 3 widgets start hidden, so whichever branch ran, its new children need showing.
            body_->show_all();
        },
        {.fireImmediately = true});
}

// Fills the body for a loaded value. shownRecords_ is replaced before the list is made, because
// the list asks for rows by index into it.
void RecordFilePickerDialog::showRecords(const std::vector<AssessmentFilePtr>& records) {
    shownRecords_ = completedRecords(records, excludedIds_);
    if (shownRecords_.empty()) {
        body_->pack_start(*Gtk::manage(new ExistingFilePickerEmpty(kPanelRecordsGlyph, "No completed records available")),
                          true, true);
        return;
    }
    // The callback reads shownRecords_ through this when a row is asked for, so the vector must
    // stay in step with the keys given to this list.
    auto* list = Gtk::manage(new engine::ui::VirtualList(
        ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 58}));
    list->set_name("record_file_picker_list");
    // Keys follow the order of shownRecords_: the key at position 2 is the id of shownRecords_[2],
    // the record buildRow(2) draws.
    std::vector<std::string> keys;
    for (const auto& record : shownRecords_) keys.push_back(record->id);
    list->setRows(keys);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // No horizontal scrolling, so the rows have to fit the card's width; the vertical bar appears
    // when the rows need it.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->add(*list);
    body_->pack_start(*scroller, true, true);
}

// Builds the widget for one row. The index must be below shownRecords_.size(), which holds as long
// as the list has one key per record.
Gtk::Widget* RecordFilePickerDialog::buildRow(std::size_t index) {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    // A copy of the pointer, captured by the tap below: the tap returns the record this row shows
    // even if shownRecords_ has been refilled since.
    const AssessmentFilePtr record = shownRecords_[index];
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    // The divider belongs to the row below it, so three rows get two dividers and none sits above
    // the first. It is packed outside the tap area.
    if (index > 0) column->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_margin_start(16);
    line->set_margin_end(16);
    line->set_margin_top(10);
    line->set_margin_bottom(10);
    auto* icon = docIcon(kPanelRecordsGlyph, 20, scheme.primary);
    icon->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*icon, false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*tileText(assessmentFileDisplayName(*record), theme.textTheme.bodyMedium, scheme.onSurface, 1,
                                "record_row_name"),
                      false, false);
    // Without a subtitle no label is added, so the name alone is centred beside the icon.
    if (const std::string subtitle = recordSubtitle(*record); !subtitle.empty())
        texts->pack_start(*tileText(subtitle, theme.textTheme.bodySmall, scheme.onSurfaceVariant, 1,
                                    "record_row_subtitle"),
                          false, false);
    line->pack_start(*texts, true, true);
    auto* chevron = docIcon(kPanelChevronRightGlyph, 18, scheme.onSurfaceVariant);
    chevron->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*chevron, false, false);
    auto* row = Gtk::manage(new DocTapArea([this, record] { finish(record); }, 0));
    row->set_name("record_row_" + record->id);
    row->add(*line);
    column->pack_start(*row, false, false);
    column->show_all();
    return column;
}

// Takes close_ out before calling it, so a second tap or a cancel after a tap finds it empty and
// does nothing. The function lives in a local variable during the call, so it survives even if
// closing destroys the dialog.
void RecordFilePickerDialog::finish(PickedRecord result) {
    if (auto close = std::exchange(close_, nullptr)) close(std::move(result));
}

// Runs a refresh and leaves the outcome to the listener in onMount, which redraws the body.
// Catching everything keeps a failed refresh from escaping the spawned coroutine.
engine::Future<void> RecordFilePickerDialog::retry() {
    try {
        co_await read(userRecordsProvider.notifier())->refresh();
    } catch (...) {
        // The holder's error state shows; nothing more to say here.
    }
}

engine::Future<PickedRecord> RecordFilePickerDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                          std::set<std::string> excludedIds) {
    // The future is completed through close_, so the dialog needs the close function before finish
    // can have any effect; the last argument below hands it over.
    auto* dialog = Gtk::manage(new RecordFilePickerDialog(std::move(ref), std::move(excludedIds)));
    return showExistingFilePickerCard<PickedRecord>(context, dialog, 520, 0.70, "record_file_picker_dialog",
                                          [dialog](std::function<void(PickedRecord)> close) { dialog->close_ = std::move(close); });
}

}  // namespace vondi
