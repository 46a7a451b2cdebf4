#include "app/screens/assessments/widgets/main_content.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/add_line_item_dialog.h"
#include "app/screens/assessments/widgets/enlarged_main_content_dialog.h"
#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/ui/scroll_bin.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/rounded_pieces.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace quillory {

namespace {

bool linkedToPhoto(const vondi::LineItem& item) { return item.assessmentImage != nullptr; }

}  // namespace

BoxModeExit::BoxModeExit(std::function<void()> exit) : exit_(std::make_shared<std::function<void()>>(std::move(exit))) {}

ExitBoxModeAction BoxModeExit::action() const {
    return [weak = std::weak_ptr<std::function<void()>>(exit_)] {
        if (auto exit = weak.lock()) (*exit)();
    };
}

std::vector<vondi::LineItemPtr> lineItemsOfPhoto(const std::vector<vondi::LineItemPtr>& topLevel,
                                                 const std::vector<vondi::AssessmentImagePtr>& images,
                                                 const vondi::AssessmentImagePtr& photo) {
    std::set<std::string> photoIds;
    const std::string location = photo ? photoLocation(*photo) : std::string();
    if (!location.empty()) {
        for (const auto& image : images) {
            if (image && photoLocation(*image) == location) photoIds.insert(image->id);
        }
    } else if (photo) {
        photoIds.insert(photo->id);
    }
    std::vector<vondi::LineItemPtr> own, general;
    for (const auto& item : topLevel) {
        if (!item) continue;
        if (linkedToPhoto(*item)) {
            if (photoIds.contains(item->assessmentImage->id)) own.push_back(item);
        } else if (!item->assessmentFile) {
            general.push_back(item);
        }
    }
    own.insert(own.end(), general.begin(), general.end());
    return own;
}

int countLineItemsDeep(const std::vector<vondi::LineItemPtr>& items) {
    // An explicit stack: trees may be deep.
    int count = 0;
    std::vector<const vondi::LineItem*> pending;
    for (const auto& item : items) {
        if (item) pending.push_back(item.get());
    }
    while (!pending.empty()) {
        const vondi::LineItem* item = pending.back();
        pending.pop_back();
        ++count;
        for (const auto* list : {&item->childLineItems, &item->dependencyLineItems}) {
            for (const auto& next : *list) {
                if (next) pending.push_back(next.get());
            }
        }
    }
    return count;
}

double sumLineItemCost(const std::vector<vondi::LineItemPtr>& items) {
    double total = 0;
    for (const auto& item : items) {
        if (item) total += item->cost().value_or(0);
    }
    return total;
}

double sumLineItemCostBeforeMargin(const std::vector<vondi::LineItemPtr>& items) {
    double total = 0;
    for (const auto& item : items) {
        if (item) total += item->costBeforeMargin.value_or(0);
    }
    return total;
}

std::vector<vondi::DamageItemPtr> damageItemsOnPhoto(const std::vector<vondi::DamageItemPtr>& items,
                                                     const vondi::AssessmentImagePtr& photo) {
    std::vector<vondi::DamageItemPtr> on;
    for (const auto& item : items) {
        if (activeDamageItemOn(item, photo)) on.push_back(item);
    }
    return on;
}

vondi::DamageItemPtr activeDamageItemOn(const vondi::DamageItemPtr& item, const vondi::AssessmentImagePtr& photo) {
    if (!item || !photo || !item->assessmentImage || item->assessmentImage->id != photo->id) return nullptr;
    return item;
}

void selectDamageTag(const DamageTag& tag, const std::vector<vondi::DamageItemPtr>& damageItems,
                     const vondi::AssessmentImagePtr& shownPhoto,
                     const std::function<void(vondi::AssessmentImagePtr)>& onImageSelected,
                     const DamageTagAction& onDamageTagSelected) {
    for (const auto& item : damageItems) {
        if (!item || item->id != tag.id) continue;
        const auto& photo = item->assessmentImage;
        if (photo && (!shownPhoto || photo->id != shownPhoto->id) && onImageSelected) onImageSelected(photo);
        break;
    }
    if (onDamageTagSelected) onDamageTagSelected(tag);
}

