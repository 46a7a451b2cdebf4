/*
 * Shows a chat session's plan, board tasks and MCP and LSP servers as a band that is either a
 * one-line summary or a full list. Mounting or a new session key leads to listenToSession, which
 * subscribes to the task and session providers; their callbacks end in render. That method hides
 * the strip when there is nothing to show, and otherwise refills the collapsed or the expanded
 * side from tasks_, the load flags and a fresh read of the session. Expanded tasks pass through
 * rows_, which the virtual list addresses by index, while builtSignatures_ remembers what each
 * built row last drew.
 */
#include "vondi_common/widgets/chat/floating_chat_panel_plan_strip.h"

#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <atk/atk.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/expander.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

namespace vondi {

namespace {

// Pixels at which the task list stops growing and starts to scroll; at the estimated 32 per row
// that is between five and six rows.
constexpr int kTaskListMaxHeight = 180;

// Takes bare CSS declarations; the selector and braces are added here, so a caller must not pass
// its own.
void styled(Gtk::Widget& widget, const std::string& css) {
    setSharedStylesheet(widget, "chat_plan_strip", "* {" + css + "}");
}

std::string colorCss(Argb color) { return "color: " + cssColor(color) + ";"; }

Gtk::Label* stripLabel(const std::string& text, const char* name, const std::string& css = {}) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_xalign(0);
    if (!css.empty()) styled(*label, css);
    return label;
}

Gtk::Image* glyph(const char* icon, const char* name, Argb color, int size = 16) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_MENU);
    // A pixel size overrides the icon size given above, so the size argument decides how large the
    // icon is drawn.
    image->set_pixel_size(size);
    image->set_name(name);
    styled(*image, colorCss(color));
    return image;
}

// A tertiary colour of 0 counts as not set and falls back to the secondary one.
Argb tertiaryOf(const ColorScheme& s) { return s.tertiary != 0 ? s.tertiary : s.secondary; }
Argb mutedOf(const ColorScheme& s) { return withOpacity(s.onSurfaceVariant, 0.72); }

struct TaskGlyph {
    const char* icon;
    const char* role;
    Argb color;
};

// The first matching test wins, so the order is a priority: a task that reports both stalled and
// in progress gets the warning icon.
TaskGlyph taskGlyph(const GoAgentBoardTask& task, const ColorScheme& s) {
    if (task.isCompleted()) return {"object-select-symbolic", "completed", tertiaryOf(s)};
    if (task.isStalled()) return {"dialog-warning-symbolic", "stalled", s.error};
    if (task.isQueued()) return {"alarm-symbolic", "queued", mutedOf(s)};
    if (task.isInProgress()) return {"media-playback-start-symbolic", "in_progress", s.primary};
    if (task.isUnsuccessful()) return {"window-close-symbolic", "unsuccessful", mutedOf(s)};
    return {"radio-symbolic", "open", mutedOf(s)};
}

bool serverReady(const GoAgentMcpServer& server) { return server.status == "ready"; }

// Two equal signatures mean that a built row can stay as it is, so a task field that rows start to
// draw has to be added here as well. The separator keeps neighbouring fields apart: name "ab" with
// description "c" differs from "a" with "bc". The order key is left out, since it moves a row
// without changing its content.
std::string taskSignature(const GoAgentBoardTask& task) {
    return task.id + '\x1f' + task.name + '\x1f' + task.description + '\x1f' + task.status + '\x1f' +
           task.runState + '\x1f' + task.assignedAgentSessionTeammateId;
}

std::string planTitle(const std::optional<GoAgentPlanSummary>& plan) {
    return plan && !plan->name.empty() ? "Plan: " + plan->name : "To-dos";
}

bool samePlanShown(const std::optional<GoAgentPlanSummary>& a, const std::optional<GoAgentPlanSummary>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Past the first test both are present or both absent; two absent plans count as the same, and
    // a is only dereferenced when it exists.
    return !a || (a->name == b->name && a->status == b->status && a->markdown == b->markdown);
}

}  // namespace

