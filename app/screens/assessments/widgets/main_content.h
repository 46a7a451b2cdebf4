#pragma once

// The damage screen's main area for the selected photo: the photo with its
// damage boxes, the damage chips, and the photo's "Scope of Works" with a
// totals bar kept at the bottom. Only box mode is its own; everything else
// comes from the screen, and every change goes back through the actions.
//
// Also the rules the enlarged view shares: the photo's line items, their
// totals, the tag selection and the box-mode hand-over.

#include "app/screens/assessments/handlers/data_converter.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/widgets/damage_tags.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/screens/assessments/widgets/image_viewer.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class ScrolledWindow;
class Spinner;
}  // namespace Gtk

namespace engine::ui {
class VirtualList;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory {

class EnlargedMainContentDialog;
class LineItemTotalBar;

// Leaves box mode in the view that handed it over; does nothing once that view has gone.
using ExitBoxModeAction = std::function<void()>;

// A view's box mode as the screen may end it: the action holds the view
// only weakly.
class BoxModeExit {
public:
    explicit BoxModeExit(std::function<void()> exit);
    ExitBoxModeAction action() const;

private:
    std::shared_ptr<std::function<void()>> exit_;
};

// The photo's items among the tree's top-level items: with a location, the
// items of every photo whose trimmed location is the same; without one, the
// photo's own; then the items linked to neither a photo nor a file. Tree order within each.
std::vector<vondi::LineItemPtr> lineItemsOfPhoto(const std::vector<vondi::LineItemPtr>& topLevel,
                                                 const std::vector<vondi::AssessmentImagePtr>& images,
                                                 const vondi::AssessmentImagePtr& photo);
// Each item counts 1 with, through every level, its children and dependencies.
int countLineItemsDeep(const std::vector<vondi::LineItemPtr>& items);
// Sums over the listed items only (children are inside their parent's cost); missing counts 0.
double sumLineItemCost(const std::vector<vondi::LineItemPtr>& items);
double sumLineItemCostBeforeMargin(const std::vector<vondi::LineItemPtr>& items);
// The damage items drawn on photo: those linked to it.
std::vector<vondi::DamageItemPtr> damageItemsOnPhoto(const std::vector<vondi::DamageItemPtr>& items,
                                                     const vondi::AssessmentImagePtr& photo);
// item when it is linked to photo, else none.
vondi::DamageItemPtr activeDamageItemOn(const vondi::DamageItemPtr& item, const vondi::AssessmentImagePtr& photo);
// Selecting a tag: when its damage item is on another photo, that photo is
// selected first; the tag is always selected.
void selectDamageTag(const DamageTag& tag, const std::vector<vondi::DamageItemPtr>& damageItems,
                     const vondi::AssessmentImagePtr& shownPhoto,
                     const std::function<void(vondi::AssessmentImagePtr)>& onImageSelected,
                     const DamageTagAction& onDamageTagSelected);

// The header's box-mode toggle: an add-box icon and "Add Damage Box" while
// off; "Exit Box Mode" while on, with a crop-free icon in the primary colour,
// or, filled (the enlarged view's), a crop icon on the primary colour.
// A wheel step over the card list, which scrolls inside the column: the
// column takes it while it can move that way (down until its end; up once
// the list is back at its top), else the list does.
bool columnTakesScroll(double delta, double columnValue, double columnMax, double listValue);

void paintBoxModeToggle(Gtk::Button& toggle, bool boxMode, int iconSize, const vondi::AppThemeData& theme,
                        bool filledWhenOn);

struct MainContentInputs {
    std::string assessmentId;
    std::vector<vondi::AssessmentImagePtr> images;
    vondi::AssessmentImagePtr selectedImage;
    ImageData imageData;
    std::optional<std::string> imageTitle;
    bool isProcessing = false;
    std::vector<vondi::DamageItemPtr> damageItems;
    vondi::DamageItemPtr selectedDamageItem;
    std::vector<DamageTag> damageTags;
    std::optional<DamageTag> selectedDamageTag;
    std::map<std::string, vondi::ProcessingStatus> processingStatuses;
    std::optional<std::string> unitSystem;
    std::optional<double> taxRate;
    std::optional<std::string> taxName;

