/*
 * Lets the user search the assessments in an overlay dialog and returns the picked one, or null
 * when the dialog is closed without a pick. The view listens to the provider once mounted; each
 * value becomes an error, a loading state or a new list. A new list and a changed search text both
 * end in applyQuery, which works out the visible rows. Rows reach their record through shown_ and
 * then all_, so both must be up to date before the list is told of new rows.
 */
#include "app/screens/reports/widgets/assessment_picker_dialog.h"

#include "app/services/providers/assessment_list_providers.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quillory {

namespace {

constexpr int kPickerMaxWidth = 520;
constexpr int kPickerMaxHeight = 560;
// Taken off the layer's width and height once, so it is the space of both sides together.
constexpr int kPickerLayerMargin = 48;

// One assessment's row; the list hands it another record of the same id on a reload.
class PickerRow : public vondi::DocFlatButton {
public:
    // The label has to exist before set() runs, since set() writes its text and test key.
    PickerRow(vondi::AssessmentPtr assessment, const vondi::AppThemeData& theme) {
        label_ = vondi::plainLabel("", "");
        label_->set_ellipsize(Pango::ELLIPSIZE_END);
        label_->set_single_line_mode(true);
        label_->set_margin_start(20);
        label_->set_margin_end(20);
        label_->set_margin_top(12);
        label_->set_margin_bottom(12);
        vondi::setLabelTextStyle(*label_, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
        add(*label_);
        set(std::move(assessment));
        show_all();
    }

    // Used for the first record and for each later one. The record must not be null, as its id is
    // read at once; setAssessments drops null entries before rows are made from them.
    void set(vondi::AssessmentPtr assessment) {
        assessment_ = std::move(assessment);
        const std::string& id = assessment_->id;
        // On a reload the id is the same, so the test keys stay as they are.
        if (id != id_) {
            id_ = id;
            engine::ui::setTestKey(*this, "assessment_picker_" + id);
            engine::ui::setTestKey(*label_, "assessment_picker_label_" + id);
        }
        const std::string text = assessmentPickerLabel(*assessment_);
        // A new name under the same id replaces the text; an unchanged one leaves the label alone.
        if (label_->get_text() != text) label_->set_text(text);
    }
    const vondi::AssessmentPtr& assessment() const { return assessment_; }

private:
    vondi::AssessmentPtr assessment_;
    std::string id_;
    Gtk::Label* label_ = nullptr;
};

class AssessmentPickerView : public engine::ui::View<vondi::DocBox> {
public:
    using Complete = std::function<void(std::optional<vondi::AssessmentPtr>)>;

    // complete gets an empty optional from the close button and the row's record from a click on a
    // row.
    AssessmentPickerView(engine::Ref ref, const vondi::AppThemeData& theme, const std::string& title, Complete complete)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), theme_(theme), complete_(std::move(complete)) {
        build(title);
    }

private:
    void onMount() override {
        // The immediate call delivers the provider's present value, so a list that is already
        // loaded shows without waiting for the next change.
        listen(allAssessmentsProvider,
               [this](const engine::AsyncValue<std::vector<vondi::AssessmentPtr>>& value) { show(value); },
               {.fireImmediately = true});
    }

    void build(const std::string& title);
    void show(const engine::AsyncValue<std::vector<vondi::AssessmentPtr>>& value);
    void setAssessments(const std::vector<vondi::AssessmentPtr>& assessments);
    void applyQuery();
    Gtk::Widget* buildRow(std::size_t index);

    // A copy, because rows are built whenever the list asks for them, long after the caller's
    // theme variable is gone.
    const vondi::AppThemeData theme_;
    Complete complete_;

    // The list stays shown under the other states: a list shown again after it was hidden
    // would map the row holders it keeps unshown.
    enum class State { loading, error, empty, list };
    void showState(State state);

    // These widgets belong to their GTK containers; the pointers only give access to them.
    Gtk::Entry* search_ = nullptr;
    Gtk::Overlay* body_ = nullptr;
    Gtk::Label* empty_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* error_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;

