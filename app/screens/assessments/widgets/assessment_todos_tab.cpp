/*
 * Shows an assessment's to-dos as a filterable, grouped and paged list, and carries out what the
 * user does with them. The tab listens to the to-dos provider and shows a spinner, an error pane
 * or the list; new data goes into the list that is already there. The list derives everything it
 * shows from two inputs, the provider's state and the user's view choices, and each user action
 * changes the view choices and asks for a rebuild. A rebuild derives first, then brings the
 * header, the group tiles and the done card up to date, and last hands the virtual list its row
 * keys. Decisions and answers run as coroutines, one at a time, guarded by the busy task id.
 */
#include "app/screens/assessments/widgets/assessment_todos_tab.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/assessment_todo_dialog.h"
#include "app/screens/assessments/widgets/todo_decision_controls.h"
#include "app/screens/assessments/widgets/todo_decisions.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "app/screens/assessments/widgets/todo_sheet_actions_views.h"
#include "app/services/api/assessment_todos_api.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/todo_pages.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/message.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/clarification_answer_widget.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/plain_label.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/expander.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace quillory {

// --- deriving the lists ---

bool todoNeedsAnswer(const AssessmentTodo& todo) {
    // Either sign is enough: an open question among the task's messages, or a status that asks for
    // input. A to-do without a task can still qualify through its status.
    return (todo.task && openTodoQuestion(*todo.task) != nullptr) || todo.isNeedsInput();
}

// An unassigned to-do gets a label of its own instead of an empty one, so it can be chosen in the
// owner filter like a person.
std::string todoOwnerLabel(const AssessmentTodo& todo) {
    std::string label = todo.task ? todoAssigneeLabel(*todo.task) : std::string();
    return label.empty() ? std::string(kUnassignedOwner) : label;
}

// Reorders the pointers only; the to-dos stay where they are. Those needing an answer come first,
// then the lower priority rank, then the most recently updated, with undated ones after dated
// ones. For example, a low-priority to-do with an open question still goes above a high-priority
// one without.
void sortTodosByUrgency(std::vector<const AssessmentTodo*>& todos) {
    struct Key {
        bool needsAnswer;
        int rank;
        std::optional<std::int64_t> updated;
    };
    // Worked out once per to-do: the question lookup walks the messages.
    std::vector<std::pair<Key, const AssessmentTodo*>> keys;
    keys.reserve(todos.size());
    for (const AssessmentTodo* todo : todos) {
        std::optional<std::int64_t> updated;
        if (todo->task && todo->task->updatedAt) updated = todo->task->updatedAt->microsecondsSinceEpoch();
        keys.push_back({{todoNeedsAnswer(*todo), todoPriorityRank(todo->task ? todo->task->priority : std::nullopt),
                         updated},
                        todo});
    }
    // Equal keys must compare false both ways for the sort to be valid. The stable sort then
    // leaves such to-dos in the order they came in, so they do not swap places between rebuilds.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        const Key& x = a.first;
        const Key& y = b.first;
        if (x.needsAnswer != y.needsAnswer) return x.needsAnswer;
        if (x.rank != y.rank) return x.rank < y.rank;
        // When just one side has a date, that side goes first. Past this line both have one or
        // neither has, so testing x alone is enough before both are read.
        if (x.updated.has_value() != y.updated.has_value()) return x.updated.has_value();
        if (x.updated && *x.updated != *y.updated) return *x.updated > *y.updated;
        return false;
    });
    for (std::size_t i = 0; i < keys.size(); ++i) todos[i] = keys[i].second;
}

void sortTodosByUrgency(std::vector<AssessmentTodo>& todos) {
    std::vector<const AssessmentTodo*> order;
    order.reserve(todos.size());
    for (const AssessmentTodo& todo : todos) order.push_back(&todo);
    sortTodosByUrgency(order);
    std::vector<AssessmentTodo> sorted;
    sorted.reserve(todos.size());
    for (const AssessmentTodo* todo : order) sorted.push_back(*todo);
    todos = std::move(sorted);
}

// begin counts from zero and end is one past the last item, so only begin is raised by one: begin
// 20, end 40 and count 45 read "21–40 of 45".
std::string TodoPageSlice::text() const {
    return std::to_string(begin + 1) + "\u2013" + std::to_string(end) + " of " + std::to_string(count);
}

TodoPageSlice todoPageSlice(std::size_t count, int requestedPage) {
    TodoPageSlice slice;
    slice.count = count;
    // Subtracting one first keeps an exact multiple from gaining an empty last page: with a page
    // size of 20, 40 items end at page 1 and 41 at page 2. Zero is handled apart because count is
    // unsigned and would wrap.
    const int last = count == 0 ? 0 : static_cast<int>((count - 1) / kTodoPageSize);
    // A remembered page can lie past the end once the list has shrunk, or below zero; it is pulled
    // to the nearest page that exists.
    slice.page = std::clamp(requestedPage, 0, last);
    slice.begin = static_cast<std::size_t>(slice.page) * kTodoPageSize;
    slice.end = std::min(count, slice.begin + kTodoPageSize);
    return slice;
}

TodoListDerived deriveTodoList(const AssessmentTodosState& state, const TodoListState& view) {
    TodoListDerived out;
    std::vector<std::string> ownerOf;
    ownerOf.reserve(state.todos.size());
    std::set<std::string> owners;
    for (const AssessmentTodo& todo : state.todos) owners.insert(ownerOf.emplace_back(todoOwnerLabel(todo)));
    out.owners.assign(owners.begin(), owners.end());
    // A filter on an owner who no longer has any to-do is ignored here but kept in the view, so it
    // takes effect again if that owner comes back. Applying it regardless would leave an empty
    // list.
    if (view.ownerFilter && owners.count(*view.ownerFilter)) out.ownerFilter = view.ownerFilter;

    // One pass in the state's order; settled is what the state calls done.
    std::array<std::int64_t, TodoType::count> openOfType{};
    std::array<std::int64_t, TodoType::count> doneOfType{};
    std::array<std::int64_t, TodoType::count> needsInputOfType{};
    for (std::size_t i = 0; i < state.todos.size(); ++i) {
        const AssessmentTodo& todo = state.todos[i];
        // The per-type counts are raised before the filters are tested, so they cover the whole
        // loaded list. A chip's number therefore does not drop because another type or an owner is
        // chosen.
        const bool settled = todo.isDone();
        (settled ? doneOfType : openOfType)[todo.todoType] += 1;
        if (!settled && todo.isNeedsInput()) needsInputOfType[todo.todoType] += 1;
        if (view.typeFilter && todo.todoType != *view.typeFilter) continue;
        if (out.ownerFilter && ownerOf[i] != *out.ownerFilter) continue;
        (settled ? out.done : out.open).push_back(&todo);
    }
    sortTodosByUrgency(out.open);

    // The state's counts where the server gave them; the loaded list's otherwise.
    const auto serverGave = [&](std::optional<TodoType> type) { return !type || state.typeCounts.count(*type) > 0; };
    // openOfType is read only when a type is chosen and the state has no counts for it. Without a
    // type filter serverGave is true, so view.typeFilter is not dereferenced while empty.
    out.openCount = serverGave(view.typeFilter) ? state.openCount(view.typeFilter) : openOfType[*view.typeFilter];
    out.doneCount = serverGave(view.typeFilter) ? state.doneCount(view.typeFilter) : doneOfType[*view.typeFilter];
    out.remainingTotal = state.remainingTotal;
    // With a type chosen this comes from the loaded list, otherwise from the state's total. The
    // owner filter plays no part in either figure.
    out.needsYouCount = view.typeFilter ? needsInputOfType[*view.typeFilter] : state.needsInputTotal;
    for (TodoType type : {TodoType::task, TodoType::assumption, TodoType::check}) {
        auto found = state.typeCounts.find(type);
        out.chipCounts[type] = found != state.typeCounts.end() ? found->second.open : openOfType[type];
    }
    // The groups follow this fixed type order, and a type with nothing open gets no group. Walking
    // out.open after it was sorted carries the urgency order into each group.
    for (TodoType type : {TodoType::task, TodoType::assumption, TodoType::check}) {
        TodoTypeGroup group{type, {}};
        for (const AssessmentTodo* todo : out.open) {
            if (todo->todoType == type) group.todos.push_back(todo);
        }
        if (!group.todos.empty()) out.groups.push_back(std::move(group));
    }
    // Whatever was not settled by the agent goes to people, including a to-do that does not say
    // who settled it.
    for (const AssessmentTodo* todo : out.done) {
        (todo->resolvedBy == TodoResolver::agent ? out.doneAgent : out.donePeople).push_back(todo);
    }
    return out;
}

