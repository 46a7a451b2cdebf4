#include "app/screens/assessments/tender/line_items_tab.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/line_item_details_pane.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/takeoff_detail_providers.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <chrono>
#include <exception>

namespace quillory {

namespace {

constexpr auto kSearchDebounce = std::chrono::milliseconds(300);

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

// Page index and file of the drawing in view, as the scope reads them.
struct SheetInView {
    std::optional<std::string> fileId;
    std::int64_t page = 0;
    bool operator==(const SheetInView&) const = default;
};

}  // namespace

// ---- scope toggle ----

_ScopeToggle::_ScopeToggle(engine::Ref ref, std::string assessmentId)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 0), assessmentId_(std::move(assessmentId)) {
    set_name("line_items_scope_toggle");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    get_style_context()->add_class("linked");
    all_ = Gtk::manage(new Gtk::ToggleButton("ALL"));
    all_->set_name("line_items_scope_all");
    page_ = Gtk::manage(new Gtk::ToggleButton("THIS PAGE"));
    page_->set_name("line_items_scope_page");
    for (auto* option : {all_, page_}) {
        option->set_focus_on_click(false);
        pack_start(*option, false, false);
        option->signal_toggled().connect([this, option] {
            if (updating_) return;
            const LineItemScope scope = option == page_ ? LineItemScope::currentSheet : LineItemScope::all;
            // Set also when it is already the scope; the listener puts the marks right.
            read(lineItemScopeProvider(assessmentId_).notifier())->setState(scope);
            show(read(lineItemScopeProvider(assessmentId_)) == LineItemScope::currentSheet);
        });
    }
    vondi::setSharedStylesheet(*this, "scope_toggle",
                               "box { padding: 2px; border-radius: 6px; background: alpha(@theme_fg_color, 0.06); }");
    for (auto* option : {all_, page_}) {
        vondi::setSharedStylesheet(*option, "scope_option",
                                   "button { padding: 4px 10px; border-radius: 6px; border: none; background: none; "
                                   "box-shadow: none; font-size: smaller; font-weight: 400; } "
                                   "button:checked { background: alpha(@theme_selected_bg_color, 0.16); "
                                   "color: @theme_selected_bg_color; font-weight: 600; }");
    }
}

_ScopeToggle::~_ScopeToggle() = default;

void _ScopeToggle::onMount() {
    listen(lineItemScopeProvider(assessmentId_),
           [this](const LineItemScope& scope) { show(scope == LineItemScope::currentSheet); },
           {.fireImmediately = true});
}

void _ScopeToggle::show(bool currentSheet) {
    updating_ = true;
    all_->set_active(!currentSheet);
    page_->set_active(currentSheet);
    updating_ = false;
}

// ---- the tab ----

LineItemsTab::LineItemsTab(engine::Ref ref, LineItemsTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("LineItemsTab");
    set_vexpand(true);

    loading_ = Gtk::manage(new Gtk::Spinner());
    loading_->set_name("line_items_tab_loading");
    loading_->set_size_request(32, 32);
    loading_->set_halign(Gtk::ALIGN_CENTER);
    loading_->set_valign(Gtk::ALIGN_CENTER);
    loading_->set_no_show_all(true);
    pack_start(*loading_, true, true);

    error_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    error_->set_name("line_items_tab_error");
    error_->set_halign(Gtk::ALIGN_CENTER);
    error_->set_valign(Gtk::ALIGN_CENTER);
    error_->pack_start(*Gtk::manage(new Gtk::Label("\u26A0")), false, false);
    auto* failed = Gtk::manage(new Gtk::Label("Failed to load line items"));
    failed->set_name("line_items_tab_error_title");
    error_->pack_start(*failed, false, false);
    errorText_ = Gtk::manage(new Gtk::Label());
    errorText_->set_name("line_items_tab_error_text");
    errorText_->set_line_wrap(true);
    errorText_->get_style_context()->add_class("dim-label");
    error_->pack_start(*errorText_, false, false);
    error_->show_all();
    error_->set_no_show_all(true);
    error_->hide();
    pack_start(*error_, true, true);

    content_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    content_->set_name("line_items_tab_content");
    content_->set_no_show_all(true);
    pack_start(*content_, true, true);

    header_ = buildHeader();
    content_->pack_start(*header_, false, false);
    empty_ = buildEmptyState();
    content_->pack_start(*empty_, true, true);

    inlineHeader_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    inlineHeader_->set_name("line_items_inline_header");
    inlineHeader_->set_margin_bottom(8);
    inlineHeader_->set_border_width(4);
    inlineSearch_ = makeSearchField("line_items_inline_search");
    inlineHeader_->pack_start(*inlineSearch_, false, false);
    inlineSearch_->show();
    inlineHeader_->set_no_show_all(true);
    // Held here too: the tree packs it, and it must outlive a panel that lets it go.
    inlineHeader_->reference();

    signal_size_allocate().connect([this](Gtk::Allocation& box) {
        const int width = box.get_width();
        if (width == width_) return;
        const bool crossed = width_ == 0 || (width >= kDesktopFrom) != (width_ >= kDesktopFrom) ||
                             (width >= kDetailsWideFrom) != (width_ >= kDetailsWideFrom);
        width_ = width;
        if (!crossed) return;
        // Not within the allocation: the next frame lays the tab out for its new width.
        layoutAfterFrame_ = afterFrame([this] { rebuild(); });
        queue_draw();
    });
}