// Sorts positions instead of tasks, then copies each task once in the final order. Tasks with an
// order key come first, ascending; those without follow in their incoming order. Keys none, 2, 1
// give the positions 2, 1, 0.
std::vector<GoAgentBoardTask> sortedBoardTasks(const std::vector<GoAgentBoardTask>& tasks) {
    std::vector<std::size_t> order(tasks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& ka = tasks[a].orderKey;
        const auto& kb = tasks[b].orderKey;
        if (ka && kb) return *ka < *kb;
        // A task with a key precedes one without. Two tasks without keys compare as equal, and the
        // stable sort keeps them in place.
        return ka.has_value() && !kb.has_value();
    });
    std::vector<GoAgentBoardTask> sorted;
    sorted.reserve(tasks.size());
    for (std::size_t i : order) sorted.push_back(tasks[i]);
    return sorted;
}

std::string boardTaskRowText(const GoAgentBoardTask& task) {
    const std::string& name = task.displayName();
    // A name made only of whitespace would leave an empty-looking row, so the id stands in for it.
    return trimWhitespace(name).empty() ? task.id : name;
}

// Creates the lasting frame once; render later refills the inner boxes and switches them on or
// off. Both sides of the strip exist from the start, and flags_.expanded picks the visible one.
ChatPlanTaskStrip::ChatPlanTaskStrip(engine::Ref viewRef, ChatPlanStripFlags& flags)
    : View(std::move(viewRef), Gtk::ORIENTATION_VERTICAL), flags_(flags) {
    set_name("chat_plan_strip");
    band_.set_name("chat_plan_strip_band");
    auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
    band_.pack_start(*divider, false, false);

    // A Gtk::Box has no window of its own to receive clicks, so an event box wraps the row.
    collapsed_ = Gtk::make_managed<Gtk::EventBox>();
    collapsed_->set_name("chat_plan_strip_collapsed");
    collapsedRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    collapsedRow_->set_border_width(8);
    collapsed_->add(*collapsedRow_);
    collapsed_->signal_button_release_event().connect([this](GdkEventButton*) {
        setExpanded(true);
        // Returning true ends the event here, so parent widgets do not get the same click.
        return true;
    });
    band_.pack_start(*collapsed_, false, false);

    expanded_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    expanded_->set_name("chat_plan_strip_expanded");
    expanded_->set_border_width(6);
    header_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // Only the header collapses the strip; clicks on the task list or the servers below do not
    // reach this event box.
    auto* headerTap = Gtk::make_managed<Gtk::EventBox>();
    headerTap->set_name("chat_plan_strip_header");
    headerTap->add(*header_);
    headerTap->signal_button_release_event().connect([this](GdkEventButton*) {
        setExpanded(false);
        return true;
    });
    expanded_->pack_start(*headerTap, false, false);

    listScroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    listScroller_->set_name("chat_task_list");
    listScroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller takes the list's natural height up to the maximum, so a short list leaves no
    // blank space.
    listScroller_->set_propagate_natural_height(true);
    listScroller_->set_max_content_height(kTaskListMaxHeight);
    // The builder and the updater both receive an index into rows_, which therefore has to match
    // the keys last passed to setRows.
    list_ = Gtk::make_managed<engine::ui::VirtualList>(
        ref(), [this](std::size_t index) { return buildRow(index); },
        engine::ui::VirtualListSettings{.estimatedRowHeight = 32, .margin = 120});
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) {
        const Row& row = rows_[index];
        auto it = builtSignatures_.find(row.key);
        // Only a row whose task changed is drawn again.
        if (it != builtSignatures_.end() && it->second == row.signature) return;
        builtSignatures_[row.key] = row.signature;
        // The widget is the box that buildRow returned. Any other type would make this reference
        // cast throw std::bad_cast.
        fillRow(dynamic_cast<Gtk::Box&>(widget), row);
    });
    // Once a row's widget is dropped, its signature must go too, so that the map describes built
    // rows only.
    list_->onRowDropped([this](const engine::ui::RowKey& key, Gtk::Widget&) { builtSignatures_.erase(key.text()); });
    listScroller_->add(*list_);
    expanded_->pack_start(*listScroller_, false, false);
    status_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    expanded_->pack_start(*status_, false, false);
    servers_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    expanded_->pack_start(*servers_, false, false);
    band_.pack_start(*expanded_, false, false);
    pack_start(band_, false, false);
}

