#pragma once

// One observation of a site visit as a card: its badge, title and status
// chip, what was captured (text, reading, choice, photos, voice clips), and,
// while the visit is not signed off, the capture buttons, the menu of entry
// actions and the not-done reasons. A connector runs down to the next card.
// The badge, connector, panel and texts are drawn by the card and one text
// widget; only what is pressed is a widget of its own.

#include "app/screens/inspections/capture/entry_capture_actions.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/ui/view.h"
#include "vondi_common/models/inspection_record.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Gtk {
class Button;
class Menu;
}
namespace vondi {
class AssessmentFile;
class AssessmentImage;
class DocThemeFollow;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

class InspectionDrawnText;
class EntryActionRow;
class EntryClipList;
class EntryPhotoStrip;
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
    // The text the card shows under a part's name ("entry-title", "entry-chip-label",
    // "entry-text", "entry-reading", "entry-choice"); none when it shows none.
    std::optional<std::string> shownText(std::string_view part) const;
    // The connector to the next card is drawn (every card but a section's last).
    bool connectorShown() const { return !inputs_.last; }

protected:
    void onMount() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    struct Shown;
    void render();
    void renderBadge();
    void renderBody();
    void renderPhotos();
    // Puts the stored pictures into the thumbnails that still show their icon.
    void loadThumbnails();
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
    const vondi::AppThemeData* theme_ = nullptr;

    InspectionDrawnText* face_ = nullptr;
    EntryPhotoStrip* photos_ = nullptr;
    // Each clip's row and its "Retry transcript", painted in one widget.
    EntryClipList* clips_ = nullptr;
    // "Move to section", photo, voice, type and "More actions", painted in one widget.
    EntryActionRow* actions_ = nullptr;
    Gtk::Menu* menu_ = nullptr;
    // Made the first time it opens, and kept.
    NotDoneReasons* notDone_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
    // Thumbnails waiting for their picture, and the frame they wait for.
    std::vector<vondi::AssessmentImage> thumbsWaiting_;
    engine::Subscription thumbsAfterFrame_;
    sigc::connection thumbsIdle_;
};

}  // namespace quillory