LineItemsTab::~LineItemsTab() {
    searchDebounce_.cancel();
    if (inlineHeader_) inlineHeader_->unreference();
}

void LineItemsTab::onMount() {
    const std::string id = inputs_.assessmentId;
    listen(lineItemsVersionProvider, [this](const int&) { rebuild(); });
    listen(assessmentLineItemsProvider(id), [this](const auto&) { rebuild(); });
    listen(lineItemScopeProvider(id), [this](const LineItemScope&) { rebuild(); });
    const auto sheetOf = [](const TenderAssessmentState& state) {
        SheetInView out;
        if (state.selectedFile) out.fileId = state.selectedFile->id;
        out.page = state.selectedPage;
        return out;
    };
    const auto sheet = tenderAssessmentControllerProvider(id).select(sheetOf);
    listen(sheet, [this, id](const SheetInView& now) {
        // Over all items the sheet changes nothing shown but whether the scope
        // control shows (a file is in view): the tree is not walked again for it.
        if (read(lineItemScopeProvider(id)) == LineItemScope::all) {
            scopeSlot_->set_visible(now.fileId.has_value());
            return;
        }
        rebuild();
    });
    listen(lineItemDisplayModeProvider, [this](const LineItemDisplayMode&) { rebuild(); });
    listen(lineItemShowMarkupProvider, [this](const bool&) { rebuild(); });
    listen(lineItemShowPreMarginCostProvider, [this](const bool&) { rebuild(); });
    rebuild();
}

Gtk::Entry* LineItemsTab::makeSearchField(const char* name) {
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name(name);
    entry->set_placeholder_text("Search...");
    entry->set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    entry->signal_changed().connect([this, entry] {
        if (syncingText_) return;
        const std::string text = entry->get_text();
        // One text in both fields, as one controller would hold it.
        syncingText_ = true;
        for (Gtk::Entry* other : {headerSearch_, inlineSearch_}) {
            if (other && other != entry && other->get_text() != text) other->set_text(text);
        }
        syncingText_ = false;
        onSearchChanged(text);
    });
    entry->signal_icon_press().connect([this](Gtk::EntryIconPosition position, const GdkEventButton*) {
        if (position == Gtk::ENTRY_ICON_SECONDARY) clearSearch();
    });
    return entry;
}

void LineItemsTab::setSearchText(const std::string& text) {
    syncingText_ = true;
    for (Gtk::Entry* entry : {headerSearch_, inlineSearch_}) {
        if (entry && entry->get_text() != text) entry->set_text(text);
    }
    syncingText_ = false;
}

void LineItemsTab::clearSearch() {
    searchDebounce_.cancel();
    setSearchText("");
    searchQuery_.clear();
    rebuild();
}

void LineItemsTab::onSearchChanged(const std::string& text) {
    searchDebounce_.start(kSearchDebounce, [this, text] {
        if (scopes().ended()) return;
        // Not trimmed: blanks at either end take part in matching.
        searchQuery_ = vondi::lowerCaseForMatching(text);
        rebuild();
    });
}