ChatPlanTaskStrip::~ChatPlanTaskStrip() = default;

// A key set before mounting could not be subscribed to, so the subscription is made up for here.
void ChatPlanTaskStrip::onMount() {
    listenToSession();
}

void ChatPlanTaskStrip::setSessionKey(std::string key) {
    // Setting the same key again must not clear the tasks and subscribe anew.
    if (key == key_) return;
    key_ = std::move(key);
    listenToSession();
}

// Moves the strip to the current key. The old listeners are closed before the state is cleared, so
// the previous session cannot write its tasks into the new one's.
void ChatPlanTaskStrip::listenToSession() {
    tasksListener_.close();
    sessionListener_.close();
    tasks_.clear();
    loading_ = failed_ = false;
    // Without a key or before mounting there is nothing to listen to; the render call lets the
    // strip reflect the cleared state.
    if (key_.empty() || !ref().mounted()) {
        render();
        return;
    }
    // The fireImmediately option delivers the value already held, so tasks that are loaded show
    // without waiting for a change.
    tasksListener_ = listen(
        goAgentBoardTasksProvider(key_),
        [this](const engine::AsyncValue<std::vector<GoAgentBoardTask>>& value) {
            // At most one of failed, data and loading ends up true. A retry after an error, with
            // error and loading both set, counts as loading and shows the spinner. A reload that
            // still has a value and no error counts as data, so the list stays visible meanwhile.
            failed_ = value.hasError() && !value.isLoading();
            const bool data = !failed_ && value.hasValue() && !value.hasError();
            loading_ = !failed_ && !data && value.isLoading();
            // Outside the data state the old tasks are dropped, so a failed load shows the retry
            // button without stale rows.
            tasks_ = data ? sortedBoardTasks(value.value()) : std::vector<GoAgentBoardTask>{};
            render();
        },
        {.fireImmediately = true});
    sessionListener_ = listen(goAgentSessionControllerProvider(key_),
                              [this](const GoAgentSessionState* previous, const GoAgentSessionState& next) {
                                  // Session changes that touch neither the servers nor the shown
                                  // parts of the plan are skipped. Without a previous state there
                                  // is nothing to compare, so the strip renders.
                                  if (previous && previous->mcpServers == next.mcpServers &&
                                      previous->lspServers == next.lspServers && samePlanShown(previous->plan, next.plan)) {
                                      return;
                                  }
                                  render();
                              });
    // The session listener does not ask for an immediate call, so a plan or servers that are
    // already known are drawn by this one.
    render();
}

void ChatPlanTaskStrip::refresh() { render(); }

void ChatPlanTaskStrip::setExpanded(bool expanded) {
    if (flags_.expanded == expanded) return;
    // The flag is stored before rendering because render chooses the side to show from it.
    flags_.expanded = expanded;
    render();
}

std::size_t ChatPlanTaskStrip::builtTaskRows() const { return list_->builtCount(); }

void ChatPlanTaskStrip::render() {
    // The state below is a reference and needs an object that outlives the expression; this empty
    // one also avoids asking the provider for a session with no key.
    static const GoAgentSessionState kNoSession;
    const GoAgentSessionState& state = key_.empty() || !ref().mounted()
                                           ? kNoSession
                                           : read(goAgentSessionControllerProvider(key_));
    // Loading and failure count as content, so the spinner and the retry button can appear before
    // there is any task, plan or server.
    const bool nothing = tasks_.empty() && !loading_ && !failed_ && !state.plan && state.mcpServers->empty() &&
                         state.lspServers->empty();
    if (nothing) {
        band_.hide();
        hide();
        return;
    }
    show();
    band_.show();
    // The first child is the divider. It is shown alone because show_all on the band would also
    // reveal the side that has to stay hidden.
    band_.get_children().front()->show();
    if (flags_.expanded) {
        collapsed_->hide();
        renderExpanded();
        // A plain show keeps the list, status and server boxes as renderExpanded left them;
        // show_all would bring the empty ones back.
        expanded_->show();
    } else {
        expanded_->hide();
        renderCollapsed();
        collapsed_->show_all();
    }
}