bool columnTakesScroll(double delta, double columnValue, double columnMax, double listValue) {
    if (delta > 0) return columnValue < columnMax;
    if (delta < 0) return listValue <= 0 && columnValue > 0;
    return false;
}

void paintBoxModeToggle(Gtk::Button& toggle, bool boxMode, int iconSize, const vondi::AppThemeData& theme,
                        bool filledWhenOn) {
    const auto& scheme = theme.colorScheme;
    if (auto* old = toggle.get_child()) {
        toggle.remove();
        delete old;
    }
    const vondi::Argb iconColour =
        boxMode ? (filledWhenOn ? scheme.onPrimary : scheme.primary) : scheme.onSurfaceVariant;
    const char* icon = !boxMode ? "add_box" : filledWhenOn ? "crop" : "crop_free";
    toggle.add(*tintedMaterialIcon(icon, iconSize, iconColour));
    toggle.get_child()->show();
    toggle.set_tooltip_text(boxMode ? "Exit Box Mode" : "Add Damage Box");
    const std::string fill = boxMode && filledWhenOn ? vondi::cssColor(scheme.primary) : "transparent";
    vondi::setSharedStylesheet(toggle, "box-mode-toggle", "button { background-color: " + fill + "; }");
}

MainContent::MainContent(engine::Ref ref, MainContentInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)), exit_([this] { exitBoxMode(); }) {
    set_name("main_content");
}

MainContent::~MainContent() {
    pendingParts_.disconnect();
    pendingWidthChange_.disconnect();
    pendingFit_.disconnect();
    cardsScroll_.disconnect();
}

void MainContent::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    if (!mounted_ || BuildContextExtensions::isMobile(*this) == mobile_ || pendingWidthChange_.connected()) return;
    // Not inside the allocation: the bar comes or goes on the idle turn.
    pendingWidthChange_ = Glib::signal_idle().connect([this] {
        rebuild();
        return false;
    });
}

void MainContent::onMount() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setSharedStylesheet(*this, "main-content",
                            "box#main_content { background-color: " + vondi::cssColor(scheme.surfaceContainerLowest) +
                                "; }");
    const std::string& id = inputs_.assessmentId;
    listen(
        assessmentLineItemsProvider(id),
        [this](const engine::AsyncValue<LineItemsGroupedData>& tree) {
            // Loading with nothing yet, or failed: no items. A reload keeps the last tree.
            const LineItemsGroupedData* data = tree.hasError() ? nullptr : tree.valueOrNull();
            treeItems_ = data ? data->allItems : std::vector<vondi::LineItemPtr>{};
            // Edits change the tree's items in place: a settled tree may hold the same objects with new figures.
            if (!tree.isLoading()) stale_ = true;
            if (mounted_) rebuild();
        },
        {.fireImmediately = true});
    listen(lineItemsVersionProvider, [this](const auto&) {
        if (mounted_) rebuild();
    });
    listen(
        lineItemDisplayModeProvider,
        [this](const LineItemDisplayMode& mode) {
            tablePreference_ = mode == LineItemDisplayMode::table;
            if (mounted_) rebuild();
        },
        {.fireImmediately = true});
    listen(
        lineItemShowMarkupProvider,
        [this](const bool& on) {
            if (showMarkup_ == on) return;
            showMarkup_ = on;
            stale_ = true;
            if (mounted_) rebuild();
        },
        {.fireImmediately = true});
    listen(
        lineItemShowPreMarginCostProvider,
        [this](const bool& on) {
            if (showPreMarginCost_ == on) return;
            showPreMarginCost_ = on;
            stale_ = true;
            if (mounted_) rebuild();
        },
        {.fireImmediately = true});

    pack_start(*buildHeader(), false, false);
    auto* scroller = scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("main_content_scroll");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->signal_size_allocate().connect([this](Gtk::Allocation& box) {
        if (box.get_height() == scrollerHeight_ || pendingFit_.connected()) return;
        // Not inside the allocation: the list's height changes on the idle turn.
        pendingFit_ = Glib::signal_idle().connect([this] {
            fitCardList();
            return false;
        });
    });
    auto* column = column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("main_content_column");
    // A column shorter than the view keeps to its top: stretched, the view's spare height
    // opened a gap between the damage chips and the list.
    column->set_valign(Gtk::ALIGN_START);
    viewer_ = Gtk::manage(new ImageViewer(ref(), {}));
    viewer_->set_size_request(-1, 600);
    column->pack_start(*viewer_, false, false);
    // Its own scrolling: a viewport would make its copy of the column again at every width.
    engine::ui::addScrolling(*scroller, *column);
    pack_start(*scroller, true, true);
    totalBar_ = Gtk::manage(new LineItemTotalBar(ref(), {}));
    totalBar_->set_no_show_all(true);
    pack_end(*totalBar_, false, false);
    show_all_children();
    mounted_ = true;
    rebuild();
    // Once drawn, the screen may end this view's box mode.
    firstFrame_ = afterFrame([this] {
        if (inputs_.registerExitBoxMode) inputs_.registerExitBoxMode(exit_.action());
        addPartOnIdle();
    });
}