namespace {

constexpr const char* kReadOnlyNotice =
    "You can read these to-dos but not decide them. Ask a member who manages this assessment.";
constexpr char32_t kDoneGlyph = 0xE226;      // circle-check
constexpr char32_t kWaitingGlyph = 0xE087;   // clock
constexpr char32_t kOwnerGlyph = 0xE19F;     // user
constexpr char32_t kPriorityGlyph = 0xE0D1;  // flag
constexpr char32_t kErrorGlyph = 0xE07F;     // circle-alert
// Decides only how a group's tile starts: 10 to-dos start open, 11 start closed. Later changes in
// the number do not open or close it.
constexpr int kGroupExpandedUpTo = 10;

// Through GTK, so a managed widget's children go while its members still live.
void destroyTodoWidget(Gtk::Widget* widget) { gtk_widget_destroy(widget->gobj()); }

// Out of its parent now, destroyed once the frame is painted: rows a filter
// replaces cost the frame nothing to take down.
void destroyTodoWidgetLater(Gtk::Widget* widget) {
    // Taking the widget out of its parent drops the parent's reference, which may be the last one.
    // This extra reference keeps it alive until the idle turn, which destroys it and then gives
    // the reference back.
    GtkWidget* held = GTK_WIDGET(g_object_ref(widget->gobj()));
    if (Gtk::Container* parent = widget->get_parent()) parent->remove(*widget);
    Glib::signal_idle().connect_once(
        [held] {
            gtk_widget_destroy(held);
            g_object_unref(held);
        },
        Glib::PRIORITY_LOW);
}

// The same key picks the group's remembered page and forms part of its widget names, so both uses
// have to agree on it.
std::string doneGroupKey(bool agent) { return agent ? "agent" : "people"; }

Gtk::Label* oneLineLabel(const std::string& text, const std::string& name) {
    auto* label = vondi::plainLabel(text, name);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    return label;
}

void setWeight(Gtk::Label& label, Pango::Weight weight) {
    Pango::AttrList attributes;
    auto attribute = Pango::Attribute::create_attr_weight(weight);
    attributes.insert(attribute);
    label.set_attributes(attributes);
}

Gtk::Button* iconButton(std::string_view icon, const std::string& tooltip, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add(*todoIcon(icon, 18));
    button->set_tooltip_text(tooltip);
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    return button;
}

Gtk::Button* textIconButton(std::string_view icon, const std::string& text, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->pack_start(*todoIcon(icon, 16), false, false);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    box->pack_start(*label, false, false);
    button->add(*box);
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    return button;
}

// The first widget under root named name, internal children included.
Gtk::Widget* childNamed(Gtk::Widget& root, const char* name) {
    // Searches depth first and returns the first match, the root itself included. Null means that
    // nothing below root has this name, and callers have to allow for it.
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    Gtk::Widget* found = nullptr;
    container->forall([&](Gtk::Widget& child) {
        // forall cannot be stopped early, so once something is found the remaining children are
        // passed over without being searched.
        if (!found) found = childNamed(child, name);
    });
    return found;
}

// A constant widget name and the row's own key for tests: see bindLine.
void keyAs(Gtk::Widget& widget, const char* name, const std::string& key) {
    // Setting a name, even the same one, is avoided when nothing changes, because a name takes
    // part in styling. The test key has no such cost and is set each time.
    if (widget.get_name() != name) widget.set_name(name);
    engine::ui::setTestKey(widget, key);
}

// Moves only the children out of place: a move restyles the child and its
// neighbours (their places are part of their style).
void placeInOrder(Gtk::Box& box, const std::vector<Gtk::Widget*>& order) {
    // Expects every widget in order to be a child of box already. The children are read again
    // after each move because a move shifts the others: for the wanted order A, B, C and the
    // children B, A, C, moving A to the front settles all three, and only one move is made.
    std::vector<Gtk::Widget*> children = box.get_children();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i < children.size() && children[i] == order[i]) continue;
        box.reorder_child(*order[i], static_cast<int>(i));
        children = box.get_children();
    }
}

// Writes only on a difference, so that rebinding a row with the same text costs nothing.
void setTooltip(Gtk::Widget& widget, const std::string& text) {
    if (widget.get_tooltip_text() != text) widget.set_tooltip_text(text);
}

// A box that tells its owner when GTK destroys it (a group tile drops its
// body when it closes).
class GoneBox : public Gtk::Box {
public:
    explicit GoneBox(std::function<void(GoneBox*)> gone)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), gone_(std::move(gone)) {}
    ~GoneBox() override {
        // Runs while the widget is being torn down, so the callback gets the pointer only to tell
        // which box went. The callbacks in this tab compare it or use it as a map key and do not
        // call into it.
        if (gone_) gone_(this);
    }

private:
    std::function<void(GoneBox*)> gone_;
};

class TodoList : public engine::ui::View<Gtk::Box> {
public:
    TodoList(engine::Ref ref, AssessmentTodosTabInputs inputs);
    ~TodoList() override;

    void update(const AssessmentTodosState& state);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    // The parts of a collapsed row, so another to-do can take the row over in place.
    struct RowParts {
        Gtk::Box* row = nullptr;
        Gtk::EventBox* tap = nullptr;
        Gtk::Box* line = nullptr;
        Gtk::Box* texts = nullptr;
        Gtk::Label* title = nullptr;
        Gtk::Label* scope = nullptr;
        Gtk::Widget* badge = nullptr;
        Gtk::Widget* badgeGlyph = nullptr;
        TodoDot* badgeDot = nullptr;
        // badgeKey, avatarLabel and decisionsKey each record what the part beside them was built
        // for. bindLine compares them with the new to-do to choose between changing a part in
        // place and building it again.
        std::string badgeKey;
        Gtk::Widget* needsAnswer = nullptr;
        Gtk::Widget* avatar = nullptr;
        std::string avatarLabel;
        Gtk::Widget* decisions = nullptr;
        std::string decisionsKey;
        // The icon buttons with their key's ending ("_done").
        std::vector<std::pair<Gtk::Widget*, std::string>> decisionButtons;
        std::string id;
        // What the row's taps and decisions act on.
        std::shared_ptr<AssessmentTodo> todo = std::make_shared<AssessmentTodo>();
    };
    struct Row {
        Gtk::Widget* widget = nullptr;
        // The signature stands for everything the row shows; two equal signatures mean that the
        // built row can stay as it is.
        std::string signature;
        std::shared_ptr<RowParts> parts;
        // An expanded row is only ever built afresh.
        bool recyclable = false;
    };
    struct Group {
        // Held by the list while it is shown: its row only borrows it.
        TodoGroupTile* tile = nullptr;
        Gtk::Label* title = nullptr;
        // The pager's row while it is built.
        GoneBox* pager = nullptr;
        // These pointers belong to the pager inside a row holder, which the virtual list may drop
        // at any time. The holder's gone callback sets them back to null, and syncPager tests
        // range before it uses them.
        Gtk::Button* previous = nullptr;
        Gtk::Button* next = nullptr;
        Gtk::Label* range = nullptr;
        // The page really on screen after clamping. The pager steps from here and not from the
        // requested page, which may lie beyond the end.
        int shownPage = 0;
        TodoPageSlice slice;
    };
    // One row of the virtual list: the header, a type's tile, a to-do, a type's pager or the done card.
    enum class RowKind { header, group, todo, pager, done };
    struct ListRow {
        RowKind kind = RowKind::header;
        TodoType type = TodoType::task;
        const AssessmentTodo* todo = nullptr;
        std::string signature;
    };
    // What a built to-do row's holder shows.
    struct Held {
        std::shared_ptr<RowParts> parts;
        std::string signature;
        bool recyclable = false;
    };

    // Two things forbid decisions: the inputs say the tab is read-only, or an earlier decision
    // came back as forbidden.
    bool canDecide() const { return !inputs_.readOnly && !view_.decisionsForbidden; }
    // Only one decision or answer runs at a time across the whole list, so a busy to-do blocks
    // starting one on any other as well.
    bool canStart() const { return canDecide() && !view_.busyTaskId; }
    void requestRebuild();
    void rebuild();
    void buildHeader();
    void updateHeader();
    void rebuildGroups();
    void setListRows();
    Gtk::Widget* buildListRow(std::size_t index);
    void updateListRow(Gtk::Widget& holder, std::size_t index);
    bool recycleListRow(Gtk::Widget& holder, std::size_t index);
    void listRowDropped(Gtk::Widget& holder);
    void fillTodoHolder(Gtk::Box& holder, const AssessmentTodo& todo, const std::string& signature);
    Gtk::Widget* buildPager(TodoType type);
    void syncPager(Group& slot);
    void rebuildDone();
    Gtk::Widget* doneRows(bool agent, const TodoRefs& todos);
    Gtk::Widget* doneTile(const AssessmentTodo& todo);
    Gtk::Widget* pager(const TodoPageSlice& slice, const std::string& previousKey, const std::string& previousTip,
                       const std::string& nextKey, const std::string& nextTip, std::function<void(int)> go);
    std::string signature(const AssessmentTodo& todo) const;
    Row buildRow(const AssessmentTodo& todo, std::string signature);
    void bindLine(RowParts& parts, const AssessmentTodo& todo);
    Gtk::Widget* expandedBody(const AssessmentTodo& todo);
    TodoDecide onDecideFor(const AssessmentTodo& todo);
    void toggleExpanded(const std::string& taskId);
    void openOwnerMenu(Gtk::Button& anchor);
    void chooseType(std::optional<TodoType> type);

    void decide(const AssessmentTodo& todo, const TodoDecision& decision);
    engine::Future<void> runDecision(AssessmentTodo todo, const TodoDecision* decision);
    engine::Future<void> answer(AssessmentTodo todo, std::string questionId, std::string text);
    engine::Future<void> showOnSheet(AssessmentTodo todo);
    void open(const AssessmentTodo& todo);
    engine::Future<void> refresh();
    engine::Future<void> loadDone();

