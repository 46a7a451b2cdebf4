/*
 * Jumps from a to-do's item to its drawing sheet, opens the component editor for the item's mark,
 * and builds the paged item list that offers both actions. In the list, control runs in a circle:
 * a handler or finished request changes the section's fields, asks for a rebuild, and the idle
 * callback recreates the widgets from those fields. Pages arrive through loadNext and fetch,
 * starting when the section is mounted. Ticked rows are kept as keys in a set, and decideSelected
 * turns them into refs for one shared decision. Code that resumes after a wait must first check
 * that its widget is still there.
 */
#include "app/screens/assessments/widgets/todo_sheet_actions_views.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/component_properties_card.h"
#include "app/screens/assessments/widgets/todo_sheet_actions.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtkmm/widget.h>

namespace quillory {

// Works synchronously, so the context reference needs to stay valid just for this call.
// fixTodoItem relies on that and calls it before its first wait.
void showTodoItemOnSheet(Gtk::Widget& context, const TodoItem& item, const vondi::MeasurementJumpAction& onJump) {
    const auto ref = todoItemMeasurement(item);
    if (!ref) {
        BuildContextExtensions::showErrorToast(context, "This item names no drawing to show.");
        return;
    }
    // The highlights are worked out only when there is a jump action to receive them.
    if (onJump) onJump(*ref, todoItemHighlights(item, *ref));
}

// The item, id and jump action are taken by value because the coroutine outlives the click that
// started it. The context reference is used only before the first co_await; after that the widget
// may be destroyed, so everything goes through the tracked handle.
engine::Future<void> fixTodoItem(Gtk::Widget& context, engine::Ref ref, std::string assessmentId, TodoItem item,
                                 vondi::MeasurementJumpAction onJump) {
    const WidgetHandle caller = WidgetHandle::track(context);
    showTodoItemOnSheet(context, item, onJump);
    const auto measurement = todoItemMeasurement(item);
    // An item without a measurement has already had its error toast from the call above, so it
    // ends quietly here. One with a measurement but no annotation id has jumped to its sheet, but
    // there is no mark to look up.
    if (!measurement || measurement->annotationId.empty()) co_return;
    std::optional<TakeoffScheduleMark> mark;
    std::exception_ptr failure;
    try {
        // The id is passed without a move because the editor call at the end still needs it. A
        // missing file id is sent as an empty string.
        mark = co_await readScheduleMark(ref, assessmentId, measurement->fileId.value_or(""),
                                         measurement->annotationId, measurement->pageNumber);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string error = vondi::errorText(failure);
        vondi::logError("Todo: could not read the take-off schedule: " + error);
        // The failure is logged in either case, but the toast needs a living widget, so it is
        // skipped when the caller has gone during the read.
        if (Gtk::Widget* shown = caller.get()) BuildContextExtensions::showErrorToast(*shown, "Could not read the mark: " + error);
        co_return;
    }
    Gtk::Widget* shown = caller.get();
    if (!shown) co_return;
    // Two results end here with the same notice: no mark was found, or the mark was found but
    // carries no component.
    if (!mark || !mark->component) {
        BuildContextExtensions::showInfoToast(*shown, "This mark has no component to set.");
        co_return;
    }
    // The editor gets the handle rather than the widget, since it also runs across waits. It takes
    // a list of marks; this one holds a single entry, moved in because neither it nor the id is
    // used again.
    co_await editComponentProperties(caller, ref, std::move(assessmentId), {std::move(*mark)});
}

}  // namespace quillory

#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/todo_decisions.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "app/services/api/assessment_todos_api.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <glibmm/main.h>

namespace quillory {

namespace {

constexpr char32_t kItemsSheetGlyph = 0xE157;   // sheet
constexpr char32_t kItemsLayersGlyph = 0xE529;  // layers

// The switch has no default, so a compiler can warn when a new kind is added. A value outside the
// enumerators falls through to the last return and shows the same glyph as a finding.
char32_t todoItemKindGlyph(TodoItemKind kind) {
    switch (kind) {
    case TodoItemKind::finding: return 0xE077;      // circle-alert
    case TodoItemKind::lineItem: return 0xE106;     // list
    case TodoItemKind::component: return 0xE061;    // box
    case TodoItemKind::measurement: return 0xE14B;  // ruler
    case TodoItemKind::annotation: return 0xE130;   // pen-line
    case TodoItemKind::sheet: return kItemsSheetGlyph;
    }
    return 0xE077;
}

// Rethrows the stored exception to learn its type: an ApiError gives its own message, anything
// else goes through the general text helper. The pointer must not be null, which rebuild ensures
// by calling this only when error_ is set.
std::string todoItemsErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const vondi::ApiError& api) {
        return api.message();
    } catch (...) {
        return vondi::errorText(error);
    }
}