    std::function<void(vondi::AssessmentImagePtr)> onImageSelected;
    std::function<void()> onImageAuthenticity;
    std::function<void(vondi::DamageItemPtr)> onDamageItemChanged;
    std::function<void(std::vector<DamageBox>)> onNewDamageBoxes;
    std::function<void(ExitBoxModeAction)> registerExitBoxMode;
    DamageTagAction onDamageTagSelected;
    DamageTagAction onDamageTagDetails;
    // None in a snapshot.
    DamageTagAction onDamageTagEdit;
    DamageTagAction onDamageTagDelete;
    std::function<void(vondi::LineItemPtr)> onLineItemSelected;
    std::function<void(SelectionType)> onSelectionTypeChanged;
    std::function<engine::Future<void>(vondi::LineItemPtr)> onLineItemAdd;
    // None in a snapshot: add child is not offered.
    std::function<engine::Future<void>(vondi::LineItemPtr child, vondi::LineItemPtr parent)> onChildLineItemAdd;
    // None in a snapshot: the list is read-only.
    LineItemUpdate onLineItemUpdate;
    // onLineItemUpdate shows its own toast for a failure, so the edit dialog does not repeat it.
    bool lineItemUpdateShowsFailure = false;
    std::function<engine::Future<void>(vondi::LineItemPtr)> onLineItemDelete;
    std::function<void()> onShowQuotes;
    std::function<void()> onShowCustomerQuotes;
};

class MainContent : public engine::ui::View<Gtk::Box> {
public:
    MainContent(engine::Ref ref, MainContentInputs inputs);
    ~MainContent() override;

    void setInputs(MainContentInputs inputs);
    const MainContentInputs& inputs() const { return inputs_; }

    bool boxMode() const { return boxMode_; }
    void toggleBoxMode();
    const std::vector<vondi::LineItemPtr>& listedItems() const { return listed_; }
    bool tableMode() const;
    // How many times the view has laid its parts out from its inputs.
    int builds() const { return builds_; }

    ImageViewer* imageViewer() const { return viewer_; }
    DamageTags* damageTags() const { return tags_; }
    HierarchicalLineItemsList* lineItemList() const { return list_; }
    // Shown only when the bar is in place.
    LineItemTotalBar* totalBar() const { return totalBar_; }
    EnlargedMainContentDialog* enlargedView() const { return enlarged_; }
    void showEnlargedView();

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void onMount() override;
    // A change of the tree alone leaves the list to its own listener unless full is set.
    void rebuild(bool full = false);
    // The damage chips after the photo's first frame, the line items after the chips' one.
    void addPartOnIdle();
    void addPart();
    void showTags();
    void showList(bool full);
    void refreshHeader();
    Gtk::Widget* buildHeader();
    Gtk::Widget* buildLineItemsSection();
    HierarchicalLineItemsListInputs listInputs();
    // The card list scrolls inside the column, one viewport high at most.
    void fitCardList();
    void hookCardList();
    bool chainScroll(GdkEventScroll* event);
    void selectLineItemAfterFrame(const vondi::LineItemPtr& item);
    void exitBoxMode();
    void openAddDialog(vondi::LineItemPtr parent);
    void openEditDialog(vondi::LineItemPtr item);
    engine::Future<void> addItem(vondi::LineItemPtr item);
    engine::Future<void> addChildItem(vondi::LineItemPtr child, vondi::LineItemPtr parent);
    engine::Future<void> deleteItem(vondi::LineItemPtr item);
    static engine::Future<void> saveEdit(std::weak_ptr<int> alive, MainContent* self, LineItemUpdate update,
                                         vondi::LineItemPtr item, vondi::Json changes);

    MainContentInputs inputs_;
    bool boxMode_ = false;
    std::vector<vondi::LineItemPtr> treeItems_;
    std::vector<vondi::LineItemPtr> listed_;
    bool tablePreference_ = false;
    bool showMarkup_ = false;
    bool showPreMarginCost_ = true;
    bool mounted_ = false;
    int builds_ = 0;
    // What the list was last handed, so a counter bump alone does not hand it the same again.
    std::vector<vondi::LineItemPtr> handedItems_;
    bool handedTable_ = false;
    bool builtTable_ = false;
    bool inputsChanged_ = true;
    // Something besides the items and the width changed since the last build.
    bool stale_ = true;
    // The window's width class at the last build: the totals bar shows only on wide screens.
    bool mobile_ = false;
    sigc::connection pendingWidthChange_;
    // Alive while the view is: dialog results and the enlarged view check it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    BoxModeExit exit_;

    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* column_ = nullptr;
    sigc::connection pendingParts_;
    engine::Subscription partsFrame_;
    Gtk::Widget* strip_ = nullptr;
    engine::ui::VirtualList* hookedCards_ = nullptr;
    sigc::connection cardsScroll_, pendingFit_;
    int scrollerHeight_ = 0;
    Gtk::Label* title_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* processing_ = nullptr;
    Gtk::Button* boxToggle_ = nullptr;
    Gtk::Button* maximize_ = nullptr;
    ImageViewer* viewer_ = nullptr;
    DamageTags* tags_ = nullptr;
    Gtk::Label* sectionTitle_ = nullptr;
    HierarchicalLineItemsList* list_ = nullptr;
    LineItemTotalBar* totalBar_ = nullptr;
    EnlargedMainContentDialog* enlarged_ = nullptr;
    engine::Subscription pendingSelection_, firstFrame_, fitAfterFrame_, cardsGone_;
};

}  // namespace quillory
