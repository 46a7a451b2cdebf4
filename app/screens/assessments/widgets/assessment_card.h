#pragma once

// One assessment of the dashboard's collection, in list or grid layout: its
// title, type, owner and status, a tap that opens it, and a menu to copy its
// id, edit, duplicate, archive or delete it. The dialog that asks whether a
// duplicate takes the line items along lives here too.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/entity_list/entity_card.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

class OverlayMenu;

struct AssessmentCardOptions {
    vondi::AssessmentPtr assessment;
    std::function<void(vondi::AssessmentPtr)> onDelete;
    // Called with the original after a successful duplication.
    std::function<void(vondi::AssessmentPtr)> onDuplicated;
    // Called after archiving and after a saved edit.
    std::function<void()> onRefresh;
    vondi::EntityCardLayout layout = vondi::EntityCardLayout::list;
};

// The label, colour and Lucide glyph of a status pill.
struct AssessmentStatusLook {
    std::string label;
    vondi::Argb color;
    char32_t glyph;
};

struct AssessmentTypeLook {
    std::string label;
    vondi::Argb color;
};

class AssessmentCard : public engine::ui::View<Gtk::Box> {
public:
    explicit AssessmentCard(engine::Ref ref, AssessmentCardOptions options);
    ~AssessmentCard() override;

    // The name, else the event's name, else "Unnamed Assessment".
    static std::string titleOf(const vondi::Assessment& assessment);
    // The detail screen's location for the assessment.
    static std::string locationOf(const vondi::Assessment& assessment);
    static AssessmentTypeLook typeLook(const std::optional<std::string>& category, const vondi::AppThemeData& theme);
    static AssessmentStatusLook statusLook(std::optional<vondi::ProcessingStatus> status,
                                           const vondi::AppThemeData& theme);

    // The menu's actions, as its entries run them.
    void onMenuSelected(const std::string& value);
    void openMenu();

private:
    void build();
    Gtk::Widget* buildMenuButton();
    void navigateToDetails();
    engine::Future<void> awaitMenu(std::shared_ptr<OverlayMenu> menu);
    engine::Future<void> copyId();
    engine::Future<void> showEditDialog();
    void handleDuplicate();
    engine::Future<void> handleArchive();
    engine::Future<void> showDeleteConfirmation();

    AssessmentCardOptions options_;
    Gtk::Widget* menuButton_ = nullptr;
    bool mayEdit_ = false;
    std::shared_ptr<OverlayMenu> menu_;
};

// "Duplicate Assessment": whether line items are copied, or none when cancelled.
engine::Future<std::optional<bool>> showDuplicateAssessmentDialog(Gtk::Widget& context);

}  // namespace quillory
