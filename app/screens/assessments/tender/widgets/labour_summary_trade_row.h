#pragma once

// The pieces of one trade in the labour table: its line (wide, lined up with
// the header, or two lines when narrow), its details (grades, productive time,
// time types, entries not in hours) and one line per task. Each is a row of the
// view's list of its own, so a trade of 500 tasks builds only the tasks in sight.

#include "app/screens/assessments/tender/widgets/labour_summary_text.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

// The header of the wide table.
class LabourTableHeader : public Gtk::Box {
public:
    explicit LabourTableHeader(const vondi::AppThemeData& theme);
};

struct TradeRowInputs {
    const TradeRollup* rollup = nullptr;
    // The trade's place in the full ranking: it names the row's parts.
    std::size_t index = 0;
    // The share colour slot.
    int slot = 0;
    bool wide = false;
    bool expanded = false;
    // Texts of money, taken in the currency around the view.
    std::function<std::string(double)> money;
    std::function<void()> onToggle;
};

// The tappable line of a trade.
class TradeRow : public Gtk::Box {
public:
    TradeRow(const vondi::AppThemeData& theme, TradeRowInputs inputs);
    // Opened or closed in place: only the chevron and the divider change.
    void setExpanded(const vondi::AppThemeData& theme, bool expanded);
    bool expanded() const { return expanded_; }

private:
    bool expanded_ = false;
    Gtk::Box* chevronSlot_ = nullptr;
    Gtk::Widget* divider_ = nullptr;
};

struct TradeDetailsInputs {
    const TradeRollup* rollup = nullptr;
    std::size_t index = 0;
    std::size_t taskCount = 0;
    bool breakdownOpen = false;
    std::function<std::string(double)> money;
    std::function<void(bool open)> onBreakdownToggled;
};

// "Grades & time" and the heading of the task list, under an open trade line.
class TradeRowDetails : public Gtk::Box {
public:
    TradeRowDetails(const vondi::AppThemeData& theme, TradeDetailsInputs inputs);
};

// One task of an open trade; a tap opens its line item.
class TradeTaskLine : public Gtk::Box {
public:
    TradeTaskLine(const vondi::AppThemeData& theme, const vondi::MaterialUsage& task,
                  const std::function<std::string(double)>& money, std::function<void()> onOpen);
};

// "Show all <n> tasks" under the first ten.
Gtk::Widget* moreTasksButton(const vondi::AppThemeData& theme, std::size_t index, std::size_t count,
                             std::function<void()> onTap);

// A start-aligned text button in the primary colour.
Gtk::Widget* labourTextButton(const vondi::AppThemeData& theme, const std::string& text, const std::string& name,
                              std::function<void()> onTap);

}  // namespace quillory