// Layer tiles sit inside sheet tiles: every tile's state is kept.
void rememberExpanded(Gtk::Widget& widget, std::map<std::string, bool>& expanded) {
    // The widget name is the map key, so a tile must get the same name in the next rebuild to find
    // its state again.
    if (auto* tile = dynamic_cast<TodoGroupTile*>(&widget)) expanded[tile->get_name()] = tile->expanded();
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) rememberExpanded(*child, expanded);
    }
}

// The name is what lookups such as the demo's findByName go by, so changing one breaks code that
// searches for it.
Gtk::Button* todoTextButton(const std::string& label, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    return button;
}

}  // namespace

TodoItemsSection::TodoItemsSection(engine::Ref ref, TodoItemsSectionInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)) {
    set_name("todo_items");
    // A direct rebuild is possible here because there are no children yet whose signal could be
    // running; later changes go through requestRebuild.
    rebuild();
}

// The idle callback captures this, so a rebuild still waiting must be cancelled before the members
// go away.
TodoItemsSection::~TodoItemsSection() { pendingRebuild_.disconnect(); }

// Several calls before the main loop is idle end in one rebuild, which reads the fields as they
// are by then. Callers may therefore change state before or after asking, as long as it is in the
// same turn.
void TodoItemsSection::requestRebuild() {
    // Never under the signal of a widget the rebuild replaces.
    if (pendingRebuild_.connected()) return;
    // Returning false makes the callback run once and drops the connection, which lets a later
    // request schedule a new one.
    pendingRebuild_ = Glib::signal_idle().connect([this] {
        rebuild();
        return false;
    });
}

void TodoItemsSection::onMount() { loadNext(); }

void TodoItemsSection::update(const AssessmentTodo& todo, bool canDecide) {
    // Compared before the new values overwrite the old ones. These are the inputs that decide
    // grouping, checkboxes and button sensitivity; other changes to the to-do are stored without
    // redrawing the list.
    const bool changed = inputs_.canDecide != canDecide || inputs_.todo.isDone() != todo.isDone() ||
                         inputs_.todo.todoType != todo.todoType;
    inputs_.todo = todo;
    inputs_.canDecide = canDecide;
    if (changed) requestRebuild();
}

bool TodoItemsSection::isCheck() const { return inputs_.todo.todoType == TodoType::check; }

// Gates the row checkboxes, the group selectors and the selection bar together. When it turns
// false the keys stay in selection_, but nothing on screen shows or uses them.
bool TodoItemsSection::canSelect() const { return isCheck() && inputs_.canDecide && !inputs_.todo.isDone(); }

// Serves the first load, the "Load more" button and the retry button. page_ starts at 0 and moves
// only after a page has arrived, so the first call asks for page 1, and a retry after page 3
// failed asks for page 3 again.
void TodoItemsSection::loadNext() {
    if (loading_ || !hasMore_) return;
    // Set before the request is spawned, so a second click that comes before the rebuild removes
    // the button is turned away by the check above.
    loading_ = true;
    error_ = nullptr;
    requestRebuild();
    spawn(fetch(page_ + 1));
}

// Appends one page and takes over its counters, or stores the failure for rebuild to show. Members
// are touched only after active() has confirmed that the section is still in use.
engine::Future<void> TodoItemsSection::fetch(std::int64_t page) {
    std::exception_ptr failure;
    try {
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        TodoItemsPage fetched = co_await AssessmentTodosApi(std::move(client))
                                    .items(inputs_.assessmentId, inputs_.todo.task ? inputs_.todo.task->id : "", page);
        if (!active()) co_return;
        // Nothing is added until the whole page has been received, so a failed request leaves the
        // loaded items as they were. The totals below are replaced, not summed, because they
        // describe the whole to-do rather than this page.
        items_.insert(items_.end(), fetched.items.begin(), fetched.items.end());
        page_ = fetched.page;
        total_ = fetched.total;
        decided_ = fetched.decided;
        hasMore_ = fetched.hasMore;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logging uses just the local exception, so it happens even when the section is no longer
        // active.
        vondi::logError("Failed to load to-do items: " + vondi::errorText(failure));
        if (!active()) co_return;
        error_ = failure;
    }
    if (!active()) co_return;
    // Reached after success and failure alike; without it loadNext would refuse any further
    // request.
    loading_ = false;
    requestRebuild();
}