    AssessmentTodosTabInputs inputs_;
    AssessmentTodosState state_;
    TodoListState view_;
    TodoListDerived derived_;
    // The last width class seen. on_size_allocate compares against it, so ordinary resizing does
    // not rebuild anything.
    bool compact_ = false;
    bool refreshing_ = false;
    // Set while code, and not the user, changes the chips. GTK emits toggled in both cases, and
    // without this flag updating the header would look like a choice of filter.
    bool syncingChips_ = false;
    // The agent section's expander is built again on each rebuild of the done card, so whether it
    // is open has to be remembered outside it.
    bool agentExpanded_ = false;
    // True during rebuild, when opening or closing a tile or dropping a row may ask for another
    // one. Such a request is ignored, since the running rebuild already covers it.
    bool rebuilding_ = false;
    // Row and tile boxes may be destroyed after this object has begun to go. Their callbacks hold
    // a weak pointer to this flag and do nothing once it is false or gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::ScrolledWindow scroll_;
    // Only the rows in view (and a margin) exist: a filter switch lays out and paints those alone.
    engine::ui::VirtualList* list_ = nullptr;
    std::vector<ListRow> listRows_;
    // Keyed by the row holder's address. An entry is erased when its holder is destroyed;
    // otherwise a later widget at the same address could be mistaken for a row already built.
    std::unordered_map<Gtk::Widget*, Held> held_;
    Gtk::Box header_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box statsSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Label summary_;
    Gtk::Button ownerMenu_;
    Gtk::Widget* ownerGlyph_ = nullptr;
    Gtk::FlowBox chips_;
    // The order is all, task, assumption, check, the same as the types arrays in buildHeader and
    // updateHeader. A new chip needs its place in all three.
    std::array<Gtk::ToggleButton*, 4> chipButtons_{};
    Gtk::Box bannerSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box emptySlot_{Gtk::ORIENTATION_VERTICAL, 0};
    // What the stat strip shows at present, in the order open, needs you, done. It is empty until
    // the first strip has been built.
    std::optional<std::array<std::int64_t, 3>> shownStats_;
    std::string shownEmpty_;
    Gtk::Box doneCard_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Expander doneExpander_;
    Gtk::Label doneTitle_;
    Gtk::Box doneBody_{Gtk::ORIENTATION_VERTICAL, 4};
    // The list holds a GTK reference of its own on each tile, so a tile outlives the row it is
    // shown in. The destructor gives these references back.
    std::map<TodoType::Value, Group> groupsByType_;
    // The open owner menu; cancelling the subscription closes it.
    engine::Subscription ownerPopover_;
    sigc::connection pendingRebuild_;
};

// Sets up the widgets that last as long as the list and connects their signals. No rows exist yet:
// they appear with the first call to update.
TodoList::TodoList(engine::Ref ref, AssessmentTodosTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("todos_list_host");
    scroll_.set_name("todos_list");
    // There is no sideways scrolling, so long texts have to fit the width; this is why one-line
    // labels end in an ellipsis.
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_vexpand(true);
    buildHeader();
    doneTitle_.set_name("todos_done_title");
    doneTitle_.set_xalign(0);
    doneExpander_.set_name("todos_done");
    doneExpander_.set_label_widget(doneTitle_);
    // The whole title line opens it, as a tile's does.
    doneExpander_.set_label_fill(true);
    doneExpander_.add(doneBody_);
    doneExpander_.set_margin_start(8);
    doneExpander_.set_margin_end(8);
    doneExpander_.set_margin_top(6);
    doneExpander_.set_margin_bottom(6);
    doneCard_.get_style_context()->add_class("frame");
    doneCard_.pack_start(doneExpander_, false, false);
    doneCard_.set_no_show_all(true);
    // The card's own show_all never reaches them: it is shown by hand.
    doneExpander_.show();
    doneTitle_.show();
    doneBody_.show();
    doneCard_.show();
    // A margin of about two pages of rows, built at idle turns after the frame; rows a filter
    // let go are kept for the next to take over.
    list_ = Gtk::manage(new engine::ui::VirtualList(
        this->ref(), [this](std::size_t index) { return buildListRow(index); },
        {.estimatedRowHeight = 56, .margin = 1200}));
    list_->set_name("todos_rows");
    list_->setUpdater([this](Gtk::Widget& holder, std::size_t index) { updateListRow(holder, index); });
    list_->setRecycler([this](Gtk::Widget& holder, std::size_t index) { return recycleListRow(holder, index); });
    list_->onRowDropped([this](const engine::ui::RowKey&, Gtk::Widget& holder) { listRowDropped(holder); });
    scroll_.add(*list_);
    pack_start(scroll_, true, true);
    // Rows for settled to-dos are built only while the card is open, so opening or closing it
    // refills the body at once. The first opening also asks the provider for the finished to-dos
    // if the state does not include them.
    doneExpander_.property_expanded().signal_changed().connect([this] {
        rebuildDone();
        if (doneExpander_.get_expanded() && !state_.includeCompleted) spawn(loadDone());
    });
    // Pulling down past the top, as a touch screen's pull to refresh.
    scroll_.signal_edge_overshot().connect([this](Gtk::PositionType edge) {
        if (edge == Gtk::POS_TOP) spawn(refresh());
    });
    // The false argument connects the handler ahead of the widget's default one, so F5 refreshes
    // before a focused child can take the key. Returning false passes other keys on.
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_F5) return false;
            spawn(refresh());
            return true;
        },
        false);
}

TodoList::~TodoList() {
    *alive_ = false;
    // The waiting idle call captures this, so it must not run after destruction.
    pendingRebuild_.disconnect();
    // The rows only borrow the header, the tiles and the done card.
    for (Gtk::Widget* borrowed : {static_cast<Gtk::Widget*>(&header_), static_cast<Gtk::Widget*>(&doneCard_)}) {
        // header_ and doneCard_ are members and are destroyed with this object. They leave their
        // rows first, so that the rows going down do not take along a widget that has another
        // owner.
        if (Gtk::Container* parent = borrowed->get_parent()) parent->remove(*borrowed);
    }
    for (auto& [type, slot] : groupsByType_) {
        if (!slot.tile) continue;
        if (Gtk::Container* parent = slot.tile->get_parent()) parent->remove(*slot.tile);
        // Matches the reference taken in rebuildGroups. The tile was removed from its row just
        // before, so this is normally the last reference and frees it.
        slot.tile->unreference();
    }
}

void TodoList::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    const bool compact = isCompactPane(allocation.get_width());
    if (compact == compact_) return;
    compact_ = compact;
    // Rebuilding here would change children in the middle of GTK's layout pass, so it is left to
    // an idle turn. Only crossing the compact width gets this far.
    requestRebuild();
}

void TodoList::update(const AssessmentTodosState& state) {
    state_ = state;
    rebuild();
}

