#pragma once

// One section of a site visit, or the entries that still need one: the
// header with its progress, the tools, the room guide, the open composer,
// the observations (or the card that hides a sensitive room's), the captures
// waiting on this device, the empty panel and the walk to the next section.
// Rows sit in one virtual list; a new record brings them up to date in place.

#include "app/screens/inspections/capture/entry_capture_actions.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ScrolledWindow;
class Widget;
}  // namespace Gtk
namespace engine::ui {
class VirtualList;
}
namespace vondi {
class DocBox;
class DocThemeFollow;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

struct RoomGuideState;
struct SectionRowPlan;
struct EntryCardInputs;

struct SectionViewInputs {
    InspectionTarget target;
    // None: the entries that need a section.
    std::optional<std::string> sectionId;
    // Only this entry shows.
    std::optional<std::string> focusEntryId;
    EntryCaptureActions captureActions;
    std::function<void()> onShowAll;
    std::function<void(std::optional<std::string>)> onSelect;
    std::function<void()> onFinish;
    // Builds the open composer of this section (managed); none when no composer is open.
    std::function<Gtk::Widget*()> inlineCapture;
};

class SectionView : public engine::ui::View<Gtk::Box> {
public:
    SectionView(engine::Ref ref, SectionViewInputs inputs);
    ~SectionView() override;

    // The voice capture moved on: only the rows that read it are drawn again.
    void setCaptureActions(EntryCaptureActions actions);
    // The open composer moved on (opened, hidden, closed, another draft): only its row changes.
    // token names what build makes; an equal token keeps the row.
    void setInlineCapture(std::function<Gtk::Widget*()> build, std::string token);

    engine::ui::VirtualList& list() { return *list_; }
    Gtk::ScrolledWindow& scroller() { return *scroller_; }
    // Entry cards built or drawn again since the view was made.
    std::size_t cardRenders() const { return cardRenders_; }

protected:
    void onMount() override;

private:
    struct Shown {
        std::string signature;
    };

    void showSession(const InspectionSession& session);
    void relist();
    // From a row's own handler: the row may be drawn again, so not within it.
    void relistSoon();
    Gtk::Widget* build(std::size_t index);
    void update(Gtk::Widget& holder, std::size_t index);
    // The row's content, and what it is drawn from (a changed signature draws it again).
    Gtk::Widget* buildRow(const SectionRowPlan& row);
    std::string signatureOf(const SectionRowPlan& row) const;
    void fill(Gtk::Box& holder, const SectionRowPlan& row);

    Gtk::Widget* buildHeader();
    Gtk::Widget* buildTools();
    Gtk::Widget* buildGuide();
    Gtk::Widget* buildHidden();
    Gtk::Widget* buildEntry(const vondi::RecordEntry& entry, bool last);
    // The card's look: marked while voice capture records into it.
    EntryCardInputs entryCardInputs(const vondi::RecordEntry& entry, bool last) const;
    Gtk::Widget* buildWaiting();
    Gtk::Widget* buildEmpty();
    Gtk::Widget* buildNavigation();

    void startTitleEdit();
    void endTitleEdit(std::string text);
    void openGuide(bool open);
    std::shared_ptr<InspectionController> controller() const;

    SectionViewInputs inputs_;
    std::optional<vondi::InspectionRecord> record_;
    bool busy_ = false;
    // The view's own state; lost when the screen moves to another section.
    bool editingTitle_ = false;
    bool guideOpen_ = false;
    std::string titleText_;
    std::optional<std::string> shownSensitiveId_;
    std::shared_ptr<RoomGuideState> guide_;

    std::vector<SectionRowPlan> rows_;
    std::vector<vondi::RecordEntry> entries_;
    std::map<std::string, std::string> drawn_;
    // A row was built again since the flag was cleared.
    bool refilled_ = false;
    std::size_t cardRenders_ = 0;
    std::string composerToken_;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    const vondi::AppThemeData* theme_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