    // The trimmed search text, and lower-cased for matching.
    std::string query_;
    std::string loweredQuery_;
    // True from the first list until an error. While it is false, typing only records the search
    // text.
    bool loaded_ = false;
    // Each id once, in the list's order, with its key and lower-cased name made once per load.
    std::vector<vondi::AssessmentPtr> all_;
    // Runs parallel to all_, as loweredNames_ does: entry i of each belongs to the same
    // assessment, so the three are cleared and filled together.
    std::vector<engine::ui::RowKey> keys_;
    std::vector<std::string> loweredNames_;
    // Indices into all_ of the rows shown.
    std::vector<std::size_t> shown_;
};

void AssessmentPickerView::build(const std::string& title) {
    const auto& scheme = theme_.colorScheme;
    const auto& text = theme_.textTheme;
    set_name("assessment_picker_dialog");
    setLook({.fill = scheme.surfaceContainerHigh, .radius = 28});

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_margin_start(24);
    header->set_margin_end(12);
    header->set_margin_top(16);
    header->set_margin_bottom(8);
    auto* heading = vondi::plainLabel(title, "assessment_picker_title");
    heading->set_ellipsize(Pango::ELLIPSIZE_END);
    heading->set_valign(Gtk::ALIGN_CENTER);
    vondi::setLabelTextStyle(*heading, text.titleLarge.withWeight(600), scheme.onSurface);
    header->pack_start(*heading, true, true);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("assessment_picker_close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->get_style_context()->add_class("circular");
    close->set_tooltip_text("Close");
    close->set_valign(Gtk::ALIGN_CENTER);
    close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 20))));
    close->signal_clicked().connect([this] {
        if (complete_) complete_(std::nullopt);
    });
    header->pack_end(*close, false, false);
    pack_start(*header, false, false);

    search_ = Gtk::manage(new Gtk::Entry());
    search_->set_name("assessment_picker_search");
    search_->set_placeholder_text("Search assessments\u2026");
    search_->set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    search_->set_margin_start(24);
    search_->set_margin_end(24);
    search_->set_margin_top(4);
    search_->set_margin_bottom(12);
    search_->signal_changed().connect([this] {
        // The text from get_text lives only until the end of this statement, so the trimmed part
        // is copied into a string here.
        std::string trimmed(vondi::trimWhitespace(search_->get_text().raw()));
        // Blanks at the ends do not count: going from "roof" to "roof " keeps the rows and does
        // not filter again.
        if (trimmed == query_) return;
        query_ = std::move(trimmed);
        loweredQuery_ = vondi::lowerCaseForMatching(query_);
        applyQuery();
    });
    // The field has the focus as soon as the dialog shows.
    search_->signal_map().connect([this] { search_->grab_focus(); });
    pack_start(*search_, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

    body_ = Gtk::manage(new Gtk::Overlay());
    body_->set_name("assessment_picker_body");
    body_->set_vexpand(true);
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("assessment_picker_loading");
    spinner_->set_size_request(32, 32);
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    body_->add_overlay(*spinner_);
    error_ = vondi::plainLabel("", "assessment_picker_error");
    error_->set_line_wrap(true);
    error_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    error_->set_justify(Gtk::JUSTIFY_CENTER);
    error_->set_xalign(0.5);
    error_->set_halign(Gtk::ALIGN_CENTER);
    error_->set_valign(Gtk::ALIGN_CENTER);
    error_->set_margin_start(24);
    error_->set_margin_end(24);
    vondi::setLabelTextStyle(*error_, text.bodyMedium, scheme.error);
    body_->add_overlay(*error_);
    empty_ = vondi::plainLabel("No assessments found.", "assessment_picker_empty");
    empty_->set_xalign(0.5);
    empty_->set_halign(Gtk::ALIGN_CENTER);
    empty_->set_valign(Gtk::ALIGN_CENTER);
    vondi::setLabelTextStyle(*empty_, text.bodyMedium, scheme.onSurfaceVariant);
    body_->add_overlay(*empty_);
    // The index passed to buildRow is a position among the visible rows, not in all_.
    list_ = Gtk::manage(new engine::ui::VirtualList(
        ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 44}));
    list_->set_name("assessment_picker_list");
    // Gives an existing row the current record for its position, so a click after a reload returns
    // the new record. An index past the visible rows is ignored.
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) {
        if (auto* row = dynamic_cast<PickerRow*>(&widget); row && index < shown_.size()) row->set(all_[shown_[index]]);
    });
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_margin_top(4);
    scroller->set_margin_bottom(12);
    scroller->add(*list_);
    body_->add(*scroller);
    // The dialog is later shown with show_all, which would bring up all three over the list at
    // once. Each is therefore shown first and then exempted, so that from here on showState alone
    // decides; once exempted, show_all would no longer reach them.
    for (Gtk::Widget* state : {static_cast<Gtk::Widget*>(spinner_), static_cast<Gtk::Widget*>(error_),
                               static_cast<Gtk::Widget*>(empty_)}) {
        state->show_all();
        state->set_no_show_all(true);
    }
    pack_start(*body_, true, true);
    showState(State::loading);
}

void AssessmentPickerView::show(const engine::AsyncValue<std::vector<vondi::AssessmentPtr>>& value) {
    const auto* assessments = value.valueOrNull();
    // A failed load shows the error, also during a retry that has no earlier list to offer. If a
    // retry is running and the value still carries a list, that list is shown instead.
    if (value.hasError() && (!value.isLoading() || !assessments)) {
        loaded_ = false;
        // The list lies visible beneath the message, so its rows have to go.
        list_->setRows(std::vector<engine::ui::RowKey>{});
        error_->set_text("Could not load assessments: " + vondi::errorText(value.error()));
        showState(State::error);
        return;
    }
    if (!assessments) {
        if (loaded_) return;  // a reload keeps the list until the new one comes
        showState(State::loading);
        return;
    }
    setAssessments(*assessments);
}