// Gathers any number of changes into one rebuild: picking a filter and closing a row in the same
// turn lays the list out once. Handlers use this instead of calling rebuild, since a rebuild may
// destroy the very widget whose signal is being handled.
void TodoList::requestRebuild() {
    if (rebuilding_ || pendingRebuild_.connected()) return;
    // Ahead of GTK's layout and paint, so the change is in the next frame.
    pendingRebuild_ = Glib::signal_idle().connect(
        [this] {
            rebuild();
            // False removes the idle source, so it runs once.
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

// The order matters. derived_ feeds every later step, and rebuildGroups must have made the tiles
// before setListRows asks whether each one is open.
void TodoList::rebuild() {
    // A direct call from update makes a waiting request pointless, so that request is dropped
    // instead of doing the same work twice.
    pendingRebuild_.disconnect();
    rebuilding_ = true;
    derived_ = deriveTodoList(state_, view_);
    updateHeader();
    rebuildGroups();
    doneTitle_.set_text("Done (" + std::to_string(derived_.doneCount) + ")");
    rebuildDone();
    setListRows();
    rebuilding_ = false;
    list_->show();
    scroll_.show();
}

// Called once, from the constructor. Texts, counts, visibility and the chosen chip are filled in
// by updateHeader on each rebuild.
void TodoList::buildHeader() {
    header_.pack_start(statsSlot_, false, false);
    auto* summaryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    summary_.set_name("todos_summary");
    summary_.set_xalign(0);
    summary_.set_ellipsize(Pango::ELLIPSIZE_END);
    summary_.get_style_context()->add_class("dim-label");
    summaryRow->pack_start(summary_, true, true);
    ownerMenu_.set_name("todos_owner_menu");
    ownerMenu_.set_tooltip_text("Filter by owner");
    ownerMenu_.set_relief(Gtk::RELIEF_NONE);
    ownerGlyph_ = todoTypeGlyph(kOwnerGlyph, 18);
    ownerMenu_.add(*ownerGlyph_);
    // Keeps header_.show_all from revealing the button; updateHeader alone decides whether it is
    // visible. The glyph inside is skipped by show_all for the same reason and is shown by hand.
    ownerMenu_.set_no_show_all(true);
    ownerGlyph_->show();
    ownerMenu_.signal_clicked().connect([this] { openOwnerMenu(ownerMenu_); });
    summaryRow->pack_start(ownerMenu_, false, false);
    auto* refreshButton = iconButton("refresh", "Refresh to-dos", "todos_refresh");
    refreshButton->signal_clicked().connect([this] { spawn(refresh()); });
    summaryRow->pack_start(*refreshButton, false, false);
    header_.pack_start(*summaryRow, false, false);

    chips_.set_name("todos_filters");
    chips_.set_selection_mode(Gtk::SELECTION_NONE);
    chips_.set_homogeneous(false);
    chips_.set_column_spacing(6);
    chips_.set_row_spacing(6);
    chips_.set_max_children_per_line(8);
    const std::optional<TodoType> types[] = {std::nullopt, TodoType::task, TodoType::assumption, TodoType::check};
    for (std::size_t i = 0; i < chipButtons_.size(); ++i) {
        const std::optional<TodoType> type = types[i];
        auto* button = Gtk::make_managed<Gtk::ToggleButton>();
        button->set_name(type ? "todos_filter_" + std::string(type->name()) : std::string("todos_filter_all"));
        // The toggle buttons act as one exclusive set. Clicking another chip changes the filter,
        // and the following updateHeader releases the old chip; clicking the chosen one would
        // release it, so it is pressed again.
        button->signal_toggled().connect([this, button, type] {
            if (syncingChips_) return;
            if (view_.typeFilter == type) {
                // Choosing the chosen chip again changes nothing.
                syncingChips_ = true;
                button->set_active(true);
                syncingChips_ = false;
                return;
            }
            chooseType(type);
        });
        chipButtons_[i] = button;
        chips_.add(*button);
    }
    header_.pack_start(chips_, false, false);
    header_.pack_start(bannerSlot_, false, false);
    header_.pack_start(emptySlot_, false, false);
    header_.show_all();
}

// The header's controls stay and change in place: a button built again under
// a resting pointer would not take the next click.
void TodoList::updateHeader() {
    const TodoListDerived& d = derived_;
    const std::array<std::int64_t, 3> stats{d.openCount, d.needsYouCount, d.doneCount};
    // Counts whose tones stay change their figures in place; a new tone builds the strip again.
    const auto tonesOf = [](const std::array<std::int64_t, 3>& counts) {
        return std::array<bool, 2>{counts[0] > 0, counts[1] > 0};
    };
    // Going from 5 open to 4 keeps the warning tone, so just the figure changes. Going from 1 to 0
    // turns the tone neutral, and the strip is built again further down.
    if (shownStats_ && stats != shownStats_ && tonesOf(stats) == tonesOf(*shownStats_)) {
        const char* keys[] = {"todos_stat_open", "todos_stat_needs_you", "todos_stat_done"};
        bool inPlace = true;
        for (std::size_t i = 0; i < stats.size() && inPlace; ++i) {
            auto* value = dynamic_cast<Gtk::Label*>(childNamed(statsSlot_, keys[i]));
            if (value) value->set_text(std::to_string(stats[i]));
            // If one of the labels cannot be found, the loop stops and shownStats_ keeps its old
            // value, so the next test builds a full strip.
            inPlace = value != nullptr;
        }
        if (inPlace) shownStats_ = stats;
    }
    // Holds on the first call, when shownStats_ is empty, and whenever the figures were not
    // changed in place above.
    if (stats != shownStats_) {
        shownStats_ = stats;
        for (Gtk::Widget* child : statsSlot_.get_children()) destroyTodoWidget(child);
        auto* strip = Gtk::make_managed<PaneStatStrip>(std::vector<PaneStat>{
            {.label = "Open", .value = std::to_string(d.openCount), .detail = "to do",
             .tone = d.openCount > 0 ? PaneTone::warning : PaneTone::neutral, .icon = todoTypeIcon(TodoType::task),
             .valueKey = "todos_stat_open"},
            {.label = "Needs you", .value = std::to_string(d.needsYouCount), .detail = "waiting on an answer",
             .tone = d.needsYouCount > 0 ? PaneTone::danger : PaneTone::neutral, .icon = kWaitingGlyph,
             .valueKey = "todos_stat_needs_you"},
            {.label = "Done", .value = std::to_string(d.doneCount), .detail = "settled", .tone = PaneTone::positive,
             .icon = kDoneGlyph, .valueKey = "todos_stat_done"},
        });
        statsSlot_.pack_start(*strip, true, true);
        statsSlot_.show_all();
    }

    const std::string open = d.openCount == 0 ? std::string("Nothing open") : std::to_string(d.openCount) + " open";
    summary_.set_text(open + " \u00b7 " + std::to_string(d.doneCount) + " done");
    // With a single owner the filter could not narrow anything, so the button is hidden.
    ownerMenu_.set_visible(d.owners.size() >= 2);
    // Follows the filter in effect and not the remembered one: if the chosen owner has no to-dos
    // at present, the glyph stays neutral.
    vondi::setDocInk(*ownerGlyph_, paneToneColor(*this, d.ownerFilter ? PaneTone::primary : PaneTone::neutral));

    syncingChips_ = true;
    const std::optional<TodoType> types[] = {std::nullopt, TodoType::task, TodoType::assumption, TodoType::check};
    for (std::size_t i = 0; i < chipButtons_.size(); ++i) {
        const std::optional<TodoType> type = types[i];
        const std::string label = type ? std::string(todoTypePluralLabel(*type)) + " (" +
                                             std::to_string(d.chipCounts[*type]) + ")"
                                       : "All (" + std::to_string(d.remainingTotal) + ")";
        // Setting the label only on a difference spares a new layout of the chips on rebuilds that
        // leave the counts alone.
        if (chipButtons_[i]->get_label() != label) chipButtons_[i]->set_label(label);
        chipButtons_[i]->set_active(view_.typeFilter == type);
    }
    syncingChips_ = false;

    // Added once and then left in place: nothing in this class turns decisions back on after they
    // have been ruled out.
    if (!canDecide() && bannerSlot_.get_children().empty()) {
        auto* banner = Gtk::make_managed<PaneBanner>(
            PaneBannerOptions{.icon = kErrorGlyph, .message = kReadOnlyNotice, .tone = PaneTone::warning});
        banner->set_name("todos_read_only");
        bannerSlot_.pack_start(*banner, true, true);
        bannerSlot_.show_all();
    }

    std::string emptyKey;
    std::string detail;
    // open has been through both filters, so this also holds when to-dos exist but none match. The
    // text then names the chosen type and owner.
    if (d.open.empty()) {
        std::string what = "to-dos";
        if (view_.typeFilter) what = Glib::ustring(std::string(todoTypePluralLabel(*view_.typeFilter))).lowercase();
        emptyKey = "No open " + what;
        if (d.ownerFilter) emptyKey += " for " + *d.ownerFilter;
        detail = view_.typeFilter == TodoType::check ? "Nothing in this take-off is in doubt."
                                                     : "Nothing is waiting on a person.";
    }
    // The title doubles as the key for what is shown. It contains the type and the owner, and the
    // detail depends on the type alone, so comparing titles notices each change; an empty key
    // clears the slot.
    if (emptyKey != shownEmpty_) {
        shownEmpty_ = emptyKey;
        for (Gtk::Widget* child : emptySlot_.get_children()) destroyTodoWidget(child);
        if (!emptyKey.empty()) {
            auto* empty = Gtk::make_managed<PaneMessage>(PaneMessageOptions{
                .icon = kDoneGlyph, .title = emptyKey, .detail = detail, .tone = PaneTone::neutral});
            empty->set_name("todos_empty");
            emptySlot_.pack_start(*empty, true, true);
            emptySlot_.show_all();
        }
    }
}

void TodoList::chooseType(std::optional<TodoType> type) {
    view_.typeFilter = type;
    requestRebuild();
}

void TodoList::openOwnerMenu(Gtk::Button& anchor) {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_name("todos_owner_entries");
    // Each entry sets its own owner, and no value stands for everyone. The owner is captured by
    // value because derived_.owners may be replaced while the menu is open.
    const auto entry = [&](const std::string& label, const std::string& key, bool checked,
                           std::optional<std::string> owner) {
        auto* check = Gtk::make_managed<Gtk::CheckButton>();
        auto* text = Gtk::make_managed<Gtk::Label>();
        text->set_text(label);  // plain: an owner's name is never markup
        text->set_xalign(0);
        check->add(*text);
        check->set_name(key);
        check->set_active(checked);
        check->set_size_request(200, TodoDecisionMenu::kEntryHeight);
        // Connected after set_active, which itself emits clicked in GTK 3. The other way round,
        // opening the menu would at once choose the checked entry.
        check->signal_clicked().connect([this, owner] {
            view_.ownerFilter = owner;
            ownerPopover_.cancel();
            requestRebuild();
        });
        list->pack_start(*check, false, false);
    };
    // The check marks follow the filter in effect: if the remembered owner currently has no
    // to-dos, "Everyone" is the one checked.
    entry("Everyone", "todos_owner_everyone", !derived_.ownerFilter, std::nullopt);
    for (const std::string& owner : derived_.owners) {
        entry(owner, "todos_owner_" + owner, derived_.ownerFilter == owner, owner);
    }
    list->show_all();
    ownerPopover_ = engine::ui::showPopover(anchor, *list);
}

// A type's tile, once made, stays: a filter that empties the group leaves it out
// of the list, and it comes back as it was (opened or closed by hand).
void TodoList::rebuildGroups() {
    for (const TodoTypeGroup& group : derived_.groups) {
        const TodoType type = group.type;
        const std::string title =
            std::string(todoTypePluralLabel(type)) + " (" + std::to_string(group.todos.size()) + ")";
        Group& slot = groupsByType_[type];
        // The open or closed start is decided here, when the type first has something open.
        // Afterwards only the title changes, so the count stays current without undoing what the
        // user opened or closed.
        if (!slot.tile) {
            std::weak_ptr<bool> alive = alive_;
            // The tile's body is only a sign of its opening and closing: its rows are the list's.
            auto bodyBuilder = [this, alive]() -> Gtk::Widget* {
                // Opening a tile runs the builder and closing it destroys the box; both ask for a
                // rebuild, in which setListRows adds or leaves out the group's rows.
                requestRebuild();
                return Gtk::make_managed<GoneBox>([this, alive](GoneBox*) {
                    if (auto held = alive.lock(); held && *held) requestRebuild();
                });
            };
            slot.tile = Gtk::make_managed<TodoGroupTile>(title, todoTypeIcon(type), PaneTone::neutral,
                                                         group.todos.size() <= kGroupExpandedUpTo,
                                                         std::vector<Gtk::Widget*>{}, std::move(bodyBuilder));
            // Lets the tile survive being taken out of a row holder. Without it, removing the tile
            // from its parent could destroy it and leave slot.tile pointing at nothing valid.
            slot.tile->reference();
            slot.tile->set_name("todos_group_" + std::string(type.name()));
            // The label is looked up once and kept. If it is not found, title stays null and later
            // counts are not written to it.
            slot.title = dynamic_cast<Gtk::Label*>(childNamed(*slot.tile, "todo_group_title"));
        } else if (slot.title && slot.title->get_text() != title) {
            slot.title->set_text(title);
        }
    }
}

// Lays out the list as the header, then per type its tile, the to-dos of one page and a pager, and
// last the done card. rows and keys grow in step, since the index the virtual list passes back is
// used to look up listRows_.
void TodoList::setListRows() {
    std::vector<ListRow> rows;
    std::vector<engine::ui::RowKey> keys;
    rows.push_back({.kind = RowKind::header});
    keys.emplace_back("header");
    std::unordered_set<std::string> seen;
    for (const TodoTypeGroup& group : derived_.groups) {
        const std::string name(group.type.name());
        Group& slot = groupsByType_[group.type];
        rows.push_back({.kind = RowKind::group, .type = group.type});
        keys.emplace_back("group:" + name);
        // A closed tile is a single row: neither its to-dos nor its pager are listed.
        if (!slot.tile || !slot.tile->expanded()) continue;
        // A type not seen before gets page 0 from the map. The requested page is stored unclamped;
        // slice holds the page that exists.
        slot.slice = todoPageSlice(group.todos.size(), view_.pageByType[group.type]);
        slot.shownPage = slot.slice.page;
        for (std::size_t i = slot.slice.begin; i < slot.slice.end; ++i) {
            const AssessmentTodo& todo = *group.todos[i];
            std::string id = todoId(todo);
            // A key is listed once: a to-do the server sent twice shows once.
            if (!seen.insert(id).second) continue;
            rows.push_back({RowKind::todo, group.type, &todo, signature(todo)});
            keys.emplace_back("todo:" + id);
        }
        // A pager is listed only when there is more than one page: a group that exactly fills one
        // page has none.
        if (slot.slice.count > static_cast<std::size_t>(kTodoPageSize)) {
            rows.push_back({.kind = RowKind::pager, .type = group.type});
            keys.emplace_back("pager:" + name);
        }
    }
    if (derived_.doneCount > 0) {
        rows.push_back({.kind = RowKind::done});
        keys.emplace_back("done");
    }
    // listRows_ has to be in place before setRows, because the list's callbacks find their row by
    // index in it. With the old rows still there, a key could be built with another to-do's
    // content.
    listRows_ = std::move(rows);
    list_->setRows(std::move(keys));
    // updateListRow leaves pager rows alone, so pagers already on screen get their new range and
    // button states here.
    for (auto& [type, slot] : groupsByType_) syncPager(slot);
}

// A widget the tab keeps, shown in a row's holder for as long as the row is built.
void lendTodoWidget(Gtk::Box& holder, Gtk::Widget& child) {
    // A GTK widget has at most one parent. The old holder may still exist when the new one is
    // built, so the widget is taken from there first.
    if (Gtk::Container* parent = child.get_parent()) parent->remove(child);
    holder.pack_start(child, false, false);
    child.show();
    holder.show();
}

// Makes the holder for one row and fills it by kind. To-dos and pagers are built new inside a
// holder that reports its end; the header, tiles and done card are lent and must be taken back
// before their holder goes, which listRowDropped does.
Gtk::Widget* TodoList::buildListRow(std::size_t index) {
    const ListRow& row = listRows_.at(index);
    Gtk::Box* holder = nullptr;
    if (row.kind == RowKind::todo || row.kind == RowKind::pager) {
        holder = Gtk::make_managed<GoneBox>([this, alive = std::weak_ptr<bool>(alive_)](GoneBox* gone) {
            if (auto held = alive.lock(); !held || !*held) return;
            held_.erase(gone);
            for (auto& [type, slot] : groupsByType_) {
                // A new pager for the type may have been built before the old holder is destroyed.
                // Comparing the holder keeps the old one's end from clearing the new one's
                // pointers.
                if (slot.pager != gone) continue;
                slot.pager = nullptr;
                slot.previous = nullptr;
                slot.next = nullptr;
                slot.range = nullptr;
            }
        });
        // Inside the tile's edge, as the rows of an open card.
        holder->set_margin_start(20);
        holder->set_margin_end(20);
    } else {
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        holder->set_margin_start(12);
        holder->set_margin_end(12);
        holder->set_margin_top(12);
    }
    switch (row.kind) {
        case RowKind::header:
            lendTodoWidget(*holder, header_);
            break;
        case RowKind::group:
            lendTodoWidget(*holder, *groupsByType_[row.type].tile);
            break;
        case RowKind::done:
            holder->set_margin_bottom(12);
            lendTodoWidget(*holder, doneCard_);
            break;
        case RowKind::todo:
            fillTodoHolder(*holder, *row.todo, row.signature);
            break;
        case RowKind::pager: {
            holder->pack_start(*buildPager(row.type), false, false);
            Group& slot = groupsByType_[row.type];
            // buildPager has already put the buttons and the range label into the slot. Recording
            // the holder as well lets its gone callback find them, and syncPager then fills in the
            // empty label.
            slot.pager = static_cast<GoneBox*>(holder);
            syncPager(slot);
            holder->show_all();
            break;
        }
    }
    return holder;
}

void TodoList::fillTodoHolder(Gtk::Box& holder, const AssessmentTodo& todo, const std::string& signature) {
    // The old content leaves the holder now, so the new row does not stand beside it, while the
    // costly destruction waits for an idle turn.
    for (Gtk::Widget* child : holder.get_children()) destroyTodoWidgetLater(child);
    Row built = buildRow(todo, signature);
    holder.pack_start(*built.widget, false, false);
    built.widget->show_all();
    holder.show();
    // Replacing the entry also drops the old row's parts. The old widgets may live on until idle,
    // but their handlers hold only weak pointers to the to-do and then find nothing to act on.
    held_[&holder] = {built.parts, signature, built.recyclable};
}

// Rows are kept by task id and built again only when what they show changed.
void TodoList::updateListRow(Gtk::Widget& holder, std::size_t index) {
    if (index >= listRows_.size()) return;
    const ListRow& row = listRows_[index];
    if (row.kind != RowKind::todo) return;
    auto found = held_.find(&holder);
    // An equal signature means nothing visible has changed. Keeping the widgets also keeps focus,
    // and any answer being typed into an expanded row.
    if (found != held_.end() && found->second.signature == row.signature) return;
    if (auto* box = dynamic_cast<Gtk::Box*>(&holder)) fillTodoHolder(*box, *row.todo, row.signature);
}

// Collapsed rows of to-dos that left the view are taken over by the ones that came in: a
// filter switch then changes texts in place instead of building rows again.
bool TodoList::recycleListRow(Gtk::Widget& holder, std::size_t index) {
    // Returns true only when the holder now shows the new to-do; on false it is left exactly as it
    // was.
    if (index >= listRows_.size()) return false;
    const ListRow& row = listRows_[index];
    if (row.kind != RowKind::todo) return false;
    auto found = held_.find(&holder);
    if (found == held_.end() || !found->second.recyclable || !found->second.parts) return false;
    // A row about to be expanded needs the body and background that only buildRow makes, so a
    // collapsed row cannot stand in for it.
    if (view_.expandedTaskId == todoId(*row.todo)) return false;
    bindLine(*found->second.parts, *row.todo);
    // Without this the next update would compare against the previous to-do's signature and build
    // the row a second time.
    found->second.signature = row.signature;
    return true;
}

// The header, tiles and done card go back to the tab before their row is let go.
void TodoList::listRowDropped(Gtk::Widget& holder) {
    auto* box = dynamic_cast<Gtk::Box*>(&holder);
    if (!box) return;
    // get_children returns a copy of the list, so removing a child inside the loop is allowed.
    // To-do rows and pagers are not borrowed and go down with the holder.
    for (Gtk::Widget* child : box->get_children()) {
        bool borrowed = child == &header_ || child == &doneCard_;
        for (const auto& [type, slot] : groupsByType_) borrowed = borrowed || child == slot.tile;
        if (borrowed) box->remove(*child);
    }
}

// Unlike pager below, this one stays on screen across page changes. Its widgets are kept in the
// slot for syncPager, and its buttons look up the page when clicked.
Gtk::Widget* TodoList::buildPager(TodoType type) {
    Group& slot = groupsByType_[type];
    auto* pager = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    pager->set_halign(Gtk::ALIGN_CENTER);
    const std::string name(type.name());
    slot.previous = iconButton("chevron_left", "Previous to-dos", "todos_previous_" + name);
    slot.next = iconButton("chevron_right", "Next to-dos", "todos_next_" + name);
    slot.range = oneLineLabel("", "todos_previous_" + name + "_range");
    const auto go = [this, type](int step) {
        auto found = groupsByType_.find(type);
        if (found == groupsByType_.end()) return;
        // Steps from the page shown: if page 7 was requested but the list ends at page 2,
        // "previous" asks for page 1 and not for page 6.
        view_.pageByType[type] = found->second.shownPage + step;
        requestRebuild();
    };
    slot.previous->signal_clicked().connect([go] { go(-1); });
    slot.next->signal_clicked().connect([go] { go(1); });
    pager->pack_start(*slot.previous, false, false);
    pager->pack_start(*slot.range, false, false);
    pager->pack_start(*slot.next, false, false);
    return pager;
}

void TodoList::syncPager(Group& slot) {
    // Null while the type has no built pager row, because it has one page, is closed, or is
    // scrolled far out of view.
    if (!slot.range) return;
    const std::string text = slot.slice.text();
    if (slot.range->get_text() != text) slot.range->set_text(text);
    slot.previous->set_sensitive(slot.slice.hasPrevious());
    slot.next->set_sensitive(slot.slice.hasNext());
}

// Builds a pager for one fixed slice, used in the done card, which is filled anew on each rebuild.
// The buttons can therefore capture the page number, and go receives the page wanted and not a
// step.
Gtk::Widget* TodoList::pager(const TodoPageSlice& slice, const std::string& previousKey, const std::string& previousTip,
                             const std::string& nextKey, const std::string& nextTip, std::function<void(int)> go) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->set_halign(Gtk::ALIGN_CENTER);
    auto* previous = iconButton("chevron_left", previousTip, previousKey);
    previous->set_sensitive(slice.hasPrevious());
    const int page = slice.page;
    previous->signal_clicked().connect([go, page] { go(page - 1); });
    auto* next = iconButton("chevron_right", nextTip, nextKey);
    next->set_sensitive(slice.hasNext());
    next->signal_clicked().connect([go, page] { go(page + 1); });
    box->pack_start(*previous, false, false);
    box->pack_start(*oneLineLabel(slice.text(), previousKey + "_range"), false, false);
    box->pack_start(*next, false, false);
    return box;
}

// Joins everything a to-do's row depends on into one string, so a single comparison tells whether
// to build it again. Anything new that a row shows has to be added here too, or rows already built
// will go on showing the old value.
std::string TodoList::signature(const AssessmentTodo& todo) const {
    const std::string id = todoId(todo);
    std::string s;
    const auto add = [&](std::string_view part) {
        s.append(part);
        // The separator keeps neighbouring fields apart: "ab" with "c" and "a" with "bc" would
        // otherwise give the same text.
        s.push_back('\x1f');
    };
    const vondi::LineItem* task = todo.task.get();
    add(todo.name());
    add(todo.status);
    add(todo.todoType.name());
    // The marker tells a to-do without a priority from one whose priority is an empty text.
    add(task && task->priority ? *task->priority : "\x1e");
    add(task ? todoAssigneeLabel(*task) : "");
    add(todoScopeLine(todo));
    add(todoDetails(todo));
    add(todoNeedsAnswer(todo) ? "?" : "");
    if (const vondi::Message* question = task ? openTodoQuestion(*task) : nullptr) {
        add(question->id);
        add(question->content);
        for (const std::string& option : question->options) add(option);
    }
    add(std::to_string(todo.annotationCount) + "/" + std::to_string(todo.sheetCount));
    for (const TodoDecision* decision : TodoDecision::availableFor(todo)) add(decision->key);
    // From here on the parts come from the view and not from the to-do. canStart turns false in
    // every row when one to-do becomes busy, so all rows on screen are refreshed, not only the
    // busy one.
    add(view_.expandedTaskId == id ? "open" : "");
    add(view_.busyTaskId == id ? "busy" : "");
    add(compact_ ? "compact" : "");
    add(canStart() ? "start" : "");
    add(canDecide() ? "decide" : "");
    return s;
}

TodoDecide TodoList::onDecideFor(const AssessmentTodo& todo) {
    // No callback is handed out while a decision is running or decisions are not allowed; decide
    // repeats the test for a click that arrives late.
    if (!canStart()) return nullptr;
    return [this, todo](const TodoDecision& decision) { decide(todo, decision); };
}

// Builds an empty line and lets bindLine fill it, so new and reused rows go through the same code.
// An expanded row also gets a background and a body, which bindLine does not manage, and is
// therefore marked as not recyclable.
TodoList::Row TodoList::buildRow(const AssessmentTodo& todo, std::string signature) {
    const std::string id = todoId(todo);
    const bool expanded = view_.expandedTaskId == id;
    auto parts = std::make_shared<RowParts>();
    parts->row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    parts->tap = Gtk::make_managed<Gtk::EventBox>();
    // Without a visible window the event box takes clicks but paints no background of its own over
    // the row's.
    parts->tap->set_visible_window(false);
    parts->tap->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    parts->line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    parts->line->set_border_width(8);
    parts->texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    parts->texts->set_valign(Gtk::ALIGN_CENTER);
    parts->title = oneLineLabel("", "");
    setWeight(*parts->title, Pango::WEIGHT_SEMIBOLD);
    parts->texts->pack_start(*parts->title, false, false);
    parts->line->pack_start(*parts->texts, true, true);
    parts->tap->add(*parts->line);
    // The handler reads the to-do through parts when it is clicked, so after the row has been
    // given to another to-do a tap opens the new one. The weak pointer also makes a row that waits
    // for destruction ignore taps.
    std::weak_ptr<AssessmentTodo> held = parts->todo;
    parts->tap->signal_button_release_event().connect([this, held](GdkEventButton* event) {
        // Only the primary button toggles the row; other buttons are passed on.
        if (event->button != 1) return false;
        if (auto todo = held.lock()) toggleExpanded(todoId(*todo));
        return true;
    });
    parts->row->pack_start(*parts->tap, false, false);
    bindLine(*parts, todo);

    Gtk::Box* row = parts->row;
    if (expanded) {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        vondi::setOwnStylesheet(*row, "todos-row-expanded",
                                "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHighest) + "; }");
        row->pack_start(*expandedBody(todo), false, false);
    }
    row->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), false, false);
    return {row, std::move(signature), std::move(parts), !expanded};
}

