/*
 * Shows the user's site visits as check rows and keeps the ordered ids of the chosen ones. Once
 * mounted, the section listens to the inspection list provider, and show() turns each value into
 * rows, an empty text, a loading bar or an error. Rows are filled by index from the listed visits
 * together with chosen_ and enabled_, so that state has to be updated before rows are refreshed. A
 * click travels back through toggle(), which changes the choice and reports it, while setChosen()
 * and setEnabled() push state down to the rows without reporting. Changes in height end in
 * resizeForm(), which makes the containers around measure again.
 */
#include "app/widgets/shared/components/inspection_attach_section.h"

#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"
#include "engine/state/async_value.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace quillory {

namespace {

// Upper bound in pixels for the visible part of the list; taller content scrolls inside the
// section. At the estimated 52 per row about six rows fit.
constexpr int kAttachListMaxHeight = 320;

// One visit's check row; the list hands it another visit through set().
class AttachRow : public Gtk::CheckButton {
public:
    // The handler is connected once and reads id_ when the toggle happens, so a row reused for
    // another visit reports the visit it shows now.
    explicit AttachRow(std::function<void(const std::string&, bool)> onToggle) : onToggle_(std::move(onToggle)) {
        set_margin_top(4);
        set_margin_bottom(4);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        // Titles and names come from the server: plain text.
        title_ = vondi::plainLabel("", "");
        title_->set_xalign(0);
        title_->set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle_ = vondi::plainLabel("", "");
        subtitle_->set_xalign(0);
        subtitle_->set_line_wrap(true);
        subtitle_->get_style_context()->add_class("dim-label");
        texts->pack_start(*title_, false, false);
        texts->pack_start(*subtitle_, false, false);
        add(*texts);
        signal_toggled().connect([this] {
            // GTK emits toggled for set_active() calls from code too; syncing_ keeps those from
            // being reported as the user's choice.
            if (!syncing_ && onToggle_) onToggle_(id_, get_active());
        });
        show_all();
    }

    void set(const InspectionSummary& summary, bool ticked, bool enabled) {
        // The widget names carry the visit's id, so they change only when the row is handed
        // another visit.
        if (id_ != summary.id) {
            id_ = summary.id;
            set_name("attach-inspection-" + id_);
            title_->set_name("attach-inspection-title-" + id_);
            subtitle_->set_name("attach-inspection-subtitle-" + id_);
        }
        const std::string title = summary.displayTitle();
        // Texts and sensitivity are written only when they differ, so refreshing an unchanged row
        // touches nothing.
        if (title_->get_text() != title) title_->set_text(title);
        const std::string subtitle = inspectionAttachSubtitle(summary);
        if (subtitle_->get_text() != subtitle) subtitle_->set_text(subtitle);
        setTicked(ticked);
        if (get_sensitive() != enabled) set_sensitive(enabled);
    }

    void setTicked(bool ticked) {
        if (get_active() == ticked) return;
        // The signal runs inside set_active(), so the flag has to be up only around this one call.
        syncing_ = true;
        set_active(ticked);
        syncing_ = false;
    }

private:
    std::function<void(const std::string&, bool)> onToggle_;
    // Id of the visit on show, empty until the first set().
    std::string id_;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    // True only while setTicked() changes the check mark from code.
    bool syncing_ = false;
};

}  // namespace

// Keeping the vector behind a pointer lets the header get by with a forward declaration of
// InspectionSummary.
struct InspectionAttachSection::Listed {
    std::vector<InspectionSummary> visits;
};

