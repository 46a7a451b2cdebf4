/*
 * Shows the queue of items awaiting a decision as a collapsible list of bounded height, with a
 * loading bar and an error row above it. The constructor and setParams both end in refresh, which
 * turns params_.queue into rows_ and decides what is visible. The list widget exists only while
 * the expander is open: openChanged creates and drops it, setListRows gives it one key per row,
 * and buildRow makes the widgets it asks for. Accept and Reject only call params_.onReview; the
 * rows change when new params arrive.
 */
#include "vondi_common/memory/widgets/memory_review_section.h"

#include "engine/ui/virtual_list.h"
#include "vondi_common/memory/widgets/memory_view_layout.h"
#include "vondi_common/memory/widgets/memory_widget_parts.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

namespace vondi {

using memory_widgets::icon;
using memory_widgets::textLabel;

namespace {

// In pixels; bounds both the scroller and the height the list requests.
constexpr int kListMaxHeight = 420;

// One pulse puts the bar in GTK's activity mode, where it shows a block instead of a fraction; a
// step of 0.2 moves that block by a fifth of the bar per pulse.
Gtk::ProgressBar* thinBar(const std::string& name) {
    auto* bar = Gtk::manage(new Gtk::ProgressBar());
    bar->set_name(name);
    bar->set_pulse_step(0.2);
    bar->pulse();
    return bar;
}

// The text goes into row keys and widget names, so items of different kinds that share an id stay
// apart: "memory:7" and "claim:7".
const char* kindName(MemoryReviewKind kind) {
    switch (kind) {
        case MemoryReviewKind::memory: return "memory";
        case MemoryReviewKind::fragment: return "fragment";
        case MemoryReviewKind::claim: return "claim";
    }
    // Reached only by a value outside the three enumerators.
    return "memory";
}

}  // namespace

MemoryReviewSection::MemoryReviewSection(engine::Ref ref, MemoryReviewSectionParams params)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    set_name("memory-review-section");
    // A parent's show_all must not reveal the section; refresh alone decides whether it is
    // visible.
    set_no_show_all(true);

    loadingBar_ = thinBar("memory-review-loading");
    loadingBar_->set_no_show_all(true);
    pack_start(*loadingBar_, false, false);

    auto* error = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    error->set_name("memory-review-error");
    error->set_margin_start(16);
    error->set_margin_end(16);
    error->set_margin_top(8);
    error->set_margin_bottom(8);
    error->pack_start(*textLabel("Could not load memories needing review", "memory-review-error-text"), true, true);
    auto* retry = Gtk::manage(new Gtk::Button());
    retry->set_name("memory-review-retry");
    retry->set_tooltip_text("Retry review queue");
    retry->set_relief(Gtk::RELIEF_NONE);
    retry->add(*icon("refresh", 18));
    retry->signal_clicked().connect([this] {
        if (params_.onRetry) params_.onRetry();
    });
    error->pack_end(*retry, false, false);
    // The children are shown before no_show_all is set, because show_all does nothing on a widget
    // that carries that flag. Afterwards refresh only has to toggle the row itself.
    error->show_all();
    error->set_no_show_all(true);
    errorRow_ = error;
    pack_start(*error, false, false);

    expander_ = Gtk::manage(new Gtk::Expander());
    expander_->set_name("memory-needs-review");
    expander_->set_expanded(false);
    expander_->set_margin_start(16);
    expander_->set_margin_end(16);
    expander_->set_no_show_all(true);
    // Watching the property catches a click on the header as well as a set_expanded call from
    // code.
    expander_->property_expanded().signal_changed().connect([this] { openChanged(); });
    pack_start(*expander_, false, false);
    refresh();
}

// Defined here because the header only forward-declares MemoryReviewRow, and destroying rows_
// needs the complete type.
MemoryReviewSection::~MemoryReviewSection() = default;

void MemoryReviewSection::setParams(MemoryReviewSectionParams params) {
    params_ = std::move(params);
    refresh();
}

// Derives everything visible from params_. Fresh data replaces rows_, and a settled state without
// data empties them. While a load runs with no usable data the earlier rows stay, so an open list
// does not collapse during a reload. The error row waits until loading has ended, so a retry shows
// the bar in its place.
void MemoryReviewSection::refresh() {
    const auto& queue = params_.queue;
    const MemoryReviewQueue* data = queue.hasError() ? nullptr : queue.valueOrNull();
    loadingBar_->set_visible(queue.isLoading());
    errorRow_->set_visible(queue.hasError() && !queue.isLoading());
    if (queue.hasError() && !queue.isLoading()) rows_.clear();
    if (data) rows_ = memoryReviewRows(*data, params_.canReview);
    else if (!queue.isLoading()) rows_.clear();
    expander_->set_visible(!rows_.empty());
    expander_->set_label("Needs review (" + std::to_string(rows_.size()) + ")");
    // With nothing loading, no error and no rows, the whole section disappears instead of showing
    // "Needs review (0)".
    set_visible(queue.isLoading() || queue.hasError() || !rows_.empty());
    if (list_) setListRows();
}