// Rebuilds the one-line summary from nothing: chevron, title, task counter, MCP counter, load
// state and current task, each of the last four only when it applies.
void ChatPlanTaskStrip::renderCollapsed() {
    const GoAgentSessionState& state = read(goAgentSessionControllerProvider(key_));
    const ColorScheme& s = appThemeOf(*this).colorScheme;
    engine::ui::destroyChildrenOnIdle(*collapsedRow_);
    collapsedRow_->pack_start(*glyph("pan-end-symbolic", "chat_plan_strip_chevron", s.onSurfaceVariant), false, false);
    auto* title = stripLabel(planTitle(state.plan), "chat_plan_strip_title", "font-weight: 600;");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    // One line with an ellipsis keeps a long plan name from making the band taller.
    title->set_lines(1);
    collapsedRow_->pack_start(*title, false, false);
    const std::size_t done = std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t.isCompleted(); });
    if (!tasks_.empty()) {
        collapsedRow_->pack_start(
            *stripLabel(std::to_string(done) + "/" + std::to_string(tasks_.size()), "chat_plan_strip_counter",
                        colorCss(s.onSurfaceVariant)),
            false, false);
    }
    const auto& mcp = *state.mcpServers;
    const std::size_t ready = std::count_if(mcp.begin(), mcp.end(), serverReady);
    // Appears only while some server is not ready: one ready of three shows "MCP 1/3", three of
    // three show nothing.
    if (!mcp.empty() && ready < mcp.size()) {
        collapsedRow_->pack_start(*stripLabel("MCP " + std::to_string(ready) + "/" + std::to_string(mcp.size()),
                                              "chat_plan_strip_mcp_counter", colorCss(s.onSurfaceVariant)),
                                  false, false);
    }
    if (loading_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("chat_plan_strip_loading");
        spinner->set_size_request(14, 14);
        spinner->start();
        collapsedRow_->pack_start(*spinner, false, false);
    } else if (failed_) {
        collapsedRow_->pack_start(*glyph("dialog-error-symbolic", "chat_plan_strip_error", s.error), false, false);
    }
    // The first match in the order of tasks_ wins, so among several non-terminal tasks with order
    // keys, the one with the lowest key is named.
    auto current = std::find_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t.isNonTerminal(); });
    if (current != tasks_.end()) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        box->set_name("chat_plan_strip_current");
        box->pack_start(*glyph("media-playback-start-symbolic", "chat_plan_strip_current_glyph", s.primary), false,
                        false);
        auto* text = stripLabel(boardTaskRowText(*current), "chat_plan_strip_current_text", colorCss(s.primary));
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_lines(1);
        // The current task takes the leftover width and is cut with an ellipsis when that runs
        // out.
        box->pack_start(*text, true, true);
        collapsedRow_->pack_start(*box, true, true);
    }
}