// Builds the widgets once. The loading bar, error, empty text, scroller and warning start hidden;
// show() and updateWarning() decide later which of them are visible.
InspectionAttachSection::InspectionAttachSection(engine::Ref ref, Options options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8),
      assessmentId_(std::move(options.assessmentId)),
      chosen_(std::move(options.chosen)),
      onChanged_(std::move(options.onChanged)),
      enabled_(options.enabled),
      listed_(std::make_unique<Listed>()) {
    set_name("inspection_attach_section");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("checklist", 20)));
    vondi::setOwnStylesheet(*icon, "inspection-attach-icon", "* { color: @theme_selected_bg_color; }");
    header->pack_start(*icon, false, false);
    Gtk::Label* title = vondi::plainLabel("Attach site visits", "inspection_attach_title");
    title->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*title, "inspection-attach-title",
                            "label { font-weight: 600; color: @theme_selected_bg_color; }");
    header->pack_start(*title, false, false);
    pack_start(*header, false, false);
    Gtk::Label* about = vondi::plainLabel(
        "Attached site visits feed assessment generation. A visit already on another assessment stays there and is "
        "shared.",
        "inspection_attach_about");
    about->set_xalign(0);
    about->set_line_wrap(true);
    about->get_style_context()->add_class("dim-label");
    pack_start(*about, false, false);

    loading_ = Gtk::manage(new Gtk::ProgressBar());
    loading_->set_name("inspection_attach_loading");
    // Keeps a show_all() on a container around from revealing the bar; the error, empty text,
    // scroller and warning below need the same.
    loading_->set_no_show_all(true);
    pack_start(*loading_, false, false);
    error_ = vondi::plainLabel("", "inspection_attach_error");
    error_->set_xalign(0);
    error_->set_line_wrap(true);
    error_->set_no_show_all(true);
    vondi::setOwnStylesheet(*error_, "inspection-attach-error", "label { color: @error_color; }");
    pack_start(*error_, false, false);
    empty_ = vondi::plainLabel("No other site visits to attach", "inspection_attach_empty");
    empty_->set_xalign(0);
    empty_->set_no_show_all(true);
    empty_->get_style_context()->add_class("dim-label");
    pack_start(*empty_, false, false);

    // Rows are made on demand by index; 52 only stands in for a row's height until it is measured.
    list_ = Gtk::manage(new engine::ui::VirtualList(
        this->ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 52}));
    list_->set_name("inspection_attach_list");
    // Existing row widgets are refilled by the same fillRow() that buildRow() uses, so new and
    // reused rows follow one rule.
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { fillRow(widget, index); });
    // The list takes its rows' height, up to its bound.
    list_->onRowMeasured([this](std::size_t, double) { fitList(); });
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("inspection_attach_scroller");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_propagate_natural_height(true);
    scroller_->set_max_content_height(kAttachListMaxHeight);
    scroller_->add(*list_);
    scroller_->set_no_show_all(true);
    // show_all() stops at the scroller because of its no-show-all mark, so the list has to be
    // shown by itself or the scroller would later appear empty.
    list_->show();
    pack_start(*scroller_, false, false);

    warning_ = vondi::plainLabel(
        "The chosen site visits are on different properties; the assessment takes the one you pick above.",
        "inspection_attach_warning");
    warning_->set_xalign(0);
    warning_->set_line_wrap(true);
    warning_->set_no_show_all(true);
    vondi::setOwnStylesheet(*warning_, "inspection-attach-warning", "label { color: @error_color; }");
    pack_start(*warning_, false, false);
}

// Defined here because the unique_ptr can delete Listed only where that type is complete.
InspectionAttachSection::~InspectionAttachSection() = default;

const std::vector<InspectionSummary>& InspectionAttachSection::listed() const { return listed_->visits; }

void InspectionAttachSection::onMount() {
    // fireImmediately hands over the provider's present value at once, so the section does not
    // stay blank until the next change.
    listen(inspectionListProvider(attachableInspections(assessmentId_)),
           [this](const engine::AsyncValue<std::vector<InspectionSummary>>& value) { show(value); },
           {.fireImmediately = true});
}

// A list held by the value is looked at first, so it stays on screen even if the value is also
// loading or carries an error.
void InspectionAttachSection::show(const engine::AsyncValue<std::vector<InspectionSummary>>& value) {
    // The bar, the texts and the list differ in height: the form around resizes.
    struct Resize {
        InspectionAttachSection& section;
        // The destructor runs on every way out, the early return included, and so after the
        // visibility of the parts is settled.
        ~Resize() { section.resizeForm(); }
    } resize{*this};
    if (const std::vector<InspectionSummary>* visits = value.valueOrNull()) {
        loading_->hide();
        error_->hide();
        // Each id once: the list keys its rows by them.
        std::vector<InspectionSummary> kept;
        std::vector<std::string> keys;
        std::unordered_set<std::string> seen;
        for (const InspectionSummary& visit : *visits) {
            // The first visit with an id wins and the order is kept: ids a, b, a give the rows a,
            // b.
            if (!seen.insert(visit.id).second) continue;
            kept.push_back(visit);
            keys.push_back(visit.id);
        }
        // The visits must be in place before setRows(), since rows are filled from them by index.
        // They and keys are built in step, so row i is visit i.
        listed_->visits = std::move(kept);
        empty_->set_visible(listed_->visits.empty());
        scroller_->set_visible(!listed_->visits.empty());
        list_->setRows(keys);
        fitList();
        // The warning depends on the listed visits as well as on the choice, so a new list can
        // change it. Chosen ids that are not in the list stay in chosen_.
        updateWarning();
        return;
    }
    scroller_->hide();
    empty_->hide();
    warning_->hide();
    // An error with a reload running goes to the loading branch, so a retry shows the bar instead
    // of the old error.
    if (value.hasError() && !value.isLoading()) {
        loading_->hide();
        error_->set_text("Could not load site visits: " + vondi::errorText(value.error()));
        error_->show();
    } else {
        error_->hide();
        loading_->show();
        // Puts the bar into its activity mode, as no fraction of the progress is known.
        loading_->pulse();
    }
}