// The key set makes repeats harmless: inserting a key twice or erasing a missing one changes
// nothing. The rebuild then brings the group boxes and the bar's count in line with the row.
void TodoItemsSection::toggle(const TodoItem& item, bool selected) {
    if (selected) {
        selection_.insert(todoItemSelectionKey(item));
    } else {
        selection_.erase(todoItemSelectionKey(item));
    }
    requestRebuild();
}

void TodoItemsSection::toggleGroup(const std::vector<TodoItem>& items, bool selected) {
    todoToggleGroup(selection_, items, selected);
    requestRebuild();
}

void TodoItemsSection::decideSelected(const TodoDecision& decision) {
    std::vector<std::string> refs = todoCoveredRefs(items_, selection_);
    // Stops when the selection covers no refs, and while an earlier decision is still running.
    if (refs.empty() || deciding_) return;
    // Set at once rather than in the coroutine, because the buttons turn grey only at the next
    // idle rebuild and could be clicked again before that.
    deciding_ = true;
    requestRebuild();
    spawn(decide(decision, std::move(refs)));
}

engine::Future<void> TodoItemsSection::decide(const TodoDecision& decision, std::vector<std::string> refs) {
    // The count is read before the refs are moved into the call below; afterwards the vector can
    // no longer be relied on.
    std::string about = todoSelectionAbout(refs.size());
    const TodoDecisionOutcome outcome =
        co_await applyTodoDecision(*this, ref(), inputs_.assessmentId, decision, std::move(about), inputs_.todo,
                                   std::move(refs));
    if (!active()) co_return;
    if (outcome == TodoDecisionOutcome::forbidden && inputs_.onForbidden) inputs_.onForbidden();
    // Checked a second time because the onForbidden callback belongs to the owner and may have
    // taken this section down.
    if (!active()) co_return;
    deciding_ = false;
    requestRebuild();
}

Gtk::Widget* TodoItemsSection::selectionBar() {
    std::vector<Gtk::Widget*> actions;
    auto* clear = todoTextButton("Clear", "todo_items_clear");
    clear->signal_clicked().connect([this] {
        selection_.clear();
        requestRebuild();
    });
    actions.push_back(clear);
    for (const TodoDecision* decision : TodoDecision::catalogueFor(TodoType::check)) {
        auto* button = todoTextButton(std::string(decision->label), "todo_items_" + std::string(decision->key));
        button->set_sensitive(!deciding_);
        // Captures the pointer, not a copy, so the catalogue's entries must outlive the buttons.
        button->signal_clicked().connect([this, decision] { decideSelected(*decision); });
        actions.push_back(button);
    }
    auto* bar = Gtk::make_managed<PaneBanner>(PaneBannerOptions{
        .icon = 0xE1D0,  // list-checks
        .message = std::to_string(selection_.size()) + " selected",
        .tone = PaneTone::primary,
        .actions = std::move(actions),
    });
    bar->set_name("todo_items_selection");
    return bar;
}

// With nothing left undecided the box is shown greyed out, reading "Select all 0 undecided".
Gtk::Widget* TodoItemsSection::groupSelector(const std::string& groupId, const std::vector<TodoItem>& items) {
    const std::size_t undecided = todoUndecidedCount(items);
    auto* box = Gtk::make_managed<Gtk::CheckButton>("Select all " + std::to_string(undecided) + " undecided");
    box->set_name("todo_items_select_" + groupId);
    // Set before the toggled handler is connected. The other way round, drawing a ticked box would
    // count as a user's click, change the selection and ask for another rebuild.
    box->set_active(todoGroupTicked(items, selection_));
    box->set_sensitive(undecided > 0);
    // The items are copied into the handler because the groups made in rebuild are temporaries
    // that are gone by the time of a click.
    box->signal_toggled().connect([this, box, items] { toggleGroup(items, box->get_active()); });
    return box;
}

