/*
 * Builds a dialog that lists files by assessment under a search box and completes the caller's
 * future with the ticked ones, or with none. Provider values land in files_ and shown_, and
 * showState rebuilds the body from them; groups then pass through showGroups, appendSections,
 * buildSection, fillSection and buildFileRow. The widgets are disposable: ticks live in selected_
 * and the user's open or closed choices in expanded_, so both outlast a rebuild. Work queued for
 * an older list is stopped by listGeneration_, and work for a destroyed dialog by alive_. The
 * answer leaves through finish, which uses close_ once.
 */
#include "vondi_common/widgets/files/assessment_file_picker_dialog.h"

#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/session/user_files_providers.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/existing_file_picker_card.h"
#include "vondi_common/widgets/files/existing_file_picker_rules.h"
#include "vondi_common/widgets/files/existing_file_picker_views.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/files_panel_parts.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

// Sections longer than this build their rows through a virtual list.
constexpr std::size_t kPickerPlainRows = 100;

}  // namespace

// The record behind one group on screen. The widget pointers are borrowed, since GTK owns the
// widgets through their parents; the record itself belongs to sections_ and is freed at the next
// showState.
struct AssessmentFilePickerDialog::Section {
    AssessmentFileGroup group;
    Gtk::Widget* chevronClosed = nullptr;
    Gtk::Widget* chevronOpen = nullptr;
    Gtk::Box* body = nullptr;
    bool expanded = false;
};

// Only body_ is rebuilt later; the header, search field and footer made here stay for the dialog's
// life. The body stays empty until onMount delivers the first provider value.
AssessmentFilePickerDialog::AssessmentFilePickerDialog(engine::Ref ref, std::set<std::string> excludedIds)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), excludedIds_(std::move(excludedIds)) {
    set_name("assessment_file_picker");
    const AppThemeData& theme = tileTheme();
    pack_start(*Gtk::manage(new ExistingFilePickerHeader(kPanelAssessmentsGlyph, "From Assessments",
                                                         [this] { finish(std::nullopt); })),
               false, false);
    searchField_ = Gtk::manage(new Gtk::SearchEntry());
    searchField_->set_name("assessment_file_picker_search");
    searchField_->set_placeholder_text("Search assessments and files");
    searchField_->set_margin_start(16);
    searchField_->set_margin_end(16);
    searchField_->set_margin_bottom(8);
    // The changed signal fires on each edit, without the delay of the search entry's
    // search-changed signal, so each keystroke rebuilds the list. Spreading that rebuild over idle
    // batches keeps typing responsive.
    searchField_->signal_changed().connect([this] {
        search_ = searchField_->get_text();
        showState();
    });
    pack_start(*searchField_, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    body_->set_name("assessment_file_picker_body");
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
    cancel->set_name("assessment_file_picker_cancel");
    cancel->get_style_context()->add_class("flat");
    cancel->signal_clicked().connect([this] { finish(std::nullopt); });
    footer->pack_start(*cancel, false, false);
    attach_ = Gtk::manage(new Gtk::Button());
    attach_->set_name("assessment_file_picker_attach");
    attach_->get_style_context()->add_class("suggested-action");
    attachLabel_ = tileText(attachSelectedText(0), theme.textTheme.labelLarge, theme.colorScheme.onPrimary, 1,
                            "assessment_file_picker_attach_label");
    // An ellipsized label may be squeezed below its text's width; without it the button grows to
    // fit the count.
    attachLabel_->set_ellipsize(Pango::ELLIPSIZE_NONE);
    attach_->add(*attachLabel_);
    // Nothing is ticked yet. From here on selectionChanged keeps the button's state in step with
    // selected_.
    attach_->set_sensitive(false);
    attach_->signal_clicked().connect([this] {
        if (!selected_.empty()) finish(selectedAssessmentFiles(files_, selected_));
    });
    footer->pack_start(*attach_, false, false);
    pack_start(*footer, false, false);
    show_all();
}

// Expires the weak pointer held by a batch that appendSections left on the idle queue, so the
// callback returns before it reads any member of the dead dialog.
AssessmentFilePickerDialog::~AssessmentFilePickerDialog() { alive_.reset(); }

void AssessmentFilePickerDialog::onMount() {
    listen(
        userAssessmentFilesProvider,
        [this](const engine::AsyncValue<std::vector<AssessmentFilePtr>>& value) {
            // A value that is loading but still carries an error goes to the error view, so a
            // retry after a failure does not have to pass through the spinner. Loading and error
            // leave files_ as it was; only a data value replaces it.
            if (value.isLoading() && !value.hasError())
                shown_ = 0;
            else if (value.hasError())
                shown_ = 1;
            else {
                shown_ = 2;
                files_ = value.value();
            }
            showState();
        },
        {.fireImmediately = true});
}

// Rebuilds the whole body for the current shown_, files_ and search_. The generation is raised
// first, so a batch still queued for the old list finds itself outdated, and the section records
// go before the widgets they point to.
void AssessmentFilePickerDialog::showState() {
    ++listGeneration_;
    sections_.clear();
    engine::ui::destroyChildrenOnIdle(*body_);
    if (shown_ == 0) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("assessment_file_picker_loading");
        spinner->set_size_request(28, 28);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        body_->pack_start(*spinner, true, true);
    } else if (shown_ == 1) {
        body_->pack_start(*Gtk::manage(new ExistingFilePickerError("Could not load assessment files",
                                                                   [this] { spawn(retry()); })),
                          true, true);
    } else {
        const auto groups = groupAssessmentFiles(files_, excludedIds_, search_);
        // An empty result shows the same message whatever caused it, be it no files at all or a
        // search that matches nothing.
        if (groups.empty())
            body_->pack_start(*Gtk::manage(new ExistingFilePickerEmpty(kPanelAssessmentsGlyph,
                                                                       "No assessment files available")),
                              true, true);
        else
            showGroups(groups);
    }
    body_->show_all();
}