Gtk::Widget* InspectionAttachSection::buildRow(std::size_t index) {
    auto* row = Gtk::manage(new AttachRow([this](const std::string& id, bool ticked) { toggle(id, ticked); }));
    fillRow(*row, index);
    return row;
}

void InspectionAttachSection::fillRow(Gtk::Widget& widget, std::size_t index) {
    auto* row = dynamic_cast<AttachRow*>(&widget);
    // A widget of another type or an index past the visits leaves the row as it is.
    if (!row || index >= listed_->visits.size()) return;
    const InspectionSummary& visit = listed_->visits[index];
    const bool ticked = std::find(chosen_.begin(), chosen_.end(), visit.id) != chosen_.end();
    row->set(visit, ticked, enabled_);
}

// Adds a ticked id at the end, so chosen_ keeps the order of choice: with a, b chosen, ticking c
// gives a, b, c, and unticking a then gives b, c. An id already in the wanted state is neither
// added twice nor erased.
void InspectionAttachSection::toggle(const std::string& id, bool ticked) {
    if (!enabled_) return;
    std::vector<std::string> next = chosen_;
    auto at = std::find(next.begin(), next.end(), id);
    if (ticked && at == next.end()) next.push_back(id);
    if (!ticked && at != next.end()) next.erase(at);
    // Stored before the callback, so an owner that answers with setChosen() and the same ids gets
    // an early return there.
    chosen_ = next;
    updateWarning();
    if (onChanged_) onChanged_(std::move(next), listed_->visits);
}

void InspectionAttachSection::setChosen(std::vector<std::string> chosen) {
    // Order counts in this comparison: b, a after a, b is a change. onChanged_ is not called from
    // here, so an owner can pass its own state back without a loop.
    if (chosen == chosen_) return;
    chosen_ = std::move(chosen);
    updateRows();
    updateWarning();
}

void InspectionAttachSection::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    updateRows();
}

// Only rows that have a widget now are refilled; the others read chosen_ and enabled_ when they
// are built.
void InspectionAttachSection::updateRows() {
    const auto& keys = list_->keys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (Gtk::Widget* widget = list_->widgetFor(keys[i])) fillRow(*widget, i);
    }
}

void InspectionAttachSection::updateWarning() {
    const bool different = chosenInspectionsOnDifferentProperties(chosen_, listed_->visits);
    // Without a change in visibility the height is the same, so no resize is asked for.
    if (warning_->get_visible() == different) return;
    warning_->set_visible(different);
    resizeForm();
}

void InspectionAttachSection::resizeForm() {
    // GTK drops a resize while one is pending: the form around would keep an old height.
    for (Gtk::Widget* at = this; at; at = at->get_parent()) {
        engine::ui::queueResizeAfterChildChange(*at);
        // The nearest scrolled window around the section is still queued and then ends the walk,
        // as it takes up the change in height by scrolling.
        if (at != this && dynamic_cast<Gtk::ScrolledWindow*>(at)) break;
    }
}

// Gives the scroller the height of its rows up to the bound: three rows of 52 ask for 156, ten
// rows (520) for 320. Rounding up keeps a fractional height from cutting off the last pixel.
void InspectionAttachSection::fitList() {
    const int height = static_cast<int>(std::ceil(std::min<double>(list_->contentHeight(), kAttachListMaxHeight)));
    // The form's viewport gives its sections their minimum height: the scroller asks for the rows'.
    if (scroller_->get_min_content_height() == height) return;
    scroller_->set_min_content_height(height);
    resizeForm();
}

}  // namespace quillory