void MainContent::addPartOnIdle() {
    // The chips, then the line items, each on a turn of its own after a frame: made with the
    // photo, their building and its frame were one stall.
    pendingParts_ = Glib::signal_idle().connect([this] {
        addPart();
        return false;
    });
}

void MainContent::addPart() {
    if (!tags_) {
        tags_ = Gtk::manage(new DamageTags(ref(), {}));
        column_->pack_start(*tags_, false, false);
        showTags();
        tags_->show_all();
        partsFrame_ = afterFrame([this] { addPartOnIdle(); });
        return;
    }
    if (list_) return;
    // The list is made with the items listed by now.
    handedItems_ = listed_;
    handedTable_ = tableMode();
    inputsChanged_ = false;
    Gtk::Widget* section = buildLineItemsSection();
    column_->pack_start(*section, false, false);
    showList(false);
    fitAfterFrame_ = afterFrame([this] { fitCardList(); });
    section->show_all();
}

namespace {

// What the list shows of the inputs besides its items; its actions read the inputs when they run.
bool sameListInputs(const MainContentInputs& a, const MainContentInputs& b) {
    return a.assessmentId == b.assessmentId && a.unitSystem == b.unitSystem && a.taxRate == b.taxRate &&
           a.taxName == b.taxName && a.processingStatuses == b.processingStatuses &&
           a.selectedDamageItem == b.selectedDamageItem && !a.onLineItemUpdate == !b.onLineItemUpdate &&
           !a.onChildLineItemAdd == !b.onChildLineItemAdd && !a.onShowQuotes == !b.onShowQuotes &&
           !a.onShowCustomerQuotes == !b.onShowCustomerQuotes;
}

}  // namespace

void MainContent::setInputs(MainContentInputs inputs) {
    // The screen makes its inputs afresh: the list is handed them again only when what it shows changed.
    if (!sameListInputs(inputs_, inputs)) inputsChanged_ = true;
    inputs_ = std::move(inputs);
    stale_ = true;
    if (mounted_) rebuild();
}

bool MainContent::tableMode() const { return inputs_.onLineItemUpdate && tablePreference_; }

void MainContent::toggleBoxMode() {
    boxMode_ = !boxMode_;
    stale_ = true;
    if (mounted_) rebuild();
}

void MainContent::exitBoxMode() {
    if (!boxMode_) return;
    boxMode_ = false;
    stale_ = true;
    if (mounted_) rebuild();
}