// Refills the header, the status box and the server box on each call, while the task list is
// updated row by row through renderTaskList.
void ChatPlanTaskStrip::renderExpanded() {
    const GoAgentSessionState& state = read(goAgentSessionControllerProvider(key_));
    const ColorScheme& s = appThemeOf(*this).colorScheme;
    const std::optional<GoAgentPlanSummary>& plan = state.plan;

    engine::ui::destroyChildrenOnIdle(*header_);
    header_->set_border_width(2);
    header_->pack_start(*glyph("pan-down-symbolic", "chat_plan_strip_chevron", s.onSurfaceVariant), false, false);
    // The title becomes a link only if there is plan text for the dialog to show; otherwise it is
    // a plain label.
    if (plan && !plan->markdown.empty()) {
        // A link of its own: it opens the plan and leaves the strip open.
        auto* link = Gtk::make_managed<Gtk::Button>();
        link->set_name("chat_plan_strip_plan_link");
        link->set_relief(Gtk::RELIEF_NONE);
        auto* text = stripLabel(plan->name.empty() ? "Plan" : plan->name, "chat_plan_strip_title",
                                "font-weight: 600; text-decoration-line: underline;");
        link->add(*text);
        link->signal_clicked().connect([this] { showPlanDialog(); });
        header_->pack_start(*link, false, false);
    } else {
        auto* title = stripLabel(plan && !plan->name.empty() ? plan->name : "To-dos", "chat_plan_strip_title",
                                 "font-weight: 600;");
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->set_lines(1);
        header_->pack_start(*title, false, false);
    }
    if (plan && !plan->status.empty()) {
        auto* chip = stripLabel(plan->status, "chat_plan_strip_status_chip",
                                "font-size: 11px; padding: 1px 8px; border-radius: 8px; " + colorCss(s.primary) +
                                    " background: " + cssColor(withOpacity(s.primary, 0.12)) + "; border: 1px solid " +
                                    cssColor(withOpacity(s.primary, 0.3)) + ";");
        // Centring keeps the chip at its own height; by default it would stretch to the full
        // height of the header.
        chip->set_valign(Gtk::ALIGN_CENTER);
        header_->pack_start(*chip, false, false);
    }
    if (!tasks_.empty()) {
        const std::size_t done =
            std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t.isCompleted(); });
        // Packing from the end puts the counter at the far edge, whatever stands on the left.
        header_->pack_end(*stripLabel(std::to_string(done) + "/" + std::to_string(tasks_.size()),
                                      "chat_plan_strip_counter", colorCss(s.onSurfaceVariant)),
                          false, false);
    }
    header_->show_all();

    renderTaskList();

    // The retry button lives in this box and its click could lead back to render, so its old
    // widgets are handed to the idle helper instead of being deleted on the spot.
    engine::ui::destroyChildrenOnIdle(*status_);
    if (loading_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("chat_plan_strip_loading");
        spinner->set_size_request(20, 20);
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        status_->pack_start(*spinner, true, true);
    } else if (failed_) {
        auto* retry = Gtk::make_managed<Gtk::Button>();
        retry->set_name("chat_plan_strip_retry");
        retry->set_relief(Gtk::RELIEF_NONE);
        auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        face->pack_start(*glyph("view-refresh-symbolic", "chat_plan_strip_retry_glyph", s.primary), false, false);
        face->pack_start(*stripLabel("Retry loading tasks", "chat_plan_strip_retry_label", colorCss(s.primary)), false,
                         false);
        retry->add(*face);
        retry->signal_clicked().connect([this] {
            // Invalidating the provider asks for the tasks again; the outcome comes back through
            // the task listener, which sets the flags and renders.
            if (!key_.empty()) ref().invalidate(goAgentBoardTasksProvider(key_));
        });
        status_->pack_start(*retry, false, false);
    }
    status_->show_all();
    // This has to follow show_all, which makes the box itself visible even when it has no
    // children.
    status_->set_visible(loading_ || failed_);

    engine::ui::destroyChildrenOnIdle(*servers_);
    for (const GoAgentMcpServer& server : *state.mcpServers) servers_->pack_start(*buildMcpStripRow(server), false, false);
    for (const GoAgentLspServer& server : *state.lspServers) servers_->pack_start(*buildLspStripRow(server), false, false);
    const bool anyServer = !state.mcpServers->empty() || !state.lspServers->empty();
    // The margin is dropped together with the rows, so no gap is left when there are no servers.
    servers_->set_margin_bottom(anyServer ? 4 : 0);
    servers_->show_all();
    servers_->set_visible(anyServer);
}

