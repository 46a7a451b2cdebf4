/*
 * Declares the view and the state it draws from. Session, saved sections, suggestions and ticks
 * are the inputs to render, while the status keys and tile maps remember what is on screen, so
 * that a redraw touches only what differs. Callers supply the target and a callback, and the view
 * is left through that callback.
 */
#pragma once

// The suggestions step of a site visit: the sections the backend reads from
// the briefing and the user's saved sections, ticked and used in one batch
// with one undo, or skipped. Tiles are kept by key and updated in place.

#include "app/screens/inspections/steps/step_widgets.h"
#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/state/async_value.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class CheckButton;
class FlowBox;
class Label;
class ProgressBar;
}  // namespace Gtk

namespace quillory {

// The target picks the session the view follows. The callback may be left unset; it is tested
// before each call.
struct SuggestionsViewInputs {
    InspectionTarget target;
    // The section to open, or none.
    std::function<void(std::optional<std::string>)> onDone;
};

class SuggestionsView : public engine::ui::View<Gtk::Box> {
public:
    SuggestionsView(engine::Ref ref, SuggestionsViewInputs inputs);
    ~SuggestionsView() override;

    // The keys ticked now.
    const std::set<std::string>& selectedKeys() const { return selected_; }

protected:
    void onMount() override;

private:
    // Pointers into the widget tree, which owns them. They are valid only while the tile's tick
    // box exists.
    struct Tile {
        Gtk::CheckButton* check = nullptr;
        Gtk::Label* title = nullptr;
        Gtk::Label* subtitle = nullptr;
    };
    // What a tile should show, worked out anew at each render and compared with the tiles by key.
    struct TileContent {
        std::string key;
        std::string title;
        std::optional<std::string> subtitle;
    };

    void render();
    void renderBriefing();
    void renderSaved();
    void renderAlready();
    void renderFooter();
    void syncTiles(Gtk::Box& box, std::map<std::string, Tile>& tiles, const std::vector<TileContent>& contents);
    void setStatus(Gtk::Box& box, std::string& shownKey, const std::string& key, std::function<Gtk::Widget*()> build);
    void toggle(const std::string& key, bool on);
    bool busy() const;
    std::vector<SavedSection> visibleSaved() const;
    engine::Future<void> load();
    engine::Future<void> apply();
    engine::Future<void> removeSection(std::string id);
    std::shared_ptr<InspectionController> controller() const;

    SuggestionsViewInputs inputs_;
    // Unset until the first listener call, and even then the session may have no record.
    std::optional<InspectionSession> session_;
    engine::AsyncValue<std::vector<SavedSection>> saved_;
    std::vector<vondi::Json> suggestions_;
    // Shared by both panels. A suggestion tied to a saved section has the same key as that
    // section's row, so the two are one choice.
    std::set<std::string> selected_;
    // Becomes true at the first successful load and stays so; until then an empty list means
    // loading, not nothing to suggest.
    bool loaded_ = false;
    std::optional<std::string> loadError_;
    // True only during render, while tick boxes are set from code.
    bool syncing_ = false;
    sigc::connection firstLoad_;

    StepColumn briefingStatus_{0};
    StepColumn briefingTiles_{6};
    StepColumn savedStatus_{0};
    StepColumn savedTiles_{6};
    StepColumn alreadySlot_{0};
    // These three name the content now in each slot, and must change together with it, or a needed
    // rebuild would be skipped.
    std::string briefingStatusKey_;
    std::string savedStatusKey_;
    std::string alreadyKey_;
    std::map<std::string, Tile> briefingTileByKey_;
    std::map<std::string, Tile> savedTileByKey_;
    Gtk::FlowBox* chips_ = nullptr;
    Gtk::Button* skip_ = nullptr;
    Gtk::Button* use_ = nullptr;
    Gtk::Label* count_ = nullptr;
};

}  // namespace quillory