Gtk::Widget* MainContent::buildHeader() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    bar->set_name("main_content_header");
    vondi::setSharedStylesheet(*bar, "main-content-header",
                            "box { background-color: " + vondi::cssColor(scheme.surface) +
                                "; border-bottom: 1px solid " + vondi::cssColor(theme.divider) + "; padding: 16px; }");
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("main_content_title");
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    title_->set_lines(1);
    title_->set_halign(Gtk::ALIGN_START);
    setLabelStyle(*title_, theme.textTheme.titleMedium.fontSize.value_or(16), 600, scheme.onSurface);
    bar->pack_start(*title_, false, true);
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("main_content_spinner");
    spinner_->set_size_request(16, 16);
    spinner_->set_margin_start(12);
    spinner_->set_no_show_all(true);
    vondi::setSharedStylesheet(*spinner_, "spinner-colour", "* { color: " + vondi::cssColor(scheme.primary) + "; }");
    processing_ = Gtk::manage(new Gtk::Label("Processing..."));
    processing_->set_name("main_content_processing");
    processing_->set_margin_start(8);
    processing_->set_no_show_all(true);
    setLabelStyle(*processing_, theme.textTheme.bodySmall.fontSize.value_or(12), 400, scheme.primary);
    bar->pack_start(*spinner_, false, false);
    bar->pack_start(*processing_, false, false);

    maximize_ = Gtk::manage(new Gtk::Button());
    maximize_->set_name("main_content_maximize");
    maximize_->set_relief(Gtk::RELIEF_NONE);
    maximize_->set_tooltip_text("Maximize");
    maximize_->add(*tintedMaterialIcon("fullscreen", 20, scheme.onSurfaceVariant));
    maximize_->signal_clicked().connect([this] { showEnlargedView(); });
    boxToggle_ = Gtk::manage(new Gtk::Button());
    boxToggle_->set_name("main_content_box_mode");
    boxToggle_->set_relief(Gtk::RELIEF_NONE);
    boxToggle_->signal_clicked().connect([this] { toggleBoxMode(); });
    bar->pack_end(*maximize_, false, false);
    bar->pack_end(*boxToggle_, false, false);
    return bar;
}

Gtk::Widget* MainContent::buildLineItemsSection() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("scope_of_works");
    vondi::drawRoundedInPieces(*card);
    card->set_margin_start(16);
    card->set_margin_end(16);
    card->set_margin_top(16);
    card->set_margin_bottom(16);
    vondi::setSharedStylesheet(*card, "scope-card",
                            "box { background-color: " + vondi::cssColor(scheme.surfaceContainerHighest) +
                                "; border-radius: 8px; }");
    auto* strip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    strip->set_name("scope_of_works_header");
    vondi::setSharedStylesheet(*strip, "scope-header",
                            "box { background-color: " +
                                vondi::cssColor(vondi::withOpacity(scheme.surfaceContainerHighest, 0.5)) +
                                "; border-radius: 8px 8px 0 0; padding: 8px 12px; }");
    strip->pack_start(*tintedMaterialIcon("format_list_bulleted", 16, scheme.primary), false, false);
    sectionTitle_ = Gtk::manage(new Gtk::Label());
    sectionTitle_->set_name("scope_of_works_title");
    setLabelStyle(*sectionTitle_, theme.textTheme.titleSmall.fontSize.value_or(14), 600, scheme.onSurface);
    strip->pack_start(*sectionTitle_, false, false);
    auto* add = Gtk::manage(new Gtk::Button());
    add->set_name("scope_of_works_add");
    add->get_style_context()->add_class("suggested-action");
    add->set_size_request(-1, 32);
    add->set_valign(Gtk::ALIGN_CENTER);
    auto* addRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    addRow->pack_start(*tintedMaterialIcon("add", 16, scheme.onPrimary), false, false);
    addRow->pack_start(*Gtk::manage(new Gtk::Label("Add")), false, false);
    add->add(*addRow);
    add->signal_clicked().connect([this] { openAddDialog(nullptr); });
    strip->pack_end(*add, false, false);
    card->pack_start(*strip, false, false);
    strip_ = strip;
    list_ = Gtk::manage(new HierarchicalLineItemsList(ref(), listInputs()));
    card->pack_start(*list_, false, false);
    return card;
}

