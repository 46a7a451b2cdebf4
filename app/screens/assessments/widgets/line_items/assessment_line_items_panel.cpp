#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"

#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/line_item.h"

#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

using SourcesPtr = std::shared_ptr<const std::map<std::string, QuantitySource>>;

// Null when no tree has loaded; a reloading or failed tree still offers its last value.
SourcesPtr sourcesOf(const engine::AsyncValue<LineItemsGroupedData>& tree) {
    const LineItemsGroupedData* data = tree.valueOrNull();
    return data ? data->quantitySources : nullptr;
}

}  // namespace

LineItemUpdate tenderLineItemUpdate(const engine::Ref& ref, std::string assessmentId) {
    // A scope of its own on the container: the grid still saves queued edits
    // after the view whose ref this is has gone.
    auto scope = std::make_shared<engine::ListenerScope>(ref);
    return [scope = std::move(scope), assessmentId = std::move(assessmentId)](
               vondi::LineItemPtr item, std::map<std::string, vondi::Json> changes) -> engine::Future<void> {
        vondi::Json edit = vondi::Json::object();
        for (auto& [key, value] : changes) edit[key] = std::move(value);
        auto controller = scope->ref().read(tenderAssessmentControllerProvider(assessmentId).notifier());
        return controller->updateLineItem(item->id, std::move(edit));
    };
}

AssessmentLineItemsPanel::AssessmentLineItemsPanel(engine::Ref ref, AssessmentLineItemsPanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("assessment_line_items_panel");
}

AssessmentLineItemsPanel::~AssessmentLineItemsPanel() = default;

void AssessmentLineItemsPanel::onMount() {
    watchAssessment();
    ready_ = true;
    list_ = Gtk::manage(new HierarchicalLineItemsList(ref(), listInputs()));
    pack_start(*list_, true, true);
    list_->show_all();
}

void AssessmentLineItemsPanel::watchAssessment() {
    for (auto& handle : watched_) handle.close();
    watched_.clear();
    selectedId_.reset();
    litIds_.clear();
    quantitySources_.reset();
    const std::string& id = inputs_.assessmentId;
    watched_.push_back(listen(
        selectedLineItemIdProvider(id),
        [this](const std::optional<std::string>& selected) {
            selectedId_ = selected;
            rebuild();
        },
        {.fireImmediately = true}));
    watched_.push_back(listen(
        twinHighlightProvider(id).select([](const TwinHighlight& highlight) { return highlight.lineItemIds; }),
        [this](const std::set<std::string>& ids) {
            litIds_ = ids;
            rebuild();
        },
        {.fireImmediately = true}));
    watched_.push_back(listen(
        assessmentLineItemsProvider(id).select(sourcesOf),
        [this](const SourcesPtr& sources) {
            // While the tree reloads the badges keep what they showed.
            if (!sources) return;
            quantitySources_ = sources;
            rebuild();
        },
        {.fireImmediately = true}));
}

void AssessmentLineItemsPanel::setInputs(AssessmentLineItemsPanelInputs inputs) {
    const bool otherAssessment = inputs.assessmentId != inputs_.assessmentId;
    inputs_ = std::move(inputs);
    // The providers it reads are the new assessment's; nothing of the old one stays.
    if (otherAssessment && ready_) {
        ready_ = false;
        watchAssessment();
        ready_ = true;
    }
    rebuild();
}

HierarchicalLineItemsList& AssessmentLineItemsPanel::list() {
    mount();
    if (!list_) throw std::logic_error("the line-items panel has ended");
    return *list_;
}

void AssessmentLineItemsPanel::rebuild() {
    if (ready_ && list_) list_->setInputs(listInputs());
}

HierarchicalLineItemsListInputs AssessmentLineItemsPanel::listInputs() {
    const bool readOnly = inputs_.readOnly;
    HierarchicalLineItemsListInputs in;
    in.items = inputs_.items;
    in.assessmentId = inputs_.assessmentId;
    in.onItemTap = inputs_.onItemTap;
    in.onShowDetails = inputs_.onShowDetails;
    in.onEdit = inputs_.onEdit;
    in.onDelete = inputs_.onDelete;
    in.onAddChild = inputs_.onAddChild;
    if (!readOnly) in.onUpdate = inputs_.onPersistUpdate;
    if (!readOnly) in.onAddLineItem = inputs_.onAddLineItem;
    in.onRequestQuote = inputs_.onRequestQuote;
    in.onSendToCustomer = inputs_.onSendToCustomer;
    in.onOpenMeasurement = inputs_.onOpenMeasurement;
    in.onJumpToCitation = inputs_.onJumpToCitation;
    in.headerBuilder = inputs_.headerBuilder;
    in.enableWarningFilter = inputs_.enableWarningFilter;
    in.unitSystem = inputs_.unitSystem;
    in.showTotals = inputs_.showTotals;
    in.taxRate = inputs_.taxRate;
    in.taxName = inputs_.taxName;
    if (selectedId_) in.selectedIds = std::set<std::string>{*selectedId_};
    in.twinHighlightedIds = litIds_;
    in.quantitySources = quantitySources_ ? quantitySources_ : std::make_shared<const std::map<std::string, QuantitySource>>();
    in.readOnly = readOnly;
    in.shrinkWrap = false;
    in.onRefresh = [this] { return refresh(false); };
    if (!readOnly) in.onRefreshPreservingTree = [this] { return refresh(true); };
    // A saved move refetches the tree; a bulk delete refetches it keeping what is open.
    in.onLineItemsChanged = [this] { spawn(refresh(false)); };
    if (!readOnly) in.onItemsDeleted = [this] { spawn(refresh(true)); };
    in.onQuoteRequestCreated = inputs_.onRequestQuote;
    in.onCustomerQuoteCreated = inputs_.onSendToCustomer;
    in.total = inputs_.total;
    in.costBeforeMargin = inputs_.costBeforeMargin;
    return in;
}

engine::Future<void> AssessmentLineItemsPanel::refresh(bool preserveTree) {
    auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    co_await controller->refreshLineItems();
    // The controller lives on; this view may not have.
    if (scopes().ended()) co_return;
    if (preserveTree) notifyLineItemsChangedFromWidgetWithoutTreeRefresh(ref());
    else notifyLineItemsVersionChangedFromWidget(ref());
}

}  // namespace quillory