void AssessmentFilePickerDialog::showGroups(const std::vector<AssessmentFileGroup>& groups) {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("assessment_file_picker_list");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    list->set_margin_top(4);
    list->set_margin_bottom(4);
    scroller->add(*list);
    body_->pack_start(*scroller, true, true);
    // A lone group or a real search opens the sections the user has not touched. With five groups,
    // a search of two spaces trims to nothing and leaves them closed, while a search for a word
    // opens them.
    const bool openAll = groups.size() == 1 || !trimWhitespace(search_).empty();
    // The groups are copied into shared storage because later batches run after showState has
    // returned and its local vector is gone.
    appendSections(list, std::make_shared<const std::vector<AssessmentFileGroup>>(groups), 0, openAll,
                   listGeneration_);
}

// Adds sections from index from onwards, then queues itself for the rest. With 60 groups the first
// call builds 0 to 23 at once, and two idle turns build 24 to 47 and 48 to 59.
void AssessmentFilePickerDialog::appendSections(Gtk::Box* list,
                                                std::shared_ptr<const std::vector<AssessmentFileGroup>> groups,
                                                std::size_t from, bool openAll, std::uint64_t generation) {
    // Must come before list is used: the pointer belongs to the rebuild that made it, and that box
    // may already be destroyed.
    if (generation != listGeneration_) return;
    // About a dialog's height at a time: the first sections paint before the rest are built.
    constexpr std::size_t kSectionBatch = 24;
    const std::size_t end = std::min(groups->size(), from + kSectionBatch);
    for (std::size_t i = from; i < end; ++i) {
        const auto& group = (*groups)[i];
        auto known = expanded_.find(group.assessmentId);
        // A choice the user made earlier beats openAll, so a section closed by hand stays closed
        // when the search changes.
        const bool expanded = known != expanded_.end() ? known->second : openAll;
        auto* section = buildSection(group, expanded);
        list->pack_start(*section, false, false);
        section->show_all();
        // show_all passes over the body because of its no-show-all flag, so its visibility is set
        // apart.
        sections_[group.assessmentId]->body->set_visible(expanded);
    }
    if (end >= groups->size()) return;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_), list, groups, end, openAll, generation] {
        // The liveness test has to come first, since the generation check inside appendSections
        // already reads a member of this dialog.
        if (alive.lock()) appendSections(list, groups, end, openAll, generation);
    });
}