HierarchicalLineItemsListInputs MainContent::listInputs() {
    HierarchicalLineItemsListInputs in;
    in.items = listed_;
    in.assessmentId = inputs_.assessmentId;
    in.onItemTap = [this](const vondi::LineItemPtr& item) { selectLineItemAfterFrame(item); };
    in.onSelect = in.onItemTap;
    const bool readOnly = !inputs_.onLineItemUpdate;
    in.onDelete = [this](const vondi::LineItemPtr& item) { spawn(deleteItem(item)); };
    in.onEdit = [this](const vondi::LineItemPtr& item) { openEditDialog(item); };
    if (inputs_.onChildLineItemAdd) in.onAddChild = [this](const vondi::LineItemPtr& item) { openAddDialog(item); };
    if (inputs_.onLineItemUpdate) {
        in.onUpdate = [this](vondi::LineItemPtr item, std::map<std::string, vondi::Json> changes) {
            return inputs_.onLineItemUpdate(std::move(item), std::move(changes));
        };
    }
    in.unitSystem = inputs_.unitSystem;
    in.tableMode = tableMode();
    in.showTotals = false;
    in.taxRate = inputs_.taxRate;
    in.taxName = inputs_.taxName;
    in.processingStatuses = inputs_.processingStatuses;
    if (inputs_.onShowQuotes) in.onRequestQuote = [this] { inputs_.onShowQuotes(); };
    if (inputs_.onShowCustomerQuotes) in.onSendToCustomer = [this] { inputs_.onShowCustomerQuotes(); };
    in.readOnly = readOnly;
    // Cards build only the rows in view, in the list's own scroller; the grid keeps its rows' height.
    in.shrinkWrap = tableMode();
    // The tree sits inside the page's column: its outline is the menu, never the rail.
    in.outlineRailAllowed = false;
    if (const auto& damage = inputs_.selectedDamageItem) {
        std::set<std::string> ids;
        if (damage->lineItems) {
            for (const auto& item : *damage->lineItems) {
                if (item) ids.insert(item->id);
            }
        }
        in.selectedIds = std::move(ids);
        in.selectedColor = 0xFF000000u | damage->color().rgb();
    }
    const std::string id = inputs_.assessmentId;
    in.onLineItemsChanged = [this, id] {
        notifyLineItemsChangedFromWidget(ref(), id);
        rebuild(true);
    };
    in.onLineItemsAndAssessmentListChanged = [this, id] {
        notifyLineItemsAndAssessmentListChangedFromWidget(ref(), id);
        rebuild(true);
    };
    return in;
}

void MainContent::rebuild(bool full) {
    auto listed = lineItemsOfPhoto(treeItems_, inputs_.images, inputs_.selectedImage);
    const bool mobile = BuildContextExtensions::isMobile(*this);
    // A counter bump or a preference set again changes nothing here.
    // The mode the last build showed, not the list's: the list comes a few frames after the first build.
    if (!full && !stale_ && listed == listed_ && mobile == mobile_ && tableMode() == builtTable_) return;
    stale_ = false;
    builtTable_ = tableMode();
    ++builds_;
    listed_ = std::move(listed);
    refreshHeader();
    viewer_->setInputs({.imageData = inputs_.imageData,
                        .onImageAuthenticity = inputs_.onImageAuthenticity,
                        .image = inputs_.selectedImage,
                        .damageItems = damageItemsOnPhoto(inputs_.damageItems, inputs_.selectedImage),
                        .activeDamageItem = activeDamageItemOn(inputs_.selectedDamageItem, inputs_.selectedImage),
                        .onDamageItemChanged = inputs_.onDamageItemChanged,
                        .onNewDamageBoxes = inputs_.onNewDamageBoxes,
                        .boxMode = boxMode_});
    showTags();
    showList(full);

    mobile_ = mobile;
    const bool bar = !mobile_ && !listed_.empty() && !tableMode();
    if (bar) {
        const double beforeMargin = sumLineItemCostBeforeMargin(listed_);
        totalBar_->setInputs({.itemCount = countLineItemsDeep(listed_),
                              .total = sumLineItemCost(listed_),
                              .taxRate = inputs_.taxRate,
                              .taxName = inputs_.taxName.value_or("TAX"),
                              .costBeforeMargin = beforeMargin > 0 ? std::optional<double>(beforeMargin) : std::nullopt,
                              .showPreMarginCost = showPreMarginCost_,
                              .showMarkup = showMarkup_,
                              .style = LineItemTotalBarStyle::full});
    }
    totalBar_->set_visible(bar);
}