// Rebuilds everything derived from the loaded list, then filters it with the present search text,
// so words typed during loading take effect now.
void AssessmentPickerView::setAssessments(const std::vector<vondi::AssessmentPtr>& assessments) {
    all_.clear();
    keys_.clear();
    loweredNames_.clear();
    all_.reserve(assessments.size());
    keys_.reserve(assessments.size());
    loweredNames_.reserve(assessments.size());
    std::unordered_set<std::string> seen;
    seen.reserve(assessments.size());
    // The list keys its rows by id: a repeated id is listed once.
    for (const vondi::AssessmentPtr& assessment : assessments) {
        // The null test comes first because the id is read right after it. The first of several
        // equal ids wins: a, b, a gives the rows a and b.
        if (!assessment || !seen.insert(assessment->id).second) continue;
        all_.push_back(assessment);
        keys_.emplace_back(assessment->id);
        // An unnamed assessment gets an empty entry, which keeps the indices aligned with all_.
        loweredNames_.push_back(vondi::lowerCaseForMatching(assessment->name.value_or("")));
    }
    loaded_ = true;
    applyQuery();
}

// Collects the matches in list order. If only entries 0 and 2 contain "roof", shown_ becomes {0,
// 2} and visible row 1 stands for all_[2]. An empty search text lets every entry through.
void AssessmentPickerView::applyQuery() {
    if (!loaded_) return;
    shown_.clear();
    std::vector<engine::ui::RowKey> keys;
    keys.reserve(all_.size());
    for (std::size_t i = 0; i < all_.size(); ++i) {
        // Only the name is searched; an unnamed assessment matches no text.
        if (!loweredQuery_.empty() && loweredNames_[i].find(loweredQuery_) == std::string::npos) continue;
        shown_.push_back(i);
        keys.push_back(keys_[i]);
    }
    // Comes after shown_ is filled, because the row builder and the updater look their records up
    // there.
    list_->setRows(std::move(keys));
    // A load without any assessments ends in the same message as a search without a match.
    showState(shown_.empty() ? State::empty : State::list);
}

// At most one of spinner, error and message is visible; in the list state none is, which uncovers
// the rows.
void AssessmentPickerView::showState(State state) {
    spinner_->set_visible(state == State::loading);
    if (state == State::loading) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    error_->set_visible(state == State::error);
    empty_->set_visible(state == State::empty);
}

// An index outside the visible rows throws, since both lookups use at().
Gtk::Widget* AssessmentPickerView::buildRow(std::size_t index) {
    auto* row = Gtk::manage(new PickerRow(all_.at(shown_.at(index)), theme_));
    // The record is read from the row at the click, not captured here, because the updater may
    // have replaced it since.
    row->signal_clicked().connect([this, row] {
        if (complete_ && row->assessment()) complete_(row->assessment());
    });
    return row;
}

// Flattens the dialog's optional into a plain pointer. The future is taken by value so that the
// coroutine still owns it after the caller has returned.
engine::Future<vondi::AssessmentPtr> awaitPick(engine::Future<std::optional<vondi::AssessmentPtr>> shown) {
    std::optional<vondi::AssessmentPtr> picked = co_await shown;
    co_return picked ? *picked : nullptr;
}

}  // namespace

std::string assessmentPickerLabel(const vondi::Assessment& assessment) {
    // An empty name counts as none, so the row falls back to the id and is never blank.
    if (assessment.name && !assessment.name->empty()) return *assessment.name;
    return assessment.id;
}

engine::Future<vondi::AssessmentPtr> showAssessmentPickerDialog(Gtk::Widget& context, engine::Ref ref, std::string title) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    // Without an overlay layer there is nowhere to show the dialog; the caller gets null at once,
    // the same result as after a close.
    if (!layer) return engine::makeReadyFuture(vondi::AssessmentPtr());
    const int layerWidth = layer->get_allocated_width();
    const int layerHeight = layer->get_allocated_height();
    // A width of 1 or less means the layer has not been laid out yet, so the maximum is used.
    // Otherwise a layer of 600 gives min(520, 552) = 520, one of 400 gives 352, and one of 200
    // gives the lower bound of 240.
    const int width =
        layerWidth > 1 ? std::min(kPickerMaxWidth, std::max(240, layerWidth - kPickerLayerMargin)) : kPickerMaxWidth;
    // The same rule for the height: a layer of 800 gives 560 and one of 500 gives 452.
    const int height =
        layerHeight > 1 ? std::min(kPickerMaxHeight, std::max(240, layerHeight - kPickerLayerMargin)) : kPickerMaxHeight;
    const vondi::AppThemeData theme = vondi::appThemeOf(context);
    return awaitPick(vondi::showOverlayDialog<vondi::AssessmentPtr>(
        context,
        [&](std::function<void(std::optional<vondi::AssessmentPtr>)> complete) -> Gtk::Widget* {
            // The view's widgets are made before they have a parent, so the theme is put in scope
            // for them here.
            const vondi::AppThemeForNewWidgets inTheme(theme);
            auto* view = Gtk::manage(new AssessmentPickerView(ref, theme, title, std::move(complete)));
            view->set_size_request(width, height);
            view->show_all();
            return view;
        },
        {.name = "assessment_picker"}));
}

}  // namespace quillory
