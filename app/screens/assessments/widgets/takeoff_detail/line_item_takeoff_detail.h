#pragma once

// The compact detail panel of one childless line item: a fixed order of
// blocks saying what the item is, how its quantity was taken off, and what
// it assumes, includes and notes. It reads no provider and calls no server:
// every action leaves through a callback of the host, which rebuilds the
// panel with new inputs.

#include "app/models/assessment_todo.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "app/screens/assessments/widgets/takeoff_detail/quantity_ladder.h"
#include "app/screens/assessments/widgets/takeoff_detail/section_order.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_type.h"
#include "vondi_common/models/resource_schedule.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Switch;
}

namespace engine {
template <typename T>
class Future;
}

namespace vondi {
class DocExpansionController;
class DocSection;
class DocText;
class DocThemeFollow;
}  // namespace vondi

namespace quillory {

// Builds a view the host supplies (managed); called again whenever the
// block holding it is built again.
using TakeoffViewBuilder = std::function<Gtk::Widget*()>;

struct LineItemTakeoffDetailInputs {
    vondi::LineItem item;
    vondi::LineItemFacts facts;
    std::vector<AssessmentTodo> todos;
    std::vector<TakeoffViewBuilder> evidence;
    TakeoffViewBuilder messages;
    TakeoffViewBuilder explain;
    TakeoffViewBuilder lockBadge;
    TakeoffViewBuilder headerMenu;
    std::optional<std::string> modifiedByLabel;
    std::vector<vondi::MeasurementRef> measurementRefs;
    std::vector<vondi::MaterialUsage> related;
    std::optional<vondi::MaterialUsage> resourceUsage;
    std::function<void(const std::string& lineItemId)> onOpenItem;
    std::function<void()> onOpenResourceWindow;
    std::function<void(const AssessmentTodo&)> onOpenTodo;
    std::function<void(const vondi::MeasurementRef&)> onJumpToMeasurement;
    std::function<void()> onEditQuantity;
    std::function<void(const std::set<std::string>& markIds)> onShowMarks;
    std::function<engine::Future<void>()> onDismissLastChange;
    std::function<engine::Future<void>()> onUndoLink;
};

struct LineItemTakeoffDetailState {
    bool exact = false;
    std::optional<std::string> selectedStep;
    bool changeDismissed = false;
    std::shared_ptr<vondi::DocExpansionController> howManyController;
    std::shared_ptr<vondi::DocExpansionController> evidenceController;
};

// "SUBCONTRACTOR" → "Subcontractor", "labour_only" → "Labour Only".
std::string takeoffTitleCase(std::string_view text);

class LineItemTakeoffDetail : public engine::ui::View<Gtk::Box> {
public:
    static const std::vector<DetailBlock>& blockOrder();

    LineItemTakeoffDetail(engine::Ref ref, LineItemTakeoffDetailInputs inputs);
    ~LineItemTakeoffDetail() override;

    // The host's new inputs: another item clears the selected step and the
    // dismissed change; exact mode stays.
    void setInputs(LineItemTakeoffDetailInputs inputs);
    void setExact(bool exact);
    // The quantity step whose source is shown, and the last change hidden
    // once dismissed or undone: set by the blocks that show them.
    void selectStep(std::optional<std::string> key);
    void dismissChange();

    const LineItemTakeoffDetailState& state() const { return state_; }
    const LineItemTakeoffDetailInputs& inputs() const { return inputs_; }
    // The blocks of the last build, in order.
    const std::vector<DetailBlock>& shownBlocks() const { return shown_; }
    // The label of the first of the item's measurements with id.
    std::optional<std::string> measurementLabel(const std::string& id) const;
    // The as-written rows: why and how (unless an explain view is given),
    // tidied outside exact mode.
    std::vector<std::pair<std::string, std::string>> asWrittenRows() const;
    // The to-dos still open and those settled, each in the host's order.
    struct TodoSplit {
        std::vector<AssessmentTodo> open;
        std::vector<AssessmentTodo> settled;
    };
    TodoSplit splitTodos() const;
    // The facts' quantity formula, trimmed; empty when the basis has a lead measurement.
    std::string quantityFormulaText() const;
    // A last change not seen and not dismissed: its values are highlighted.
    bool changePending() const;

private:
    // The blocks that this panel builds; the others come with their own views.
    QuantityBasis quantityBasis() const;
    // Blocks in reuse are taken as they are rather than built again.
    std::map<DetailBlock, Gtk::Widget*> buildBlocks(const std::map<DetailBlock, Gtk::Widget*>& reuse);
    // A collapsible block keyed "takeoff_detail_fold_" + keyId + "_" + the item id.
    struct FoldInputs {
        std::function<std::vector<Gtk::Widget*>()> children;
        std::string summary;
        std::optional<char32_t> icon;
        std::string keyId;
        std::string title;
        std::shared_ptr<vondi::DocExpansionController> controller;
        std::optional<int> count;
        bool initiallyExpanded = true;
    };
    vondi::DocSection* fold(FoldInputs inputs) const;
    Gtk::Widget* header();
    Gtk::Widget* evidenceFold();
    Gtk::Widget* factsSection(const std::string& title, const std::string& key, char32_t icon, std::optional<int> count,
                              std::function<Gtk::Widget*()> body);
    // The open state of the section keyed key, kept while the item stays.
    std::shared_ptr<vondi::DocExpansionController> sectionController(const std::string& key, bool initiallyExpanded);
    std::shared_ptr<std::map<std::string, bool>> listFlags(const std::string& key);

    Gtk::Widget* asWrittenFold();
    Gtk::Widget* quantityBlock();
    Gtk::Widget* questionsBlock();
    Gtk::Widget* lastChangeBand();
    // Hide the change at once, then hand it to the host.
    void settleChange(const std::function<engine::Future<void>()>& call);
    Gtk::Widget* relatedSection();
    void refreshHeader();
    // In a window: the blocks are built once it is.
    bool placed();
    // New inputs build every block again; a change of the panel's own state
    // keeps the blocks that neither the state nor the formatter changes.
    void rebuild(bool inputsChanged);

    LineItemTakeoffDetailInputs inputs_;
    LineItemTakeoffDetailState state_;
    QsFormat format_;
    Gtk::Box column_;
    // Kept across builds and moved between them, never built again.
    std::unique_ptr<Gtk::Box> header_;
    std::unique_ptr<vondi::DocSection> evidence_;
    vondi::DocText* name_ = nullptr;
    Gtk::Box* headerDetails_ = nullptr;
    Gtk::Box* badgeSlot_ = nullptr;
    Gtk::Box* menuSlot_ = nullptr;
    Gtk::Switch* exactSwitch_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> headerFollow_;
    // Waits for the first placing in a window (see the constructor).
    sigc::connection placing_;
    std::vector<DetailBlock> shown_;
    std::map<DetailBlock, Gtk::Widget*> built_;
    std::map<std::string, std::shared_ptr<vondi::DocExpansionController>> sectionControllers_;
    // The open flags of the lists in the sections, by section key, kept likewise.
    std::map<std::string, std::shared_ptr<std::map<std::string, bool>>> listFlags_;
};

}  // namespace quillory