// Makes the header line and an empty body, registers the record under the assessment id, then lets
// fillSection add rows. The id is the key for both sections_ and expanded_, so each group needs
// its own.
Gtk::Widget* AssessmentFilePickerDialog::buildSection(const AssessmentFileGroup& group, bool expanded) {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    auto section = std::make_unique<Section>();
    Section* s = section.get();
    // The record keeps its own copy of the group, as a section opened later builds its rows after
    // the batch's shared vector has been released.
    s->group = group;
    const std::string id = group.assessmentId;
    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    frame->set_name("assessment_group_" + id);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_margin_start(16);
    line->set_margin_end(16);
    line->set_margin_top(8);
    line->set_margin_bottom(8);
    auto* folder = docIcon(kTileFolderGlyph, 20, scheme.primary);
    folder->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*folder, false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->pack_start(*tileText(group.assessmentName, theme.textTheme.bodyMedium.withWeight(600), scheme.onSurface, 1,
                                "assessment_group_name"),
                      false, false);
    texts->pack_start(*tileText(assessmentGroupCountText(group.files.size()), theme.textTheme.bodySmall,
                                scheme.onSurfaceVariant, 1, "assessment_group_count"),
                      false, false);
    line->pack_start(*texts, true, true);
    s->chevronClosed = docIcon(kPanelChevronRightGlyph, 18, scheme.onSurfaceVariant);
    s->chevronOpen = docIcon(kPanelChevronDownGlyph, 18, scheme.onSurfaceVariant);
    // Both arrows are always packed and fillSection shows one of them. The flag stops the show_all
    // on the section from revealing the pair.
    for (auto* chevron : {s->chevronClosed, s->chevronOpen}) {
        chevron->set_valign(Gtk::ALIGN_CENTER);
        chevron->set_no_show_all(true);
        line->pack_start(*chevron, false, false);
    }
    auto* header = Gtk::manage(new DocTapArea(
        [this, id] {
            // Looks the record up by id instead of capturing its pointer: a rebuild frees the
            // records, while the old header may wait a little longer for its destruction.
            auto it = sections_.find(id);
            if (it == sections_.end()) return;
            // Only the user's choice is remembered; untouched sections follow the search.
            it->second->expanded = !it->second->expanded;
            expanded_[id] = it->second->expanded;
            fillSection(*it->second);
        },
        0));
    header->set_name("assessment_group_toggle_" + id);
    header->add(*line);
    frame->pack_start(*header, false, false);
    s->body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    s->body->set_name("assessment_group_body_" + id);
    s->body->set_no_show_all(true);
    frame->pack_start(*s->body, false, false);
    s->expanded = expanded;
    // The map takes ownership, but the record does not move in memory, so s stays valid for the
    // fill below.
    sections_[id] = std::move(section);
    fillSection(*s);
    return frame;
}

// Brings arrows, body and rows in line with section.expanded. It runs once when the section is
// built and again after each toggle, so closing a section discards its rows and opening it makes
// new ones.
void AssessmentFilePickerDialog::fillSection(Section& section) {
    const bool expanded = section.expanded;
    // A closed section builds no rows.
    engine::ui::destroyChildrenOnIdle(*section.body);
    section.chevronClosed->set_visible(!expanded);
    section.chevronOpen->set_visible(expanded);
    section.body->set_visible(expanded);
    if (!expanded) return;
    const auto& files = section.group.files;
    // Exactly 100 files still get plain rows; the 101st switches the section to a virtual list.
    // That list gets its own scroller of fixed height, because inside the outer scroller it would
    // otherwise have no bounded window to fill.
    if (files.size() <= kPickerPlainRows) {
        for (const auto& file : files) section.body->pack_start(*buildFileRow(file), false, false);
    } else {
        // The row builder is called long after this function returns and can outlast the record
        // during a rebuild, so it holds its own copy of the files.
        auto shared = std::make_shared<std::vector<AssessmentFilePtr>>(files);
        auto* list = Gtk::manage(new engine::ui::VirtualList(
            ref(), [this, shared](std::size_t index) { return buildFileRow((*shared)[index]); },
            {.estimatedRowHeight = 52}));
        // Keys follow the order of shared, since the row at an index is built from the file at
        // that same index.
        std::vector<std::string> keys;
        for (const auto& file : files) keys.push_back(file->id);
        list->setRows(keys);
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_size_request(-1, 420);
        scroller->add(*list);
        section.body->pack_start(*scroller, false, false);
    }
    // Calling show_all on the body itself would do nothing because of its no-show-all flag, so it
    // is called on each child.
    for (auto* child : section.body->get_children()) child->show_all();
}