// Fills a row's line for todo: texts and keys change in place, a part is built only
// when the row had none or its look differs (another type, other decisions). The
// to-do's id is in test keys, not widget names: a name is the widget's style node
// id, and renaming every row on a filter switch would restyle them all.
void TodoList::bindLine(RowParts& parts, const AssessmentTodo& todo) {
    const std::string id = todoId(todo);
    const vondi::LineItem& task = *todo.task;
    const bool expanded = view_.expandedTaskId == id;
    *parts.todo = todo;
    parts.id = id;
    keyAs(*parts.row, "todos_row_box", "todos_row_box_" + id);
    keyAs(*parts.tap, "todos_row", "todos_row_" + id);
    // Keyed before it is packed: a name changed once it is styled restyles it.
    const auto fresh = [&](Gtk::Widget*& part, Gtk::Widget* made, const char* name = nullptr,
                           const std::string& key = {}) {
        if (part) destroyTodoWidget(part);
        part = made;
        if (made) {
            if (name) keyAs(*made, name, key);
            parts.line->pack_start(*made, false, false);
            made->show_all();
        }
    };

    // The badge's glyph follows the type, its dot the priority.
    const std::string badgeKey(todo.todoType.name());
    if (!parts.badge || badgeKey != parts.badgeKey) {
        auto* badge = Gtk::make_managed<TodoTypeBadge>(todo);
        // The badge names its children after the to-do, so they are found by id first and then
        // given constant names. Later to-dos of the same type reuse them through the stored
        // pointers, as the id in the name would no longer match.
        parts.badgeGlyph = childNamed(*badge, ("todos_type_" + id).c_str());
        parts.badgeDot = dynamic_cast<TodoDot*>(childNamed(*badge, ("todos_priority_" + id).c_str()));
        if (parts.badgeGlyph) keyAs(*parts.badgeGlyph, "todos_type", "todos_type_" + id);
        if (parts.badgeDot) keyAs(*parts.badgeDot, "todos_priority", "todos_priority_" + id);
        fresh(parts.badge, badge);
        parts.badgeKey = badgeKey;
    } else if (parts.badgeDot) {
        // The badge stays because the type is the same, but the priority may differ, so the dot's
        // tone and tooltip are set again.
        parts.badgeDot->setTone(todoPriorityTone(task.priority));
        setTooltip(*parts.badgeDot, todoPriorityLabel(task.priority) + " priority");
    }
    if (parts.badgeGlyph) keyAs(*parts.badgeGlyph, "todos_type", "todos_type_" + id);
    if (parts.badgeDot) keyAs(*parts.badgeDot, "todos_priority", "todos_priority_" + id);

    if (parts.title->get_text() != todo.name()) parts.title->set_text(todo.name());
    keyAs(*parts.title, "todos_title", "todos_title_" + id);
    if (const std::string scope = todoScopeLine(todo); !scope.empty()) {
        // The scope label sits under the title in texts and not in the line itself, so it is made
        // and removed by hand here instead of through fresh.
        if (!parts.scope) {
            parts.scope = oneLineLabel(scope, "todos_scope");
            parts.scope->get_style_context()->add_class("dim-label");
            Pango::AttrList small;
            auto scale = Pango::Attribute::create_attr_scale(0.85);
            small.insert(scale);
            parts.scope->set_attributes(small);
            parts.texts->pack_start(*parts.scope, false, false);
            parts.scope->show();
        } else if (parts.scope->get_text() != scope) {
            parts.scope->set_text(scope);
        }
        engine::ui::setTestKey(*parts.scope, "todos_scope_" + id);
    } else if (parts.scope) {
        destroyTodoWidget(parts.scope);
        parts.scope = nullptr;
    }

    if (todoNeedsAnswer(todo)) {
        if (!parts.needsAnswer) {
            fresh(parts.needsAnswer, Gtk::make_managed<TodoNeedsAnswerDot>(), "todos_needs_answer",
                  "todos_needs_answer_" + id);
        }
        keyAs(*parts.needsAnswer, "todos_needs_answer", "todos_needs_answer_" + id);
    } else if (parts.needsAnswer) {
        fresh(parts.needsAnswer, nullptr);
    }

    if (const std::string assignee = todoAssigneeLabel(task); !assignee.empty()) {
        if (!parts.avatar) {
            fresh(parts.avatar, Gtk::make_managed<TodoAssigneeAvatar>(assignee), "todos_assignee",
                  "todos_assignee_" + id);
        } else if (assignee != parts.avatarLabel) {
            // A different person needs only a new tooltip and new initials; the avatar widget
            // itself stays.
            setTooltip(*parts.avatar, assignee);
            if (auto* initials = dynamic_cast<Gtk::Label*>(childNamed(*parts.avatar, "todo_assignee_initials"))) {
                initials->set_text(todoInitials(assignee));
            }
        }
        parts.avatarLabel = assignee;
        keyAs(*parts.avatar, "todos_assignee", "todos_assignee_" + id);
    } else if (parts.avatar) {
        fresh(parts.avatar, nullptr);
        parts.avatarLabel.clear();
    }

    // An expanded to-do has its decision buttons in the body, so the line shows none.
    if (expanded) {
        fresh(parts.decisions, nullptr);
        parts.decisionsKey.clear();
        parts.decisionButtons.clear();
    } else {
        const std::vector<const TodoDecision*> decisions = TodoDecision::availableFor(todo);
        // The key names all that the controls depend on. A wide row that offers the one decision
        // "done" gives "icons:start:done", and "icons::done" while nothing may be started, so a
        // change in either respect builds the controls again.
        std::string key = compact_ ? "menu" : "icons";
        key += canStart() ? ":start" : ":";
        for (const TodoDecision* decision : decisions) key += ":" + std::string(decision->key);
        const std::string prefix = "todos_" + id;
        // The menu names its entries after the to-do it was made for: it is made again.
        if (!parts.decisions || key != parts.decisionsKey || compact_) {
            TodoDecide onDecide;
            if (canStart()) {
                // The icon buttons may pass to another to-do with the same decisions, so the
                // handler looks up the current one on each click. Capturing the to-do itself would
                // decide on the one the row showed first.
                std::weak_ptr<AssessmentTodo> held = parts.todo;
                onDecide = [this, held](const TodoDecision& decision) {
                    if (auto current = held.lock()) decide(*current, decision);
                };
            }
            parts.decisionButtons.clear();
            if (compact_) {
                fresh(parts.decisions, Gtk::make_managed<TodoDecisionMenu>(prefix, decisions, std::move(onDecide)));
            } else {
                auto* icons = Gtk::make_managed<TodoDecisionIconButtons>(prefix, decisions, std::move(onDecide));
                for (const TodoDecision* decision : decisions) {
                    const std::string suffix = "_" + std::string(decision->key);
                    if (Gtk::Widget* button = childNamed(*icons, (prefix + suffix).c_str())) {
                        parts.decisionButtons.emplace_back(button, suffix);
                        keyAs(*button, ("todos_decision" + suffix).c_str(), prefix + suffix);
                    }
                }
                fresh(parts.decisions, icons);
            }
            parts.decisionsKey = std::move(key);
        }
        // Buttons that were kept still carry the previous to-do's test keys; this gives them the
        // new id.
        for (const auto& [button, suffix] : parts.decisionButtons) {
            keyAs(*button, ("todos_decision" + suffix).c_str(), prefix + suffix);
        }
    }

    // The line's parts in their one order, whichever were made again.
    std::vector<Gtk::Widget*> order;
    // Absent parts are left out, so the remaining ones close up in this order.
    for (Gtk::Widget* part : {parts.badge, static_cast<Gtk::Widget*>(parts.texts), parts.needsAnswer, parts.avatar,
                              parts.decisions}) {
        if (part) order.push_back(part);
    }
    placeInOrder(*parts.line, order);
}