// Flattens the tasks into rows: open ones first, then the completed and the unsuccessful group,
// each with a header. With A open, B completed, C open and D unsuccessful, and only the second
// group expanded, the rows are A, C, Completed (1), Unsuccessful (1), D.
void ChatPlanTaskStrip::renderTaskList() {
    std::vector<Row> rows;
    // These pointers lead into tasks_, which must not change until the rows have been built.
    std::vector<const GoAgentBoardTask*> completed, unsuccessful;
    std::set<std::string> seen;
    // Keys must be unique within a list. A second task with id 7 becomes "task:7'" and a third
    // "task:7''". The prefix also keeps an id from matching a group header's key.
    auto keyFor = [&](const GoAgentBoardTask& task) {
        std::string key = "task:" + task.id;
        // Ids are the server's: a repeated one still gets a row of its own.
        while (!seen.insert(key).second) key += "'";
        return key;
    };
    for (const GoAgentBoardTask& task : tasks_) {
        if (task.isCompleted()) {
            completed.push_back(&task);
        } else if (task.isUnsuccessful()) {
            unsuccessful.push_back(&task);
        } else {
            rows.push_back({Row::Kind::task, task, 0, keyFor(task), taskSignature(task)});
        }
    }
    auto group = [&](Row::Kind kind, const std::vector<const GoAgentBoardTask*>& members, bool open,
                     const char* key) {
        if (members.empty()) return;
        // The header's signature holds the count and the open state, such as "3+" or "3-", so a
        // change of either redraws it.
        rows.push_back({kind, {}, members.size(), key, std::to_string(members.size()) + (open ? "+" : "-")});
        // A closed group contributes its header alone; its tasks take no row and no key.
        if (!open) return;
        for (const GoAgentBoardTask* task : members) {
            rows.push_back({Row::Kind::task, *task, 0, keyFor(*task), taskSignature(*task)});
        }
    };
    group(Row::Kind::completedHeader, completed, flags_.showCompleted, "group:completed");
    group(Row::Kind::unsuccessfulHeader, unsuccessful, flags_.showUnsuccessful, "group:unsuccessful");
    // rows_ has to be replaced before setRows, since the list's callbacks look rows up in it by
    // index.
    rows_ = std::move(rows);
    std::vector<std::string> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_) keys.push_back(row.key);
    list_->setRows(keys);
    listScroller_->set_visible(!rows_.empty());
    if (!rows_.empty()) {
        listScroller_->show();
        list_->show();
    }
}

// The returned box stays for as long as the row is built, and fillRow swaps its content. Recording
// the signature here lets the updater skip a row that was just drawn.
Gtk::Widget* ChatPlanTaskStrip::buildRow(std::size_t index) {
    const Row& row = rows_[index];
    auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    builtSignatures_[row.key] = row.signature;
    fillRow(*holder, row);
    return holder;
}

// Serves first builds and updates alike, so old content is always removed before the new widget is
// packed.
void ChatPlanTaskStrip::fillRow(Gtk::Box& holder, const Row& row) {
    engine::ui::destroyChildrenOnIdle(holder);
    Gtk::Widget* content =
        row.kind == Row::Kind::task ? buildBoardTaskStripRow(row.task) : buildTaskGroupHeader(row);
    holder.pack_start(*content, false, false);
    holder.show_all();
}

Gtk::Widget* ChatPlanTaskStrip::buildTaskGroupHeader(const Row& row) {
    // fillRow sends every row that is not a task here, so anything but the completed header is
    // treated as the unsuccessful one.
    const bool completed = row.kind == Row::Kind::completedHeader;
    const bool open = completed ? flags_.showCompleted : flags_.showUnsuccessful;
    const std::string label = completed ? "Completed" : "Unsuccessful";
    const std::string text = label + " (" + std::to_string(row.count) + ")";
    // An expander without a child: the chevron, and one button node that tells its state.
    auto* header = Gtk::make_managed<Gtk::Expander>();
    header->set_name("chat_task_status_group_" + lowerCaseForMatching(label));
    header->set_size_request(-1, 48);
    header->set_valign(Gtk::ALIGN_CENTER);
    auto* title = stripLabel(text, "chat_task_status_group_label", "font-size: 12px; font-weight: 600;");
    header->set_label_widget(*title);
    // The initial state is set before the signal is connected, so building a header does not
    // trigger its own handler.
    header->set_expanded(open);
    if (auto accessible = header->get_accessible()) accessible->set_name(text);
    header->property_expanded().signal_changed().connect([this, completed, header] {
        bool& flag = completed ? flags_.showCompleted : flags_.showUnsuccessful;
        // A notification that brings no change from the stored flag must not schedule another
        // render.
        if (flag == header->get_expanded()) return;
        flag = header->get_expanded();
        // Not from inside the header's own signal: the list replaces rows.
        renderHook_ = afterFrame([this] { render(); });
    });
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    box->set_size_request(-1, 48);
    box->pack_start(*header, true, true);
    return box;
}