// The handlers below hold their own copy of the item: the reference points into a temporary group,
// and items_ may move its storage when a page is appended.
Gtk::Widget* TodoItemsSection::itemRow(const TodoItem& item) {
    const std::string key = todoItemSelectionKey(item);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (canSelect()) {
        auto* box = Gtk::make_managed<Gtk::CheckButton>();
        box->set_name("todo_item_select_" + key);
        box->set_active(selection_.contains(key));
        // A decided item keeps its box, but greyed, so the rows stay aligned and it can't be
        // ticked by hand.
        box->set_sensitive(!item.decided);
        box->set_valign(Gtk::ALIGN_START);
        box->signal_toggled().connect([this, box, item] { toggle(item, box->get_active()); });
        line->pack_start(*box, Gtk::PACK_SHRINK);
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->pack_start(*todoPlainLabel(item.label, "todo_item_label_" + key), Gtk::PACK_SHRINK);
    const std::string figure = todoItemFigure(item, vondi::currencySymbol(*this));
    if (!figure.empty()) {
        auto* label = todoPlainLabel(figure, "todo_item_figure_" + key);
        label->get_style_context()->add_class("dim-label");
        column->pack_start(*label, Gtk::PACK_SHRINK);
    }
    if (item.fixHint && !item.fixHint->empty()) column->pack_start(*Gtk::make_managed<TodoFixHint>(*item.fixHint), Gtk::PACK_SHRINK);
    if (item.decided) {
        auto* pill = Gtk::make_managed<TonePill>("Decided", PaneTone::positive, 0xE226);  // circle-check
        pill->set_halign(Gtk::ALIGN_START);
        column->pack_start(*pill, Gtk::PACK_SHRINK);
    }
    line->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    if (item.fileUid) {
        auto* show = Gtk::make_managed<Gtk::Button>();
        show->add(*todoIcon("map", 18));
        show->set_relief(Gtk::RELIEF_NONE);
        show->set_tooltip_text("Show on sheet");
        show->set_name("todo_item_show_" + key);
        show->set_valign(Gtk::ALIGN_START);
        show->signal_clicked().connect([this, item] { showTodoItemOnSheet(*this, item, inputs_.onJumpToMeasurement); });
        line->pack_start(*show, Gtk::PACK_SHRINK);
    }
    if (isCheck() && item.fixedByProperties()) {
        auto* fix = Gtk::make_managed<Gtk::Button>();
        fix->add(*todoIcon("build", 18));
        fix->set_relief(Gtk::RELIEF_NONE);
        fix->set_tooltip_text("Fix");
        fix->set_name("todo_item_fix_" + key);
        fix->set_valign(Gtk::ALIGN_START);
        fix->set_sensitive(inputs_.canDecide);
        fix->signal_clicked().connect([this, item] {
            // The section itself is the context, so toasts and the editor go through a handle to
            // it, while spawn starts the work without blocking the click.
            spawn(fixTodoItem(*this, ref(), inputs_.assessmentId, item, inputs_.onJumpToMeasurement));
        });
        line->pack_start(*fix, Gtk::PACK_SHRINK);
    }
    return Gtk::make_managed<PaneSectionCard>(PaneSectionCardOptions{.children = {line}});
}

std::vector<Gtk::Widget*> TodoItemsSection::rows(const std::vector<TodoItem>& items) {
    std::vector<Gtk::Widget*> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(itemRow(item));
    return out;
}

// Throws away all children and builds them anew in display order: heading, error, selection bar,
// groups, spinner, "Load more". The open state of tiles is read from the old widgets before they
// are deleted, since it lives nowhere else until then.
void TodoItemsSection::rebuild() {
    // get_children returns a separate list, so removing children inside the loop does not disturb
    // it.
    for (Gtk::Widget* child : get_children()) {
        rememberExpanded(*child, expanded_);
        remove(*child);
        delete child;
    }
    auto expandedFor = [this](const std::string& name, std::size_t count) {
        auto at = expanded_.find(name);
        // The size limit decides only for a tile not seen before. Once recorded, its state wins,
        // so a group that started open stays open even when later pages push it over the limit.
        return at != expanded_.end() ? at->second : count <= kTodoGroupExpandedLimit;
    };
    auto tile = [&](const std::string& name, const std::string& title, char32_t glyph, std::size_t count,
                    std::vector<Gtk::Widget*> children) {
        auto* out = Gtk::make_managed<TodoGroupTile>(title, glyph, PaneTone::neutral, expandedFor(name, count),
                                                     std::move(children));
        out->set_name(name);
        return out;
    };

    auto* heading = Gtk::make_managed<Gtk::Label>(
        todoItemsHeading(items_.size(), total_, decided_));
    heading->set_name("todo_items_summary");
    heading->set_xalign(0);
    heading->get_style_context()->add_class("heading");
    pack_start(*heading, Gtk::PACK_SHRINK);

    // Items loaded earlier stay listed below the panel. Its retry button takes the place of "Load
    // more", which is hidden while an error stands.
    if (error_) {
        auto* retry = todoTextButton("Try again", "todo_items_retry");
        retry->signal_clicked().connect([this] { loadNext(); });
        auto* panel = Gtk::make_managed<PaneMessage>(PaneMessageOptions{
            .icon = 0xE193,  // triangle-alert
            .title = "The items could not be loaded",
            .detail = todoItemsErrorText(error_),
            .action = retry,
            .tone = PaneTone::danger,
        });
        panel->set_name("todo_items_error");
        pack_start(*panel, Gtk::PACK_SHRINK);
    }
    if (canSelect() && !selection_.empty()) pack_start(*selectionBar(), Gtk::PACK_SHRINK);

    if (isCheck()) {
        for (const TodoSheetGroup& sheet : todoItemsBySheet(items_)) {
            std::vector<Gtk::Widget*> children;
            if (canSelect()) children.push_back(groupSelector("sheet_" + sheet.key, sheet.items));
            // A tile for a lone layer would add a level without dividing anything, so with fewer
            // than two layers the rows go straight under the sheet.
            if (sheet.layers.size() >= 2) {
                for (const auto& layer : sheet.layers) {
                    std::vector<Gtk::Widget*> inner;
                    // Joins the sheet key to the layer key because the same layer can occur on
                    // several sheets. "Walls" on sheet "fA#3" becomes "fA#3~Walls", which keeps
                    // widget names and remembered open states apart.
                    const std::string layerId = sheet.key + "~" + layer.key;
                    if (canSelect()) inner.push_back(groupSelector("layer_" + layerId, layer.items));
                    for (Gtk::Widget* row : rows(layer.items)) inner.push_back(row);
                    children.push_back(tile("todo_items_layer_" + layerId,
                                            todoItemsGroupTitle(todoLayerLabel(layer.key), layer.items),
                                            kItemsLayersGlyph, layer.items.size(), std::move(inner)));
                }
            } else {
                for (Gtk::Widget* row : rows(sheet.items)) children.push_back(row);
            }
            pack_start(*tile("todo_items_sheet_" + sheet.key, todoItemsGroupTitle(sheet.label, sheet.items),
                             kItemsSheetGlyph, sheet.items.size(), std::move(children)),
                       Gtk::PACK_SHRINK);
        }
    } else {
        for (const auto& group : todoItemsByKind(items_)) {
            // The first item speaks for the group, since items are grouped by kind; front() needs
            // the group to hold at least one.
            const TodoItemKind kind = group.items.front().kind;
            const std::string title = std::string(todoItemKindLabel(kind)) + " (" + std::to_string(group.items.size()) + ")";
            pack_start(*tile("todo_items_group_" + group.key, title, todoItemKindGlyph(kind), group.items.size(),
                             rows(group.items)),
                       Gtk::PACK_SHRINK);
        }
    }

    if (loading_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("todo_items_loading");
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        pack_start(*spinner, Gtk::PACK_SHRINK);
    }
    if (hasMore_ && !loading_ && !error_) {
        auto* more = todoTextButton("Load more", "todo_items_more");
        more->set_image(*todoIcon("expand_more", 18));
        more->set_always_show_image(true);
        more->set_halign(Gtk::ALIGN_START);
        more->signal_clicked().connect([this] { loadNext(); });
        pack_start(*more, Gtk::PACK_SHRINK);
    }
    // New GTK 3 widgets start hidden, so without this call the rebuilt content would stay
    // invisible.
    show_all_children();
}

}  // namespace quillory
