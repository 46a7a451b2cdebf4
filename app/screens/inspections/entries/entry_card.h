#pragma once

// One observation of a site visit as a card: its badge, title and status
// chip, what was captured (text, reading, choice, photos, voice clips), and,
// while the visit is not signed off, the capture buttons, the menu of entry
// actions and the not-done reasons. A connector runs down to the next card.

#include "app/screens/inspections/capture/entry_capture_actions.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/ui/view.h"
#include "vondi_common/models/inspection_record.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Button;
class DrawingArea;
class FlowBox;
class Label;
class Menu;
}
namespace vondi {
class AssessmentFile;
class AssessmentImage;
class DocBox;
class DocTagWrap;
class DocThemeFollow;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

class NotDoneReasons;
enum class EntryMenu;

struct EntryCardInputs {
    InspectionTarget target;
    vondi::RecordEntry entry;
    EntryCaptureActions captureActions{};
    // The last card of its section draws no connector.
    bool last = false;
};

class EntryCard : public engine::ui::View<Gtk::Box> {
public:
    EntryCard(engine::Ref ref, EntryCardInputs inputs);
    ~EntryCard() override;

    // Brings the card up to date in place: widgets that still fit are kept.
    void update(EntryCardInputs inputs);

    const vondi::RecordEntry& entry() const { return inputs_.entry; }
    bool notDoneOpen() const { return notDoneOpen_; }

protected:
    void onMount() override;

private:
    struct Shown;
    void render();
    void renderBadge();
    void renderBody();
    void renderPhotos();
    void renderClips();
    void renderActions();
    void restyle(const vondi::AppThemeData& theme);
    void openMenu();
    void choose(EntryMenu item);
    void capture(CaptureMode mode);
    void setNotDoneOpen(bool open);
    std::shared_ptr<InspectionController> controller();

    engine::Future<void> patchDismissed(vondi::RecordEntry entry);
    engine::Future<void> remove(vondi::RecordEntry entry);
    engine::Future<void> markNotDone(vondi::RecordEntry entry, std::string reason);

    EntryCardInputs inputs_;
    bool busy_ = false;
    bool signedOff_ = false;
    bool notDoneOpen_ = false;
    std::unique_ptr<Shown> shown_;

    Gtk::Box* badgeSlot_ = nullptr;
    Gtk::DrawingArea* connector_ = nullptr;
    vondi::DocBox* panel_ = nullptr;
    Gtk::Label* title_ = nullptr;
    vondi::DocBox* chip_ = nullptr;
    Gtk::Label* chipLabel_ = nullptr;
    Gtk::Label* text_ = nullptr;
    Gtk::Label* reading_ = nullptr;
    Gtk::Label* choice_ = nullptr;
    Gtk::FlowBox* photos_ = nullptr;
    Gtk::Box* clips_ = nullptr;
    vondi::DocTagWrap* actions_ = nullptr;
    Gtk::Button* moveToSection_ = nullptr;
    // Photo, voice, type.
    std::vector<Gtk::Button*> captureButtons_;
    std::vector<Gtk::Label*> captureLabels_;
    std::vector<Gtk::Box*> captureIcons_;
    Gtk::Button* more_ = nullptr;
    Gtk::Menu* menu_ = nullptr;
    Gtk::Box* notDoneSlot_ = nullptr;
    NotDoneReasons* notDone_ = nullptr;
    std::vector<Gtk::Button*> retryButtons_;
    std::vector<std::pair<Gtk::Label*, Gtk::Label*>> clipLabels_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
