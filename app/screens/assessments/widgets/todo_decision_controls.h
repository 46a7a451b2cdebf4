#pragma once

// Three interchangeable ways to offer a to-do's decisions: a row of buttons,
// a row of icon buttons and a menu. Without onDecide every control is disabled.

#include "app/screens/assessments/widgets/todo_decisions.h"

#include "engine/async/subscription.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

using TodoDecide = std::function<void(const TodoDecision&)>;

class TodoDecisionButtons : public Gtk::Box {
public:
    // busy puts a spinner in place of each tonal label and disables nothing;
    // expand shares the row in equal widths, else the buttons wrap.
    TodoDecisionButtons(std::string keyPrefix, std::vector<const TodoDecision*> decisions, TodoDecide onDecide,
                        bool busy = false, bool expand = false);
    ~TodoDecisionButtons() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class TodoDecisionIconButtons : public Gtk::Box {
public:
    TodoDecisionIconButtons(std::string keyPrefix, std::vector<const TodoDecision*> decisions, TodoDecide onDecide);
};

class TodoDecisionMenu : public Gtk::Button {
public:
    static constexpr int kEntryHeight = 48;
    TodoDecisionMenu(std::string keyPrefix, std::vector<const TodoDecision*> decisions, TodoDecide onDecide);

private:
    void open();
    std::string keyPrefix_;
    std::vector<const TodoDecision*> decisions_;
    TodoDecide onDecide_;
    engine::Subscription popover_;
};

}  // namespace quillory