void MainContent::showTags() {
    if (!tags_) return;
    tags_->setInputs({.tags = inputs_.damageTags,
                      .selectedTag = inputs_.selectedDamageTag,
                      .onTagSelected =
                          [this](const DamageTag& tag) {
                              selectDamageTag(tag, inputs_.damageItems, inputs_.selectedImage,
                                              inputs_.onImageSelected, inputs_.onDamageTagSelected);
                          },
                      .onTagDetails = inputs_.onDamageTagDetails,
                      .onTagEdit = inputs_.onDamageTagEdit,
                      .onTagDelete = inputs_.onDamageTagDelete});
}

void MainContent::showList(bool full) {
    if (!list_) return;
    sectionTitle_->set_text("Scope of Works (" + std::to_string(listed_.size()) + ")");
    // The list follows the counter itself: hand it its inputs only when they are new.
    if (full || inputsChanged_ || listed_ != handedItems_ || tableMode() != handedTable_) {
        list_->setInputs(listInputs());
        handedItems_ = listed_;
        handedTable_ = tableMode();
        inputsChanged_ = false;
        fitAfterFrame_ = afterFrame([this] { fitCardList(); });
    }
}

void MainContent::hookCardList() {
    engine::ui::VirtualList* cards = list_ ? list_->cardList() : nullptr;
    if (cards == hookedCards_) return;
    cardsScroll_.disconnect();
    hookedCards_ = cards;
    cardsGone_ = {};
    if (!cards) return;
    // A later list may be made at the same address: the pointer goes with its list.
    cardsGone_ = engine::ui::onWidgetDestroy(*cards, [this] {
        hookedCards_ = nullptr;
        cardsScroll_.disconnect();
    });
    cards->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    cardsScroll_ = cards->signal_scroll_event().connect([this](GdkEventScroll* event) { return chainScroll(event); },
                                                        false);
}

bool MainContent::chainScroll(GdkEventScroll* event) {

    double delta = 0;
    if (event->direction == GDK_SCROLL_SMOOTH) delta = event->delta_y;
    else if (event->direction == GDK_SCROLL_DOWN) delta = 1;
    else if (event->direction == GDK_SCROLL_UP) delta = -1;
    auto column = scroller_->get_vadjustment();
    const double columnMax = column->get_upper() - column->get_page_size();
    if (!hookedCards_ || !columnTakesScroll(delta, column->get_value(), columnMax, hookedCards_->offset())) return false;
    // The step a scrolled window takes for one notch.
    const double step = std::pow(column->get_page_size(), 2.0 / 3.0);
    column->set_value(std::clamp(column->get_value() + delta * step, 0.0, std::max(0.0, columnMax)));
    return true;
}

void MainContent::fitCardList() {
    scrollerHeight_ = scroller_->get_allocated_height();
    if (!list_) return;
    // The list makes its card list once it is on screen, and again on a change of mode.
    hookCardList();
    if (!hookedCards_) {
        list_->set_size_request(-1, -1);
        return;
    }
    // At the column's end the strip and the list fill the view; a short list takes only its rows.
    int width = -1, before = -1;
    list_->get_size_request(width, before);
    list_->set_size_request(-1, -1);
    int minimum = 0, natural = 0;
    list_->get_preferred_height(minimum, natural);
    const int rows = natural + static_cast<int>(std::ceil(hookedCards_->contentHeight()));
    const int view = std::max(120, scrollerHeight_ - strip_->get_allocated_height() - 32);
    const int wanted = std::min(rows, view);
    list_->set_size_request(-1, std::abs(before - wanted) > 1 ? wanted : before);
}

void MainContent::refreshHeader() {
    title_->set_text(inputs_.imageTitle.value_or("Selected Image"));
    spinner_->set_visible(inputs_.isProcessing);
    processing_->set_visible(inputs_.isProcessing);
    if (inputs_.isProcessing) spinner_->start();
    else spinner_->stop();
    paintBoxModeToggle(*boxToggle_, boxMode_, 20, vondi::appThemeOf(*this), false);
}

void MainContent::selectLineItemAfterFrame(const vondi::LineItemPtr& item) {
    if (!item) return;
    // Not inside the list's own click: the screen's rebuild would replace the row being tapped.
    pendingSelection_ = afterFrame([this, item] {
        if (inputs_.onLineItemSelected) inputs_.onLineItemSelected(item);
        if (inputs_.onSelectionTypeChanged) inputs_.onSelectionTypeChanged(SelectionType::lineItem);
    });
    queue_draw();
}