// Runs on every change of the expanded state. Opening builds a new scroller and list and fills it
// from the current rows_; closing detaches them and nulls both pointers, which is how refresh and
// rowList know that no list exists.
void MemoryReviewSection::openChanged() {
    if (expander_->get_expanded()) {
        // The rows are built only while the section is open.
        scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
        scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller_->set_propagate_natural_height(true);
        scroller_->set_max_content_height(kListMaxHeight);
        list_ = Gtk::manage(new engine::ui::VirtualList(
            ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 120}));
        list_->set_name("memory-review-rows");
        scroller_->add(*list_);
        scroller_->show_all();
        expander_->add(*scroller_);
        setListRows();
    } else if (scroller_) {
        expander_->remove();
        scroller_ = nullptr;
        list_ = nullptr;
    }
}

// Requires list_ to be set. A key holds all that buildRow draws, so a row whose content, busy
// state or buttons changed gets a different key, while an unchanged row keeps its own.
void MemoryReviewSection::setListRows() {
    std::vector<std::string> keys;
    keys.reserve(rows_.size());
    for (const MemoryReviewRow& row : rows_) {
        // A busy claim c1 with buttons gives "claim:c1*d" followed by the hash; once it is no
        // longer busy the "*" goes and the key differs. The \x1f between the texts keeps title
        // "ab" with subtitle "c" distinct from "a" with "bc".
        keys.push_back(std::string(kindName(row.kind)) + ":" + row.id + (params_.busyIds.contains(row.id) ? "*" : "") +
                       (row.decisions ? "d" : "") + std::to_string(std::hash<std::string>{}(
                                                        row.title + '\x1f' + row.subtitle + '\x1f' + row.body)));
    }
    list_->setRows(keys);
    // The list takes the height of its rows, up to its bound.
    list_->set_size_request(-1, static_cast<int>(std::min<double>(list_->contentHeight(), kListMaxHeight)));
}

// The index refers to rows_ as last passed to setListRows; at() throws if it is out of range.
Gtk::Widget* MemoryReviewSection::buildRow(std::size_t index) {
    const MemoryReviewRow& row = rows_.at(index);
    const bool busy = params_.busyIds.contains(row.id);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    box->set_name(std::string("memory-review-row-") + kindName(row.kind) + "-" + row.id);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    inner->set_margin_start(16);
    inner->set_margin_end(16);
    inner->set_margin_top(8);
    inner->set_margin_bottom(8);
    auto* title = textLabel(row.title, "memory-review-title");
    title->get_style_context()->add_class("title-small");
    inner->pack_start(*title, false, false);
    auto* subtitle = textLabel(row.subtitle, "memory-review-subtitle");
    applyThemeRole(static_cast<Gtk::Widget*>(subtitle)->gobj(), ThemeRole::onSurfaceVariant);
    inner->pack_start(*subtitle, false, false);
    auto* body = textLabel(row.body, "memory-review-body", 0);
    body->set_ellipsize(Pango::ELLIPSIZE_NONE);
    body->set_single_line_mode(false);
    body->set_line_wrap(true);
    body->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    body->set_selectable(true);
    inner->pack_start(*body, false, false);
    if (row.decisions) {
        auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        for (const bool accept : {true, false}) {
            auto* button = Gtk::manage(new Gtk::Button(accept ? "Accept" : "Reject"));
            button->set_name(accept ? "memory-review-accept" : "memory-review-reject");
            button->set_relief(Gtk::RELIEF_NONE);
            button->set_sensitive(!busy);
            // The row is captured by value, since refresh may replace rows_ while the button still
            // exists. The busy check reads params_ at the moment of the click, not the state the
            // row was built with.
            button->signal_clicked().connect([this, row, accept] {
                if (!params_.onReview || params_.busyIds.contains(row.id)) return;
                // Only a memory carries the timestamp its decision was based on; fragments and
                // claims pass nullopt.
                const std::optional<std::string> expected =
                    row.kind == MemoryReviewKind::memory ? row.expectedUpdatedAt : std::nullopt;
                // The future is a parameter, so it lives in the coroutine's own frame after this
                // handler returns. Awaiting it here keeps a failure from escaping the spawned
                // task.
                spawn([](engine::Future<void> decision) -> engine::Future<void> {
                    // The host reports a failed decision itself.
                    try {
                        co_await decision;
                    } catch (...) {
                    }
                }, params_.onReview(row.id, accept, row.kind, expected));
            });
            buttons->pack_start(*button, false, false);
        }
        inner->pack_start(*buttons, false, false);
    }
    box->pack_start(*inner, false, false);
    if (busy) box->pack_start(*thinBar("memory-review-busy"), false, false);
    box->show_all();
    return box;
}

}  // namespace vondi