Gtk::Widget* LineItemsTab::buildHeader() {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("line_items_tab_header");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->set_border_width(8);
    auto* icon = Gtk::manage(new Gtk::Label("\u2630"));
    icon->get_style_context()->add_class("accent");
    row->pack_start(*icon, false, false);
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_markup("<b>Line Items</b>");
    title->set_xalign(0);
    titles->pack_start(*title, false, false);
    count_ = Gtk::manage(new Gtk::Label("0 items"));
    count_->set_name("line_items_tab_count");
    count_->set_xalign(0);
    count_->get_style_context()->add_class("dim-label");
    titles->pack_start(*count_, false, false);
    row->pack_start(*titles, false, false);
    auto* scope = Gtk::manage(new _ScopeToggle(ref(), inputs_.assessmentId));
    scope->show_all();
    scope->set_no_show_all(true);
    scopeSlot_ = scope;
    row->pack_start(*scope, false, false);
    headerSearch_ = makeSearchField("line_items_search");
    headerSearch_->set_size_request(250, -1);
    row->pack_start(*headerSearch_, false, false);
    addItem_ = Gtk::manage(new Gtk::Button("+ Add Item"));
    addItem_->set_name("line_items_tab_add_item");
    addItem_->get_style_context()->add_class("suggested-action");
    addItem_->set_size_request(-1, 36);
    addItem_->set_no_show_all(true);
    addItem_->signal_clicked().connect([this] {
        if (inputs_.onAdd) inputs_.onAdd();
    });
    row->pack_end(*addItem_, false, false);
    column->pack_start(*row, false, false);
    column->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    column->set_no_show_all(true);
    for (Gtk::Widget* child : {static_cast<Gtk::Widget*>(row), static_cast<Gtk::Widget*>(icon),
                               static_cast<Gtk::Widget*>(titles), static_cast<Gtk::Widget*>(title),
                               static_cast<Gtk::Widget*>(count_), static_cast<Gtk::Widget*>(headerSearch_)}) {
        child->show();
    }
    for (Gtk::Widget* child : column->get_children()) child->show();
    return column;
}

Gtk::Widget* LineItemsTab::buildEmptyState() {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_name("line_items_tab_empty");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    auto* body = lineItemsEmptyState(std::nullopt, std::nullopt);
    body->set_name("line_items_tab_empty_body");
    box->pack_start(*body, false, false);
    auto* add = Gtk::manage(new Gtk::Button("+ Add Item Manually"));
    add->set_name("line_items_tab_add_manually");
    add->set_halign(Gtk::ALIGN_CENTER);
    add->set_no_show_all(true);
    add->signal_clicked().connect([this] {
        if (inputs_.onAdd) inputs_.onAdd();
    });
    box->pack_start(*add, false, false);
    box->show_all();
    add->set_visible(inputs_.onAdd != nullptr);
    box->set_no_show_all(true);
    return box;
}