// Builds the opened part of a row: pills, details, an open question, and the actions with the
// decision buttons. It is made anew whenever the row's signature changes, so its handlers can hold
// copies of the to-do.
Gtk::Widget* TodoList::expandedBody(const AssessmentTodo& todo) {
    const std::string id = todoId(todo);
    const vondi::LineItem& task = *todo.task;
    const bool busy = view_.busyTaskId == id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    body->set_margin_start(12);
    body->set_margin_end(12);
    body->set_margin_bottom(12);

    // Two short pills: one line holds them.
    auto* pills = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* priority = Gtk::make_managed<TonePill>(todoPriorityLabel(task.priority), todoPriorityTone(task.priority),
                                                 kPriorityGlyph, std::string("Priority"), true);
    priority->set_name("todos_priority_" + id);
    pills->pack_start(*priority, false, false);
    if (const std::string assignee = todoAssigneeLabel(task); !assignee.empty()) {
        auto* owner = Gtk::make_managed<TonePill>(assignee, PaneTone::neutral, kOwnerGlyph, std::nullopt, true);
        owner->set_name("todos_owner_pill_" + id);
        pills->pack_start(*owner, false, false);
    }
    body->pack_start(*pills, false, false);

    if (const std::string details = todoDetails(todo); !details.empty()) {
        auto* label = todoPlainLabel(details, "todos_details_" + id);
        label->get_style_context()->add_class("dim-label");
        body->pack_start(*label, false, false);
    }

    // The question and its answer control appear only to someone who may decide. canDecide is used
    // and not canStart, so the question stays in view while another to-do is busy.
    if (const vondi::Message* question = openTodoQuestion(task); question && canDecide()) {
        body->pack_start(*todoPlainLabel(question->content, "todos_question_" + id), false, false);
        vondi::ClarificationAnswerInputs inputs;
        if (!question->options.empty()) inputs.options = question->options;
        inputs.decisionStyle = true;
        // question points into the task's messages, so the id is copied for a handler that runs
        // later.
        const std::string questionId = question->id;
        inputs.onAnswer = [this, todo, questionId](std::string text) { return answer(todo, questionId, std::move(text)); };
        auto* control = Gtk::make_managed<vondi::ClarificationAnswerWidget>(ref(), std::move(inputs));
        control->set_name("todo_answer_" + questionId);
        // The busy to-do's control takes no input.
        control->set_sensitive(!busy);
        body->pack_start(*control, false, false);
    }

    std::vector<Gtk::Widget*> actions;
    // Shown only if the to-do has something on a sheet and the tab was given a handler to jump
    // with.
    if ((todo.annotationCount >= 1 || todo.sheetCount > 0) && inputs_.onJumpToMeasurement) {
        auto* show = textIconButton("map", "Show on sheet", "todos_show_" + id);
        show->signal_clicked().connect([this, todo] { spawn(showOnSheet(todo)); });
        actions.push_back(show);
    }
    if (!todoScopeLine(todo).empty()) {
        auto* review = textIconButton("checklist", "Review items", "todos_review_" + id);
        review->signal_clicked().connect([this, todo] { open(todo); });
        actions.push_back(review);
    }
    auto* actionRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    for (Gtk::Widget* action : actions) actionRow->pack_start(*action, false, false);
    auto* buttons = Gtk::make_managed<TodoDecisionButtons>("todos_" + id, TodoDecision::availableFor(todo),
                                                           onDecideFor(todo), busy, compact_);
    // A compact pane stacks the two groups of buttons. A wider one puts them on a line of their
    // own kind that can wrap when they do not fit.
    if (compact_) {
        body->pack_start(*actionRow, false, false);
        body->pack_start(*buttons, false, false);
    } else {
        body->pack_start(*Gtk::make_managed<PaneWrapLine>(std::vector<Gtk::Widget*>{actionRow, buttons}, false), false,
                         false);
    }
    return body;
}

