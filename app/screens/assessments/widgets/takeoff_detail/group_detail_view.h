#pragma once

// The details of a group line item, or of the estimate's root: the server's
// roll-up of its children, sheets and assumptions, with the group's open
// questions, messages, scope and explanation around it.

#include "app/models/assessment_todo.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/takeoff_detail/section_order.h"
#include "app/services/api/line_item_group_summary_api.h"
#include "engine/ui/view.h"
#include "vondi_common/models/line_item_type.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {
struct AppThemeData;
class DocExpansionController;
class DocFoldedList;
class DocSection;
class DocThemeFollow;
}  // namespace vondi

namespace quillory {

class LineItemMessagesSection;

struct GroupDetailInputs {
    std::string assessmentId;
    vondi::LineItemPtr group;
    // The to-dos covering the group's subtree.
    std::vector<AssessmentTodo> todos;
    bool root = false;
    std::vector<std::string> warnings;
    vondi::LineItemFacts facts;
    // The explanation section of the item (managed), placed as the explain block.
    std::function<Gtk::Widget*()> explanation;
    std::function<void(const std::string& lineItemId)> onOpenItem;
    // Only when the host can jump to measurements.
    std::function<void(const GroupSheetEvidence&)> onOpenSheet;
    std::function<void(const AssessmentTodo&)> onOpenTodo;
    bool readOnly = false;
};

class GroupDetailView : public engine::ui::View<Gtk::Box> {
public:
    static const std::vector<GroupBlock>& rootOrder();
    static const std::vector<GroupBlock>& groupOrder();

    GroupDetailView(engine::Ref ref, GroupDetailInputs inputs);
    ~GroupDetailView() override;

    // New inputs from the host: the blocks that do not depend on the summary are built again.
    void setInputs(GroupDetailInputs inputs);

    // Primary, tertiary, secondary, positive, warning, error, primary and tertiary containers.
    std::array<vondi::Argb, 8> palette() const;
    // The children by share, eight coloured, the rest summed into "Other" in outline.
    static std::vector<ProportionSegment> segments(const std::vector<GroupChildSummary>& children,
                                                   const std::array<vondi::Argb, 8>& palette, vondi::Argb outline,
                                                   const std::function<void(const std::string&)>& onOpenItem);
    // The to-dos not done, in order.
    std::vector<AssessmentTodo> openQuestions() const;
    // Id to name of those of ids found in the group or below it ("Unnamed item" without one).
    std::map<std::string, std::string> itemNames(const std::set<std::string>& ids) const;
    // "across 2 groups, 5 items" for the root, "3 children, 5 items" otherwise.
    std::string caption(std::size_t children) const;
    // "4 marks on 2 sheets".
    static std::string evidenceCaption(const std::vector<GroupSheetEvidence>& sheets);
    static std::string sheetText(const GroupSheetEvidence& sheet);

    const std::vector<GroupBlock>& shownBlocks() const { return shown_; }
    LineItemMessagesSection* messages() { return messages_.get(); }

protected:
    void onMount() override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

private:
    std::pair<std::string, std::string> summaryKey() const;
    // The view's width, or before its first allocation that of the place it fills (0 when unknown).
    int expectedWidth() const;
    void retry();
    void showSummary(const engine::AsyncValue<LineItemGroupSummary>& value);
    void buildSummaryBlocks(const LineItemGroupSummary* summary, bool failed);
    void buildOtherBlocks(bool withExplain);
    void layOut();
    void fill(GroupBlock block, Gtk::Widget* widget);
    std::shared_ptr<vondi::DocExpansionController> controller(const std::string& key, bool expanded);
    vondi::DocSection* section(const std::string& title, const std::string& key, char32_t icon, bool expanded,
                               std::function<std::vector<Gtk::Widget*>()> children,
                               std::optional<std::string> summary = std::nullopt,
                               std::optional<int> count = std::nullopt);

    // Registers list under key: it opens when the list it replaces was open.
    vondi::DocFoldedList* kept(const std::string& key, vondi::DocFoldedList* list);
    Gtk::Widget* summaryBlock(const LineItemGroupSummary& summary);
    Gtk::Widget* coverageLinks(const std::vector<GroupChildSummary>& children);
    Gtk::Widget* childrenBlock(const LineItemGroupSummary& summary);
    Gtk::Widget* flags(const GroupChildSummary& child);
    Gtk::Widget* evidenceBlock(const LineItemGroupSummary& summary);
    Gtk::Widget* assumptionsBlock(const LineItemGroupSummary& summary);
    Gtk::Widget* questionsBlock(const std::vector<AssessmentTodo>& open);
    Gtk::Widget* scopeBlock();
    Gtk::Widget* errorBlock();
    // A wrap of action chips over the first shown of labels, then the toggle.
    Gtk::Widget* chipWrap(const std::vector<std::pair<std::string, std::string>>& idsAndLabels,
                          const std::vector<std::string>& tooltips, const std::string& namePrefix, int shown,
                          Gtk::Widget* toggle);

    GroupDetailInputs inputs_;
    std::optional<LineItemGroupSummary> summary_;
    bool mounted_ = false;
    const vondi::AppThemeData* builtTheme_ = nullptr;
    engine::ListenerHandle summaryListener_;
    // Before the blocks, so they outlive the lists that report to them when destroyed.
    std::map<std::string, std::pair<vondi::DocFoldedList*, engine::Subscription>> liveLists_;
    std::map<std::string, bool> listsOpen_;
    // The scope chips' "+N more" was pressed: rebuilt chips open too.
    bool scopeExpanded_ = false;
    Gtk::Box column_;
    // One holder per block, kept across builds; a block shows when its holder has a child.
    std::map<GroupBlock, std::unique_ptr<Gtk::Box>> slots_;
    std::unique_ptr<LineItemMessagesSection> messages_;
    std::vector<GroupBlock> shown_;
    std::map<std::string, std::shared_ptr<vondi::DocExpansionController>> controllers_;

    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
