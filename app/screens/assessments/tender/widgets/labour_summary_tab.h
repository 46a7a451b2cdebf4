#pragma once

// The labour tab of an assessment: where its labour cost goes, by trade. The
// tab follows the assessment's labour summary; the view shows the headline
// figures, the cost share and the trades, all rows of one virtual list, so a
// trade of hundreds of tasks builds only the rows in sight.

#include "app/screens/assessments/tender/widgets/labour_summary_text.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/app_theme.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class ScrolledWindow;
}

namespace engine::ui {
class VirtualList;
}

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

class CostShare;

struct LabourSummaryTabInputs {
    std::string assessmentId;
};

class LabourSummaryView;

class LabourSummaryTab : public engine::ui::View<Gtk::Box> {
public:
    LabourSummaryTab(engine::Ref ref, LabourSummaryTabInputs inputs);

    const LabourSummaryTabInputs& inputs() const { return inputs_; }
    // The view while one is shown.
    LabourSummaryView* view() const { return view_; }

private:
    void onMount() override;
    void show(const engine::AsyncValue<vondi::LabourSummary>& summary);
    void replace(Gtk::Widget* content);

    LabourSummaryTabInputs inputs_;
    Gtk::Widget* content_ = nullptr;
    LabourSummaryView* view_ = nullptr;
};

// The three headline figures of a summary, money in the currency around context.
struct PaneStat;
std::vector<PaneStat> labourStats(const Gtk::Widget& context, const vondi::LabourSummary& summary);

class LabourSummaryView : public engine::ui::View<Gtk::Box> {
public:
    static constexpr double kWideFrom = 900;
    static constexpr std::size_t kTaskLimit = 10;

    LabourSummaryView(engine::Ref ref, vondi::LabourSummary summary,
                      std::function<void(const vondi::MaterialUsage&)> onOpenTask);
    ~LabourSummaryView() override;

    // New data for the same view: the selection, show-all and open rows stay.
    void setSummary(vondi::LabourSummary summary);

    void toggleSelected(const std::string& key);
    void showAllTrades();
    void toggleExpanded(const std::string& trade);
    void showAllTasks(const std::string& trade);

    const std::optional<std::string>& selected() const { return selected_; }
    bool showAll() const { return showAll_; }
    bool wide() const { return wide_; }
    int inset() const { return inset_; }
    engine::ui::VirtualList& list() const { return *list_; }

    // One line of the list.
    enum class RowKind { stats, share, header, trade, details, task, moreTasks, showAllTrades };
    struct Row {
        RowKind kind;
        // Into visible_ for trade rows; the task's place in its trade's tasks.
        std::size_t trade = 0;
        std::size_t task = 0;
        // The last row of an open trade: it carries the trade's divider.
        bool endsTrade = false;
    };

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void rebuild();
    std::string stampOf(const Row& row) const;
    Gtk::Widget* buildRow(std::size_t index);
    void updateRow(Gtk::Widget& holder, std::size_t index);
    Gtk::Widget* contentOf(const Row& row);
    Gtk::Widget* partOf(const Row& row);
    void placeInsets(Gtk::Widget& holder, const Row& row, std::size_t index) const;

    vondi::LabourSummary summary_;
    std::function<void(const vondi::MaterialUsage&)> onOpenTask_;
    // Ranked again only when the data changes.
    RankedTrades ranked_;
    bool rankStale_ = true;
    // The visible trades, as places in ranked_.all.
    std::vector<std::size_t> visible_;
    // The tasks of open trades, taken once for each data.
    std::map<std::string, std::vector<vondi::MaterialUsage>> taskCache_;
    // Each visible trade's tasks (empty unless open).
    std::vector<const std::vector<vondi::MaterialUsage>*> tasks_;
    const TradeRollup& visibleTrade(std::size_t t) const { return ranked_.all[visible_[t]]; }
    std::vector<Row> rows_;
    std::optional<std::string> selected_;
    bool showAll_ = false;
    // By trade key: rows open, rows listing every task, and open "Grades & time" sections.
    std::set<std::string> expanded_;
    std::set<std::string> allTasks_;
    std::set<std::string> breakdownOpen_;
    bool wide_ = false;
    int inset_ = 16;
    int width_ = -1;
    std::uint64_t generation_ = 0;
    Gtk::ScrolledWindow* scroll_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    CostShare* share_ = nullptr;
    sigc::connection pendingWidth_;
    vondi::AppThemeData theme_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