// Builds a row from the file and the current selection. Rows are remade after a search, a toggle
// or scrolling in a virtual list, and reading selected_ here is what brings the tick back.
Gtk::Widget* AssessmentFilePickerDialog::buildFileRow(const AssessmentFilePtr& file) {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    const std::string id = file->id;
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_margin_start(28);
    line->set_margin_end(16);
    line->set_margin_top(6);
    line->set_margin_bottom(6);
    auto* tick = Gtk::manage(new Gtk::CheckButton());
    tick->set_name("assessment_file_check_" + id);
    // Set before the handler is connected, so restoring a tick does not count as a change by the
    // user.
    tick->set_active(selected_.contains(id));
    tick->set_valign(Gtk::ALIGN_CENTER);
    tick->signal_toggled().connect([this, tick, id] {
        // toggle flips membership, so it may run only when the button and the set disagree. If the
        // id is already selected and the button is active, a call would drop it.
        if (tick->get_active() != selected_.contains(id)) toggle(id);
    });
    line->pack_start(*tick, false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*tileText(assessmentFileDisplayName(*file), theme.textTheme.bodyMedium, scheme.onSurface, 1,
                                "assessment_file_name"),
                      false, false);
    if (const std::string subtitle = assessmentFileSubtitle(*file); !subtitle.empty())
        texts->pack_start(*tileText(subtitle, theme.textTheme.bodySmall, scheme.onSurfaceVariant, 1,
                                    "assessment_file_subtitle"),
                          false, false);
    line->pack_start(*texts, true, true);
    auto* icon = docIcon(kPanelFileGlyph, 18, scheme.onSurfaceVariant);
    icon->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*icon, false, false);
    // A tap anywhere on the row ticks or unticks it; the tick reports the change.
    auto* row = Gtk::manage(new DocTapArea([tick] { tick->set_active(!tick->get_active()); }, 0));
    row->set_name("assessment_file_row_" + id);
    row->add(*line);
    row->show_all();
    return row;
}

// erase returns the number of ids removed; zero means the id was not selected, so it is added.
void AssessmentFilePickerDialog::toggle(const std::string& id) {
    if (!selected_.erase(id)) selected_.insert(id);
    selectionChanged();
}

// Counts the whole selection, including ticked files whose rows the present search hides or whose
// section is closed.
void AssessmentFilePickerDialog::selectionChanged() {
    attachLabel_->set_text(attachSelectedText(selected_.size()));
    attach_->set_sensitive(!selected_.empty());
}

// Takes close_ out before calling it, so a second click finds it empty and does nothing, and no
// member is touched after a call that may bring the dialog down. Before show has handed the
// function over, this is a no-op too.
void AssessmentFilePickerDialog::finish(PickedAssessmentFiles result) {
    if (auto close = std::exchange(close_, nullptr)) close(std::move(result));
}

// Returns nothing to its caller: the refreshed value arrives through the listener set in onMount,
// which redraws the body.
engine::Future<void> AssessmentFilePickerDialog::retry() {
    try {
        co_await read(userAssessmentFilesProvider.notifier())->refresh();
    } catch (...) {
        // The holder's error state shows; nothing more to say here.
    }
}

// The dialog is managed, so the card it is packed into owns it. The last argument stores the
// card's close function in close_, the link that lets finish complete the returned future.
engine::Future<PickedAssessmentFiles> AssessmentFilePickerDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                                       std::set<std::string> excludedIds) {
    auto* dialog = Gtk::manage(new AssessmentFilePickerDialog(std::move(ref), std::move(excludedIds)));
    return showExistingFilePickerCard<PickedAssessmentFiles>(context, dialog, 620, 0.78, "assessment_file_picker_dialog",
                                          [dialog](std::function<void(PickedAssessmentFiles)> close) { dialog->close_ = std::move(close); });
}

}  // namespace vondi
