#pragma once

// The band between the session status bar and the input: the agent's plan,
// its board tasks grouped by how they ended, and its MCP and LSP servers.
// Collapsed to one line until tapped; no space at all with nothing to show.

#include "engine/async/subscription.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/chat/go_agent_board_task.h"

#include <gtkmm/box.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class EventBox;
class ScrolledWindow;
}  // namespace Gtk

namespace engine::ui {
class VirtualList;
}  // namespace engine::ui

namespace vondi {

struct GoAgentPlanSummary;
struct GoAgentMcpServer;
struct GoAgentLspServer;

// Ascending order key, keyless tasks after the rest; ties keep the server's order.
std::vector<GoAgentBoardTask> sortedBoardTasks(const std::vector<GoAgentBoardTask>& tasks);

// What a task row reads: the display name unless blank, else the id.
std::string boardTaskRowText(const GoAgentBoardTask& task);

// The panel's three flags; they outlive the strip's widgets and follow the panel's key.
struct ChatPlanStripFlags {
    bool expanded = false;
    bool showCompleted = false;
    bool showUnsuccessful = false;
};

class ChatPlanTaskStrip : public engine::ui::View<Gtk::Box> {
public:
    ChatPlanTaskStrip(engine::Ref ref, ChatPlanStripFlags& flags);
    ~ChatPlanTaskStrip() override;

    // A new key listens anew; the flags are the panel's to reset.
    void setSessionKey(std::string key);
    // Shown again from the flags (after the panel changed them).
    void refresh();
    // The rows the task list has built (the rest wait until scrolled to).
    std::size_t builtTaskRows() const;

private:
    struct Row {
        enum class Kind { task, completedHeader, unsuccessfulHeader } kind = Kind::task;
        GoAgentBoardTask task;
        std::size_t count = 0;
        std::string key;
        std::string signature;
    };

    void onMount() override;
    void listenToSession();
    void render();
    void renderCollapsed();
    void renderExpanded();
    void renderTaskList();
    Gtk::Widget* buildRow(std::size_t index);
    void fillRow(Gtk::Box& holder, const Row& row);
    Gtk::Widget* buildTaskGroupHeader(const Row& row);
    Gtk::Widget* buildBoardTaskStripRow(const GoAgentBoardTask& task);
    Gtk::Widget* buildMcpStripRow(const GoAgentMcpServer& server);
    Gtk::Widget* buildLspStripRow(const GoAgentLspServer& server);
    void showPlanDialog();
    void setExpanded(bool expanded);

    ChatPlanStripFlags& flags_;
    std::string key_;
    engine::ListenerHandle tasksListener_;
    engine::ListenerHandle sessionListener_;

    // What the last value gave.
    std::vector<GoAgentBoardTask> tasks_;
    bool loading_ = false;
    bool failed_ = false;
    std::vector<Row> rows_;
    std::map<std::string, std::string> builtSignatures_;

    Gtk::Box band_{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox* collapsed_ = nullptr;
    Gtk::Box* collapsedRow_ = nullptr;
    Gtk::Box* expanded_ = nullptr;
    Gtk::Box* header_ = nullptr;
    Gtk::ScrolledWindow* listScroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    Gtk::Box* status_ = nullptr;
    Gtk::Box* servers_ = nullptr;
    engine::Subscription renderHook_;
};

}  // namespace vondi
