#pragma once

// The sections of the open site visit, top to bottom: the visit's summary
// (details, and the insured's presence or that it is signed off), the entries
// that need a section, the flow of sections with their progress, and the row
// that adds one. Rows are kept by section and brought up to date in place.

#include "app/screens/inspections/sections/section_progress.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Entry;
class Label;
class ProgressBar;
}  // namespace Gtk

namespace vondi {
class DocThemeFollow;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

class SectionRow;
enum class SectionMenuChoice;

struct SectionListInputs {
    InspectionTarget target;
    std::optional<std::string> selectedSectionId;
    // None: the entries that need a section.
    std::function<void(std::optional<std::string>)> onSelect;
    std::function<void()> onDetails;
    // The recorder is recording; the list follows the recorder from here on.
    bool recording = false;
};

class SectionList : public engine::ui::View<Gtk::Box> {
public:
    SectionList(engine::Ref ref, SectionListInputs inputs);
    ~SectionList() override;

    // The screen selected another section (or the unfiled entries).
    void setSelected(std::optional<std::string> id);

protected:
    void onMount() override;

private:
    void show(const InspectionSession& session);
    void render();
    void renderSummary();
    void renderUnfiled();
    void renderHeading();
    void renderRows();
    void renderAdd();
    bool editable() const;
    bool signedOff() const;
    // The session's record as its provider holds it now: read, never copied (a visit holds
    // thousands of entries). Valid until the session next changes, so never kept across an await.
    const vondi::InspectionRecord* record() const;
    void select(std::optional<std::string> id);
    void choose(const std::string& id, SectionMenuChoice choice);
    void startRename(const std::string& id);
    void dragTo(const std::string& id, double rowY);
    void dropAt(const std::string& id, double rowY);
    int indexAt(const std::string& id, double rowY);

    engine::Future<void> rename(std::string id, std::string title);
    engine::Future<void> remove(std::string id);
    engine::Future<void> mergeFrom(std::string id);
    engine::Future<void> submitAdd();
    engine::Future<void> setInsured(bool present);
    engine::Future<void> run(engine::Future<bool> operation);
    std::shared_ptr<InspectionController> controller() const;

    SectionListInputs inputs_;
    // The list has heard of its session: until then there is nothing to read.
    bool heard_ = false;
    // The record's active sections and each one's progress, as of the last render.
    std::vector<vondi::RecordSection> active_;
    std::map<std::string, SectionProgress> progress_;
    bool busy_ = false;
    bool recording_ = false;
    // The add field's text and whether it is open; the section being renamed.
    std::string addText_;
    bool addOpen_ = false;
    std::optional<std::string> renamingId_;
    std::optional<std::string> summaryKey_;
    std::optional<std::string> unfiledKey_;
    std::optional<std::string> addKey_;
    // What a busy change only enables or disables, kept in place rather than built again.
    Gtk::Widget* insuredSwitch_ = nullptr;
    Gtk::Widget* addRow_ = nullptr;
    Gtk::Widget* addConfirm_ = nullptr;
    std::optional<bool> addBusyShown_;
    int dropIndex_ = -1;
    // Rows still to build after the next frame.
    engine::Subscription moreRows_;
    bool rowsPending_ = false;

    Gtk::Box summary_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box unfiled_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box heading_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box add_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Label* headingTitle_ = nullptr;
    Gtk::Label* headingCount_ = nullptr;
    Gtk::ProgressBar* headingBar_ = nullptr;
    std::optional<std::pair<std::size_t, std::size_t>> headingShown_;
    Gtk::Entry* addField_ = nullptr;
    std::map<std::string, SectionRow*> rowById_;
    const vondi::AppThemeData* theme_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