void LineItemsTab::rebuild() {
    const std::string& id = inputs_.assessmentId;
    const auto& tree = read(assessmentLineItemsProvider(id));
    if (!tree.hasValue()) {
        content_->hide();
        loading_->set_visible(!tree.hasError());
        if (!tree.hasError()) loading_->start();
        error_->set_visible(tree.hasError());
        if (tree.hasError()) errorText_->set_text(describe(tree.error()));
        return;
    }
    loading_->stop();
    loading_->hide();
    error_->hide();
    content_->show();
    const LineItemsGroupedData& data = tree.value();

    const int width = width_ > 0 ? width_ : get_allocated_width();
    publishDetailsPlacement(width);
    detailsHostAvailable_ = vondi::TakeoffDetailsHost::isAvailable(*this);
    desktop_ = width <= 1 || width >= kDesktopFrom;

    const TenderAssessmentState& state = read(tenderAssessmentControllerProvider(id));
    std::optional<std::string> fileId;
    if (state.selectedFile) fileId = state.selectedFile->id;
    shown_ = applyLineItemScope(fileId, filterLineItemsBySearch(data.allItems, searchQuery_), state.selectedPage + 1,
                                read(lineItemScopeProvider(id)));

    // The clear button shows only while a query is in force.
    for (Gtk::Entry* entry : {headerSearch_, inlineSearch_}) {
        entry->set_icon_from_icon_name(searchQuery_.empty() ? "" : "edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    }
    count_->set_text(std::to_string(countAllLineItems(shown_)) + " items");
    scopeSlot_->set_visible(state.selectedFile != nullptr);
    addItem_->set_visible(inputs_.onAdd != nullptr);

    bool showEmpty = false;
    if (desktop_) {
        header_->show();
        inlineHeader_->hide();
        showEmpty = shown_.empty();
    } else {
        header_->hide();
        showEmpty = data.totalCount == 0;
        inlineHeader_->set_visible(!showEmpty);
    }
    empty_->set_visible(showEmpty);
    refreshCompactTotals(data);
    if (compactTotals_) compactTotals_->set_visible(!desktop_ && !showEmpty && compactTotals_->get_visible());
    refreshPanel(data);
    panel_->set_visible(!showEmpty);
}

void LineItemsTab::refreshCompactTotals(const LineItemsGroupedData& data) {
    const bool tableMode = read(lineItemDisplayModeProvider) == LineItemDisplayMode::table && !inputs_.readOnly;
    const bool wanted = !desktop_ && !tableMode;
    if (!wanted) {
        if (compactTotals_) compactTotals_->hide();
        return;
    }
    LineItemTotalBarInputs totals;
    totals.style = LineItemTotalBarStyle::compact;
    totals.itemCount = countAllLineItems(shown_);
    // The whole assessment's total, whatever the search and scope leave.
    totals.total = data.totalCost;
    totals.taxRate = inputs_.taxRate;
    totals.taxName = inputs_.taxName.value_or("TAX");
    if (data.totalCostBeforeMargin > 0) {
        totals.costBeforeMargin = data.totalCostBeforeMargin;
    } else if (const double sum = lineItemsCostBeforeMargin(shown_); sum > 0) {
        totals.costBeforeMargin = sum;
    }
    totals.showMarkup = read(lineItemShowMarkupProvider);
    totals.showPreMarginCost = read(lineItemShowPreMarginCostProvider);
    if (compactTotals_) {
        compactTotals_->setInputs(std::move(totals));
    } else {
        compactTotals_ = Gtk::manage(new LineItemTotalBar(ref(), std::move(totals)));
        compactTotals_->set_name("line_items_tab_compact_totals");
        content_->pack_start(*compactTotals_, false, false);
        // Above the tree, below the header.
        content_->reorder_child(*compactTotals_, 1);
    }
    compactTotals_->show_all();
}

void LineItemsTab::refreshPanel(const LineItemsGroupedData& data) {
    const std::string id = inputs_.assessmentId;
    const bool tableMode = read(lineItemDisplayModeProvider) == LineItemDisplayMode::table && !inputs_.readOnly;
    AssessmentLineItemsPanelInputs panel;
    panel.assessmentId = id;
    panel.items = shown_;
    panel.showTotals = desktop_ || tableMode;
    panel.total = data.totalCost;
    panel.costBeforeMargin = data.totalCostBeforeMargin;
    panel.taxRate = inputs_.taxRate;
    panel.taxName = inputs_.taxName;
    panel.unitSystem = inputs_.unitSystem;
    panel.readOnly = inputs_.readOnly;
    panel.enableWarningFilter = true;
    if (desktop_) {
        panel.onShowDetails = [this](const vondi::LineItemPtr& item) { selectLineItem(item); };
        panel.onItemTap = panel.onShowDetails;
    } else {
        panel.onShowDetails = [this](const vondi::LineItemPtr& item) { handleShowDetails(item); };
        panel.onAddLineItem = inputs_.onAdd;
    }
    panel.onEdit = inputs_.onEdit;
    panel.onDelete = inputs_.onDelete;
    panel.onAddChild = inputs_.onAddChild;
    panel.onRequestQuote = inputs_.onRequestQuote;
    panel.onSendToCustomer = inputs_.onSendToCustomer;
    if (!inputs_.readOnly) {
        panel.onPersistUpdate = [this](vondi::LineItemPtr item, std::map<std::string, vondi::Json> changes) {
            return persistLineItemUpdate(std::move(item), std::move(changes));
        };
    }
    if (inputs_.onJumpToMeasurement) {
        panel.onOpenMeasurement = [jump = inputs_.onJumpToMeasurement](const std::string& measurementId) {
            vondi::MeasurementRef reference(measurementId);
            jump(reference, {measurementId});
        };
    }
    panel.onJumpToCitation = inputs_.onJumpToCitation;
    panel.headerBuilder = [this]() -> Gtk::Widget* { return inlineHeader_; };
    if (panel_) {
        panel_->setInputs(std::move(panel));
        return;
    }
    panel_ = Gtk::manage(new AssessmentLineItemsPanel(ref(), std::move(panel)));
    content_->pack_start(*panel_, true, true);
    panel_->show_all();
}

void LineItemsTab::publishDetailsPlacement(int width) {
    detailsWide_ = width >= kDetailsWideFrom;
    const bool wanted = detailsWide_ ? false : vondi::TakeoffDetailsHost::isAvailable(*this);
    const auto provider = takeoffDetailsInLeftPanelProvider(inputs_.assessmentId);
    if (read(provider) == wanted) return;
    placementAfterFrame_ = afterFrame([this, wanted, provider] {
        if (scopes().ended()) return;
        if (read(provider) != wanted) read(provider.notifier())->setState(wanted);
    });
    queue_draw();
}

void LineItemsTab::selectLineItem(const vondi::LineItemPtr& item) {
    if (!item) return;
    read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->toggle(item->id);
}

void LineItemsTab::handleShowDetails(const vondi::LineItemPtr& item) {
    if (!item) return;
    detailsHostAvailable_ = vondi::TakeoffDetailsHost::isAvailable(*this);
    if (detailsWide_ || detailsHostAvailable_) {
        selectLineItem(item);
        return;
    }
    spawn(showDetailsDialog(item));
}

engine::Future<void> LineItemsTab::showDetailsDialog(vondi::LineItemPtr item) {
    const std::string id = inputs_.assessmentId;
    read(selectedLineItemIdProvider(id).notifier())->select(item->id, LineItemSelectionOrigin::list);
    const Gtk::Widget* top = get_toplevel();
    const bool windowed = top && top->get_is_toplevel();
    const double width = BuildContextExtensions::screenWidth(*this);
    const double height = windowed ? top->get_allocated_height() : get_allocated_height();
    LineItemDetailsPaneInputs details;
    details.assessmentId = id;
    details.readOnly = inputs_.readOnly;
    details.onJumpToCitation = inputs_.onJumpToCitation;
    details.onJumpToMeasurement = inputs_.onJumpToMeasurement;
    details.onOpenRelatedItem = [this](const std::string& uid) { openRelatedItem(uid); };
    engine::Ref paneRef = ref();
    co_await vondi::showOverlayDialog<bool>(
        *this,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            details.onClose = [complete] { complete(std::nullopt); };
            PaneDialogOptions options;
            options.title = "Line item";
            options.tone = PaneTone::primary;
            options.maxWidth = 720;
            options.body = Gtk::manage(new LineItemDetailsPane(paneRef, std::move(details)));
            auto* dialog = Gtk::manage(new PaneDialog(std::move(options), width, height, [complete] { complete(std::nullopt); }));
            dialog->set_name("line_item_details_dialog");
            dialog->show_all();
            return dialog;
        },
        {.name = "line_item_details_dialog_layer"});
    // However it closed (its close, the pane's, the barrier or the layer), the selection goes with it.
    if (scopes().ended()) co_return;
    read(selectedLineItemIdProvider(id).notifier())->clear();
}

void LineItemsTab::openRelatedItem(const std::string& uid) {
    const auto& tree = read(assessmentLineItemsProvider(inputs_.assessmentId));
    if (!tree.hasValue() || tree.isLoading()) return;
    const auto found = LineItemsComponents::findLineItemByUid(tree.value().allItems, uid);
    if (!found) return;
    read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->select(found->id, LineItemSelectionOrigin::list);
}

engine::Future<void> LineItemsTab::persistLineItemUpdate(vondi::LineItemPtr item,
                                                         std::map<std::string, vondi::Json> changes) {
    std::exception_ptr failure;
    try {
        co_await tenderLineItemUpdate(ref(), inputs_.assessmentId)(std::move(item), std::move(changes));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (!scopes().ended()) BuildContextExtensions::showErrorToast(*this, "Failed to update line item: " + describe(failure));
    std::rethrow_exception(failure);
}

}  // namespace quillory
