/*
 * Shows a button with the number of marks not counted yet and opens a list where one can be filed,
 * or a proposed filing approved or discarded. The chip rebuilds from a provider; pressing it hands
 * a copy of its list to the tray, which turns marks into generic rows, awaits the dialog and maps
 * the chosen row and button back to a mark and an action. Filing goes to the host's callback,
 * while a decision is sent by a free function that can outlast the chip. A shared flag tells that
 * function whether the chip can still show a toast.
 */
#include "app/screens/assessments/tender/widgets/uncounted_marks_chip.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/providers/uncounted_marks_provider.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

namespace quillory {

namespace {

Gtk::Label* plainLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    // Server texts: never markup.
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_name(name);
    return label;
}

// Toasts of a decision, shown only while the chip that started it lives.
struct DecisionReport {
    // Owns nothing: runDecision touches it only after alive has been found true.
    Gtk::Widget* chip = nullptr;
    // Shared with the chip, whose destructor sets it to false. The flag itself lives as long as a
    // report holds it, so it can be read after the chip has gone.
    std::shared_ptr<bool> alive;
    std::function<void()> onFiled;
    std::string label;
    std::string proposalId;
    bool approve = false;
};

// Not a member: the decision is the server's once sent, so the refresh runs
// even when the chip has gone by the time the answer comes.
engine::Future<void> runDecision(MarkFilingApi api, std::string assessmentId, DecisionReport report) {
    try {
        // api and report were taken by value, so they live in the coroutine's own frame across
        // this wait.
        co_await api.decideOxasFiling(report.approve, assessmentId, report.proposalId);
        // Called before the alive check and whatever that says: the decision has gone through,
        // even if no chip is left to show a toast.
        if (report.onFiled) report.onFiled();
        if (*report.alive) {
            BuildContextExtensions::showSuccessToast(*report.chip, report.approve
                                                                       ? "Filed " + report.label + " as Oxa proposed"
                                                                       : "Discarded Oxa's filing for " + report.label);
        }
    } catch (const vondi::ValidationError& refusal) {
        // A validation error brings its own message and is shown as a warning without being
        // logged; the catch-all below logs the rest as errors.
        if (*report.alive) {
            BuildContextExtensions::showWarningToast(*report.chip,
                                                     "Oxa's filing for " + report.label + ": " + refusal.message());
        }
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        // Logged before the alive check, so a failure leaves a trace even with the chip gone.
        vondi::logError("Deciding Oxa's filing " + report.proposalId + " failed: " + error);
        if (*report.alive) {
            BuildContextExtensions::showErrorToast(*report.chip,
                                                   "Could not decide Oxa's filing for " + report.label + ": " + error);
        }
    }
}

}  // namespace