// A single id is stored, so at most one row is open: opening B while A is open closes A, and
// tapping A again closes it.
void TodoList::toggleExpanded(const std::string& taskId) {
    if (view_.expandedTaskId == taskId) {
        view_.expandedTaskId.reset();
    } else {
        view_.expandedTaskId = taskId;
    }
    requestRebuild();
}

// Fills the done card from nothing each time. It runs from rebuild and also straight from the
// expander's signal, so it relies only on derived_ and state_ as they stand.
void TodoList::rebuildDone() {
    for (Gtk::Widget* child : doneBody_.get_children()) destroyTodoWidget(child);
    // A closed card keeps an empty body, so a long list of settled to-dos costs nothing until
    // someone opens it.
    if (!doneExpander_.get_expanded() || derived_.doneCount <= 0) return;
    // The spinner stays until the state says that completed to-dos are included. Settled ones that
    // are already loaded are listed below it meanwhile.
    if (!state_.includeCompleted) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("todos_done_loading");
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_START);
        doneBody_.pack_start(*spinner, false, false);
    }
    if (Gtk::Widget* people = doneRows(false, derived_.donePeople)) doneBody_.pack_start(*people, false, false);
    if (!derived_.doneAgent.empty()) {
        auto* agent = Gtk::make_managed<Gtk::Expander>();
        agent->set_name("todos_decided_by_agent");
        auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        heading->pack_start(*oneLineLabel("Decided by agent (" + std::to_string(derived_.doneAgent.size()) + ")",
                                          "todos_decided_by_agent_title"),
                            false, false);
        auto* subtitle = oneLineLabel("Settled without asking anyone.", "todos_decided_by_agent_subtitle");
        subtitle->get_style_context()->add_class("dim-label");
        heading->pack_start(*subtitle, false, false);
        heading->show_all();
        agent->set_label_widget(*heading);
        agent->set_label_fill(true);
        auto* agentBody = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        agent->add(*agentBody);
        // Empties the body first, so it can run at every change; a closed section is left without
        // rows.
        const auto fill = [this, agentBody, agent] {
            for (Gtk::Widget* child : agentBody->get_children()) destroyTodoWidget(child);
            if (!agent->get_expanded()) return;
            if (Gtk::Widget* rows = doneRows(true, derived_.doneAgent)) agentBody->pack_start(*rows, false, false);
            agentBody->show_all();
        };
        // Restored before the signal is connected, so putting back the remembered state does not
        // fill the body twice.
        agent->set_expanded(agentExpanded_);
        fill();
        agent->property_expanded().signal_changed().connect([this, agent, fill] {
            agentExpanded_ = agent->get_expanded();
            fill();
        });
        doneBody_.pack_start(*agent, false, false);
    }
    doneBody_.show_all();
}

// Builds one page of settled to-dos, for the agent or for people. Each group remembers its own
// page, and an empty group gives null, which the callers test before packing.
Gtk::Widget* TodoList::doneRows(bool agent, const TodoRefs& todos) {
    if (todos.empty()) return nullptr;
    const std::string group = doneGroupKey(agent);
    const TodoPageSlice slice = todoPageSlice(todos.size(), view_.donePageByGroup[group]);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->set_name("todos_done_group_" + group);
    for (std::size_t i = slice.begin; i < slice.end; ++i) box->pack_start(*doneTile(*todos[i]), false, false);
    if (slice.count > static_cast<std::size_t>(kTodoPageSize)) {
        box->pack_start(*pager(slice, "todos_done_previous_" + group, "Previous settled to-dos",
                               "todos_done_next_" + group, "Next settled to-dos",
                               [this, group](int page) {
                                   // The new page takes effect in the rebuild that follows, which
                                   // builds the card's body again and clamps the page.
                                   view_.donePageByGroup[group] = page;
                                   requestRebuild();
                               }),
                        false, false);
    }
    return box;
}