void MainContent::openAddDialog(vondi::LineItemPtr parent) {
    std::weak_ptr<int> alive = alive_;
    const bool child = parent != nullptr;
    AddLineItemDialog::show(*this, ref(),
                            {.onAdd =
                                 [this, alive, child, parent](vondi::LineItemPtr item) {
                                     if (!alive.lock()) return;
                                     if (child) spawn(addChildItem(std::move(item), parent));
                                     else spawn(addItem(std::move(item)));
                                 },
                             .unitSystem = inputs_.unitSystem,
                             .parentLineItem = parent});
}

engine::Future<void> MainContent::addItem(vondi::LineItemPtr item) {
    if (auto add = inputs_.onLineItemAdd) co_await add(std::move(item));
}

engine::Future<void> MainContent::addChildItem(vondi::LineItemPtr child, vondi::LineItemPtr parent) {
    auto add = inputs_.onChildLineItemAdd;
    if (!add) co_return;
    co_await add(std::move(child), std::move(parent));
    rebuild(true);  // the task scope resumes this only while the view lives
}

engine::Future<void> MainContent::deleteItem(vondi::LineItemPtr item) {
    if (auto del = inputs_.onLineItemDelete) co_await del(std::move(item));
}

void MainContent::openEditDialog(vondi::LineItemPtr item) {
    if (!item) return;
    std::weak_ptr<int> alive = alive_;
    EditLineItemDialog::show(*this, ref(),
                             {.lineItem = item,
                              .onSave =
                                  [this, alive, update = inputs_.onLineItemUpdate](vondi::LineItemPtr edited,
                                                                                    vondi::Json changes) {
                                      return saveEdit(alive, this, update, std::move(edited), std::move(changes));
                                  },
                              .unitSystem = inputs_.unitSystem,
                              .saveShowsFailure = inputs_.lineItemUpdateShowsFailure});
}

engine::Future<void> MainContent::saveEdit(std::weak_ptr<int> alive, MainContent* self, LineItemUpdate update,
                                           vondi::LineItemPtr item, vondi::Json changes) {
    // A snapshot has no update: the edit saves nothing.
    if (update && alive.lock()) {
        std::map<std::string, vondi::Json> fields;
        for (const auto& [key, value] : changes.items()) fields[key] = value;
        co_await update(std::move(item), std::move(fields));
    }
    if (alive.lock()) self->rebuild(true);
}

void MainContent::showEnlargedView() {
    if (enlarged_) return;
    std::weak_ptr<int> alive = alive_;
    enlarged_ = EnlargedMainContentDialog::show(
        *this, ref(),
        {.onDamageTagSelected = inputs_.onDamageTagSelected,
         .onDamageTagDetails = inputs_.onDamageTagDetails,
         .onDamageTagEdit = inputs_.onDamageTagEdit,
         .onDamageTagDelete = inputs_.onDamageTagDelete,
         .imageData = inputs_.imageData,
         .onImageAuthenticity = inputs_.onImageAuthenticity,
         .imageTitle = inputs_.imageTitle,
         .isProcessing = inputs_.isProcessing,
         .selectedImage = inputs_.selectedImage,
         .damageItems = inputs_.damageItems,
         .selectedDamageItem = inputs_.selectedDamageItem,
         .onDamageItemChanged = inputs_.onDamageItemChanged,
         .onNewDamageBoxes = inputs_.onNewDamageBoxes,
         .registerExitBoxMode = inputs_.registerExitBoxMode,
         .onImageSelected = inputs_.onImageSelected,
         .assessmentId = inputs_.assessmentId},
        [this, alive] {
            if (!alive.lock()) return;
            enlarged_ = nullptr;
            // Closed because this view was taken out (its screen may be half destroyed
            // by now): nothing to hand back.
            if (!get_parent()) return;
            // The enlarged view's exit went with it: the screen gets this view's back.
            if (inputs_.registerExitBoxMode) inputs_.registerExitBoxMode(exit_.action());
        });
}

}  // namespace quillory