// Lays out icon, wrapped text and optional teammate. The icon and the teammate are aligned to the
// top, so they stay beside the first line when the text wraps.
Gtk::Widget* ChatPlanTaskStrip::buildBoardTaskStripRow(const GoAgentBoardTask& task) {
    const ColorScheme& s = appThemeOf(*this).colorScheme;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("chat_task_row_" + task.id);
    row->set_border_width(4);
    const TaskGlyph g = taskGlyph(task, s);
    auto* image = glyph(g.icon, "chat_task_glyph", g.color);
    image->set_valign(Gtk::ALIGN_START);
    image->set_tooltip_text(g.role);
    row->pack_start(*image, false, false);
    // Terminal tasks are muted and unsuccessful ones are also struck through. For the rest the CSS
    // stays empty, so stripLabel attaches no stylesheet.
    std::string css = task.isTerminal() ? colorCss(mutedOf(s)) : std::string();
    if (task.isUnsuccessful()) css += " text-decoration-line: line-through;";
    auto* text = stripLabel(boardTaskRowText(task), "chat_task_text", css);
    text->set_line_wrap(true);
    // Breaking inside a word is allowed when the word alone is wider than the line, as with a long
    // path.
    text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The low minimum lets the text shrink in a narrow panel, and the maximum limits the width it
    // asks for to about 60 characters.
    text->set_width_chars(10);
    text->set_max_width_chars(60);
    row->pack_start(*text, true, true);
    if (!task.assignedAgentSessionTeammateId.empty()) {
        auto* who = stripLabel("@" + task.assignedAgentSessionTeammateId, "chat_task_teammate",
                               "font-size: 11px; " + colorCss(mutedOf(s)));
        who->set_valign(Gtk::ALIGN_START);
        row->pack_start(*who, false, false);
    }
    return row;
}

// Knows three looks: ready with a tool count, failed with the error text, and pending for any
// other status, so an unknown status string still gets a row.
Gtk::Widget* ChatPlanTaskStrip::buildMcpStripRow(const GoAgentMcpServer& server) {
    const ColorScheme& s = appThemeOf(*this).colorScheme;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("chat_mcp_row_" + server.serverId);
    row->set_border_width(2);
    const std::string name = "MCP: " + server.serverId;
    if (server.status == "ready") {
        row->pack_start(*glyph("object-select-symbolic", "chat_server_ready", tertiaryOf(s)), false, false);
        row->pack_start(*stripLabel(name, "chat_server_name"), false, false);
        if (server.toolCount > 0) {
            row->pack_start(*stripLabel(std::to_string(server.toolCount), "chat_mcp_tool_count",
                                        "font-weight: 600; " + colorCss(tertiaryOf(s))),
                            false, false);
        }
    } else if (server.status == "failed") {
        row->pack_start(*glyph("dialog-error-symbolic", "chat_server_failed", s.error), false, false);
        row->pack_start(*stripLabel(name, "chat_server_name"), false, false);
        // The error is optional and may also be empty; in both cases the icon and the name stand
        // alone.
        if (server.error && !server.error->empty()) {
            auto* error = stripLabel(*server.error, "chat_mcp_error", colorCss(s.error));
            error->set_ellipsize(Pango::ELLIPSIZE_END);
            error->set_lines(1);
            row->pack_start(*error, true, true);
        }
    } else {
        row->pack_start(*glyph("content-loading-symbolic", "chat_server_pending", mutedOf(s)), false, false);
        row->pack_start(*stripLabel(name, "chat_server_name"), false, false);
    }
    return row;
}