Gtk::Widget* TodoList::doneTile(const AssessmentTodo& todo) {
    const std::string id = todoId(todo);
    auto* tile = Gtk::make_managed<Gtk::Button>();
    tile->set_name("todos_done_" + id);
    tile->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* glyph = todoTypeGlyph(todoTypeIcon(todo.todoType), 18);
    vondi::setDocInk(*glyph, paneToneColor(*this, PaneTone::positive));
    glyph->set_valign(Gtk::ALIGN_START);
    line->pack_start(*glyph, false, false);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*oneLineLabel(todo.name(), "todos_done_title_" + id), false, false);
    std::string subtitle = todoResolutionSummary(todo);
    // The note goes on a line of its own under the summary, and an empty note adds no blank line.
    if (todo.resolutionNote && !todo.resolutionNote->empty()) subtitle += "\n" + *todo.resolutionNote;
    auto* summary = todoPlainLabel(subtitle, "todos_done_summary_" + id);
    summary->get_style_context()->add_class("dim-label");
    texts->pack_start(*summary, false, false);
    line->pack_start(*texts, true, true);
    tile->add(*line);
    // The to-do is captured by value, since the state it came from may be replaced before the
    // click.
    tile->signal_clicked().connect([this, todo] { open(todo); });
    return tile;
}

void TodoList::decide(const AssessmentTodo& todo, const TodoDecision& decision) {
    // Tested again although the buttons depend on the same conditions: a row can be clicked after
    // a decision has started but before the requested rebuild has run.
    if (view_.busyTaskId || !canDecide()) return;
    // Set before the coroutine starts, so a second click already finds the list busy.
    view_.busyTaskId = todoId(todo);
    requestRebuild();
    // Passes the decision's address into a coroutine that may outlive this call, so the caller's
    // decision must be a long-lived object and not a temporary.
    spawn(runDecision(todo, &decision));
}

// Takes the to-do by value, because new state may replace the list's own copy while the call is
// waiting.
engine::Future<void> TodoList::runDecision(AssessmentTodo todo, const TodoDecision* decision) {
    const TodoDecisionOutcome outcome =
        co_await applyTodoDecision(*this, ref(), inputs_.assessmentId, *decision, todoDetails(todo), todo);
    // Resumed only while the view is shown.
    view_.busyTaskId.reset();
    // One refusal by the server ends deciding for as long as this list exists: the rebuild then
    // shows the read-only banner and takes the decision callbacks away.
    if (outcome == TodoDecisionOutcome::forbidden) view_.decisionsForbidden = true;
    requestRebuild();
}

engine::Future<void> TodoList::answer(AssessmentTodo todo, std::string questionId, std::string text) {
    if (view_.busyTaskId || !canDecide()) co_return;
    view_.busyTaskId = todoId(todo);
    requestRebuild();
    // The error is kept and dealt with after the try block, so success and failure share the lines
    // that end the busy state.
    std::exception_ptr failure;
    try {
        co_await read(assessmentTodosProvider(inputs_.assessmentId).notifier())->answerQuestion(questionId, text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logError("Failed to answer assessment todo question: " + vondi::errorText(failure));
        BuildContextExtensions::showErrorToast(*this, "Could not record the answer.");
    } else {
        BuildContextExtensions::showSuccessToast(*this, "Answer recorded.");
    }
    view_.busyTaskId.reset();
    requestRebuild();
}

// Each call shows the next item of the to-do that lies on a drawing, starting over after the last.
engine::Future<void> TodoList::showOnSheet(AssessmentTodo todo) {
    const std::string id = todoId(todo);
    try {
        auto http = co_await read(vondi::httpClientProvider.future());
        const TodoItemsPage page = co_await AssessmentTodosApi(http).items(inputs_.assessmentId, id, 1);
        std::vector<TodoItem> drawable;
        for (const TodoItem& item : page.items) {
            // Items without a file cannot be shown on a sheet and are dropped before the cursor
            // counts them.
            if (item.fileUid && !item.fileUid->empty()) drawable.push_back(item);
        }
        // Besides telling the user, this return keeps the remainder below from dividing by zero.
        if (drawable.empty()) {
            BuildContextExtensions::showErrorToast(*this, "This to-do names no drawing to show.");
            co_return;
        }
        std::int64_t& cursor = view_.sheetCursor[id];
        // The remainder wraps the cursor and also copes with a changed number of items. With three
        // items the calls show 0, 1, 2 and then 0 again, as a cursor of 3 gives 3 % 3 = 0; if only
        // two remain, a cursor of 3 gives index 1.
        const std::size_t index = static_cast<std::size_t>(cursor) % drawable.size();
        cursor = static_cast<std::int64_t>(index) + 1;
        showTodoItemOnSheet(*this, drawable[index], inputs_.onJumpToMeasurement);
    } catch (...) {
        vondi::logError("Failed to show to-do on sheet: " + vondi::errorText(std::current_exception()));
        BuildContextExtensions::showErrorToast(*this, "Could not read the to-do items.");
    }
}

void TodoList::open(const AssessmentTodo& todo) {
    // The dialog runs by itself and nothing waits for it here. It is told whether deciding is
    // allowed at the moment it opens, which includes an earlier refusal.
    engine::unawaited(showAssessmentTodoDialog(*this, ref(),
                                       {.assessmentId = inputs_.assessmentId,
                                        .taskId = todoId(todo),
                                        .readOnly = !canDecide(),
                                        .onJumpToCitation = inputs_.onJumpToCitation,
                                        .onJumpToMeasurement = inputs_.onJumpToMeasurement}));
}

engine::Future<void> TodoList::refresh() {
    // Pulling past the top can signal repeatedly in one gesture, so calls made during a refresh
    // are dropped.
    if (refreshing_) co_return;
    refreshing_ = true;
    try {
        auto notifier = read(assessmentTodosProvider(inputs_.assessmentId).notifier());
        // With the checks chosen, someone who may decide gets refreshChecks; a read-only user gets
        // the plain refresh under any filter.
        if (view_.typeFilter == TodoType::check && canDecide()) {
            co_await notifier->refreshChecks();
        } else {
            co_await notifier->refresh();
        }
    } catch (...) {
        vondi::logError("Failed to refresh to-dos: " + vondi::errorText(std::current_exception()));
        BuildContextExtensions::showErrorToast(*this, "Could not refresh the to-dos.");
    }
    // Placed after the catch, so a failed refresh also allows the next one.
    refreshing_ = false;
}

engine::Future<void> TodoList::loadDone() {
    try {
        // Nothing is returned to the card: the finished to-dos arrive as new provider state, which
        // calls update and replaces the spinner with rows.
        co_await read(assessmentTodosProvider(inputs_.assessmentId).notifier())->setIncludeCompleted();
    } catch (...) {
        vondi::logError("Failed to load finished to-dos: " + vondi::errorText(std::current_exception()));
        BuildContextExtensions::showErrorToast(*this, "Could not load the finished to-dos.");
    }
}

std::string loadErrorText(const std::exception_ptr& error) {
    try {
        // Throwing the stored error again is how its type can be told: an ApiError gives its own
        // message, anything else goes through errorText. error must not be null.
        std::rethrow_exception(error);
    } catch (const vondi::ApiError& apiError) {
        return apiError.message();
    } catch (...) {
        return vondi::errorText(error);
    }
}

}  // namespace

AssessmentTodosTab::AssessmentTodosTab(engine::Ref ref, AssessmentTodosTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("AssessmentTodosTab");
}

AssessmentTodosTab::~AssessmentTodosTab() = default;

void AssessmentTodosTab::onMount() {
    // fireImmediately makes present run at once with the current value, so the first display and
    // later changes take the same path.
    listen(assessmentTodosProvider(inputs_.assessmentId),
           [this](const engine::AsyncValue<AssessmentTodosState>&) { present(); }, {.fireImmediately = true});
}

void AssessmentTodosTab::present() {
    const engine::AsyncValue<AssessmentTodosState>& value = read(assessmentTodosProvider(inputs_.assessmentId));
    // 2 is data, 1 an error and 0 loading. Data is tested first, so a value that carries both data
    // and an error keeps the list on screen.
    const int kind = value.hasValue() ? 2 : value.hasError() ? 1 : 0;
    if (kind == 2 && shownKind_ == 2) {
        static_cast<TodoList*>(shown_)->update(*value.valueOrNull());
        return;
    }
    // The panes for loading and errors are replaced outright, and a list that gives way to one of
    // them loses its view choices.
    if (shown_) destroyTodoWidget(shown_);
    shown_ = nullptr;
    shownKind_ = kind;
    if (kind == 0) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("todos_loading");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_vexpand(true);
        spinner->start();
        shown_ = spinner;
    } else if (kind == 1) {
        auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
        retry->set_name("todos_retry");
        retry->set_relief(Gtk::RELIEF_NONE);
        retry->signal_clicked().connect([this] {
            // The tab is passed as a parameter and not captured. A coroutine keeps its parameters
            // in its own frame, while captures live in the lambda object, which is gone once this
            // statement ends.
            spawn([](AssessmentTodosTab* self) -> engine::Future<void> {
                try {
                    co_await self->read(assessmentTodosProvider(self->inputs_.assessmentId).notifier())->refresh();
                } catch (...) {
                    // The pane shows the new error.
                }
            }(this));
        });
        auto* message = Gtk::make_managed<PaneMessage>(PaneMessageOptions{.icon = kErrorGlyph,
                                                                          .title = "The to-dos could not be loaded",
                                                                          .detail = loadErrorText(value.error()),
                                                                          .action = retry,
                                                                          .tone = PaneTone::danger});
        message->set_name("todos_error");
        message->set_valign(Gtk::ALIGN_CENTER);
        message->set_vexpand(true);
        shown_ = message;
    } else {
        auto* list = Gtk::make_managed<TodoList>(ref(), inputs_);
        shown_ = list;
        pack_start(*list, true, true);
        list->show_all();
        list->update(*value.valueOrNull());
        // The list has already been packed and shown above, so it must not reach the shared
        // packing below; a widget cannot be packed twice.
        return;
    }
    pack_start(*shown_, true, true);
    shown_->show_all();
}

}  // namespace quillory