namespace detail {

// Builds the card, opens it and answers with a row and a button in it: {2, -1} means the row at
// index 2 was pressed, {2, 0} its first button, and nullopt that Close was. This is a plain
// function, not a coroutine, so the rows and texts taken by reference are read before it returns.
engine::Future<std::optional<std::pair<std::size_t, int>>> showGapListDialog(Gtk::Widget& context,
                                                                           const std::string& key,
                                                                           const std::string& title,
                                                                           const std::string& caption,
                                                                           const std::vector<GapRow>& rows) {
    using Choice = std::pair<std::size_t, int>;
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->set_name(key);
    auto* heading = plainLabel(title, key + "_title");
    vondi::setLabelTextStyle(*heading, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    card->pack_start(*heading, false, false);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // A minimum, not a fixed size. The scroller is the part that expands, so a long list scrolls
    // while the caption above it stays in place.
    content->set_size_request(440, 420);
    auto* text = plainLabel(caption, key + "_caption");
    text->set_line_wrap(true);
    // A wrapping label would otherwise ask for a width that suits its long text; a natural width
    // of one character makes it wrap to the width the card gives it.
    text->set_max_width_chars(1);
    vondi::setLabelTextStyle(*text, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    content->pack_start(*text, false, false);
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_size_request(-1, 8);
    content->pack_start(*gap, false, false);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // As the list cannot scroll sideways, titles and subtitles are ellipsized to keep a long text
    // from widening the dialog.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    scroller->add(*list);
    content->pack_start(*scroller, true, true);
    card->pack_start(*content, true, true);

    // (row, button) -> the control that closes with that choice.
    std::vector<std::pair<Gtk::Button*, Choice>> controls;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const GapRow& row = rows[index];
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        auto* tap = Gtk::make_managed<Gtk::Button>();
        tap->set_name(row.name);
        tap->set_relief(Gtk::RELIEF_NONE);
        auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* rowTitle = plainLabel(row.title, row.name + "_title");
        rowTitle->set_ellipsize(Pango::ELLIPSIZE_END);
        vondi::setLabelTextStyle(*rowTitle, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
        auto* rowSubtitle = plainLabel(row.subtitle, row.name + "_subtitle");
        rowSubtitle->set_ellipsize(Pango::ELLIPSIZE_END);
        vondi::setLabelTextStyle(*rowSubtitle, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        texts->pack_start(*rowTitle, false, false);
        texts->pack_start(*rowSubtitle, false, false);
        inside->pack_start(*texts, true, true);
        if (!row.trailing.empty()) inside->pack_end(*plainLabel(row.trailing, row.name + "_trailing"), false, false);
        tap->add(*inside);
        line->pack_start(*tap, true, true);
        // -1 stands for the row itself and cannot be taken for a button, whose index starts at 0.
        controls.emplace_back(tap, Choice{index, -1});
        for (std::size_t button = 0; button < row.buttons.size(); ++button) {
            auto* control = Gtk::make_managed<Gtk::Button>(row.buttons[button].second);
            control->set_name(row.buttons[button].first);
            control->set_valign(Gtk::ALIGN_CENTER);
            // The last button is the one the row leans to.
            if (button + 1 == row.buttons.size()) {
                // With two buttons, index 1 gets here (1 + 1 == 2) and index 0 stays flat; a lone
                // button is highlighted too.
                control->get_style_context()->add_class("suggested-action");
            } else {
                control->set_relief(Gtk::RELIEF_NONE);
            }
            line->pack_start(*control, false, false);
            controls.emplace_back(control, Choice{index, static_cast<int>(button)});
        }
        list->pack_start(*line, false, false);
    }

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    auto* close = Gtk::make_managed<Gtk::Button>("Close");
    close->set_name(key + "_close");
    close->set_relief(Gtk::RELIEF_NONE);
    actions->pack_start(*close, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(context, *card, 16);
    card->show_all();

    engine::ui::OverlayEntryOptions options;
    options.name = key + "_entry";
    // The pairs are captured by copy, because the local list is gone once this function returns.
    // The buttons they point to belong to the card they were packed into.
    return openEntryDialog<Choice>(context, *card, options, [close, controls](EntryClose<Choice> done) {
        close->signal_clicked().connect([done] { done(std::nullopt); });
        for (const auto& [control, choice] : controls) {
            // choice is copied into the handler, as the binding only refers to an element of the
            // captured list.
            control->signal_clicked().connect([done, choice = choice] { done(choice); });
        }
    });
}

// Returns a managed button: the caller has to pack it into a container, which then owns it.
Gtk::Widget* gapChip(const std::string& name, const char* icon, std::uint32_t iconColor, const std::string& label,
                     std::function<void()> onPress) {
    auto* chip = Gtk::make_managed<Gtk::Button>();
    chip->set_name(name);
    auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 16)));
    vondi::setDocInk(*glyph, iconColor);
    inside->pack_start(*glyph, false, false);
    inside->pack_start(*plainLabel(label, name + "_label"), false, false);
    chip->add(*inside);
    chip->signal_clicked().connect(std::move(onPress));
    chip->show_all();
    return chip;
}

}  // namespace detail

// marks is taken by value because it is read again after the dialog closes. Rows are added one for
// each mark in the same order, since the dialog answers with an index alone.
engine::Future<std::optional<std::pair<UncountedMark, UncountedMarkAction>>> showUncountedMarksTray(
    Gtk::Widget& context, std::vector<UncountedMark> marks) {
    std::vector<detail::GapRow> rows;
    for (const UncountedMark& mark : marks) {
        detail::GapRow row;
        row.name = "uncounted_mark_" + mark.annotationId;
        row.title = uncountedMarkName(mark);
        row.subtitle = uncountedMarkSubtitle(mark);
        // A staged proposal adds two buttons, and a mark without one shows the word File instead;
        // pressing the row itself files the mark in both cases.
        if (mark.stagedProposalId) {
            // The order is part of the contract with the mapping below, which reads button 0 as
            // discard and button 1 as approve.
            row.buttons = {{"uncounted_mark_discard_" + mark.annotationId, "Discard"},
                           {"uncounted_mark_approve_" + mark.annotationId, "Approve"}};
        } else {
            row.trailing = "File";
        }
        rows.push_back(std::move(row));
    }
    const auto chosen = co_await detail::showGapListDialog(
        context, "uncounted_marks_tray", "Not counted yet",
        "These marks are on the drawings but price nothing. File each into the item it counts for.", rows);
    // Close gives nullopt; the range check guards the indexing of marks below.
    if (!chosen || chosen->first >= marks.size()) co_return std::nullopt;
    // The row files; its buttons are Discard, then Approve.
    const UncountedMarkAction action = chosen->second < 0   ? UncountedMarkAction::file
                                       : chosen->second == 0 ? UncountedMarkAction::discardOxasFiling
                                                             : UncountedMarkAction::approveOxasFiling;
    co_return std::make_pair(marks[chosen->first], action);
}

UncountedMarksChip::UncountedMarksChip(engine::Ref ref, std::string assessmentId,
                                       std::function<void(const UncountedMark&)> onFileMark,
                                       std::function<void()> onFiled)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), assessmentId_(std::move(assessmentId)),
      onFileMark_(std::move(onFileMark)), onFiled_(std::move(onFiled)) {}