// Has two looks: "ready" gets the check icon and a word, and any other status is drawn as pending.
Gtk::Widget* ChatPlanTaskStrip::buildLspStripRow(const GoAgentLspServer& server) {
    const ColorScheme& s = appThemeOf(*this).colorScheme;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("chat_lsp_row_" + server.serverId);
    row->set_border_width(2);
    const std::string name = "LSP: " + server.serverId;
    if (server.status == "ready") {
        row->pack_start(*glyph("object-select-symbolic", "chat_server_ready", tertiaryOf(s)), false, false);
        row->pack_start(*stripLabel(name, "chat_server_name"), false, false);
        row->pack_start(*stripLabel("ready", "chat_lsp_ready", colorCss(tertiaryOf(s))), false, false);
    } else {
        row->pack_start(*glyph("content-loading-symbolic", "chat_server_pending", mutedOf(s)), false, false);
        row->pack_start(*stripLabel(name, "chat_server_name"), false, false);
    }
    return row;
}

void ChatPlanTaskStrip::showPlanDialog() {
    if (key_.empty()) return;
    // A copy, so the dialog keeps the plan as it was at the click, even if the session changes
    // while it is open.
    const std::optional<GoAgentPlanSummary> plan = read(goAgentSessionControllerProvider(key_)).plan;
    if (!plan) return;
    const std::string title = plan->name.empty() ? "Plan" : plan->name;
    const std::string markdown = plan->markdown;
    auto* toplevel = get_toplevel();
    // Without a toplevel, 800 by 600 serves as the window size for the limits below.
    const int windowWidth = toplevel ? toplevel->get_allocated_width() : 800;
    const int windowHeight = toplevel ? toplevel->get_allocated_height() : 600;
    // Takes 85 percent of the window, at most 560: a width of 600 gives 510, and 1000 gives 560
    // instead of 850.
    const int width = std::min(560, static_cast<int>(windowWidth * 0.85));
    engine::Ref viewRef = ref();
    const ColorScheme& s = appThemeOf(*this).colorScheme;
    OverlayDialogOptions options;
    options.name = "chat_plan_dialog";
    // The builder captures by value, so it does not depend on this method's locals still existing
    // when it runs. That includes s: capturing a reference by value copies the colour scheme
    // behind it.
    engine::unawaited(showOverlayDialog<bool>(
        *this,
        [=](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            card->set_name("chat_plan_dialog_card");
            card->set_size_request(width, -1);
            card->set_halign(Gtk::ALIGN_CENTER);
            card->set_valign(Gtk::ALIGN_CENTER);
            styled(*card, "background: " + cssColor(s.surfaceContainerHigh) + "; border-radius: 16px; padding: 20px;");
            auto* heading = stripLabel(title, "chat_plan_dialog_title", "font-size: 18px; font-weight: 600;");
            heading->set_line_wrap(true);
            card->pack_start(*heading, false, false);
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_name("chat_plan_dialog_body");
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_propagate_natural_height(true);
            // The plan text may take 60 percent of the window's height before it scrolls, but
            // never less than 120: a height of 900 gives 540, and 150 gives 120 instead of 90.
            scroller->set_max_content_height(std::max(120, static_cast<int>(windowHeight * 0.6)));
            scroller->add(*Gtk::make_managed<ChatMarkdownContent>(viewRef, markdown));
            card->pack_start(*scroller, true, true);
            auto* close = Gtk::make_managed<Gtk::Button>("Close");
            close->set_name("chat_plan_dialog_close");
            close->set_halign(Gtk::ALIGN_END);
            // Closing completes the dialog with no value; nothing waits for a result, as the call
            // is marked unawaited.
            close->signal_clicked().connect([complete] { complete(std::nullopt); });
            card->pack_start(*close, false, false);
            card->show_all();
            return card;
        },
        options));
}

}  // namespace vondi