// Does not stop a decision already sent; it tells runDecision to leave its pointer to this chip
// alone.
UncountedMarksChip::~UncountedMarksChip() { *alive_ = false; }

void UncountedMarksChip::onMount() {
    listen(uncountedMarksProvider(assessmentId_),
           [this](const engine::AsyncValue<std::vector<UncountedMark>>&) { rebuild(); });
    // Run once at mount as well, so a list the provider already holds is shown without waiting for
    // a change.
    rebuild();
}

void UncountedMarksChip::rebuild() {
    engine::ui::destroyChildrenOnIdle(*this);
    const auto& marks = read(uncountedMarksProvider(assessmentId_));
    // A failed or repeated load goes on showing the list held from before.
    const std::vector<UncountedMark>* list = marks.valueOrNull();
    // No list yet and an empty list both leave the chip without a button, so a count of 0 is not
    // shown.
    if (!list || list->empty()) return;
    const std::string label = std::to_string(list->size()) + " not counted yet";
    // The handler holds its own copy of the list, so a chip reading "3 not counted yet" opens a
    // tray with those 3 marks, whatever the provider holds by then.
    pack_start(*detail::gapChip("uncounted_marks_chip", "report_outlined", vondi::appThemeOf(*this).colorScheme.error,
                                label, [this, shown = *list] { spawn(openTray(shown)); }),
               false, false);
}

engine::Future<void> UncountedMarksChip::openTray(std::vector<UncountedMark> marks) {
    const auto chosen = co_await showUncountedMarksTray(*this, std::move(marks));
    if (!chosen) co_return;
    // Both names refer into chosen, which stays in this coroutine's frame through the waits below.
    const auto& [mark, action] = *chosen;
    switch (action) {
        case UncountedMarkAction::file:
            if (onFileMark_) onFileMark_(mark);
            break;
        case UncountedMarkAction::approveOxasFiling: co_await decideOxasFiling(mark, true); break;
        case UncountedMarkAction::discardOxasFiling: co_await decideOxasFiling(mark, false); break;
    }
}

engine::Future<void> UncountedMarksChip::decideOxasFiling(UncountedMark mark, bool approve) {
    // Filled before the first wait with copies of what runDecision needs. The empty id is for a
    // mark without a proposal, for which the tray offers no decision buttons.
    DecisionReport report{this, alive_, onFiled_, uncountedMarkName(mark), mark.stagedProposalId.value_or(""), approve};
    std::shared_ptr<vondi::HttpClientWrapper> client;
    try {
        client = co_await read(vondi::httpClientProvider.future());
    } catch (...) {
        // Without a client nothing has been sent, so onFiled is not called: there is no change to
        // refresh for.
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("Deciding Oxa's filing " + report.proposalId + " failed: " + error);
        BuildContextExtensions::showErrorToast(*this, "Could not decide Oxa's filing for " + report.label + ": " + error);
        co_return;
    }
    // Handed to unawaited as well as awaited, so the decision does not hang on this coroutine,
    // which works for the chip.
    auto decision = runDecision(MarkFilingApi(std::move(client)), assessmentId_, std::move(report));
    engine::unawaited(decision);
    co_await decision;
}

}  // namespace quillory
